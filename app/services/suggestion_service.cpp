/*
 * Posts a suggestion or fetches the list of them over the HttpClient it was given, and turns an
 * answer that is not a success into an AppError.
 */
#include "services/suggestion_service.h"

#include "core/app_error.h"
#include "services/http_client.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

QCoro::Task<bool> SuggestionService::submit(QString content, bool anonymous)
{
    Json body = Json::object();
    body["content"] = jr::utf8(content);
    body["is_anonymous"] = anonymous;
    const ApiResponse res = co_await m_client->post(QStringLiteral("/suggestions"), std::move(body));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("提交失败")));
    // A success alone does not tell sent from kept, so the caller gets the queue flag to word its
    // message.
    co_return res.isQueued();
}

QCoro::Task<QList<Suggestion>> SuggestionService::list()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/suggestions"));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("加载失败")));
    co_return Suggestion::listFromData(res.data());
}
