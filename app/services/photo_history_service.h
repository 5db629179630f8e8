#pragma once
// REST client of "/photos/history". Stateless: build one over the shared HttpClient for a load.
#include "app_export.h"
#include "models/photo_history.h"

#include <QCoro/QCoroTask>
#include <QString>

class HttpClient;

class APP_EXPORT PhotoHistoryService {
public:
    static constexpr int kPageSize = 50;

    explicit PhotoHistoryService(HttpClient& client) : m_client(&client) {}

    // One page of 50. The dates ("yyyy-MM-dd") and the category key are sent only when not
    // empty. Codes 200 and 202 need an object as data ("照片历史返回格式异常"); any other code
    // fails with the server's msg or "加载失败".
    QCoro::Task<PhotoHistoryAnswer> getHistory(int page, QString startDate = {}, QString endDate = {},
                                               QString category = {});

private:
    HttpClient* m_client;
};
