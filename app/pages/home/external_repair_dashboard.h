#pragma once
// The external requester's dashboard: the requester's overview of their outside repairs (the
// same one their own home page shows), refreshed with the home page.
#include "app_export.h"
#include "pages/home/home_dashboard.h"

class ExternalRepairOverview;

class APP_EXPORT ExternalRepairDashboard : public HomeDashboard {
    Q_OBJECT
public:
    explicit ExternalRepairDashboard(const PageContext& ctx, QWidget* parent = nullptr);

    ExternalRepairOverview* overview() const { return m_overview; }
    QList<HomeRefreshTarget> ownRefreshTargets() const override;

private:
    ExternalRepairOverview* m_overview;
};
