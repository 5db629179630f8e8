#pragma once
// Providers of the vehicle archive: the service, the whole list, the filtered lists, single
// records by plate number, the type and department choices, the version counter that reloads
// the filtered lists after a change, and the actions through which records are created and
// updated.
#include "app_export.h"
#include "services/vehicle_archive_service.h"
#include "state/action_state.h"
#include "state/definitions.h"

#include <QPointer>
#include <QStringList>

class Store;

// Creates and updates records. Never raises: busy while a call runs, then done or failed with
// the error (the server's msg, "创建失败" or "更新失败"). Calls are not queued, so the call that
// finishes last decides the shared state; each call also returns its own outcome (done, or
// failed with its error). After a success the counter moves on, so every filtered list reloads;
// an update also invalidates the detail of the number the record was opened with.
class APP_EXPORT VehicleArchiveActions : public Actions {
public:
    VehicleArchiveActions(VehicleArchiveService service, Store& store);

    QCoro::Task<ActionState> create(Json data);
    QCoro::Task<ActionState> update(QString plateNumber, Json data);
    // The archive form's record.
    QCoro::Task<ActionState> create(const VehicleArchivePayload& record);
    QCoro::Task<ActionState> update(QString plateNumber, const VehicleArchivePayload& record);

private:
    static QCoro::Task<ActionState> settle(QPointer<VehicleArchiveActions> self, QPointer<Store> store,
                                                  QCoro::Task<void> work, std::optional<QString> openedPlate);

    VehicleArchiveService m_service;
    QPointer<Store> m_store;
};

extern APP_EXPORT const ObjectDef<VehicleArchiveService> vehicleArchiveServiceProvider;
extern APP_EXPORT const QueryDef<QList<VehicleArchive>> vehicleArchiveListProvider;
extern APP_EXPORT const QueryFamilyDef<ArchiveFilter, QList<VehicleArchive>> filteredArchiveListProvider;
// Keyed by plate number; none when the server has no such record.
extern APP_EXPORT const QueryFamilyDef<QString, std::optional<VehicleArchive>> vehicleArchiveDetailProvider;
extern APP_EXPORT const QueryDef<QStringList> archiveVehicleTypesProvider;
extern APP_EXPORT const QueryDef<QStringList> archiveDepartmentsProvider;
// Only the actions move it on; kept across sign-ins.
extern APP_EXPORT const ValueDef<int> archiveListVersionProvider;
extern APP_EXPORT const ObjectDef<VehicleArchiveActions> vehicleArchiveActionsProvider;

// Start-up registration: the five archive queries (families whole) are user-scoped.
APP_EXPORT void registerVehicleArchiveFeature(Store& store);
