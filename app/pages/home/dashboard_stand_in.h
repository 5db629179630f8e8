#pragma once
// The dashboard of a role whose own is not built yet: links to the pages this user may open.
#include "app_export.h"
#include "pages/home/home_common.h"

class APP_EXPORT DashboardStandIn : public HomeDashboard {
    Q_OBJECT
public:
    explicit DashboardStandIn(const PageContext& ctx, QWidget* parent = nullptr);
    // The locations listed, in route-table order.
    QStringList links() const { return m_links; }

private:
    QStringList m_links;
};
