/*
 * Reads the signed-in user and the bound vehicles from JSON, writes the user back under the same
 * keys, and holds the table that turns role codes into labels. Reading and writing mirror each
 * other: an optional that is unset is written as null, and fromJson reads null as unset again.
 * labelOf searches the table returned by roles.
 */
#include "models/user.h"

#include "core/app_error.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// These two overloads keep an unset value distinct from 0 or an empty text in the written JSON.
Json optionalJson(const std::optional<qint64>& v) { return v ? Json(*v) : Json(nullptr); }
Json optionalJson(const std::optional<QString>& v) { return v ? Json(jr::utf8(*v)) : Json(nullptr); }

} // namespace

User User::fromJson(const Json& json)
{
    User u;
    // The id is the one field without a default: a user lacking it is rejected, while missing
    // texts become empty.
    u.id = jr::requireIntTruncating(json, "id");
    u.name = jr::readText(json, "name").value_or(QString());
    u.phone = jr::readText(json, "phone").value_or(QString());
    u.role = jr::readText(json, "role").value_or(QString());
    u.repairShopId = jr::readIntTruncating(json, "repair_shop_id");
    u.departmentId = jr::readIntTruncating(json, "department_id");
    u.deptName = jr::readText(json, "dept_name");
    u.shopName = jr::readText(json, "shop_name");
    // A missing status counts as 1, the same default the member has; the number is then narrowed
    // from 64 bits to int.
    u.status = int(jr::readIntTruncating(json, "status").value_or(1));
    return u;
}

Json User::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["name"] = jr::utf8(name);
    j["phone"] = jr::utf8(phone);
    j["role"] = jr::utf8(role);
    j["repair_shop_id"] = optionalJson(repairShopId);
    j["department_id"] = optionalJson(departmentId);
    j["dept_name"] = optionalJson(deptName);
    j["shop_name"] = optionalJson(shopName);
    j["status"] = status;
    return j;
}

const QList<RoleInfo>& User::roles()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the returned reference.
    static const QList<RoleInfo> table{
        {QStringLiteral("driver"), QStringLiteral("驾驶员")},
        {QStringLiteral("repair_shop"), QStringLiteral("修理厂")},
        {QStringLiteral("leader"), QStringLiteral("科级审批")},
        {QStringLiteral("admin"), QStringLiteral("管理员")},
        {QStringLiteral("dept_leader"), QStringLiteral("处室领导")},
        {QStringLiteral("ops"), QStringLiteral("运维")},
        {QStringLiteral("safety_officer"), QStringLiteral("安全员")},
        {QStringLiteral("dispatcher"), QStringLiteral("车辆调度员")},
        {QStringLiteral("applicant"), QStringLiteral("工程机械申请")},
        {QStringLiteral("external_repair"), QStringLiteral("外部车辆报修")},
    };
    return table;
}

QString User::labelOf(const QString& roleCode)
{
    for (const RoleInfo& r : roles()) {
        if (r.code == roleCode)
            return r.label;
    }
    // An unknown code is shown as itself, so a role missing from the table stays visible on the
    // page.
    return roleCode;
}

UserBinding UserBinding::fromJson(const Json& json)
{
    UserBinding b;
    b.id = jr::requireIntTruncating(json, "id");
    jr::requireIntTruncating(json, "vehicle_id"); // required by the answer's form, not kept
    // A binding without a plate is rejected, whereas the vehicle type may be missing.
    b.plateNumber = jr::requireText(json, "plate_number");
    b.vehicleType = jr::readText(json, "vehicle_type");
    return b;
}
