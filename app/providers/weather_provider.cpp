/*
 * Loads the weather dashboard, zones, warnings and thresholds for the store's queries and sends
 * changes of them to the server. An action starts its service call and gives settle the task with
 * a Touches value naming the group of queries it affects. settle awaits the task, invalidates that
 * group unless the call failed in transport, and then publishes the outcome. Failures end up in
 * the returned ActionState instead of being thrown by the service call's await.
 */
#include "providers/weather_provider.h"

#include "services/app_context.h"
#include "providers/local_weather_provider.h"
#include "services/transport_error.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

const ObjectDef<WeatherService> weatherServiceProvider{
    "weatherServiceProvider", [](Deps& deps) { return std::make_unique<WeatherService>(deps.appContext().http()); }};

// A second WeatherService, separate from the one above though built the same way. The queries and
// actions here use the one above.
const ObjectDef<WeatherService> localWeatherServiceProvider{
    "localWeatherServiceProvider",
    [](Deps& deps) { return std::make_unique<WeatherService>(deps.appContext().http()); }};

namespace {

// A copy, so a running fetch never depends on the store's instance.
WeatherService weatherServiceOf(Deps& deps)
{
    return deps.read(weatherServiceProvider);
}

} // namespace

// An empty optional is a valid result, distinct from a failed fetch, which throws out of the
// await.
const QueryDef<std::optional<WeatherDashboard>> weatherDashboardProvider{
    "weatherDashboardProvider", [](Deps& deps) -> QCoro::Task<std::optional<WeatherDashboard>> {
        WeatherService service = weatherServiceOf(deps);
        co_return co_await service.getDashboard();
    }};

const QueryDef<QList<WeatherZone>> weatherZonesProvider{
    "weatherZonesProvider", [](Deps& deps) -> QCoro::Task<QList<WeatherZone>> {
        WeatherService service = weatherServiceOf(deps);
        co_return co_await service.getZones();
    }};

const QueryDef<QList<WeatherWarning>> weatherWarningsProvider{
    "weatherWarningsProvider", [](Deps& deps) -> QCoro::Task<QList<WeatherWarning>> {
        WeatherService service = weatherServiceOf(deps);
        co_return co_await service.getWarnings();
    }};

const QueryDef<QList<WeatherWarning>> activeWarningsProvider{
    "activeWarningsProvider", [](Deps& deps) -> QCoro::Task<QList<WeatherWarning>> {
        WeatherService service = weatherServiceOf(deps);
        co_return co_await service.getActiveWarnings();
    }};

// One cached entry per warning id; the id is a by-value parameter and so stays valid in the
// coroutine's frame.
const QueryFamilyDef<qint64, std::optional<WeatherWarning>> warningDetailProvider{
    "warningDetailProvider", [](Deps& deps, qint64 id) -> QCoro::Task<std::optional<WeatherWarning>> {
        WeatherService service = weatherServiceOf(deps);
        co_return co_await service.getWarningDetail(id);
    }};

const QueryDef<QList<WeatherThreshold>> weatherThresholdsProvider{
    "weatherThresholdsProvider", [](Deps& deps) -> QCoro::Task<QList<WeatherThreshold>> {
        WeatherService service = weatherServiceOf(deps);
        co_return co_await service.getThresholds();
    }};

// The actions object gets its own copy of the service and the store it is to invalidate queries
// in.
const ObjectDef<WeatherActions> weatherActionsProvider{
    "weatherActionsProvider",
    [](Deps& deps) { return std::make_unique<WeatherActions>(weatherServiceOf(deps), deps.store()); }};

WeatherActions::WeatherActions(WeatherService service, Store& store) : m_service(service), m_store(&store) {}

QCoro::Task<ActionState> WeatherActions::createZone(Json data)
{
    return settle(QPointer<WeatherActions>(this), m_store, m_service.createZone(std::move(data)), Touches::Zones);
}

QCoro::Task<ActionState> WeatherActions::updateZone(qint64 id, Json data)
{
    return settle(QPointer<WeatherActions>(this), m_store, m_service.updateZone(id, std::move(data)), Touches::Zones);
}

QCoro::Task<ActionState> WeatherActions::createZone(const WeatherZoneDraft& zone)
{
    // Converted to JSON before returning, so the draft may be a temporary. The other draft
    // overloads below work the same way.
    return createZone(zone.toJson());
}

QCoro::Task<ActionState> WeatherActions::updateZone(qint64 id, const WeatherZoneDraft& zone)
{
    return updateZone(id, zone.toJson());
}

QCoro::Task<ActionState> WeatherActions::deleteZone(qint64 id)
{
    return settle(QPointer<WeatherActions>(this), m_store, m_service.deleteZone(id), Touches::Zones);
}

QCoro::Task<ActionState> WeatherActions::saveThreshold(Json data)
{
    return settle(QPointer<WeatherActions>(this), m_store, m_service.saveThreshold(std::move(data)),
                  Touches::Thresholds);
}

QCoro::Task<ActionState> WeatherActions::updateThreshold(qint64 id, Json data)
{
    return settle(QPointer<WeatherActions>(this), m_store, m_service.updateThreshold(id, std::move(data)),
                  Touches::Thresholds);
}

QCoro::Task<ActionState> WeatherActions::saveThreshold(const WeatherThresholdDraft& threshold)
{
    return saveThreshold(threshold.toJson());
}

QCoro::Task<ActionState> WeatherActions::updateThreshold(qint64 id, const WeatherThresholdDraft& threshold)
{
    return updateThreshold(id, threshold.toJson());
}

QCoro::Task<ActionState> WeatherActions::deleteThreshold(qint64 id)
{
    return settle(QPointer<WeatherActions>(this), m_store, m_service.deleteThreshold(id), Touches::Thresholds);
}

// Acknowledging and resolving both touch the Warnings group, so either one reloads the dashboard
// along with the two warning lists.
QCoro::Task<ActionState> WeatherActions::acknowledgeWarning(qint64 id)
{
    return settle(QPointer<WeatherActions>(this), m_store, m_service.acknowledgeWarning(id), Touches::Warnings);
}

QCoro::Task<ActionState> WeatherActions::resolveWarning(qint64 id)
{
    return settle(QPointer<WeatherActions>(this), m_store, m_service.resolveWarning(id), Touches::Warnings);
}

// Static, with guarded pointers, so the object and the store may each vanish during the await
// without stopping the other steps. Calls are not serialised: with two running at once, the one
// that ends last leaves its outcome as the shared state.
QCoro::Task<ActionState> WeatherActions::settle(QPointer<WeatherActions> self, QPointer<Store> store,
                                                QCoro::Task<void> work, Touches touches)
{
    if (self)
        self->setState(ActionState::busy());
    std::exception_ptr error;
    try {
        co_await std::move(work);
    } catch (...) {
        error = std::current_exception();
    }
    const ActionState outcome = error ? ActionState::failed(error) : ActionState::done();
    // A failure can reload queries too. If the server refuses to resolve a warning, the outcome is
    // failed but holds no TransportError, so the three warning queries are invalidated and the
    // page sees what the server has now. With a TransportError the cached data stays.
    if (serverAnswered(outcome) && store) {
        // There is no default branch: a new Touches value reloads nothing until it gets a case
        // here.
        switch (touches) {
        case Touches::Zones:
            store->invalidate(weatherZonesProvider);
            break;
        case Touches::Thresholds:
            store->invalidate(weatherThresholdsProvider);
            break;
        case Touches::Warnings:
            store->invalidate(weatherDashboardProvider);
            store->invalidate(weatherWarningsProvider);
            store->invalidate(activeWarningsProvider);
            break;
        }
    }
    // Set after the invalidation, so whoever reacts to the finished state finds the queries
    // already marked for reload.
    if (self)
        self->setState(outcome);
    co_return outcome;
}

bool WeatherActions::serverAnswered(const ActionState& outcome)
{
    // True for a success and for a failure other than a TransportError. The first test matters:
    // errorAs is asked only when the outcome has failed.
    return !outcome.isFailed() || !outcome.errorAs<TransportError>();
}

void registerWeatherFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(weatherDashboardProvider);
    hooks.addUserScoped(weatherWarningsProvider);
    hooks.addUserScoped(activeWarningsProvider);
    hooks.addUserScoped(weatherZonesProvider);
    hooks.addUserScoped(warningDetailProvider);
    hooks.addUserScoped(weatherThresholdsProvider);
    // Defined outside this group of queries, in local_weather_provider.h, but made user-scoped
    // together with them.
    hooks.addUserScoped(localWeatherProvider);
}
