#include "models/admin.h"

#include "core/app_error.h"
#include "models/repair_order.h"
#include "models/user.h"
#include "utils/json_read.h"
#include "utils/json_list.h"

#include <nlohmann/json.hpp>

namespace {

QString adminText(const Json& j, std::string_view key)
{
    return jr::readText(j, key).value_or(QString());
}

qint64 adminCount(const Json& j, std::string_view key)
{
    return jr::readIntTruncating(j, key).value_or(0);
}

double adminAmount(const Json& j, std::string_view key)
{
    return jr::readReal(j, key).value_or(0.0);
}

// Never fails: the servers write it as a number or as a text, and anything unreadable means
// the usual state, enabled.
qint64 adminStatus(const Json& j, std::string_view key)
{
    const Json* v = jr::member(j, key);
    if (!v)
        return 1;
    if (v->is_number_integer()) {
        if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return 1;
        return v->get<qint64>();
    }
    if (v->is_string()) {
        bool ok = false;
        const qint64 n = jr::qstr(v->get_ref<const std::string&>()).toLongLong(&ok);
        return ok ? n : 1;
    }
    return 1;
}

template<class T>
QList<T> adminRecordList(const Json& data, const char* what)
{
    return jr::recordList<T>(data, QStringLiteral("数据格式错误: %1应为列表").arg(QString::fromUtf8(what)));
}

// "byShop" / "byDept": an object keyed by name, each entry an object.
QList<CostGroupSummary> costGroups(const Json& summary, std::string_view key)
{
    QList<CostGroupSummary> out;
    const Json* groups = jr::member(summary, key);
    if (!groups || groups->is_null())
        return out;
    jr::requireObject(*groups, "费用汇总");
    for (auto it = groups->begin(); it != groups->end(); ++it) {
        jr::requireObject(it.value(), "费用汇总");
        CostGroupSummary g;
        g.name = jr::qstr(it.key());
        g.count = jr::readInt(it.value(), "count").value_or(0);
        g.totalAmount = adminAmount(it.value(), "totalAmount");
        out << g;
    }
    return out;
}

} // namespace

AdminDashboard AdminDashboard::fromJson(const Json& j)
{
    jr::requireObject(j, "仪表盘数据");
    AdminDashboard d;
    d.totalVehicles = adminCount(j, "totalVehicles");
    d.normalVehicles = adminCount(j, "normalVehicles");
    d.repairingCount = adminCount(j, "repairingCount");
    d.pendingApprovalCount = adminCount(j, "pendingApprovalCount");
    d.pendingDeptApprovalCount = adminCount(j, "pendingDeptApprovalCount");
    d.monthCount = adminCount(j, "monthCount");
    d.monthlyCost = adminAmount(j, "monthlyCost");
    d.hazardOverdue = adminCount(j, "hazardOverdue");
    d.partsLowStock = adminCount(j, "partsLowStock");
    d.pendingAssessmentCount = adminCount(j, "pendingAssessmentCount");
    return d;
}

AdminUser AdminUser::fromJson(const Json& j)
{
    jr::requireObject(j, "用户");
    AdminUser u;
    u.id = jr::requireIntTruncating(j, "id");
    u.name = adminText(j, "name");
    u.phone = adminText(j, "phone");
    u.role = adminText(j, "role");
    u.deptName = jr::readText(j, "dept_name");
    u.shopName = jr::readText(j, "shop_name");
    u.status = adminStatus(j, "status");
    u.createdAt = adminText(j, "created_at");
    return u;
}

QList<AdminUser> AdminUser::listFromJson(const Json& data)
{
    return adminRecordList<AdminUser>(data, "用户列表");
}

QString AdminUser::roleLabel() const
{
    return User::labelOf(role);
}

RepairShop RepairShop::fromJson(const Json& j)
{
    jr::requireObject(j, "修理厂");
    RepairShop s;
    s.id = jr::requireIntTruncating(j, "id");
    s.name = adminText(j, "name");
    s.contactPerson = adminText(j, "contact_person");
    s.contactPhone = adminText(j, "contact_phone");
    s.remark = jr::readText(j, "remark");
    s.status = adminStatus(j, "status");
    return s;
}

QList<RepairShop> RepairShop::listFromJson(const Json& data)
{
    return adminRecordList<RepairShop>(data, "修理厂列表");
}

DbBackup DbBackup::fromJson(const Json& j)
{
    jr::requireObject(j, "备份");
    DbBackup b;
    b.name = adminText(j, "name");
    b.size = adminText(j, "size");
    b.mtime = adminText(j, "mtime");
    return b;
}

QList<DbBackup> DbBackup::listFromJson(const Json& data)
{
    return adminRecordList<DbBackup>(data, "备份列表");
}

Department Department::fromJson(const Json& j)
{
    jr::requireObject(j, "部门");
    Department d;
    d.id = jr::requireIntTruncating(j, "id");
    d.name = adminText(j, "name");
    return d;
}

QList<Department> Department::listFromJson(const Json& data)
{
    return adminRecordList<Department>(data, "部门列表");
}

ExportOrder ExportOrder::fromJson(const Json& j)
{
    jr::requireObject(j, "工单");
    ExportOrder o;
    o.orderNo = adminText(j, "order_no");
    o.plateNumber = adminText(j, "plate_number");
    o.vehicleType = jr::readText(j, "vehicle_type");
    o.driverName = jr::readText(j, "driver_name");
    o.deptName = jr::readText(j, "dept_name");
    o.repairShopName = jr::readText(j, "repair_shop_name");
    o.status = adminText(j, "status");
    o.quoteAmount = adminAmount(j, "quote_amount");
    o.partsCost = adminAmount(j, "parts_cost");
    o.laborCost = adminAmount(j, "labor_cost");
    o.hoursCost = adminAmount(j, "hours_cost");
    return o;
}

QList<ExportOrder> ExportOrder::listFromJson(const Json& data)
{
    return adminRecordList<ExportOrder>(data, "工单列表");
}

QString ExportOrder::statusLabel() const
{
    return repairStatusLabel(status);
}

CostReportItem CostReportItem::fromJson(const Json& j)
{
    jr::requireObject(j, "费用明细");
    CostReportItem i;
    i.source = adminText(j, "source");
    i.vehicleName = adminText(j, "vehicle_name");
    i.vehicleType = jr::readText(j, "vehicle_type");
    i.repairShopName = jr::readText(j, "repair_shop_name");
    i.driverName = jr::readText(j, "driver_name");
    i.quoteAmount = adminAmount(j, "quote_amount");
    return i;
}

CostReportSummary CostReportSummary::fromJson(const Json& j)
{
    jr::requireObject(j, "费用汇总");
    CostReportSummary s;
    s.totalAmount = adminAmount(j, "totalAmount");
    s.totalParts = adminAmount(j, "totalParts");
    s.totalLabor = adminAmount(j, "totalLabor");
    s.totalHours = adminAmount(j, "totalHours");
    s.count = adminCount(j, "count");
    s.byShop = costGroups(j, "byShop");
    s.byDept = costGroups(j, "byDept");
    return s;
}

CostReport CostReport::fromJson(const Json& data)
{
    jr::requireObject(data, "费用报表");
    CostReport r;
    if (const Json* items = jr::readArray(data, "items"))
        r.items = adminRecordList<CostReportItem>(*items, "费用明细");
    const Json* summary = jr::member(data, "summary");
    r.summary = CostReportSummary::fromJson(summary && !summary->is_null() ? *summary : Json::object());
    return r;
}
