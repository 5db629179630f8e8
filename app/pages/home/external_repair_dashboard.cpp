/*
 * Fills the dashboard with a single overview of the user's own requests and names the one provider
 * that its own refresh invalidates.
 */
#include "pages/home/external_repair_dashboard.h"

#include "pages/home/home_feeds.h"
#include "providers/external_repair_provider.h"
#include "state/store.h"
#include "widgets/external_repair_overview.h"

#include <QVBoxLayout>

ExternalRepairDashboard::ExternalRepairDashboard(const PageContext& ctx, QWidget* parent)
    : HomeDashboard(ctx, parent), m_overview(newMyRequestsOverview(ctx, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_overview);
}

QList<HomeRefreshTarget> ExternalRepairDashboard::ownRefreshTargets() const
{
    // The home list holds the same function for this provider, so runRefreshTargets() can
    // recognise it.
    return {{"externalMyRequestsProvider", &invalidateAll<externalMyRequestsProvider>}};
}

#include "moc_external_repair_dashboard.cpp"
