#pragma once
// The signed-in user as the server describes it, and the one place where role codes get their
// labels and where the role tests and permission rules live. Pages ask the User held in the
// sign-in state; they never compare role texts of their own.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

struct APP_EXPORT RoleInfo {
    QString code;
    QString label;
};

class APP_EXPORT User {
public:
    qint64 id = 0;
    QString name;
    QString phone;
    QString role;
    std::optional<qint64> repairShopId;
    std::optional<qint64> departmentId;
    std::optional<QString> deptName;
    std::optional<QString> shopName;
    int status = 1;

    // Throws FormatError when "id" is missing or a field has the wrong JSON type.
    static User fromJson(const Json& json);
    // The nine keys in their fixed order; a missing optional is written as null.
    Json toJson() const;

    // The ten role codes with their labels, in their fixed order.
    static const QList<RoleInfo>& roles();
    // The label of a role code; a code without one (also "") is returned unchanged.
    static QString labelOf(const QString& roleCode);
    QString roleLabel() const { return labelOf(role); }

    bool isDriver() const { return role == u"driver"; }
    bool isRepairShop() const { return role == u"repair_shop"; }
    bool isLeader() const { return role == u"leader"; }
    bool isOps() const { return role == u"ops"; }
    bool isDeptLeader() const { return role == u"dept_leader"; }
    bool isSafetyOfficer() const { return role == u"safety_officer"; }
    bool isDispatcher() const { return role == u"dispatcher"; }
    bool isApplicant() const { return role == u"applicant"; }
    bool isAdmin() const { return role == u"admin" || role == u"ops"; }

    bool canApprove() const { return isAdmin() || isDeptLeader() || isDispatcher() || isLeader(); }
    bool canManageVehicles() const { return isAdmin() || isDeptLeader() || isDispatcher(); }
    bool canViewPhotoHistory() const
    {
        return isAdmin() || isDeptLeader() || isDispatcher() || isLeader() || isSafetyOfficer();
    }
    bool canManageRepairShops() const { return isAdmin() || isDeptLeader() || isLeader(); }
    bool canResolveWarning() const
    {
        return isAdmin() || isDeptLeader() || isSafetyOfficer() || isDispatcher();
    }
    bool canManageHazards() const { return isAdmin() || isDeptLeader() || isSafetyOfficer(); }
    bool canManageMachinery() const { return isAdmin() || isDeptLeader() || isDispatcher(); }
    // Ending any machinery use early, not only one's own: admin exactly (not ops) and dispatcher.
    bool canEndAnyMachineryUse() const { return role == u"admin" || isDispatcher(); }
    // Generating ledgers, calculating KPI and budgets, thresholds, increase rates and baselines.
    bool canManageLedger() const { return isAdmin() || isDeptLeader() || isLeader(); }

    friend bool operator==(const User&, const User&) = default;
};

// A vehicle bound to the user, as the sign-in answer lists it.
struct APP_EXPORT UserBinding {
    qint64 id = 0;
    QString plateNumber;
    std::optional<QString> vehicleType;

    // Throws FormatError when a required field is missing or a field has the wrong JSON type.
    static UserBinding fromJson(const Json& json);

    friend bool operator==(const UserBinding&, const UserBinding&) = default;
};
