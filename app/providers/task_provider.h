#pragma once
// The personal task board's cached lists and its actions. Both lists belong to the signed-in
// user and are kept while no page watches them, so reopening the board shows the last fetch at
// once; they are fetched again after every change made through TaskActions and at every
// sign-in and sign-out.
#include "app_export.h"
#include "models/task.h"
#include "services/task_service.h"
#include "state/definitions.h"
#include "utils/json.h"

#include <QList>

class Store;

// Changes of tasks. Each fails with the service's error, and only after a success invalidates
// the two lists: the user's own, then the assigned ones. No state of its own (no busy flag).
class APP_EXPORT TaskActions {
public:
    TaskActions(TaskService service, Store& store) : m_service(service), m_store(&store) {}

    QCoro::Task<void> create(Json body);
    QCoro::Task<void> update(qint64 id, Json body);
    QCoro::Task<void> create(const TaskDraft& draft);
    QCoro::Task<void> update(qint64 id, const TaskStatusChange& change);
    QCoro::Task<void> deleteTask(qint64 id);

private:
    TaskService m_service;
    Store* m_store;
};

extern APP_EXPORT const ObjectDef<TaskService> taskServiceProvider;
extern APP_EXPORT const QueryDef<QList<TaskItem>> myTasksProvider;
extern APP_EXPORT const QueryDef<QList<TaskItem>> assignedTasksProvider;
// One for the store's life; not reset at sign-in or sign-out.
extern APP_EXPORT const ObjectDef<TaskActions> taskActionsProvider;

// Start-up registration of the task board in a store: both lists are user-scoped.
APP_EXPORT void registerTaskFeature(Store& store);
