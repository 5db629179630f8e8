#pragma once
// REST client of the server's maintenance schedule under "/maintenance". Holds the shared
// HttpClient and nothing else.
//
// A refusal (a code other than 200 and 202) throws AppError with the server's msg or the
// call's own text; data of the wrong shape fails the whole read; the client's own failures
// pass through. Recording is never queued offline: a failed post fails at once.
#include "app_export.h"
#include "models/maintenance.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class HttpClient;

class APP_EXPORT MaintenanceService {
public:
    explicit MaintenanceService(HttpClient& client) : m_client(&client) {}

    // Null data is the empty list; the server's order is kept.
    QCoro::Task<QList<MaintenanceStatus>> getStatusList();
    QCoro::Task<QList<MaintenanceRecord>> getRecords(qint64 vehicleId);
    // A regular maintenance without cost or parts; a reading not given is sent as 0. Returns
    // the server's msg, or "保存成功".
    QCoro::Task<QString> recordMaintenance(qint64 vehicleId, QString maintenanceDate,
                                           std::optional<double> currentHours, std::optional<double> currentKm,
                                           QString description, QString operatorName);

private:
    HttpClient* m_client;
};
