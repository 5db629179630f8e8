/*
 * Turns the server's JSON for external repair orders into plain value records. Orders, history
 * entries and the two result types each insist on an object before any field is read, and the list
 * and detail results build on the order and history readers, so one unreadable record fails the
 * whole answer. Shops are looser: a single shop is read without an object check, and only the list
 * around it can fail.
 */
#include "models/external_repair.h"

#include "core/app_error.h"
#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

ExternalRepairOrder ExternalRepairOrder::fromJson(const Json& j)
{
    // Goes first because value() further down throws the library's own type error on anything but
    // an object.
    jr::requireObject(j, "外修工单");
    // Read for their type only: a wrongly typed one still fails the order.
    jr::checkNumbers(j, {"department_id", "repair_shop_id", "leader_id", "inquiry_price"});
    jr::checkTexts(j, {"approved_at", "inquiry_notes", "dispatcher_review_signature", "department_name", "updated_at"});

    ExternalRepairOrder o;
    o.id = jr::readIntTruncating(j, "id").value_or(0);
    o.orderNo = jr::readText(j, "order_no").value_or(QString());
    o.userId = jr::readIntTruncating(j, "user_id").value_or(0);
    o.vehicleName = jr::readText(j, "vehicle_name").value_or(QString());
    o.faultDescription = jr::readText(j, "fault_description").value_or(QString());
    o.status = jr::readText(j, "status").value_or(QString());
    o.rejectReason = jr::readText(j, "reject_reason");
    o.isUrgent = readUrgentFlag(j);
    // The quote and signature keys lie flat in the same object as the order's own. Assigning
    // through a base reference replaces that base's part alone and leaves the fields already set
    // untouched.
    static_cast<OrderQuote&>(o) = OrderQuote::fromJson(j);
    static_cast<ApprovalSignatures&>(o) = ApprovalSignatures::fromJson(j);
    o.repairShopName = jr::readText(j, "repair_shop_name");
    o.deptName = jr::readText(j, "dept_name");
    o.userName = jr::readText(j, "user_name");
    // An absent key becomes a JSON null here, so photoList meets missing and null photos as the
    // same case.
    o.faultImages = jr::photoList(j.value("fault_images", Json()));
    o.createdAt = jr::readText(j, "created_at");
    return o;
}

ExternalRepairProgress ExternalRepairProgress::fromJson(const Json& j)
{
    jr::requireObject(j, "外修进度");
    jr::checkNumbers(j, {"order_id", "user_id"});

    ExternalRepairProgress p;
    p.id = jr::readIntTruncating(j, "id").value_or(0);
    p.action = jr::readText(j, "action").value_or(QString());
    p.content = jr::readText(j, "content");
    p.userName = jr::readText(j, "user_name");
    p.createdAt = jr::readText(j, "created_at");
    return p;
}

ExternalOrderListResult ExternalOrderListResult::fromJson(const Json& j)
{
    jr::requireObject(j, "外修工单列表");
    ExternalOrderListResult r;
    r.list = jr::recordList<ExternalRepairOrder>(j.value("list", Json()), QStringLiteral("外修工单列表数据格式错误"));
    r.total = jr::readIntTruncating(j, "total").value_or(0);
    // These fallbacks repeat the member defaults and must change together with them.
    r.page = jr::readIntTruncating(j, "page").value_or(1);
    r.pageSize = jr::readIntTruncating(j, "pageSize").value_or(20);
    return r;
}

ExternalOrderDetailResult ExternalOrderDetailResult::fromJson(const Json& j)
{
    jr::requireObject(j, "外修工单详情");
    ExternalOrderDetailResult r;
    // A null order must not reach the order's reader, whose object check would fail it; the
    // default order with id 0 stays instead.
    if (const Json* order = jr::member(j, "order"); order && !order->is_null())
        r.order = ExternalRepairOrder::fromJson(*order);
    r.progress =
        jr::recordList<ExternalRepairProgress>(j.value("progress", Json()), QStringLiteral("外修工单进度数据格式错误"));
    return r;
}

ExternalShop ExternalShop::fromJson(const Json& j)
{
    ExternalShop s;
    s.id = jr::intOrNone(j, "id");
    if (const Json* name = jr::member(j, "name"))
        s.name = jr::textForm(*name);
    return s;
}

QList<ExternalShop> ExternalShop::listFromJson(const Json& data)
{
    return jr::recordList<ExternalShop>(data, QStringLiteral("修理厂列表数据格式错误"));
}
