/*
 * Loads the safety notices for the store's queries and carries out the actions that change them. A
 * query copies the service out of the store and awaits one call on it. An action sets the started
 * state, starts its service call and hands the task to settle, which awaits it, publishes the
 * outcome and, after a success, runs the invalidation the action passed in. The queries count as
 * user-scoped in a store once registerSafetyFeature has run on it.
 */
#include "providers/safety_provider.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

namespace {

// Returned by value, so the caller's coroutine keeps its own service across its awaits and needs
// nothing more from deps.
SafetyService safetyServiceOf(Deps& deps)
{
    return deps.read(safetyServiceProvider);
}

} // namespace

const ObjectDef<SafetyService> safetyServiceProvider{"safetyServiceProvider", [](Deps& deps) {
    return std::make_unique<SafetyService>(deps.appContext().http(), deps.appContext().downloads());
}};

namespace {

// Takes everything by value, so the service and the filters live in this coroutine's frame until
// the reply is in. That lets the list queries below be plain lambdas that pass a temporary service
// and return the task at once.
QCoro::Task<QList<Assessment>> fetchAssessments(SafetyService service, bool my, bool issuerMe,
                                                std::optional<QString> status)
{
    co_return co_await service.getAssessments(my, issuerMe, std::move(status));
}

// settle takes a Task<void>, while issuing yields an IssuedAssessment. Awaiting it here drops the
// value, and an exception still passes through to settle.
QCoro::Task<void> dropIssued(QCoro::Task<IssuedAssessment> issue)
{
    co_await std::move(issue);
}

// What every change of a notice's content reloads, in this order.
void invalidateNoticeLists(Store& store)
{
    store.invalidate(assessmentListProvider);
    store.invalidate(approvedAssessmentsProvider);
    store.invalidate(myIssuedAssessmentsProvider);
}

} // namespace

// The lambda is itself a coroutine, so its return type must be spelled out: C++ cannot deduce it.
// The service is copied before the first suspension, and deps is not used after it.
const QueryDef<QList<PersonChoice>> allUsersProvider{
    "allUsersProvider", [](Deps& deps) -> QCoro::Task<QList<PersonChoice>> {
        SafetyService service = safetyServiceOf(deps);
        co_return co_await service.getAllUsers();
    }};

const QueryDef<QList<Assessment>> assessmentListProvider{
    "assessmentListProvider", [](Deps& deps) { return fetchAssessments(safetyServiceOf(deps), false, false, std::nullopt); }};

const QueryDef<QList<Assessment>> myAssessmentsProvider{
    "myAssessmentsProvider", [](Deps& deps) { return fetchAssessments(safetyServiceOf(deps), true, false, std::nullopt); }};

const QueryDef<QList<Assessment>> myIssuedAssessmentsProvider{
    "myIssuedAssessmentsProvider", [](Deps& deps) { return fetchAssessments(safetyServiceOf(deps), false, true, std::nullopt); }};

// Differs from assessmentListProvider only in the status argument; both flags stay false.
const QueryDef<QList<Assessment>> approvedAssessmentsProvider{
    "approvedAssessmentsProvider",
    [](Deps& deps) { return fetchAssessments(safetyServiceOf(deps), false, false, QStringLiteral("approved")); }};

const QueryDef<QList<Assessment>> pendingAssessmentsProvider{
    "pendingAssessmentsProvider", [](Deps& deps) -> QCoro::Task<QList<Assessment>> {
        SafetyService service = safetyServiceOf(deps);
        co_return co_await service.getPendingAssessments();
    }};

const QueryFamilyDef<qint64, std::optional<Assessment>> assessmentDetailProvider{
    "assessmentDetailProvider", [](Deps& deps, qint64 id) -> QCoro::Task<std::optional<Assessment>> {
        SafetyService service = safetyServiceOf(deps);
        co_return co_await service.getAssessmentDetail(id);
    }};

const ObjectDef<SafetyActionsNotifier> safetyActionsProvider{
    "safetyActionsProvider",
    [](Deps& deps) { return std::make_unique<SafetyActionsNotifier>(safetyServiceOf(deps), deps.store()); }};

SafetyActionsNotifier::SafetyActionsNotifier(SafetyService service, Store& store)
    : m_service(service), m_store(&store)
{
}

void SafetyActionsNotifier::setState(SafetyActionsState state)
{
    // Replaced before the signal goes out, so a slot that calls state() already reads the new
    // value.
    m_state = std::move(state);
    Q_EMIT changed();
}

QCoro::Task<SafetyActionsState> SafetyActionsNotifier::issueAssessment(QString title, QString content,
                                                                       QString assessType, QStringList photos,
                                                                       qint64 targetId, QString assessDate)
{
    // Comes before the service call, so watchers see the loading state before any outcome can
    // replace it.
    setState(SafetyActionsState::started());
    return settle(QPointer<SafetyActionsNotifier>(this), m_store,
                  dropIssued(m_service.issueAssessment(title, content, assessType, photos, targetId, assessDate)),
                  QStringLiteral("已提交，待处室领导审批"), &invalidateNoticeLists);
}

QCoro::Task<SafetyActionsState> SafetyActionsNotifier::resubmitAssessment(qint64 id, QString title, QString content,
                                                                          QString assessType, QStringList photos,
                                                                          qint64 targetId, QString assessDate)
{
    setState(SafetyActionsState::started());
    return settle(QPointer<SafetyActionsNotifier>(this), m_store,
                  m_service.resubmitAssessment(id, title, content, assessType, photos, targetId, assessDate),
                  QStringLiteral("已重新提交，待处室领导审批"), [id](Store& store) {
                      // Runs after the reply, when resubmitAssessment has already returned; hence
                      // id is captured by value.
                      invalidateNoticeLists(store);
                      store.invalidate(assessmentDetailProvider(id));
                  });
}

QCoro::Task<SafetyActionsState> SafetyActionsNotifier::approveAssessment(qint64 id, bool approved,
                                                                         QString rejectReason, QString signature)
{
    setState(SafetyActionsState::started());
    // A rejection the server accepts is a success too: approveAssessment(7, false, ...) ends in
    // the succeeded state with the second text, then the pending list, the three notice lists and
    // the detail of 7 are invalidated. The text is chosen before the call is awaited but used only
    // if it does not throw.
    return settle(QPointer<SafetyActionsNotifier>(this), m_store,
                  m_service.approveAssessment(id, approved, rejectReason, signature),
                  approved ? QStringLiteral("已通过，通知已下发") : QStringLiteral("已驳回"), [id](Store& store) {
                      store.invalidate(pendingAssessmentsProvider);
                      invalidateNoticeLists(store);
                      store.invalidate(assessmentDetailProvider(id));
                  });
}

// Static, with all it needs passed by value, because the notifier or the store may be destroyed
// while the call is awaited. The QPointers then read null and the matching step is skipped, but
// the caller still gets its outcome.
QCoro::Task<SafetyActionsState> SafetyActionsNotifier::settle(QPointer<SafetyActionsNotifier> self,
                                                              QPointer<Store> store, QCoro::Task<void> call,
                                                              QString successText, Invalidation invalidate)
{
    std::exception_ptr failure;
    try {
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    const SafetyActionsState outcome =
        failure ? SafetyActionsState::failed(errorText(failure)) : SafetyActionsState::succeeded(successText);
    // The state changes before the queries are invalidated, so a slot of changed() runs ahead of
    // the reloads.
    if (self)
        self->setState(outcome);
    // After a failure the cached lists stay as they are.
    if (!failure && store)
        invalidate(*store);
    co_return outcome;
}

void registerSafetyFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    // A query added above needs its own line here to become user-scoped. The detail family is
    // passed without a key, which covers its entries for every id.
    hooks.addUserScoped(allUsersProvider);
    hooks.addUserScoped(approvedAssessmentsProvider);
    hooks.addUserScoped(assessmentDetailProvider);
    hooks.addUserScoped(assessmentListProvider);
    hooks.addUserScoped(myAssessmentsProvider);
    hooks.addUserScoped(myIssuedAssessmentsProvider);
    hooks.addUserScoped(pendingAssessmentsProvider);
}

#include "moc_safety_provider.cpp"
