#pragma once
// REST client of the personal task board under "/tasks". Stateless: build one over the shared
// HttpClient wherever it is needed.
//
// Reads take 200 and 202 as success. A server error (500 and above) fails with its msg, or
// "获取任务失败", so a broken server never reads as an empty board; any other refusal is the
// empty list. A "data" value of the wrong type, or a record that cannot be read, fails the read.
// Changes succeed on 200 and 202 (a 2xx answer without an envelope too); any other code fails
// with the server's msg, or "操作失败". Transport failures pass through from the HttpClient.
#include "app_export.h"
#include "models/task.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>

class HttpClient;

class APP_EXPORT TaskService {
public:
    explicit TaskService(HttpClient& client) : m_client(&client) {}

    QCoro::Task<QList<TaskItem>> getMine();
    // The tasks the signed-in user handed to others.
    QCoro::Task<QList<TaskItem>> getAssigned();
    // The people a task can be handed to, in the server's order.
    QCoro::Task<QList<TaskAssignee>> getAssignees();

    // The body goes out as given: the page builds it.
    QCoro::Task<void> create(Json body);
    QCoro::Task<void> update(qint64 id, Json body);
    QCoro::Task<void> deleteTask(qint64 id);

private:
    HttpClient* m_client;
};
