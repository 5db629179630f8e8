/*
 * Loads the vehicle archive for the store's queries and sends creates and updates to the server.
 * The actions pass their service call to settle, which moves the shared state from busy to done or
 * failed. Changes reach the filtered lists through a counter: settle raises
 * archiveListVersionProvider, and each filtered list watches it. This way settle need not know
 * which filters are in use.
 */
#include "providers/vehicle_archive_provider.h"

#include "services/app_context.h"
#include "services/download_service.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

const ObjectDef<VehicleArchiveService> vehicleArchiveServiceProvider{
    "vehicleArchiveServiceProvider",
    [](Deps& deps) { return std::make_unique<VehicleArchiveService>(deps.appContext().http()); }};

namespace {

// A copy, so a running fetch never depends on the store's instance.
VehicleArchiveService archiveServiceOf(Deps& deps)
{
    return deps.read(vehicleArchiveServiceProvider);
}

} // namespace

const QueryDef<QList<VehicleArchive>> vehicleArchiveListProvider{
    "vehicleArchiveListProvider", [](Deps& deps) -> QCoro::Task<QList<VehicleArchive>> {
        VehicleArchiveService service = archiveServiceOf(deps);
        co_return co_await service.getList();
    }};

// Watching the counter ties each filter's entry to it, so a new count reloads them all. The value
// itself plays no part in the request, hence the cast to void. The watch comes before the await,
// while deps is still in use.
const QueryFamilyDef<ArchiveFilter, QList<VehicleArchive>> filteredArchiveListProvider{
    "filteredArchiveListProvider", [](Deps& deps, ArchiveFilter filter) -> QCoro::Task<QList<VehicleArchive>> {
        (void)deps.watch(archiveListVersionProvider);
        VehicleArchiveService service = archiveServiceOf(deps);
        co_return co_await service.getList(filter.department, filter.vehicleType);
    }};

const QueryFamilyDef<QString, std::optional<VehicleArchive>> vehicleArchiveDetailProvider{
    "vehicleArchiveDetailProvider", [](Deps& deps, QString plateNumber) -> QCoro::Task<std::optional<VehicleArchive>> {
        VehicleArchiveService service = archiveServiceOf(deps);
        co_return co_await service.getDetail(std::move(plateNumber));
    }};

const QueryDef<QStringList> archiveVehicleTypesProvider{
    "archiveVehicleTypesProvider", [](Deps& deps) -> QCoro::Task<QStringList> {
        VehicleArchiveService service = archiveServiceOf(deps);
        co_return co_await service.getVehicleTypes();
    }};

const QueryDef<QStringList> archiveDepartmentsProvider{
    "archiveDepartmentsProvider", [](Deps& deps) -> QCoro::Task<QStringList> {
        VehicleArchiveService service = archiveServiceOf(deps);
        co_return co_await service.getDepartments();
    }};

const ValueDef<int> archiveListVersionProvider{"archiveListVersionProvider", 0};

const ObjectDef<VehicleArchiveActions> vehicleArchiveActionsProvider{
    "vehicleArchiveActionsProvider", [](Deps& deps) {
        return std::make_unique<VehicleArchiveActions>(archiveServiceOf(deps), deps.store());
    }};

VehicleArchiveActions::VehicleArchiveActions(VehicleArchiveService service, Store& store)
    : m_service(service), m_store(&store)
{
}

QCoro::Task<ActionState> VehicleArchiveActions::create(Json data)
{
    // No plate is passed, so a create invalidates no detail entry.
    return settle(QPointer<VehicleArchiveActions>(this), m_store, m_service.create(std::move(data)), std::nullopt);
}

QCoro::Task<ActionState> VehicleArchiveActions::update(QString plateNumber, Json data)
{
    // The plate number is needed twice, for the request and for the detail to invalidate, so it is
    // copied rather than moved.
    return settle(QPointer<VehicleArchiveActions>(this), m_store, m_service.update(plateNumber, std::move(data)),
                  plateNumber);
}

// Static and holding QPointers, so it can finish after the actions object or the store is gone.
// The outcome is a local value and is returned even then.
QCoro::Task<ActionState> VehicleArchiveActions::settle(QPointer<VehicleArchiveActions> self,
                                                              QPointer<Store> store, QCoro::Task<void> work,
                                                              std::optional<QString> openedPlate)
{
    // The service call was made while settle's arguments were evaluated, so it has already been
    // started when the state turns busy.
    if (self)
        self->setState(ActionState::busy());
    std::exception_ptr error;
    try {
        co_await std::move(work);
        if (store) {
            // Any new value would do; adding one ensures that it differs from the last. The first
            // successful change takes the counter from 0 to 1, the next to 2. After a failed call
            // this line is not reached and the lists keep their data.
            store->set(archiveListVersionProvider, store->read(archiveListVersionProvider) + 1);
            // Set by update only. With a plate given, that one entry of the detail family is
            // invalidated and the other plates stay cached.
            if (openedPlate)
                store->invalidate(vehicleArchiveDetailProvider(*openedPlate));
        }
    } catch (...) {
        error = std::current_exception();
    }
    const ActionState outcome = error ? ActionState::failed(error) : ActionState::done();
    // Checked again, since the object may have been destroyed during the await.
    if (self)
        self->setState(outcome);
    co_return outcome;
}

void registerVehicleArchiveFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    // The version counter is left out, so it keeps counting across sign-ins.
    hooks.addUserScoped(vehicleArchiveListProvider);
    hooks.addUserScoped(filteredArchiveListProvider);
    hooks.addUserScoped(archiveDepartmentsProvider);
    hooks.addUserScoped(archiveVehicleTypesProvider);
    hooks.addUserScoped(vehicleArchiveDetailProvider);
}

QCoro::Task<ActionState> VehicleArchiveActions::create(const VehicleArchivePayload& record)
{
    // The record becomes JSON before this returns, so the reference need not outlive the call; the
    // Json overload does the rest.
    return create(record.toJson());
}

QCoro::Task<ActionState> VehicleArchiveActions::update(QString plateNumber, const VehicleArchivePayload& record)
{
    return update(std::move(plateNumber), record.toJson());
}

