#pragma once
// The external-repair calls other features rely on.
#include "app_export.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>

class HttpClient;

class APP_EXPORT ExternalRepairService {
public:
    explicit ExternalRepairService(HttpClient& client) : m_client(&client) {}

    // The repair shops as the server sends them (objects with at least "id" and "name");
    // no data is the empty list. Fails with the server's msg or "获取修理厂列表失败".
    QCoro::Task<QList<Json>> getShops();

private:
    HttpClient* m_client;
};
