/*
 * Fetches the vehicle list in one request and hands its data to the model's parser.
 */
#include "services/vehicle_service.h"

#include "core/app_error.h"
#include "services/http_client.h"

#include <nlohmann/json.hpp>

QCoro::Task<QList<Vehicle>> VehicleService::getVehicles()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/vehicles"));
    // A success without data fails too, so it never reads as an empty fleet.
    if (!res.isSuccess() || !res.hasData())
        throw AppError(res.msgOr(QStringLiteral("获取车辆列表失败")));
    co_return Vehicle::listFromJson(res.data());
}
