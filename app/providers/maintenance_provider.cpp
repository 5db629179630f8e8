/*
 * Turns the maintenance service into store providers: a status list, record histories loaded by
 * vehicle id, and counts computed from the list without a request of their own. Writes go through
 * the actions object, which leaves the cached queries alone, so a new record shows only after its
 * caller invalidates them.
 */
#include "providers/maintenance_provider.h"

#include "services/app_context.h"
#include "state/store.h"

QCoro::Task<QString> MaintenanceActions::record(qint64 vehicleId, QString maintenanceDate,
                                                std::optional<double> currentHours, std::optional<double> currentKm,
                                                QString description, QString operatorName)
{
    // The two readings stay optional all the way to the service, so a missing one is not turned
    // into 0 here.
    return m_service.recordMaintenance(vehicleId, std::move(maintenanceDate), currentHours, currentKm,
                                       std::move(description), std::move(operatorName));
}

const ObjectDef<MaintenanceService> maintenanceServiceProvider{
    "maintenanceServiceProvider",
    [](Deps& deps) { return std::make_unique<MaintenanceService>(deps.appContext().http()); }};

const ObjectDef<MaintenanceActions> maintenanceActionsProvider{
    "maintenanceActionsProvider",
    [](Deps& deps) { return std::make_unique<MaintenanceActions>(deps.read(maintenanceServiceProvider)); }};

const QueryDef<QList<MaintenanceStatus>> maintenanceStatusListProvider{
    "maintenanceStatusListProvider", [](Deps& deps) -> QCoro::Task<QList<MaintenanceStatus>> {
        // A copy, so a running fetch never depends on the store's instance.
        MaintenanceService service = deps.read(maintenanceServiceProvider);
        co_return co_await service.getStatusList();
    }};

const QueryFamilyDef<qint64, QList<MaintenanceRecord>> maintenanceRecordsProvider{
    "maintenanceRecordsProvider", [](Deps& deps, qint64 vehicleId) -> QCoro::Task<QList<MaintenanceRecord>> {
        MaintenanceService service = deps.read(maintenanceServiceProvider);
        co_return co_await service.getRecords(vehicleId);
    }};

const QueryDef<MaintenanceAlertCounts> maintenanceAlertCountsProvider{
    "maintenanceAlertCountsProvider", [](Deps& deps) -> QCoro::Task<MaintenanceAlertCounts> {
        // Watching instead of reading ties the counts to the list. A failed list throws out of
        // this co_await, so no zero counts stand in for it.
        const QList<MaintenanceStatus> statuses = co_await deps.watch(maintenanceStatusListProvider);
        MaintenanceAlertCounts counts;
        for (const MaintenanceStatus& s : statuses) {
            // Any other status counts in neither field: "overdue", "soon", "soon" and one
            // different status give overdue 1 and soon 2.
            if (s.status == u"overdue")
                ++counts.overdue;
            else if (s.status == u"soon")
                ++counts.soon;
        }
        co_return counts;
    }};

void registerMaintenanceFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    // The alert counts need no entry of their own because they watch this list.
    hooks.addUserScoped(maintenanceStatusListProvider);
    hooks.addUserScoped(maintenanceRecordsProvider);
}
