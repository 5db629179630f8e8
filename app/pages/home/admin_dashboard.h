#pragma once
// The home dashboard of the management roles admin, ops and dept_leader: the fleet and repair
// figures, the approval and maintenance alerts (and the assessment alert for dept_leader), and
// the shortcuts into every management page.
#include "app_export.h"
#include "pages/home/management_dashboard.h"

#include <QString>

class APP_EXPORT AdminHomeDashboard : public ManagementDashboard {
    Q_OBJECT
public:
    AdminHomeDashboard(const PageContext& ctx, const QString& role, QWidget* parent = nullptr);

    QString role() const { return m_role; }
    static const QList<DashShortcutEntry>& shortcuts();

    QList<HomeRefreshTarget> ownRefreshTargets() const override;

protected:
    void buildLayout(QVBoxLayout* column, bool wide) override;

private:
    QString m_role;
};
