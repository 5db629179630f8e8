#pragma once
// Providers of the maintenance schedule: the service, the stateless actions, the status list,
// each vehicle's record history and the overdue/soon counts that the dashboards read.
#include "app_export.h"
#include "services/maintenance_service.h"
#include "state/definitions.h"

#include <QList>

class Store;

// Records a maintenance. No state of its own: returns the service's message or throws its
// failure; the caller refreshes what the record touched.
class APP_EXPORT MaintenanceActions {
public:
    explicit MaintenanceActions(MaintenanceService service) : m_service(service) {}

    QCoro::Task<QString> record(qint64 vehicleId, QString maintenanceDate, std::optional<double> currentHours,
                                std::optional<double> currentKm, QString description, QString operatorName);

private:
    MaintenanceService m_service;
};

struct APP_EXPORT MaintenanceAlertCounts {
    int overdue = 0;
    int soon = 0;

    bool operator==(const MaintenanceAlertCounts&) const = default;
};

extern APP_EXPORT const ObjectDef<MaintenanceService> maintenanceServiceProvider;
extern APP_EXPORT const ObjectDef<MaintenanceActions> maintenanceActionsProvider;
extern APP_EXPORT const QueryDef<QList<MaintenanceStatus>> maintenanceStatusListProvider;
// Keyed by vehicle id.
extern APP_EXPORT const QueryFamilyDef<qint64, QList<MaintenanceRecord>> maintenanceRecordsProvider;
// Follows the status list: recounted on each reload, failing with it.
extern APP_EXPORT const QueryDef<MaintenanceAlertCounts> maintenanceAlertCountsProvider;

// Start-up registration: the status list and the whole record family are user-scoped.
APP_EXPORT void registerMaintenanceFeature(Store& store);
