/*
 * Gives the dashboards their shared base, which keeps the page context, and the list of providers
 * a home refresh invalidates. The refresh counter starts at 0.
 */
#include "pages/home/home_common.h"

#include "models/user.h"
#include "providers/admin_provider.h"
#include "providers/repair_provider.h"
#include "state/store.h"

QString roleLabel(const QString& role)
{
    return User::labelOf(role);
}

HomeDashboard::HomeDashboard(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {}

const ValueDef<int> homeRefreshProvider{"homeRefreshProvider", 0};

const QList<HomeRefreshTarget>& homeRefreshTargets()
{
    // Lambdas without captures convert to the plain function pointer that HomeRefreshTarget
    // stores. The list is built on the first call, and later calls return the same one. An entry
    // with nullptr carries only its name, so whoever walks the list must test the pointer before
    // calling it.
    static const QList<HomeRefreshTarget> targets{
        {"adminDashboardProvider", [](Store& s) { s.invalidate(adminDashboardProvider); }},
        {"shopOrdersProvider", [](Store& s) { s.invalidate(shopOrdersProvider); }},
        {"pendingAcceptProvider", [](Store& s) { s.invalidate(pendingAcceptProvider); }},
        {"hazardListProvider", nullptr},                  // hazards
        {"assessmentListProvider", nullptr},              // safety assessments
        {"approvedAssessmentsProvider", nullptr},         // safety assessments
        {"myVehiclesProvider", nullptr},                  // vehicle inspections
        {"myOrdersProvider", [](Store& s) { s.invalidate(myOrdersProvider); }},
        {"myRecordsProvider", nullptr},                   // vehicle inspections
        {"machineryPendingListProvider", nullptr},        // machinery
        {"machineryAllApplicationsProvider", nullptr},    // machinery
        {"machineryCostStatsProvider", nullptr},          // machinery
        {"activeMachineryApplicationsProvider", nullptr}, // machinery
        {"externalMyRequestsProvider", nullptr},          // external repair
    };
    return targets;
}

#include "moc_home_common.cpp"
