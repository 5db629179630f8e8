/*
 * Turns envelope codes into control flow: callers get data or an AppError, except the lenient
 * read, which gives a null for a refusal.
 */
#include "services/api_data.h"

#include "core/app_error.h"

#include <nlohmann/json.hpp>

QCoro::Task<Json> grantedData(HttpClient& client, QString path, QueryParams query, QString failure)
{
    const ApiResponse res = co_await client.get(std::move(path), std::move(query));
    if (!res.isSuccess())
        throw AppError(res.msgOr(failure));
    co_return res.data();
}

void requireChangeDone(const ApiResponse& res)
{
    // Code -1 needs its own test because isSuccess() accepts 200 and 202 only.
    if (res.code() != -1 && !res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("操作失败")));
}

QCoro::Task<Json> successDataOrNull(HttpClient& client, QString path, QueryParams query)
{
    const ApiResponse res = co_await client.get(std::move(path), std::move(query));
    if (!res.isSuccess())
        co_return Json();
    co_return res.data();
}
