#pragma once
// The applicant's home dashboard: this month's figures, every application in use with the means
// to end it early, and the cards into the application record and the cost statistics.
#include "app_export.h"
#include "models/machinery.h"
#include "pages/home/home_dashboard.h"

#include <QString>

class QVBoxLayout;

class APP_EXPORT ApplicantDashboard : public HomeDashboard {
    Q_OBJECT
public:
    explicit ApplicantDashboard(const PageContext& ctx, QWidget* parent = nullptr);

    // An hourly rate in its shortest decimal form with at least one decimal: 350 → "350.0".
    static QString rateText(double rate);
    // The assigned vehicle's line: the plate, then its type and model in full-width brackets.
    static QString assignedVehicleLine(const MachineryApplication& application);

    QList<HomeRefreshTarget> ownRefreshTargets() const override;

private:
    void renderStats();
    void renderActive();
    void renderNav();
    // Asks, ends the use early and tells the outcome while this dashboard is still shown.
    void endEarly(const MachineryApplication& application);

    QVBoxLayout* m_statsSlot;
    QVBoxLayout* m_activeSlot;
    QVBoxLayout* m_navSlot;
};
