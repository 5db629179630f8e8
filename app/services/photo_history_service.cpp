/*
 * Builds the query for one page, awaits the GET and turns the answer into a PhotoHistoryAnswer or
 * an AppError. The client is borrowed and must outlive the request.
 */
#include "services/photo_history_service.h"

#include "core/app_error.h"
#include "services/http_client.h"

#include <nlohmann/json.hpp>

QCoro::Task<PhotoHistoryAnswer> PhotoHistoryService::getHistory(int page, QString startDate, QString endDate,
                                                                QString category)
{
    QueryParams query{{QStringLiteral("page"), QString::number(page)},
                      {QStringLiteral("limit"), QString::number(kPageSize)}};
    const std::pair<const char*, const QString*> optional[] = {
        {"start_date", &startDate}, {"end_date", &endDate}, {"category", &category}};
    for (const auto& [key, value] : optional)
        if (!value->isEmpty())
            query.append({QString::fromLatin1(key), *value});
    const ApiResponse res = co_await m_client->get(QStringLiteral("/photos/history"), query);
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("加载失败")));
    // A success code is not enough: a list or null as data stops here, before fromJson() sees it.
    if (!res.data().is_object())
        throw AppError(QStringLiteral("照片历史返回格式异常"));
    co_return PhotoHistoryAnswer::fromJson(res.data());
}
