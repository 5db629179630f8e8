#include "services/external_repair_service.h"

#include "core/app_error.h"
#include "services/http_client.h"

#include <nlohmann/json.hpp>

QCoro::Task<QList<Json>> ExternalRepairService::getShops()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/external-repair/shops"));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("获取修理厂列表失败")));
    QList<Json> shops;
    const Json& data = res.data();
    if (data.is_null())
        co_return shops;
    if (!data.is_array())
        throw FormatError(QStringLiteral("修理厂列表数据格式错误"));
    for (const Json& shop : data)
        shops << shop;
    co_return shops;
}
