#pragma once
// Providers of the administration feature: the service, its actions and the cached reads.
// Pages watch the queries; after a change the calling page invalidates what it touched (the
// actions invalidate nothing).
#include "app_export.h"
#include "models/admin.h"
#include "services/admin_service.h"
#include "state/definitions.h"

#include <QList>
#include <QString>
#include <optional>

class Store;

// The administration changes. No state of its own: each returns the service's message or
// throws its failure; the caller shows progress and outcome.
class APP_EXPORT AdminActions {
public:
    explicit AdminActions(AdminService service) : m_service(service) {}

    QCoro::Task<QString> addUser(QString name, QString phone, QString role, std::optional<qint64> repairShopId,
                                 std::optional<qint64> departmentId);
    QCoro::Task<QString> deleteUser(qint64 id);
    QCoro::Task<QString> addRepairShop(QString name, QString contactPerson, QString contactPhone, QString remark);
    QCoro::Task<QString> updateRepairShop(qint64 id, QString name, QString contactPerson, QString contactPhone,
                                          QString remark);
    QCoro::Task<QString> deleteRepairShop(qint64 id);
    QCoro::Task<QString> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<QString> backupDb();
    QCoro::Task<QString> saveConfig(AdminConfig config);
    QCoro::Task<QString> bindDriver(qint64 driverId, qint64 vehicleId);

private:
    AdminService m_service;
};

extern APP_EXPORT const ObjectDef<AdminService> adminServiceProvider;
extern APP_EXPORT const ObjectDef<AdminActions> adminActionsProvider;

// GET "/admin/dashboard"; a refusal carries the server's msg or "获取仪表盘失败".
extern APP_EXPORT const QueryDef<AdminDashboard> adminDashboardProvider;
extern APP_EXPORT const QueryFamilyDef<UserFilter, QList<AdminUser>> adminUsersProvider;
// The drivers; a cache of its own, apart from the users member of role "driver".
extern APP_EXPORT const QueryDef<QList<AdminUser>> driverListProvider;
extern APP_EXPORT const QueryDef<QList<RepairShop>> repairShopsProvider;
extern APP_EXPORT const QueryDef<QList<DbBackup>> backupListProvider;
extern APP_EXPORT const QueryDef<AdminConfig> adminConfigProvider;
extern APP_EXPORT const QueryFamilyDef<ExportFilter, QList<ExportOrder>> exportOrdersProvider;
extern APP_EXPORT const QueryFamilyDef<CostFilter, CostReport> costReportProvider;
extern APP_EXPORT const QueryDef<QList<Department>> departmentsProvider;

// Start-up registration: every query is reset at each sign-in and sign-out (the next user
// must not see lists fetched under another user's rights); the dashboard also follows order
// and parts events.
APP_EXPORT void registerAdminFeature(Store& store);
