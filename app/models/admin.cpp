/*
 * Turns the JSON of the administration API into plain records. Each fromJson insists on an object
 * and copies its fields by key, while the list readers share adminRecordList and so one error
 * text. A cost report is read from the outside in: the report reads its items and summary, and the
 * summary its groups by shop and department. Key spelling differs by record: the dashboard and the
 * cost summary use camelCase, the row records snake_case. Roles and order statuses stay as raw
 * codes, and their labels are looked up on request.
 */
#include "models/admin.h"

#include "core/app_error.h"
#include "models/record_fields.h"
#include "models/repair_order.h"
#include "models/user.h"
#include "utils/json_list.h"

#include <nlohmann/json.hpp>

namespace {

// Never fails: the servers write it as a number or as a text, and anything unreadable means
// the usual state, enabled.
qint64 adminStatus(const Json& j, std::string_view key)
{
    const Json* v = jr::member(j, key);
    if (!v)
        return 1;
    if (v->is_number_integer()) {
        // A number above INT64_MAX does not fit qint64 and would turn negative when converted, so
        // it counts as unreadable.
        if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return 1;
        return v->get<qint64>();
    }
    if (v->is_string()) {
        bool ok = false;
        const qint64 n = jr::qstr(v->get_ref<const std::string&>()).toLongLong(&ok);
        // "0" gives 0, while "abc", an empty text or a number too large for qint64 gives 1.
        return ok ? n : 1;
    }
    // Null, booleans and fractional numbers end here, so even 0.0 reads as enabled.
    return 1;
}

template<class T>
QList<T> adminRecordList(const Json& data, const char* what)
{
    // `what` is the list's name inside the message: "用户列表" gives "数据格式错误: 用户列表应为列表".
    return jr::recordList<T>(data, QStringLiteral("数据格式错误: %1应为列表").arg(QString::fromUtf8(what)));
}

// "byShop" / "byDept": an object keyed by name, each entry an object.
QList<CostGroupSummary> costGroups(const Json& summary, std::string_view key)
{
    QList<CostGroupSummary> out;
    const Json* groups = jr::member(summary, key);
    // A missing or null group object is an empty list; a value of another kind goes on to the
    // object check below.
    if (!groups || groups->is_null())
        return out;
    jr::requireObject(*groups, "费用汇总");
    for (auto it = groups->begin(); it != groups->end(); ++it) {
        jr::requireObject(it.value(), "费用汇总");
        CostGroupSummary g;
        // The name exists only as the key; the entry itself carries just the count and the amount.
        g.name = jr::qstr(it.key());
        // A group without a count is kept and shows 0.
        g.count = jr::readInt(it.value(), "count").value_or(0);
        g.totalAmount = field::real(it.value(), "totalAmount");
        out << g;
    }
    return out;
}

} // namespace

AdminDashboard AdminDashboard::fromJson(const Json& j)
{
    jr::requireObject(j, "仪表盘数据");
    AdminDashboard d;
    d.totalVehicles = field::whole(j, "totalVehicles");
    d.normalVehicles = field::whole(j, "normalVehicles");
    d.repairingCount = field::whole(j, "repairingCount");
    d.pendingApprovalCount = field::whole(j, "pendingApprovalCount");
    d.pendingDeptApprovalCount = field::whole(j, "pendingDeptApprovalCount");
    d.monthCount = field::whole(j, "monthCount");
    d.monthlyCost = field::real(j, "monthlyCost");
    d.hazardOverdue = field::whole(j, "hazardOverdue");
    d.partsLowStock = field::whole(j, "partsLowStock");
    d.pendingAssessmentCount = field::whole(j, "pendingAssessmentCount");
    return d;
}

AdminUser AdminUser::fromJson(const Json& j)
{
    jr::requireObject(j, "用户");
    AdminUser u;
    // The id is read with a require call, unlike the other fields of the record.
    u.id = jr::requireIntTruncating(j, "id");
    u.name = field::text(j, "name");
    u.phone = field::text(j, "phone");
    u.role = field::text(j, "role");
    u.deptName = jr::readText(j, "dept_name");
    u.shopName = jr::readText(j, "shop_name");
    // Read leniently, so an odd status does not cost the whole user; the same holds for repair
    // shops.
    u.status = adminStatus(j, "status");
    u.createdAt = field::text(j, "created_at");
    return u;
}

QList<AdminUser> AdminUser::listFromJson(const Json& data)
{
    return adminRecordList<AdminUser>(data, "用户列表");
}

QString AdminUser::roleLabel() const
{
    // The wording comes from User, so a role reads the same here as elsewhere that uses labelOf.
    return User::labelOf(role);
}

RepairShop RepairShop::fromJson(const Json& j)
{
    jr::requireObject(j, "修理厂");
    RepairShop s;
    s.id = jr::requireIntTruncating(j, "id");
    s.name = field::text(j, "name");
    s.contactPerson = field::text(j, "contact_person");
    s.contactPhone = field::text(j, "contact_phone");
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
    b.name = field::text(j, "name");
    // Size and time stay the texts the server sent; nothing here parses them, so they cannot be
    // compared as numbers or dates.
    b.size = field::text(j, "size");
    b.mtime = field::text(j, "mtime");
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
    d.name = field::text(j, "name");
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
    o.orderNo = field::text(j, "order_no");
    o.plateNumber = field::text(j, "plate_number");
    o.vehicleType = jr::readText(j, "vehicle_type");
    o.driverName = jr::readText(j, "driver_name");
    o.deptName = jr::readText(j, "dept_name");
    o.repairShopName = jr::readText(j, "repair_shop_name");
    // An order's status is a text code for repairStatusLabel, not the numeric status of users and
    // shops, so adminStatus does not apply.
    o.status = field::text(j, "status");
    o.quoteAmount = field::real(j, "quote_amount");
    o.partsCost = field::real(j, "parts_cost");
    o.laborCost = field::real(j, "labor_cost");
    o.hoursCost = field::real(j, "hours_cost");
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
    i.source = field::text(j, "source");
    i.vehicleName = field::text(j, "vehicle_name");
    i.vehicleType = jr::readText(j, "vehicle_type");
    i.repairShopName = jr::readText(j, "repair_shop_name");
    i.driverName = jr::readText(j, "driver_name");
    i.quoteAmount = field::real(j, "quote_amount");
    return i;
}

CostReportSummary CostReportSummary::fromJson(const Json& j)
{
    jr::requireObject(j, "费用汇总");
    CostReportSummary s;
    // The totals are taken as sent and not added up from the parts, labour and hours or from the
    // items, so they may differ from a sum made on the client.
    s.totalAmount = field::real(j, "totalAmount");
    s.totalParts = field::real(j, "totalParts");
    s.totalLabor = field::real(j, "totalLabor");
    s.totalHours = field::real(j, "totalHours");
    s.count = field::whole(j, "count");
    // Both groupings have the same shape and differ only in what the keys name, so one reader
    // serves them.
    s.byShop = costGroups(j, "byShop");
    s.byDept = costGroups(j, "byDept");
    return s;
}

CostReport CostReport::fromJson(const Json& data)
{
    jr::requireObject(data, "费用报表");
    CostReport r;
    r.items = field::list<CostReportItem>(data, "items");
    // The summary sits beside the items in the same object, and its own reader fills the nested
    // groups.
    r.summary = field::record<CostReportSummary>(data, "summary");
    return r;
}
