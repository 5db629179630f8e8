#pragma once
// REST client of "/suggestions": sending one, and the inbox's list. Stateless: build one over
// the shared HttpClient for each call.
#include "app_export.h"
#include "models/suggestion.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class HttpClient;

class APP_EXPORT SuggestionService {
public:
    explicit SuggestionService(HttpClient& client) : m_client(&client) {}

    // Code 200 or 202: sent, or kept in the offline queue (true). Any other code fails with the
    // server's msg or "提交失败".
    QCoro::Task<bool> submit(QString content, bool anonymous);
    // Code 200 or 202: the answer's list (Suggestion::listFromData); any other code fails with
    // the server's msg or "加载失败".
    QCoro::Task<QList<Suggestion>> list();

private:
    HttpClient* m_client;
};
