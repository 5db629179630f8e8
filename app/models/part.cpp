/*
 * Reads catalogue parts, store totals and requisitions from JSON, and names a requisition's status
 * for display. Each reader first insists on an object, then fills a fresh record key by key, so a
 * throw on the way leaves nothing half read with the caller. Keys that are not kept are still
 * checked before the record is returned.
 */
#include "models/part.h"

#include "core/app_error.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

PartItem PartItem::fromJson(const Json& j)
{
    jr::requireObject(j, "配件");
    PartItem p;
    p.id = jr::readIntTruncating(j, "id").value_or(0);
    p.partName = jr::readText(j, "part_name").value_or(QString());
    // Stays empty when absent, so no code and an empty code remain different.
    p.partCode = jr::readText(j, "part_code");
    p.quantity = jr::readIntTruncating(j, "quantity").value_or(0);
    p.unit = jr::readText(j, "unit");
    p.unitPrice = jr::readReal(j, "unit_price");
    // With both keys absent the part has quantity 0 and threshold 5, and 0 <= 5 makes isLowStock()
    // true.
    p.threshold = jr::readIntTruncating(j, "threshold").value_or(5);
    p.remark = jr::readText(j, "remark");
    // A part sent without a status is therefore not disabled.
    p.status = jr::readText(j, "status").value_or(QStringLiteral("active"));
    p.createdAt = jr::readText(j, "created_at");
    jr::checkTexts(j, {"updated_at"});
    return p;
}

PartStats PartStats::fromJson(const Json& j)
{
    jr::requireObject(j, "库存统计");
    PartStats s;
    s.kindCount = jr::readIntTruncating(j, "kind_count").value_or(0);
    s.totalQty = jr::readIntTruncating(j, "total_qty").value_or(0);
    s.totalValue = jr::readReal(j, "total_value").value_or(0.0);
    return s;
}

PartRequisition PartRequisition::fromJson(const Json& j)
{
    jr::requireObject(j, "领用记录");
    PartRequisition r;
    r.id = jr::readIntTruncating(j, "id").value_or(0);
    r.quantity = jr::readIntTruncating(j, "quantity").value_or(0);
    r.reason = jr::readText(j, "reason");
    // A missing status makes isPending() true.
    r.status = jr::readText(j, "status").value_or(QStringLiteral("pending"));
    r.partName = jr::readText(j, "part_name");
    r.unit = jr::readText(j, "unit");
    r.userName = jr::readText(j, "user_name");
    r.plateNumber = jr::readText(j, "plate_number");
    r.createdAt = jr::readText(j, "created_at");
    jr::checkNumbers(j, {"user_id", "part_id", "vehicle_id", "approved_by"});
    jr::checkTexts(j, {"picked_up_at", "part_code", "updated_at"});
    return r;
}

QString PartRequisition::statusLabel(const QString& status, UnknownStatus unknown)
{
    // Exact comparison: "Pending" matches none of the three and takes the unknown branch at the
    // end.
    if (status == u"pending")
        return QStringLiteral("待确认");
    if (status == u"completed")
        return QStringLiteral("已出库");
    if (status == u"rejected")
        return QStringLiteral("已驳回");
    return unknown == UnknownStatus::Unknown ? QStringLiteral("未知") : status;
}
