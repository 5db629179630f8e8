#pragma once
// The leader's home dashboard: the repair figures with the machinery applications waiting for
// assignment, the alert for quotes waiting for approval, and the management shortcuts.
#include "app_export.h"
#include "pages/home/management_dashboard.h"

class APP_EXPORT LeaderDashboard : public ManagementDashboard {
    Q_OBJECT
public:
    explicit LeaderDashboard(const PageContext& ctx, QWidget* parent = nullptr);

    static const QList<DashShortcutEntry>& shortcuts();

    QList<HomeRefreshTarget> ownRefreshTargets() const override;

protected:
    void buildLayout(QVBoxLayout* column, bool wide) override;
};
