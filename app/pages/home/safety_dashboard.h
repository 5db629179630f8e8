#pragma once
// The safety officer's dashboard: the open, overdue and closed hazards and the officer's own
// notices waiting for approval or rejected, two alerts, the shortcuts into the safety, weather,
// duty, task, dispatch and check-in pages, and a card of three tabs listing the latest hazards,
// the latest notices and every closed hazard. It only reads.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/hazard.h"
#include "models/safety.h"
#include "pages/home/home_dashboard.h"
#include "state/query_state.h"
#include "widgets/ui/card.h"

#include <QDateTime>
#include <functional>

class QVBoxLayout;

// The three lists under the dashboard. Keeps only the chosen tab; the lists come from the
// dashboard, which hands over each query's state as it changes.
class APP_EXPORT SafetyTabCard : public Card {
    Q_OBJECT
public:
    enum class Tab { Hazard, Assess, Closed };

    explicit SafetyTabCard(std::function<void(const QString&)> navigate, QWidget* parent = nullptr);

    void setStates(const QueryState<QList<Hazard>>& hazards, const QueryState<QList<Assessment>>& notices);
    Tab tab() const { return m_tab; }
    void selectTab(Tab tab);

    // The tab card's own labels ("已上报", "待验收" ...); any other code unchanged.
    static QString statusLabel(const QString& code);
    // Column shares of the two tables (the widths' proportions, ×10).
    static const QList<int>& hazardStretch();
    static const QList<int>& noticeStretch();
    static QStringList hazardCells(const Hazard& hazard);
    static QStringList noticeCells(const Assessment& notice);

private:
    void render();
    QWidget* hazardList() const;
    QWidget* assessList() const;
    QWidget* closedList() const;
    QWidget* hazardTable(const QList<Hazard>& hazards) const;
    void open(const QString& location) const;

    std::function<void(const QString&)> m_navigate;
    Tab m_tab = Tab::Hazard;
    QueryState<QList<Hazard>> m_hazards;
    QueryState<QList<Assessment>> m_notices;
    QList<QAbstractButton*> m_chips;
    QVBoxLayout* m_content;
};

class APP_EXPORT SafetyOfficerDashboard : public HomeDashboard {
    Q_OBJECT
public:
    explicit SafetyOfficerDashboard(const PageContext& ctx, QWidget* parent = nullptr);

    struct HazardCounts {
        int open = 0;
        int overdue = 0;
        int closed = 0;
        bool operator==(const HazardCounts&) const = default;
    };
    // A deadline with a time (local unless it names its zone) has passed once that moment is
    // behind `now`; a bare date once its day is over. One that does not read never passes.
    static bool deadlinePassed(const QString& deadline, const QDateTime& now);
    static HazardCounts countHazards(const QList<Hazard>& hazards, const QDateTime& now);

    SafetyTabCard* tabCard() const { return m_tabs; }
    QList<HomeRefreshTarget> ownRefreshTargets() const override;

private:
    void render();

    QVBoxLayout* m_statsSlot;
    QVBoxLayout* m_openSlot;
    QVBoxLayout* m_overdueSlot;
    SafetyTabCard* m_tabs;
};
