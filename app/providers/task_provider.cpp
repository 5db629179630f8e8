/*
 * Loads the two task lists and changes tasks through TaskActions. A change awaits its service call
 * and then invalidates both lists, so they are fetched again with the server's data rather than
 * patched locally. The overloads taking a draft or a status change only convert it to JSON and
 * pass it to the Json overloads.
 */
#include "providers/task_provider.h"

#include "services/app_context.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

namespace {

// A copy, so a running fetch never depends on the store's instance.
TaskService taskServiceOf(Deps& deps)
{
    return deps.read(taskServiceProvider);
}

void invalidateTaskLists(Store* store)
{
    store->invalidate(myTasksProvider);
    store->invalidate(assignedTasksProvider);
}

} // namespace

const ObjectDef<TaskService> taskServiceProvider{
    "taskServiceProvider", [](Deps& deps) { return std::make_unique<TaskService>(deps.appContext().http()); }};

const QueryDef<QList<TaskItem>> myTasksProvider{
    "myTasksProvider", [](Deps& deps) -> QCoro::Task<QList<TaskItem>> {
        TaskService service = taskServiceOf(deps);
        co_return co_await service.getMine();
    }};

const QueryDef<QList<TaskItem>> assignedTasksProvider{
    "assignedTasksProvider", [](Deps& deps) -> QCoro::Task<QList<TaskItem>> {
        TaskService service = taskServiceOf(deps);
        co_return co_await service.getAssigned();
    }};

const ObjectDef<TaskActions> taskActionsProvider{"taskActionsProvider", [](Deps& deps) {
    return std::make_unique<TaskActions>(deps.read(taskServiceProvider), deps.store());
}};

// The service and the store are copied into each call: the call outlives nothing it needs.
QCoro::Task<void> TaskActions::create(Json body)
{
    Store* store = m_store;
    TaskService service = m_service;
    // If this throws, the coroutine ends here: the error reaches whoever awaits the task, and the
    // lists are not invalidated. update and deleteTask rely on the same order.
    co_await service.create(std::move(body));
    invalidateTaskLists(store);
}

QCoro::Task<void> TaskActions::update(qint64 id, Json body)
{
    Store* store = m_store;
    TaskService service = m_service;
    co_await service.update(id, std::move(body));
    invalidateTaskLists(store);
}

QCoro::Task<void> TaskActions::deleteTask(qint64 id)
{
    Store* store = m_store;
    TaskService service = m_service;
    co_await service.deleteTask(id);
    invalidateTaskLists(store);
}

void registerTaskFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(assignedTasksProvider);
    hooks.addUserScoped(myTasksProvider);
}

QCoro::Task<void> TaskActions::create(const TaskDraft& draft)
{
    // Not a coroutine: the draft is turned into JSON before this returns, so the caller's object
    // need not live until the task finishes.
    return create(draft.toJson());
}

QCoro::Task<void> TaskActions::update(qint64 id, const TaskStatusChange& change)
{
    // Converted before returning, as in create, so the reference is not held across an await.
    return update(id, change.toJson());
}
