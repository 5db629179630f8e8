/*
 * Connects the administration pages to AdminService, which sends its requests through the app
 * context's HTTP client. A read runs as a query: its coroutine takes its own copy of the service,
 * awaits one call, and the store caches the answer. A change goes through AdminActions, which
 * passes the service's task straight back and leaves the cached reads alone. registerAdminFeature
 * must run at start-up, or cached lists would survive a change of user and the dashboard would
 * miss realtime events.
 */
#include "providers/admin_provider.h"

#include "services/app_context.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

// Not a coroutine itself: it returns the service's task, so a failure reaches the caller when that
// task is awaited. The optional ids are forwarded untouched, which keeps "none given" distinct
// from an id of 0.
QCoro::Task<QString> AdminActions::addUser(QString name, QString phone, QString role,
                                           std::optional<qint64> repairShopId, std::optional<qint64> departmentId)
{
    return m_service.addUser(std::move(name), std::move(phone), std::move(role), repairShopId, departmentId);
}

// Cached lists still show the user until the caller invalidates them. For a driver that means both
// adminUsersProvider and driverListProvider, which are cached apart.
QCoro::Task<QString> AdminActions::deleteUser(qint64 id)
{
    return m_service.deleteUser(id);
}

QCoro::Task<QString> AdminActions::addRepairShop(QString name, QString contactPerson, QString contactPhone,
                                                 QString remark)
{
    return m_service.addRepairShop(std::move(name), std::move(contactPerson), std::move(contactPhone),
                                   std::move(remark));
}

// All four texts are sent on as given. An empty one is not treated as "unchanged" here, so the
// caller passes the full set of values, not just the edited ones.
QCoro::Task<QString> AdminActions::updateRepairShop(qint64 id, QString name, QString contactPerson,
                                                    QString contactPhone, QString remark)
{
    return m_service.updateRepairShop(id, std::move(name), std::move(contactPerson), std::move(contactPhone),
                                      std::move(remark));
}

QCoro::Task<QString> AdminActions::deleteRepairShop(qint64 id)
{
    return m_service.deleteRepairShop(id);
}

QCoro::Task<QString> AdminActions::changePassword(QString oldPassword, QString newPassword)
{
    return m_service.changePassword(std::move(oldPassword), std::move(newPassword));
}

QCoro::Task<QString> AdminActions::backupDb()
{
    return m_service.backupDb();
}

// adminConfigProvider keeps the configuration it fetched earlier until the caller invalidates it.
QCoro::Task<QString> AdminActions::saveConfig(AdminConfig config)
{
    return m_service.saveConfig(std::move(config));
}

// Both ids have the same type, so swapping them compiles without complaint. The driver comes
// first: bindDriver(7, 3) means driver 7 and vehicle 3.
QCoro::Task<QString> AdminActions::bindDriver(qint64 driverId, qint64 vehicleId)
{
    return m_service.bindDriver(driverId, vehicleId);
}

const ObjectDef<AdminService> adminServiceProvider{
    "adminServiceProvider", [](Deps& deps) { return std::make_unique<AdminService>(deps.appContext().http()); }};

// AdminActions takes the service by value, so it keeps its own copy and not a reference into the
// store.
const ObjectDef<AdminActions> adminActionsProvider{
    "adminActionsProvider", [](Deps& deps) { return std::make_unique<AdminActions>(deps.read(adminServiceProvider)); }};

namespace {

// Read once per run, not watched; a copy, so a running fetch never depends on the store's one.
AdminService adminServiceOf(Deps& deps)
{
    return deps.read(adminServiceProvider);
}

} // namespace

const QueryDef<AdminDashboard> adminDashboardProvider{
    "adminDashboardProvider", [](Deps& deps) -> QCoro::Task<AdminDashboard> {
        AdminService service = adminServiceOf(deps);
        co_return co_await service.getDashboard();
    }};

// One cached answer per filter: role "driver" with keyword "a" and the same role with "ab" are two
// members, each fetched by its own request.
const QueryFamilyDef<UserFilter, QList<AdminUser>> adminUsersProvider{
    "adminUsersProvider", [](Deps& deps, UserFilter filter) -> QCoro::Task<QList<AdminUser>> {
        AdminService service = adminServiceOf(deps);
        // The filter is unpacked here, so a field added to UserFilter does not reach the request
        // until it is passed on in this call.
        co_return co_await service.getUsers(filter.role, filter.keyword);
    }};

const QueryDef<QList<AdminUser>> driverListProvider{
    "driverListProvider", [](Deps& deps) -> QCoro::Task<QList<AdminUser>> {
        AdminService service = adminServiceOf(deps);
        co_return co_await service.getDriverList();
    }};

const QueryDef<QList<RepairShop>> repairShopsProvider{
    "repairShopsProvider", [](Deps& deps) -> QCoro::Task<QList<RepairShop>> {
        AdminService service = adminServiceOf(deps);
        co_return co_await service.getRepairShops();
    }};

const QueryDef<QList<DbBackup>> backupListProvider{
    "backupListProvider", [](Deps& deps) -> QCoro::Task<QList<DbBackup>> {
        AdminService service = adminServiceOf(deps);
        co_return co_await service.getBackupList();
    }};

const QueryDef<AdminConfig> adminConfigProvider{
    "adminConfigProvider", [](Deps& deps) -> QCoro::Task<AdminConfig> {
        AdminService service = adminServiceOf(deps);
        co_return co_await service.getConfig();
    }};

// The whole filter goes to the service, so a new field needs handling there and not here.
const QueryFamilyDef<ExportFilter, QList<ExportOrder>> exportOrdersProvider{
    "exportOrdersProvider", [](Deps& deps, ExportFilter filter) -> QCoro::Task<QList<ExportOrder>> {
        AdminService service = adminServiceOf(deps);
        co_return co_await service.getExportOrders(filter);
    }};

const QueryFamilyDef<CostFilter, CostReport> costReportProvider{
    "costReportProvider", [](Deps& deps, CostFilter filter) -> QCoro::Task<CostReport> {
        AdminService service = adminServiceOf(deps);
        co_return co_await service.getCostReport(filter);
    }};

const QueryDef<QList<Department>> departmentsProvider{
    "departmentsProvider", [](Deps& deps) -> QCoro::Task<QList<Department>> {
        AdminService service = adminServiceOf(deps);
        co_return co_await service.getDepartments();
    }};

// Defining a query above does not make it user-scoped; a new one has to be added to this list as
// well.
void registerAdminFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(adminDashboardProvider);
    hooks.addUserScoped(adminUsersProvider);
    hooks.addUserScoped(driverListProvider);
    hooks.addUserScoped(repairShopsProvider);
    hooks.addUserScoped(backupListProvider);
    hooks.addUserScoped(adminConfigProvider);
    hooks.addUserScoped(exportOrdersProvider);
    hooks.addUserScoped(costReportProvider);
    hooks.addUserScoped(departmentsProvider);
    // Both events share one handler that ignores the event's data and refreshes the dashboard
    // alone; the other queries here do not follow these events.
    for (const char* event : {"order_updated", "parts_updated"})
        hooks.onRealtime(QString::fromLatin1(event),
                         [](const Json&, Store& s) { s.invalidate(adminDashboardProvider); });
}
