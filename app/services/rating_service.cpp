/*
 * Each read awaits one GET and hands the reply's data straight to the rating parsers, so a
 * refusal's msg is not reported by them. Submitting is the exception: it builds a JSON body, posts
 * it and turns a refused code into an AppError. The calls share only the client pointer, so they
 * need no order among themselves.
 */
#include "services/rating_service.h"

#include "core/app_error.h"
#include "services/http_client.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

QCoro::Task<QList<UnratedItem>> RatingService::getUnrated()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ratings/unrated"));
    co_return ratingjson::listFrom<UnratedItem>(res.data());
}

QCoro::Task<QList<RankingEntry>> RatingService::getRanking(QString biz, QString period)
{
    const QueryParams query{{QStringLiteral("biz"), biz}, {QStringLiteral("period"), period}};
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ratings/ranking"), query);
    co_return ratingjson::listFrom<RankingEntry>(res.data());
}

QCoro::Task<QList<RatingCommentItem>> RatingService::getRankingDetail(QString biz, qint64 targetId)
{
    // The id travels as text in a query, whereas submit sends its id as a JSON number.
    const QueryParams query{{QStringLiteral("biz"), biz}, {QStringLiteral("target_id"), QString::number(targetId)}};
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ratings/ranking-detail"), query);
    co_return ratingjson::listFrom<RatingCommentItem>(res.data());
}

QCoro::Task<MyRating> RatingService::getMine()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ratings/mine"));
    co_return MyRating::fromJson(res.data());
}

QCoro::Task<QList<RatingTask>> RatingService::getTodo()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ratings/todo"));
    co_return ratingjson::listFrom<RatingTask>(res.data());
}

QCoro::Task<void> RatingService::submit(qint64 bizId, QString bizType, QString comment, QList<int> dims)
{
    Json body = Json::object();
    body["biz_type"] = jr::utf8(bizType);
    body["biz_id"] = bizId;
    // Starting from an explicit array makes an empty dims go out as [] and not null. Scores keep
    // the caller's order and are not range-checked here: 5, 4, 3, 5 is sent as [5,4,3,5].
    Json scores = Json::array();
    for (int d : dims)
        scores.push_back(d);
    body["dims"] = std::move(scores);
    body["comment"] = jr::utf8(comment);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/ratings"), std::move(body));
    // The reply's data is ignored; returning without an exception is the only sign of success.
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("评价失败")));
}
