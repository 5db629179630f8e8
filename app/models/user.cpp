#include "models/user.h"

#include "core/app_error.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>
#include <cmath>

namespace {

// The server sends ids as any JSON number (5.0 means 5); a text is a wrong type.
std::optional<qint64> readTruncated(const Json& obj, std::string_view key)
{
    const Json* v = jr::member(obj, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (v->is_number_float()) {
        const double d = std::trunc(v->get<double>());
        // Outside qint64 the conversion would be undefined; such an id is no id.
        if (std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18)
            return qint64(d);
    } else if (v->is_number()) {
        return jr::readInt(obj, key);
    }
    throw FormatError(QStringLiteral("数据格式错误: 字段 %1 应为数字")
                          .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
}

qint64 requireTruncated(const Json& obj, std::string_view key)
{
    if (auto v = readTruncated(obj, key))
        return *v;
    throw FormatError(QStringLiteral("数据格式错误: 缺少字段 %1")
                          .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
}

Json optionalJson(const std::optional<qint64>& v) { return v ? Json(*v) : Json(nullptr); }
Json optionalJson(const std::optional<QString>& v) { return v ? Json(jr::utf8(*v)) : Json(nullptr); }

} // namespace

User User::fromJson(const Json& json)
{
    User u;
    u.id = requireTruncated(json, "id");
    u.name = jr::readText(json, "name").value_or(QString());
    u.phone = jr::readText(json, "phone").value_or(QString());
    u.role = jr::readText(json, "role").value_or(QString());
    u.repairShopId = readTruncated(json, "repair_shop_id");
    u.departmentId = readTruncated(json, "department_id");
    u.deptName = jr::readText(json, "dept_name");
    u.shopName = jr::readText(json, "shop_name");
    u.status = int(readTruncated(json, "status").value_or(1));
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
    return roleCode;
}

UserBinding UserBinding::fromJson(const Json& json)
{
    UserBinding b;
    b.id = requireTruncated(json, "id");
    requireTruncated(json, "vehicle_id"); // required by the answer's form, not kept
    b.plateNumber = jr::requireText(json, "plate_number");
    b.vehicleType = jr::readText(json, "vehicle_type");
    return b;
}
