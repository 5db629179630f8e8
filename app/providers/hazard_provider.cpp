/*
 * Loads hazards for cached queries and runs each change of a hazard through one shared path. A
 * change sets the loading state, starts the service call and hands it to settle(), which turns the
 * result or the exception into an outcome, publishes it on the notifier and invalidates the
 * affected queries. Small adapters first give every call the same form, a task that answers
 * whether the change was queued. Five kinds of hazard notification also invalidate the lists, the
 * alerts and the details.
 */
#include "providers/hazard_provider.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

namespace {

// Builds a new service over the app's HTTP client at each call, so neither the queries nor the
// actions depend on the instance held by hazardServiceProvider.
HazardService hazardServiceOf(Deps& deps)
{
    return HazardService(deps.appContext().http());
}

// Gives a call without a result the form settle() expects. Finishing at all means the change was
// delivered, hence false for "queued"; an exception passes through to settle().
QCoro::Task<bool> hazardDelivered(QCoro::Task<void> change)
{
    co_await std::move(change);
    co_return false;
}

// Reporting is the one action whose result says whether it was queued, so the flag is taken from
// there.
QCoro::Task<bool> hazardReportQueued(QCoro::Task<HazardReportResult> report)
{
    const HazardReportResult result = co_await std::move(report);
    co_return result.queued();
}

} // namespace

const QueryFamilyDef<std::optional<QString>, QList<Hazard>> hazardListProvider{
    "hazardListProvider", [](Deps& deps, std::optional<QString> status) -> QCoro::Task<QList<Hazard>> {
        HazardService service = hazardServiceOf(deps);
        co_return co_await service.getHazardList(std::move(status));
    }};

const QueryDef<QList<Hazard>> myHazardsProvider{"myHazardsProvider", [](Deps& deps) -> QCoro::Task<QList<Hazard>> {
    HazardService service = hazardServiceOf(deps);
    // No status filter; the second argument, true, is what sets this request apart from
    // hazardListProvider without a status.
    co_return co_await service.getHazardList(std::nullopt, true);
}};

const QueryFamilyDef<qint64, std::optional<Hazard>> hazardDetailProvider{
    "hazardDetailProvider", [](Deps& deps, qint64 id) -> QCoro::Task<std::optional<Hazard>> {
        HazardService service = hazardServiceOf(deps);
        co_return co_await service.getHazardDetail(id);
    }};

const QueryDef<HazardAlerts> hazardAlertsProvider{
    "hazardAlertsProvider", [](Deps& deps) -> QCoro::Task<HazardAlerts> {
        HazardService service = hazardServiceOf(deps);
        co_return co_await service.getAlerts();
    }};

const ObjectDef<HazardService> hazardServiceProvider{
    "hazardServiceProvider", [](Deps& deps) { return std::make_unique<HazardService>(hazardServiceOf(deps)); }};

const ObjectDef<HazardActionsNotifier> hazardActionsProvider{
    "hazardActionsProvider",
    [](Deps& deps) { return std::make_unique<HazardActionsNotifier>(hazardServiceOf(deps), deps.store()); }};

HazardActionsNotifier::HazardActionsNotifier(HazardService service, Store& store)
    : m_service(service), m_store(&store)
{
}

void HazardActionsNotifier::setState(HazardActionsState state)
{
    // Stored before the signal, so a listener that calls state() from changed() reads the new
    // state. The signal is sent even when nothing differs.
    m_state = std::move(state);
    Q_EMIT changed();
}

void HazardActionsNotifier::clearMessages()
{
    setState(m_state.copyWith());
}

QCoro::Task<HazardActionOutcome> HazardActionsNotifier::reportHazard(QString location, QString description,
                                                                     QString severity,
                                                                     std::optional<qint64> responsibleId,
                                                                     QString deadline, QStringList photos)
{
    // Runs at once, not at the first await, as this method is no coroutine: the caller sees the
    // loading state as soon as it has the task. The new hazard has no id here, so none is passed
    // and settle() refreshes only the lists.
    setState(m_state.copyWith(true));
    return settle(QPointer<HazardActionsNotifier>(this), m_store,
                  hazardReportQueued(
                      m_service.reportHazard(location, description, severity, responsibleId, deadline, photos)),
                  QStringLiteral("上报成功"), std::nullopt);
}

QCoro::Task<HazardActionOutcome> HazardActionsNotifier::assignHazard(qint64 id, qint64 responsibleId, QString deadline)
{
    setState(m_state.copyWith(true));
    return settle(QPointer<HazardActionsNotifier>(this), m_store,
                  hazardDelivered(m_service.assignHazard(id, responsibleId, deadline)), QStringLiteral("已指派"), id);
}

QCoro::Task<HazardActionOutcome> HazardActionsNotifier::rectifyHazard(qint64 id, QStringList photos,
                                                                      QString rectifyDesc)
{
    setState(m_state.copyWith(true));
    return settle(QPointer<HazardActionsNotifier>(this), m_store,
                  hazardDelivered(m_service.rectifyHazard(id, photos, rectifyDesc)), QStringLiteral("整改已提交"), id);
}

QCoro::Task<HazardActionOutcome> HazardActionsNotifier::verifyHazard(qint64 id)
{
    setState(m_state.copyWith(true));
    return settle(QPointer<HazardActionsNotifier>(this), m_store, hazardDelivered(m_service.verifyHazard(id)),
                  QStringLiteral("已验收通过"), id);
}

QCoro::Task<HazardActionOutcome> HazardActionsNotifier::rejectRectify(qint64 id, QString rejectReason)
{
    setState(m_state.copyWith(true));
    return settle(QPointer<HazardActionsNotifier>(this), m_store,
                  hazardDelivered(m_service.rejectRectify(id, rejectReason)), QStringLiteral("已驳回"), id);
}

// Works through guarded pointers instead of `this`, because the notifier or the store may be
// destroyed while the call runs; the caller still gets its outcome then. For verifyHazard(7) a
// success publishes the text, then invalidates the lists and the detail of 7. A failure publishes
// its message and invalidates nothing.
QCoro::Task<HazardActionOutcome> HazardActionsNotifier::settle(QPointer<HazardActionsNotifier> self,
                                                               QPointer<Store> store, QCoro::Task<bool> call,
                                                               QString successText, std::optional<qint64> hazardId)
{
    bool queued = false;
    std::exception_ptr failure;
    try {
        queued = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // queued is still false after a failure, as the assignment was never reached. A queued report
    // counts as a success and carries the same success text, so only this flag tells the two
    // apart.
    const HazardActionOutcome outcome(
        failure ? HazardActionsState::failed(errorText(failure)) : HazardActionsState::succeeded(successText), queued);
    if (self)
        self->setState(outcome.state);
    if (!failure && store) {
        store->invalidate(hazardListProvider);
        if (hazardId)
            store->invalidate(hazardDetailProvider(*hazardId));
    }
    co_return outcome;
}

void registerHazardFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(hazardAlertsProvider);
    hooks.addUserScoped(hazardDetailProvider);
    hooks.addUserScoped(hazardListProvider);
    hooks.addUserScoped(myHazardsProvider);
    // A hazard moved elsewhere (its notification arrived): every list and count of hazards
    // follows, and the moved hazard's page with them.
    for (const char* type : {"new_hazard", "hazard_assigned", "hazard_completed", "hazard_rejected", "hazard_verified"})
        hooks.onRealtime(QString::fromLatin1(type), [](const Json&, Store& s) {
            s.invalidate(hazardListProvider);
            s.invalidate(myHazardsProvider);
            s.invalidate(hazardAlertsProvider);
            // No id is read from the payload, so the details of all hazards are invalidated, not
            // just the moved one.
            s.invalidate(hazardDetailProvider);
        });
}

#include "moc_hazard_provider.cpp"
