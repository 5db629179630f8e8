/*
 * Reads duty records from the server's JSON and builds the request bodies of the two drafts. Small
 * helpers set common rules for the records, so a text, a whole number, a person or a list is read
 * the same way in each, and an exception from a nested record fails the record around it. Statuses
 * come from one table that DutyReport::statusLabelOf searches, returning an unknown code
 * unchanged.
 */
#include "models/duty.h"

#include "core/app_error.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

std::optional<DutyPerson> dutyPersonOf(const Json& obj, std::string_view key)
{
    const Json* value = jr::member(obj, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_object())
        throw FormatError(QStringLiteral("数据格式错误: 值班人员应为对象"));
    DutyPerson person;
    person.name = jr::textForm(value->value("name", Json()));
    const Json id = value->value("id", Json());
    // The id is kept as its JSON text, so its type stays visible: the number 7 gives 7, the text
    // "7" gives the same with its quotes, and the two keys do not match.
    if (!id.is_null())
        person.idKey = QString::fromStdString(id.dump());
    return person;
}

QString dutyText(const Json& obj, std::string_view key)
{
    const Json* value = jr::member(obj, key);
    return value ? jr::textForm(*value) : QString();
}

std::optional<QString> dutyTextOrNone(const Json& obj, std::string_view key)
{
    if (!jr::has(obj, key))
        return std::nullopt;
    return dutyText(obj, key);
}

qint64 dutyInt(const Json& obj, std::string_view key)
{
    return jr::readIntTruncating(obj, key).value_or(0);
}

// The items keep their order, and an exception from one T::fromJson loses the whole list, not just
// that item.
template<class T>
QList<T> dutyList(const Json& obj, std::string_view key)
{
    QList<T> out;
    if (const Json* items = jr::readArray(obj, key))
        for (const Json& item : *items)
            out.append(T::fromJson(item));
    return out;
}

} // namespace

const QList<DutyStatus>& dutyStatuses()
{
    static const QList<DutyStatus> statuses = {
        {QStringLiteral("working"), QStringLiteral("值班中")},
        {QStringLiteral("home"), QStringLiteral("已到家")},
        {QStringLiteral("dorm"), QStringLiteral("已回宿舍")},
        {QStringLiteral("overtime"), QStringLiteral("加班中")},
    };
    return statuses;
}

DutyToday DutyToday::fromJson(const Json& json)
{
    jr::requireObject(json, "今日值班");
    DutyToday d;
    d.rotationUser = dutyPersonOf(json, "rotationUser");
    d.switchUser = dutyPersonOf(json, "switchUser");
    const Json* me = jr::member(json, "isMe");
    // Only a JSON true counts: 1 and the text "true" read as false. The type is tested before
    // get<bool>, which throws on anything but a boolean.
    d.isMe = me && me->is_boolean() && me->get<bool>();
    return d;
}

bool DutyBoardItem::reported() const
{
    return status && !status->isEmpty();
}

QString DutyBoardItem::timeText() const
{
    // Cuts by position from a text laid out as YYYY-MM-DD HH:MM:SS: the clock time starts at index
    // 11 and takes 5 characters, so at least 16 are needed and a bare date gives an empty text.
    return reportedAt.size() < 16 ? QString() : reportedAt.mid(11, 5);
}

DutyBoardItem DutyBoardItem::fromJson(const Json& json)
{
    jr::requireObject(json, "报备人员");
    DutyBoardItem item;
    item.name = dutyText(json, "name");
    item.status = dutyTextOrNone(json, "status");
    item.reportedAt = dutyText(json, "reported_at");
    return item;
}

DutyBoard DutyBoard::fromJson(const Json& json)
{
    jr::requireObject(json, "报备全览");
    DutyBoard board;
    board.items = dutyList<DutyBoardItem>(json, "items");
    // Both counts are read from the answer and are not compared with the number of items.
    board.reportedCount = dutyInt(json, "reportedCount");
    board.totalCount = dutyInt(json, "totalCount");
    return board;
}

QString DutyReport::statusLabelOf(const QString& code)
{
    for (const DutyStatus& s : dutyStatuses())
        if (s.code == code)
            return s.label;
    return code;
}

DutyReport DutyReport::fromJson(const Json& json)
{
    jr::requireObject(json, "值班报备");
    DutyReport r;
    r.id = dutyInt(json, "id");
    r.userId = dutyInt(json, "user_id");
    r.userName = dutyTextOrNone(json, "user_name");
    // Without a status the member keeps the value it was constructed with instead of being
    // overwritten by an empty text.
    if (jr::has(json, "status"))
        r.status = dutyText(json, "status");
    r.latitude = jr::readReal(json, "latitude");
    r.longitude = jr::readReal(json, "longitude");
    r.locationDesc = dutyText(json, "location_desc");
    r.expectedEndTime = dutyText(json, "expected_end_time");
    r.reportedAt = dutyText(json, "reported_at");
    return r;
}

DutyVehicleOp DutyVehicleOp::fromJson(const Json& json)
{
    jr::requireObject(json, "出车记录");
    DutyVehicleOp op;
    op.id = dutyInt(json, "id");
    op.startTime = dutyText(json, "start_time");
    op.endTime = dutyText(json, "end_time");
    op.workContent = dutyText(json, "work_content");
    op.location = dutyText(json, "location");
    op.userName = dutyTextOrNone(json, "user_name");
    return op;
}

DutyReportsResult DutyReportsResult::fromJson(const Json& json)
{
    jr::requireObject(json, "值班报备记录");
    DutyReportsResult r;
    r.reports = dutyList<DutyReport>(json, "reports");
    r.vehicleOps = dutyList<DutyVehicleOp>(json, "vehicleOps");
    r.rotationUser = dutyPersonOf(json, "rotationUser");
    r.switchUser = dutyPersonOf(json, "switchUser");
    return r;
}

Json DutyReportDraft::toJson() const
{
    Json body = Json::object();
    body["duty_date"] = jr::utf8(dutyDate);
    body["status"] = jr::utf8(status);
    // An unset coordinate is sent as null, while an unset expected end time leaves its key out.
    // Both arms are wrapped in Json because a number and nullptr share no common type.
    body["latitude"] = latitude ? Json(*latitude) : Json(nullptr);
    body["longitude"] = longitude ? Json(*longitude) : Json(nullptr);
    body["location_desc"] = jr::utf8(locationDesc);
    if (expectedEndTime)
        body["expected_end_time"] = jr::utf8(*expectedEndTime);
    return body;
}

Json DutyRunDraft::toJson() const
{
    Json body = Json::object();
    // Tests for presence, not value, so an id of 0 is sent too.
    if (id)
        body["id"] = *id;
    body["duty_date"] = jr::utf8(dutyDate);
    body["start_time"] = jr::utf8(startTime);
    body["end_time"] = jr::utf8(endTime);
    body["location"] = jr::utf8(location);
    body["work_content"] = jr::utf8(workContent);
    return body;
}
