/*
 * Reads the maintenance lists and posts new records. Both reads go through maintenanceData, which
 * throws on a refusal, and then through jr::recordList, which builds the typed records; they share
 * one text for a wrong shape. Recording builds its body by hand and checks the answer itself.
 */
#include "services/maintenance_service.h"

#include "core/app_error.h"
#include "services/http_client.h"
#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

const QString kMaintenanceShapeError = QStringLiteral("数据格式错误: 保养数据应为列表");

// The successful answer's data; a refusal throws the server's msg or `failure`.
QCoro::Task<Json> maintenanceData(HttpClient* client, QString path, QString failure)
{
    const ApiResponse res = co_await client->get(std::move(path));
    if (!res.isSuccess())
        throw AppError(res.msgOr(failure));
    // Returned by value, so the data outlives the response, which ends with this coroutine.
    co_return res.data();
}

} // namespace

QCoro::Task<QList<MaintenanceStatus>> MaintenanceService::getStatusList()
{
    const Json data = co_await maintenanceData(m_client, QStringLiteral("/maintenance/list"),
                                               QStringLiteral("获取保养列表失败"));
    co_return jr::recordList<MaintenanceStatus>(data, kMaintenanceShapeError);
}

// The vehicle's id is the last part of the path: vehicle 7 reads "/maintenance/records/7".
QCoro::Task<QList<MaintenanceRecord>> MaintenanceService::getRecords(qint64 vehicleId)
{
    const Json data = co_await maintenanceData(m_client, QStringLiteral("/maintenance/records/") + QString::number(vehicleId),
                                               QStringLiteral("获取保养记录失败"));
    co_return jr::recordList<MaintenanceRecord>(data, kMaintenanceShapeError);
}

QCoro::Task<QString> MaintenanceService::recordMaintenance(qint64 vehicleId, QString maintenanceDate,
                                                           std::optional<double> currentHours,
                                                           std::optional<double> currentKm, QString description,
                                                           QString operatorName)
{
    Json body = Json::object();
    body["vehicle_id"] = vehicleId;
    body["maintenance_date"] = jr::utf8(maintenanceDate);
    // Reals even when whole: the server tells 0 from 0.0.
    body["current_hours"] = double(currentHours.value_or(0.0));
    // A missing reading and a given 0 look the same to the server: both arrive as 0.0.
    body["current_km"] = double(currentKm.value_or(0.0));
    // From here on, type, cost, parts and remark are fixed values that the caller cannot set.
    body["maintenance_type"] = "regular";
    body["description"] = jr::utf8(description);
    body["cost"] = 0.0;
    body["parts_info"] = Json::array();
    body["operator_name"] = jr::utf8(operatorName);
    body["remark"] = "";
    const ApiResponse res = co_await m_client->post(QStringLiteral("/maintenance/record"), std::move(body));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("记录失败")));
    co_return res.msgOr(QStringLiteral("保存成功"));
}
