#pragma once
// Records of the administration resources: the administrator's dashboard counts, users,
// repair shops, backups, departments, the export page's repair orders and the repair cost
// report. Read only from server JSON. Absent or null keys take their defaults; a present
// value of the wrong JSON type (a number in a text field, a text in a number field, a record
// that is not an object) fails the whole read with FormatError.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

// GET "/admin/dashboard" (camelCase keys). Counts drop a fraction ("totalVehicles" 12.7 is 12).
struct APP_EXPORT AdminDashboard {
    qint64 totalVehicles = 0;
    qint64 normalVehicles = 0;
    qint64 repairingCount = 0;
    qint64 pendingApprovalCount = 0;     // at section level
    qint64 pendingDeptApprovalCount = 0; // at division level
    qint64 monthCount = 0;
    double monthlyCost = 0.0; // yuan
    qint64 hazardOverdue = 0;
    qint64 partsLowStock = 0;
    qint64 pendingAssessmentCount = 0;

    static AdminDashboard fromJson(const Json& json);
    bool operator==(const AdminDashboard&) const = default;
};

// A user as the administration lists it. "status": a JSON integer, or a text holding one;
// anything else reads 1.
struct APP_EXPORT AdminUser {
    qint64 id = 0;
    QString name;
    QString phone;
    QString role;
    std::optional<QString> deptName;
    std::optional<QString> shopName;
    qint64 status = 1;
    QString createdAt;

    static AdminUser fromJson(const Json& json);
    static QList<AdminUser> listFromJson(const Json& data);
    // The shared role table's label; the code itself when it has none.
    QString roleLabel() const;
    bool operator==(const AdminUser&) const = default;
};

struct APP_EXPORT RepairShop {
    qint64 id = 0;
    QString name;
    QString contactPerson;
    QString contactPhone;
    std::optional<QString> remark;
    qint64 status = 1;

    static RepairShop fromJson(const Json& json);
    static QList<RepairShop> listFromJson(const Json& data);
    bool operator==(const RepairShop&) const = default;
};

// One file of the server's database backups; size and time as the server formats them.
struct APP_EXPORT DbBackup {
    QString name;
    QString size;
    QString mtime;

    static DbBackup fromJson(const Json& json);
    static QList<DbBackup> listFromJson(const Json& data);
    bool operator==(const DbBackup&) const = default;
};

struct APP_EXPORT Department {
    qint64 id = 0;
    QString name;

    static Department fromJson(const Json& json);
    static QList<Department> listFromJson(const Json& data);
    bool operator==(const Department&) const = default;
};

// One repair order of the export query.
struct APP_EXPORT ExportOrder {
    QString orderNo;
    QString plateNumber;
    std::optional<QString> vehicleType;
    std::optional<QString> driverName;
    std::optional<QString> deptName;
    std::optional<QString> repairShopName;
    QString status;
    double quoteAmount = 0.0;
    double partsCost = 0.0;
    double laborCost = 0.0;
    double hoursCost = 0.0;

    static ExportOrder fromJson(const Json& json);
    static QList<ExportOrder> listFromJson(const Json& data);
    // The repair status table's label; an unknown code is its own label.
    QString statusLabel() const;
    bool operator==(const ExportOrder&) const = default;
};

// One repair of the cost report; "内部" in source marks an internal order.
struct APP_EXPORT CostReportItem {
    QString source;
    QString vehicleName;
    std::optional<QString> vehicleType;
    std::optional<QString> repairShopName;
    std::optional<QString> driverName;
    double quoteAmount = 0.0;

    static CostReportItem fromJson(const Json& json);
    bool operator==(const CostReportItem&) const = default;
};

// One entry of the summary's "byShop" or "byDept", named by its key there. Its "count" must be
// a JSON integer (3.0 fails, unlike the summary's own count).
struct APP_EXPORT CostGroupSummary {
    QString name;
    qint64 count = 0;
    double totalAmount = 0.0;

    bool operator==(const CostGroupSummary&) const = default;
};
using ShopSummary = CostGroupSummary;
using DeptSummary = CostGroupSummary;

// The cost report's "summary" (camelCase keys); the groups keep the answer's key order.
struct APP_EXPORT CostReportSummary {
    double totalAmount = 0.0;
    double totalParts = 0.0;
    double totalLabor = 0.0;
    double totalHours = 0.0;
    qint64 count = 0;
    QList<ShopSummary> byShop;
    QList<DeptSummary> byDept;

    static CostReportSummary fromJson(const Json& json);
    bool operator==(const CostReportSummary&) const = default;
};

// GET "/admin/cost-report": "items" (absent: none) and "summary" (absent: an empty one).
struct APP_EXPORT CostReport {
    QList<CostReportItem> items;
    CostReportSummary summary;

    static CostReport fromJson(const Json& data);
    bool operator==(const CostReport&) const = default;
};
