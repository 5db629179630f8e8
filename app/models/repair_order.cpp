/*
 * Turns the server's repair order JSON into value records and maps status and action codes to
 * labels and colours. Orders, pages and details go through typed readers, where one wrong type
 * fails the whole read; the dispatcher's queue goes through text forms, where an odd value falls
 * back alone. RepairOrder::fromJson fills its quote and signature bases with their own readers,
 * from the same flat object. The parts list stays raw text in the order and is parsed separately,
 * by a strict reader for showing or by one for editing that keeps the rows before a bad one.
 */
#include "models/repair_order.h"

#include "core/app_error.h"
#include "utils/json_list.h"
#include "utils/json_read.h"
#include "utils/number_text.h"

#include <nlohmann/json.hpp>

namespace {

// Linear scan over a list of pairs, comparing codes exactly and with case. The first match wins,
// so a duplicate code further down would have no effect. The result is a copy, so the caller never
// holds a reference into the table.
template<class Table, class Value>
Value lookup(const Table& table, const QString& code, Value fallback)
{
    for (const auto& [key, value] : table)
        if (key == code)
            return value;
    return fallback;
}

} // namespace

bool readUrgentFlag(const Json& j)
{
    // Truncation comes before the comparison: 1 and 1.9 are both urgent, 0.9 and 2 are not. An
    // absent or null flag is not urgent.
    const auto v = jr::readIntTruncating(j, "is_urgent");
    return v && *v == 1;
}

// Takes the whole order object, since the quote's keys lie beside the order's own. The fields stay
// optional so that a missing amount remains distinct from a quoted 0.
OrderQuote OrderQuote::fromJson(const Json& j)
{
    if (!j.is_object())
        throw FormatError(QStringLiteral("报价数据格式错误"));
    OrderQuote q;
    q.quoteAmount = jr::readReal(j, "quote_amount");
    q.partsCost = jr::readReal(j, "parts_cost");
    q.laborCost = jr::readReal(j, "labor_cost");
    q.hoursCost = jr::readReal(j, "hours_cost");
    q.partsList = jr::readText(j, "parts_list");
    q.quoteDetail = jr::readText(j, "quote_detail");
    q.estimatedDays = jr::readIntTruncating(j, "estimated_days");
    return q;
}

// Reads from the same flat order object as the quote; a signature not yet given stays none rather
// than becoming an empty text.
ApprovalSignatures ApprovalSignatures::fromJson(const Json& j)
{
    if (!j.is_object())
        throw FormatError(QStringLiteral("签字数据格式错误"));
    ApprovalSignatures s;
    s.dispatcherSignature = jr::readText(j, "dispatcher_signature");
    s.leaderSignature = jr::readText(j, "leader_signature");
    s.deptSignature = jr::readText(j, "dept_signature");
    return s;
}

RepairOrder RepairOrder::fromJson(const Json& j)
{
    // Must come before the reads below: j.value() throws the JSON library's own exception, not
    // FormatError, when called on something other than an object.
    if (!j.is_object())
        throw FormatError(QStringLiteral("工单数据格式错误"));
    RepairOrder o;
    // Fields with value_or cannot tell missing from empty: an order without an id gets 0. The
    // optional fields below keep that difference.
    o.id = jr::readIntTruncating(j, "id").value_or(0);
    o.orderNo = jr::readText(j, "order_no").value_or(QString());
    o.faultDescription = jr::readText(j, "fault_description").value_or(QString());
    o.status = jr::readText(j, "status").value_or(QString());
    o.rejectReason = jr::readText(j, "reject_reason");
    o.isUrgent = readUrgentFlag(j);
    o.plateNumber = jr::readText(j, "plate_number");
    o.vehicleType = jr::readText(j, "vehicle_type");
    o.driverName = jr::readText(j, "driver_name");
    o.driverPhone = jr::readText(j, "driver_phone");
    o.repairShopName = jr::readText(j, "repair_shop_name");
    o.deptName = jr::readText(j, "dept_name");
    // The cast to a base reference assigns only that base's part of the order, so the fields
    // already read above stay untouched. A wrongly typed quote or signature key throws here and
    // fails the order.
    static_cast<OrderQuote&>(o) = OrderQuote::fromJson(j);
    static_cast<ApprovalSignatures&>(o) = ApprovalSignatures::fromJson(j);
    o.inquiryPrice = jr::readReal(j, "inquiry_price");
    o.inquiryNotes = jr::readText(j, "inquiry_notes");
    o.dispatcherReviewSignature = jr::readText(j, "dispatcher_review_signature");
    o.dispatcherReviewedAt = jr::readText(j, "dispatcher_reviewed_at");
    // A missing key is handed on as JSON null, so photoList handles absent and null photos alike.
    o.faultImages = jr::photoList(j.value("fault_images", Json()));
    o.damagePhotos = jr::photoList(j.value("damage_photos", Json()));
    o.newPhotos = jr::photoList(j.value("new_photos", Json()));
    o.createdAt = jr::readText(j, "created_at");
    o.updatedAt = jr::readText(j, "updated_at");
    return o;
}

// Same strict rules as the order: a wrongly typed text or id throws, and
// OrderDetailResult::fromJson lets that fail the whole detail. Only the images are read leniently.
RepairProgress RepairProgress::fromJson(const Json& j)
{
    if (!j.is_object())
        throw FormatError(QStringLiteral("工单进度数据格式错误"));
    RepairProgress p;
    p.id = jr::readIntTruncating(j, "id").value_or(0);
    p.action = jr::readText(j, "action").value_or(QString());
    p.content = jr::readText(j, "content").value_or(QString());
    p.createdAt = jr::readText(j, "created_at");
    p.userName = jr::readText(j, "user_name");
    p.images = jr::photoList(j.value("images", Json()));
    return p;
}

const QList<std::pair<QString, QString>>& repairStatusLabels()
{
    // Built once, on the first call, and then shared by reference. A new status also needs a row
    // in the two colour tables below, or it falls back to grey and to Text2 there. Note that
    // "completed" reads as awaiting acceptance, while "accepted" is the finished state.
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("pending_dispatcher"), QStringLiteral("待调度审批")},
        {QStringLiteral("pending_dispatcher_review"), QStringLiteral("调度员审核报价")},
        {QStringLiteral("pending_accept"), QStringLiteral("待接单")},
        {QStringLiteral("pending_quote"), QStringLiteral("待报价")},
        {QStringLiteral("pending_approval"), QStringLiteral("待审批")},
        {QStringLiteral("pending_dept_approval"), QStringLiteral("处室审批")},
        {QStringLiteral("approved"), QStringLiteral("已通过")},
        {QStringLiteral("rejected"), QStringLiteral("已驳回")},
        {QStringLiteral("repairing"), QStringLiteral("维修中")},
        {QStringLiteral("completed"), QStringLiteral("待验收")},
        {QStringLiteral("accepted"), QStringLiteral("已完成")},
        {QStringLiteral("cancelled"), QStringLiteral("已取消")},
    };
    return labels;
}

QString repairStatusLabel(const QString& code)
{
    // The code is passed twice, as the key and as the fallback, which is how an unknown status
    // comes back as itself.
    return lookup(repairStatusLabels(), code, code);
}

const QList<std::pair<QString, QColor>>& repairStatusHexColors()
{
    // Colours are grouped by meaning: four early waiting states share #e67e22, while the two
    // approval states share #c0392b with "rejected".
    static const QList<std::pair<QString, QColor>> colors{
        {QStringLiteral("pending_dispatcher"), QColor(0xe6, 0x7e, 0x22)},
        {QStringLiteral("pending_dispatcher_review"), QColor(0xe6, 0x7e, 0x22)},
        {QStringLiteral("pending_accept"), QColor(0xe6, 0x7e, 0x22)},
        {QStringLiteral("pending_quote"), QColor(0xe6, 0x7e, 0x22)},
        {QStringLiteral("pending_approval"), QColor(0xc0, 0x39, 0x2b)},
        {QStringLiteral("pending_dept_approval"), QColor(0xc0, 0x39, 0x2b)},
        {QStringLiteral("approved"), QColor(0x27, 0xae, 0x60)},
        {QStringLiteral("rejected"), QColor(0xc0, 0x39, 0x2b)},
        {QStringLiteral("repairing"), QColor(0x2e, 0xcc, 0x71)},
        {QStringLiteral("completed"), QColor(0x29, 0x80, 0xb9)},
        {QStringLiteral("accepted"), QColor(0x27, 0xae, 0x60)},
        {QStringLiteral("cancelled"), QColor(0xe0, 0x55, 0x55)},
    };
    return colors;
}

QColor repairStatusHexColor(const QString& code)
{
    return lookup(repairStatusHexColors(), code, QColor(0x99, 0x99, 0x99));
}

QString repairProgressActionLabel(const QString& code)
{
    // Kept apart from the status labels although some codes are spelled alike: as an action
    // "completed" means the repair is done, as a status it means awaiting acceptance. Merging the
    // tables would mislabel one side.
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("accepted_order"), QStringLiteral("修理厂接单")},
        {QStringLiteral("quote_submitted"), QStringLiteral("提交报价")},
        {QStringLiteral("approved"), QStringLiteral("审批通过")},
        {QStringLiteral("rejected"), QStringLiteral("驳回")},
        {QStringLiteral("progress_update"), QStringLiteral("进度更新")},
        {QStringLiteral("completed"), QStringLiteral("维修完成")},
        {QStringLiteral("accepted"), QStringLiteral("验收通过")},
        {QStringLiteral("urgent"), QStringLiteral("标记加急")},
    };
    return lookup(labels, code, code);
}

namespace repairdetail {

PaletteColor statusColor(const QString& code)
{
    // Roles do not mirror the fixed colours: "pending_approval" is Warning here but has the red of
    // "rejected" there, and "completed" is Success here but blue there. Change each table on its
    // own.
    static const QList<std::pair<QString, ColorRole>> roles{
        {QStringLiteral("pending_dispatcher"), ColorRole::Warning},
        {QStringLiteral("pending_dispatcher_review"), ColorRole::Warning},
        {QStringLiteral("pending_accept"), ColorRole::Warning},
        {QStringLiteral("pending_quote"), ColorRole::Warning},
        {QStringLiteral("pending_approval"), ColorRole::Warning},
        {QStringLiteral("pending_dept_approval"), ColorRole::Warning},
        {QStringLiteral("approved"), ColorRole::Info},
        {QStringLiteral("rejected"), ColorRole::Danger},
        {QStringLiteral("repairing"), ColorRole::Info},
        {QStringLiteral("completed"), ColorRole::Success},
        {QStringLiteral("accepted"), ColorRole::Success},
        {QStringLiteral("cancelled"), ColorRole::Danger},
    };
    return lookup(roles, code, ColorRole::Text2);
}

} // namespace repairdetail

RepairOrderListResult RepairOrderListResult::fromJson(const Json& data, qint64 requestedPage)
{
    if (!data.is_null() && !data.is_object())
        throw FormatError(QStringLiteral("工单列表数据格式错误"));
    RepairOrderListResult result;
    // A page without "list" keeps the empty list; one that is present must hold readable orders
    // throughout, or the page fails.
    if (const Json* list = jr::member(data, "list"))
        result.list = jr::recordList<RepairOrder>(*list, QStringLiteral("工单列表数据格式错误"));
    // Has to follow the list, whose length is the fallback: three orders without a "total" give 3,
    // even if the server holds more pages.
    result.total = jr::readIntTruncating(data, "total").value_or(result.list.size());
    result.page = jr::readIntTruncating(data, "page").value_or(requestedPage);
    result.pageSize = jr::readIntTruncating(data, "pageSize").value_or(20);
    return result;
}

OrderDetailResult OrderDetailResult::fromJson(const Json& data)
{
    const Json* order = jr::member(data, "order");
    // A null order counts as missing and fails, whereas a null "progress" below is simply an empty
    // timeline. An order of another wrong type gets past this test and is rejected by
    // RepairOrder::fromJson with its own message.
    if (!data.is_object() || !order || order->is_null())
        throw FormatError(QStringLiteral("工单详情数据格式错误"));
    OrderDetailResult result;
    result.order = RepairOrder::fromJson(*order);
    if (const Json* progress = jr::member(data, "progress"); progress && !progress->is_null()) {
        if (!progress->is_array())
            throw FormatError(QStringLiteral("工单详情数据格式错误"));
        // One unreadable entry throws out of the loop, so a partly read timeline is never
        // returned.
        for (const Json& e : *progress)
            result.progress << RepairProgress::fromJson(e);
    }
    return result;
}

namespace {

// Only an absent key gives the empty text here; a null still goes through textForm. Use queueShown
// where null has to count as no value.
QString queueText(const Json& entry, std::string_view key)
{
    const Json* v = jr::member(entry, key);
    return v ? jr::textForm(*v) : QString();
}

// Keeps "nothing sent" apart from an empty text, for the two fields that are optional in the
// entry.
std::optional<QString> queueShown(const Json& entry, std::string_view key)
{
    const Json* v = jr::member(entry, key);
    if (!v || v->is_null())
        return std::nullopt;
    return jr::textForm(*v);
}

} // namespace

DispatcherQueueEntry DispatcherQueueEntry::fromJson(const Json& json)
{
    if (!json.is_object())
        throw FormatError(QStringLiteral("工单列表数据格式错误"));
    DispatcherQueueEntry e;
    e.id = queueText(json, "id");
    e.source = queueText(json, "source");
    e.status = queueText(json, "status");
    e.rejectReason = queueText(json, "reject_reason");
    e.plateNumber = queueShown(json, "plate_number");
    e.faultDescription = queueShown(json, "fault_description");
    bool ok = false;
    const double amount = queueText(json, "quote_amount").toDouble(&ok);
    e.quoteAmount = ok && qIsFinite(amount) ? amount : 0.0;
    return e;
}

QList<DispatcherQueueEntry> DispatcherQueueEntry::listFromJson(const Json& data)
{
    return jr::recordList<DispatcherQueueEntry>(data, QStringLiteral("工单列表数据格式错误"));
}

// All or nothing: an element that is no object throws and drops the rows already read, unlike
// QuotePartEntry::listFromText.
QList<QuotePartRow> QuotePartRow::listFromText(const QString& partsList)
{
    const Json json = jr::parse(partsList.toUtf8());
    if (!json.is_array())
        throw FormatError(QStringLiteral("配件明细不是数组"));
    QList<QuotePartRow> rows;
    for (const Json& item : json) {
        if (!item.is_object())
            throw FormatError(QStringLiteral("配件明细的条目不是对象"));
        QuotePartRow row;
        if (const Json* name = jr::member(item, "name"))
            row.name = jr::textForm(*name);
        const Json* qty = jr::member(item, "qty");
        // Null is tested apart from absence so that both show as "0" and a null never reaches
        // textForm.
        row.qty = qty && !qty->is_null() ? jr::textForm(*qty) : QStringLiteral("0");
        row.price = jr::realOr(item, "price", 0);
        rows << row;
    }
    return rows;
}

namespace {

// A part's quantity or price as the server wrote it: text unchanged, an integer as is, a real
// as shortestRealText; absent or null is empty.
QString partValueText(const Json& item, const char* key)
{
    const Json* value = jr::member(item, key);
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return jr::qstr(value->get<std::string>());
    // Must stay ahead of the signed test, because is_number_integer() is also true for unsigned
    // values. Read as qint64, 18446744073709551615 would come out as -1.
    if (value->is_number_unsigned())
        return QString::number(value->get<quint64>());
    if (value->is_number_integer())
        return QString::number(value->get<qint64>());
    if (value->is_number_float())
        return shortestRealText(value->get<double>());
    // What is left is a flag, an array or an object; it is shown as its JSON text instead of
    // failing, so a quantity or price does not end the list.
    return QString::fromUtf8(jr::dump(*value));
}

} // namespace

QList<QuotePartEntry> QuotePartEntry::listFromText(const QString& partsList, std::optional<QString>* fault)
{
    const Json parts = jr::parse(partsList.toUtf8());
    if (!parts.is_array())
        throw FormatError(QStringLiteral("配件明细不是列表"));
    QList<QuotePartEntry> rows;
    // Ends the read early with the rows collected so far. `fault` may be null when the caller does
    // not want the reason; it is written only here, so after a full read it still holds whatever
    // the caller put in.
    auto stop = [&](const QString& why) {
        if (fault)
            *fault = why;
        return rows;
    };
    // With three elements of which the second is 7, the result is the first row and a reason; the
    // third is not looked at.
    for (const Json& item : parts) {
        if (!item.is_object())
            return stop(QStringLiteral("配件明细的一项不是对象"));
        const Json* name = jr::member(item, "name");
        // An absent or null name passes and becomes an empty text below; a number such as 5 stops
        // the list, though QuotePartRow would show it.
        if (name && !name->is_null() && !name->is_string())
            return stop(QStringLiteral("配件名称不是文本"));
        rows << QuotePartEntry{name && name->is_string() ? jr::qstr(name->get<std::string>()) : QString(),
                               partValueText(item, "qty"), partValueText(item, "price")};
    }
    return rows;
}
