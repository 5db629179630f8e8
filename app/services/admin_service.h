#pragma once
// REST client of the administration resources under "/admin" and of the fleet list. Holds the
// shared HttpClient and nothing else.
//
// Every call throws AppError with the server's msg, or the method's own failure text, when the
// answer's code is not 200 or 202; an answer of the wrong shape throws FormatError with that
// same failure text; the client's own failures pass through. A change returns the server's
// msg or its own success text. No administration post is ever queued offline.
#include "app_export.h"
#include "models/admin.h"
#include "models/vehicle.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class HttpClient;

// Server settings in the answer's key order, each value as text.
using AdminConfig = QList<QPair<QString, QString>>;

// Key of adminUsersProvider; absent differs from the empty text.
struct APP_EXPORT UserFilter {
    std::optional<QString> role;
    std::optional<QString> keyword;

    bool operator==(const UserFilter&) const = default;
};
APP_EXPORT size_t qHash(const UserFilter& key, size_t seed = 0);

// Key of exportOrdersProvider.
struct APP_EXPORT ExportFilter {
    std::optional<QString> dateFrom; // yyyy-MM-dd
    std::optional<QString> dateTo;
    std::optional<qint64> repairShopId;
    std::optional<qint64> departmentId;
    std::optional<QString> status; // a repair status code
    std::optional<QString> plateKeyword;
    std::optional<QString> vehicleType;
    std::optional<QString> driverKeyword;

    bool operator==(const ExportFilter&) const = default;
};
APP_EXPORT size_t qHash(const ExportFilter& key, size_t seed = 0);

// Key of costReportProvider.
struct APP_EXPORT CostFilter {
    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;
    std::optional<qint64> repairShopId;
    std::optional<qint64> departmentId;
    std::optional<QString> deptType; // "internal" or "external"
    std::optional<QString> plateKeyword;
    std::optional<QString> driverKeyword;
    std::optional<QString> vehicleType;

    bool operator==(const CostFilter&) const = default;
};
APP_EXPORT size_t qHash(const CostFilter& key, size_t seed = 0);

class APP_EXPORT AdminService {
public:
    explicit AdminService(HttpClient& client) : m_client(&client) {}

    // Reads. Lists read an absent or null data as empty; the dashboard and the cost report
    // need an object.
    QCoro::Task<AdminDashboard> getDashboard();
    // "role" and "keyword" each only when given (an empty keyword is sent).
    QCoro::Task<QList<AdminUser>> getUsers(std::optional<QString> role, std::optional<QString> keyword);
    QCoro::Task<QList<AdminUser>> getDriverList();
    QCoro::Task<QList<RepairShop>> getRepairShops();
    QCoro::Task<QList<DbBackup>> getBackupList();
    // Values as text: numbers as JSON writes them (8.5, 26, 3.0), flags "true"/"false", null
    // "null", lists and objects as compact JSON.
    QCoro::Task<AdminConfig> getConfig();
    QCoro::Task<QList<ExportOrder>> getExportOrders(const ExportFilter& filter);
    QCoro::Task<CostReport> getCostReport(const CostFilter& filter);
    QCoro::Task<QList<Department>> getDepartments();
    QCoro::Task<QList<Vehicle>> getVehicles();

    // Changes.
    // Both ids are always sent, null when none.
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
    HttpClient* m_client;
};
