#pragma once
// The list of all fleet vehicles.
#include "app_export.h"
#include "models/vehicle.h"

#include <QCoro/QCoroTask>
#include <QList>

class HttpClient;

class APP_EXPORT VehicleService {
public:
    explicit VehicleService(HttpClient& client) : m_client(&client) {}

    // Throws AppError with the server's msg (or "获取车辆列表失败"); a malformed item fails
    // the whole list.
    QCoro::Task<QList<Vehicle>> getVehicles();

private:
    HttpClient* m_client;
};
