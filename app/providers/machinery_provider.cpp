/*
 * Loads the machinery applications, dispatch lists and kanban figures, and runs the writes that
 * change them. The plain lists share one helper that ties them to the sign-in state before calling
 * the service. The two filtered lists do the same by hand and also register their key, so that the
 * realtime handler can find the members in use. A write awaits the service first and invalidates
 * the affected queries only afterwards, so a failed write leaves the cache as it was.
 * registerMachineryFeature connects the realtime event and has to run before such events can
 * refresh anything.
 */
#include "providers/machinery_provider.h"

#include "services/app_context.h"
#include "services/download_service.h"
#include "core/clock.h"
#include "providers/inspection_provider.h"
#include "providers/auth_provider.h"
#include "state/realtime_family_registry.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

#include <atomic>

namespace {

// Process-wide on purpose: identities only have to differ, in any context.
quint64 nextMachineryKeyIdentity()
{
    // The atomic increment gives two threads different numbers. The count starts at 1, so the
    // first key gets 1 and the next 2, even with equal filters.
    static std::atomic<quint64> next{1};
    return next++;
}

// What a fetched list shows belongs to whoever was signed in: every change of the sign-in
// state fetches it again from the loading state.
void followMachinerySignIn(Deps& deps)
{
    deps.watchRestarting(authProvider);
}

MachineryService machineryServiceOf(Deps& deps)
{
    return deps.read(machineryServiceProvider);
}

// Takes a pointer to a service method without arguments, and T follows from that method's return
// type. All use of deps comes before the first co_await.
template<class T>
QCoro::Task<T> signedInMachineryRead(Deps& deps, QCoro::Task<T> (MachineryService::*read)())
{
    followMachinerySignIn(deps);
    // A local copy lives in the coroutine frame, so the object the method runs on stays valid
    // until the answer arrives.
    MachineryService service = machineryServiceOf(deps);
    T result = co_await (service.*read)();
    co_return result;
}

} // namespace

// Each construction draws a new identity. A page that wants to find its cached list again has to
// keep its key rather than build another from the same filters.
MachineryAllApplicationsKey::MachineryAllApplicationsKey(std::optional<QString> status, std::optional<QString> urgency,
                                                         std::optional<QString> keyword)
    : status(std::move(status)), urgency(std::move(urgency)), keyword(std::move(keyword)),
      m_identity(nextMachineryKeyIdentity())
{
}

// Hashes the identity alone; the filters play no part, so two keys with the same status, urgency
// and keyword hash as different keys.
size_t qHash(const MachineryAllApplicationsKey& key, size_t seed)
{
    return qHash(key.identity(), seed);
}

const MachineryAllApplicationsKey& homeAllApplicationsKey()
{
    // Built on the first call and kept for the life of the process. A key built on each call would
    // carry a new identity and miss the list already fetched.
    static const MachineryAllApplicationsKey key;
    return key;
}

DispatchedListKey::DispatchedListKey(std::optional<QString> dateFrom, std::optional<QString> dateTo,
                                     std::optional<QString> period)
    : dateFrom(std::move(dateFrom)), dateTo(std::move(dateTo)), period(std::move(period)),
      m_identity(nextMachineryKeyIdentity())
{
}

// By identity, as for MachineryAllApplicationsKey.
size_t qHash(const DispatchedListKey& key, size_t seed)
{
    return qHash(key.identity(), seed);
}

const ObjectDef<MachineryService> machineryServiceProvider{"machineryServiceProvider", [](Deps& deps) {
    return std::make_unique<MachineryService>(deps.appContext().http());
}};

// The actions receive the store besides the service because, unlike the ledger actions, they
// invalidate queries themselves.
const ObjectDef<MachineryActions> machineryActionsProvider{"machineryActionsProvider", [](Deps& deps) {
    return std::make_unique<MachineryActions>(deps.read(machineryServiceProvider), deps.store());
}};

const QueryDef<QList<MachineryApplication>> myMachineryApplicationsProvider{
    "myMachineryApplicationsProvider", [](Deps& deps) { return signedInMachineryRead(deps, &MachineryService::getMyApplications); }};

const QueryDef<QList<MachineryApplication>> activeMachineryApplicationsProvider{
    "activeMachineryApplicationsProvider", [](Deps& deps) { return signedInMachineryRead(deps, &MachineryService::getActiveApplications); }};

// Read by the service, not while a page draws: a malformed reply becomes the query's error.
const QueryDef<MachineryPendingList> machineryPendingListProvider{
    "machineryPendingListProvider", [](Deps& deps) { return signedInMachineryRead(deps, &MachineryService::getPendingList); }};

const QueryDef<QList<MachineryApplication>> driverTasksProvider{
    "driverTasksProvider", [](Deps& deps) { return signedInMachineryRead(deps, &MachineryService::getDriverTasks); }};

const QueryDef<QList<MachineryApplication>> driverHistoryProvider{
    "driverHistoryProvider", [](Deps& deps) { return signedInMachineryRead(deps, &MachineryService::getDriverHistory); }};

const QueryDef<DispatchKanban> dispatchKanbanProvider{
    "dispatchKanbanProvider", [](Deps& deps) { return signedInMachineryRead(deps, &MachineryService::getKanban); }};

const QueryDef<MachineryCostStats> machineryCostStatsProvider{
    "machineryCostStatsProvider", [](Deps& deps) { return signedInMachineryRead(deps, &MachineryService::getMyCostStats); }};

const QueryFamilyDef<MachineryAllApplicationsKey, QList<MachineryApplication>> machineryAllApplicationsProvider{
    "machineryAllApplicationsProvider",
    [](Deps& deps, MachineryAllApplicationsKey key) -> QCoro::Task<QList<MachineryApplication>> {
        followMachinerySignIn(deps);
        // Registered before the request starts, so the key is already known if an event arrives
        // while the answer is pending.
        deps.read(realtimeFamilyRegistryProvider).registerKey(machineryAllApplicationsProvider, key);
        MachineryService service = machineryServiceOf(deps);
        co_return co_await service.getAllApplications(key.status, key.urgency, key.keyword);
    }};

const QueryFamilyDef<DispatchedListKey, DispatchedList> dispatchedListProvider{
    "dispatchedListProvider", [](Deps& deps, DispatchedListKey key) -> QCoro::Task<DispatchedList> {
        followMachinerySignIn(deps);
        deps.read(realtimeFamilyRegistryProvider).registerKey(dispatchedListProvider, key);
        MachineryService service = machineryServiceOf(deps);
        co_return co_await service.getDispatchedList(key.dateFrom, key.dateTo, key.period);
    }};

// Keyed by the period text alone. It neither follows the sign-in nor registers its key, so the
// handler at the end does not refresh it.
const QueryFamilyDef<QString, ApplicationAnalysis> kanbanAnalysisProvider{
    "kanbanAnalysisProvider", [](Deps& deps, QString period) -> QCoro::Task<ApplicationAnalysis> {
        MachineryService service = machineryServiceOf(deps);
        co_return co_await service.getApplicationAnalysis(period);
    }};

const QueryFamilyDef<QString, KanbanWorkRank> kanbanWorkRankProvider{
    "kanbanWorkRankProvider", [](Deps& deps, QString month) -> QCoro::Task<KanbanWorkRank> {
        InspectionService service = deps.read(inspectionServiceProvider);
        // Both requests leave now; each answer is awaited in full before a failure is passed
        // on, so no request outlives the query.
        QCoro::Task<QList<VehicleWorkStats>> statsTask = service.getVehicleWorkStats(month, std::nullopt);
        // QCoro tasks start when called, so this request is under way before the first one is
        // awaited. The local service has to outlive both.
        QCoro::Task<WorkHoursReport> reportTask = service.getWorkHoursReport(month, std::nullopt, std::nullopt);
        std::exception_ptr failure;
        KanbanWorkRank rank;
        try {
            rank.vehicles = co_await std::move(statsTask);
        } catch (...) {
            // Kept instead of thrown at once, so that the second task is still awaited below.
            failure = std::current_exception();
        }
        WorkHoursReport report;
        try {
            report = co_await std::move(reportTask);
        } catch (...) {
            // The first failure wins: if both requests fail, the query reports the vehicle
            // statistics' error, and the report's error is dropped.
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
        // Reached only when both answers arrived, so a rank never holds the vehicles of one
        // request without the other's outcome being known.
        rank.drivers = report.requireDrivers();
        co_return rank;
    }};

// The month in the form that kanbanWorkRankProvider passes to the service: a day in March 2024
// gives "2024-03", with the zero.
QString currentMonth()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM"));
}

// The service and the store are copied into each call: the call outlives nothing it needs.
QCoro::Task<QString> MachineryActions::submitApplication(MachineryApplicationRequest request)
{
    Store* store = m_store;
    MachineryService service = m_service;
    const QString message = co_await service.submitApplication(std::move(request));
    // Skipped when the service throws, since the exception leaves the coroutine at the co_await
    // above.
    store->invalidate(myMachineryApplicationsProvider);
    co_return message;
}

QCoro::Task<QString> MachineryActions::assign(qint64 id, qint64 vehicleId, qint64 driverId)
{
    Store* store = m_store;
    MachineryService service = m_service;
    const QString message = co_await service.assign(id, vehicleId, driverId);
    // An assignment changes the pending list and the filtered lists. The second call names the
    // family without a key, so the caller need not know which filters are in use.
    store->invalidate(machineryPendingListProvider);
    store->invalidate(machineryAllApplicationsProvider);
    co_return message;
}

// Undoes an assignment and therefore invalidates the same two queries as assign.
QCoro::Task<QString> MachineryActions::revokeAssign(qint64 id)
{
    Store* store = m_store;
    MachineryService service = m_service;
    const QString message = co_await service.revokeAssign(id);
    store->invalidate(machineryPendingListProvider);
    store->invalidate(machineryAllApplicationsProvider);
    co_return message;
}

QCoro::Task<EarlyEndResult> MachineryActions::earlyEnd(qint64 id)
{
    Store* store = m_store;
    MachineryService service = m_service;
    EarlyEndResult result = co_await service.earlyEnd(id);
    // Ending early touches the applicant's, the driver's and the dispatcher's views, hence the
    // longest list of the writes. The pending list is not part of it.
    store->invalidate(myMachineryApplicationsProvider);
    store->invalidate(activeMachineryApplicationsProvider);
    store->invalidate(driverTasksProvider);
    store->invalidate(dispatchedListProvider);
    store->invalidate(dispatchKanbanProvider);
    store->invalidate(machineryAllApplicationsProvider);
    co_return result;
}

QCoro::Task<QString> MachineryActions::cancelApplication(qint64 id)
{
    Store* store = m_store;
    MachineryService service = m_service;
    const QString message = co_await service.cancelApplication(id);
    store->invalidate(myMachineryApplicationsProvider);
    store->invalidate(machineryPendingListProvider);
    co_return message;
}

// Adds no user-scoped queries: those that depend on the user restart through followMachinerySignIn
// instead. The event's payload is ignored, so each event refreshes the whole set, whichever
// application it concerns.
void registerMachineryFeature(Store& store)
{
    // The notifications and the unread count follow the same event from their own feature.
    store.hooks().onRealtime(QStringLiteral("machinery_updated"), [](const Json&, Store& store) {
        store.invalidate(myMachineryApplicationsProvider);
        store.invalidate(activeMachineryApplicationsProvider);
        store.invalidate(machineryCostStatsProvider);
        store.invalidate(machineryPendingListProvider);
        store.invalidate(driverTasksProvider);
        store.invalidate(driverHistoryProvider);
        store.invalidate(dispatchKanbanProvider);
        // The two keyed families go through the registry, which knows the keys their queries
        // registered. A new family needs both the registerKey call in its query and a line here.
        const RealtimeFamilyRegistry& registry = store.read(realtimeFamilyRegistryProvider);
        registry.invalidateRegistered(store, machineryAllApplicationsProvider);
        registry.invalidateRegistered(store, dispatchedListProvider);
    });
}

