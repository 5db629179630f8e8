/*
 * Converts dispatch matters, statistics and assignees from the server's JSON, and a new matter
 * into the JSON that is sent. Two fixed tables give the categories and statuses their labels,
 * colours and icons, and the label and colour lookups scan them by code. The records differ in
 * strictness: a report fails as a whole on a wrongly typed number or a bad progress line, while
 * the statistics accept whatever type a figure has and the assignee reader replaces unusable
 * values.
 */
#include "models/dispatch.h"

#include "core/app_error.h"
#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// The text form of a present value; none for an absent or null one.
std::optional<QString> dispatchText(const Json& obj, std::string_view key)
{
    const Json* value = jr::member(obj, key);
    if (!value || value->is_null())
        return std::nullopt;
    return jr::textForm(*value);
}

QString dispatchTextOr(const Json& obj, std::string_view key, const QString& fallback = {})
{
    return dispatchText(obj, key).value_or(fallback);
}

} // namespace

DispatchProgress DispatchProgress::fromJson(const Json& json)
{
    jr::requireObject(json, "处理进度");
    DispatchProgress p;
    p.id = jr::readIntTruncating(json, "id").value_or(0);
    p.content = dispatchTextOr(json, "content");
    p.name = dispatchTextOr(json, "name");
    p.createdAt = dispatchTextOr(json, "created_at");
    return p;
}

DispatchReport DispatchReport::fromJson(const Json& json)
{
    jr::requireObject(json, "调度事项");
    jr::checkNumbers(json, {"reporter_id", "is_anonymous"});
    DispatchReport r;
    r.id = jr::readIntTruncating(json, "id").value_or(0);
    // The member's own default is passed as the fallback, so the starting values in the struct
    // also serve for an absent or null key; urgency and status do the same.
    r.category = dispatchTextOr(json, "category", r.category);
    r.title = dispatchTextOr(json, "title");
    r.description = dispatchTextOr(json, "description");
    r.photos = parsePhotos(json.value("photos", Json()));
    r.reporterName = dispatchTextOr(json, "reporter_name");
    r.location = dispatchTextOr(json, "location");
    r.urgency = dispatchTextOr(json, "urgency", r.urgency);
    r.status = dispatchTextOr(json, "status", r.status);
    // The id and the name below stay empty when absent, so an unassigned matter can be told from
    // one with id 0 or an empty name.
    r.assigneeId = jr::readIntTruncating(json, "assignee_id");
    r.assigneeName = dispatchText(json, "assignee_name");
    r.createdAt = dispatchTextOr(json, "created_at");
    // One progress line that is no object throws out of this loop and fails the whole report.
    if (const Json* lines = jr::readArray(json, "progress"))
        for (const Json& line : *lines)
            r.progress << DispatchProgress::fromJson(line);
    // Taken from its own key, not from the list: a record with a count of 5 and no "progress"
    // keeps 5 beside an empty list.
    r.progressCount = jr::readIntTruncating(json, "progress_count").value_or(0);
    return r;
}

QStringList DispatchReport::parsePhotos(const Json& value)
{
    // Unlike the bracket lists of other records, a text is JSON or nothing.
    const Json decoded = value.is_string() ? jr::tryParse(QByteArray::fromStdString(value.get<std::string>())) : value;
    QStringList out;
    // Text that failed to parse arrives as a discarded value, which is no array, so it ends here
    // along with null and other types. The text ["/a.jpg"] gives one photo; the bare text /a.jpg
    // is not JSON and gives none.
    if (!decoded.is_array())
        return out;
    for (const Json& e : decoded)
        out << jr::textForm(e);
    return out;
}

const QList<DispatchCategory>& dispatchCategories()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. A row's colour is either a palette role or a fixed QColor.
    static const QList<DispatchCategory> table{
        {QStringLiteral("coordination"), QStringLiteral("协调"), ColorRole::Gold, QStringLiteral("handshake")},
        {QStringLiteral("hazard"), QStringLiteral("隐患"), QColor(0xE0, 0x7B, 0x3C), QStringLiteral("warning")},
        {QStringLiteral("dispute"), QStringLiteral("纠纷"), QColor(0x4A, 0x90, 0xD9), QStringLiteral("gavel")},
        {QStringLiteral("report_back"), QStringLiteral("报备"), ColorRole::Text2, QStringLiteral("assignment")},
        {QStringLiteral("tip_off"), QStringLiteral("举报"), QColor(0x7B, 0x68, 0xEE), QStringLiteral("visibility_off")},
        {QStringLiteral("sensitive_info"), QStringLiteral("敏感信息汇报"), ColorRole::Warning, QStringLiteral("lock")},
        {QStringLiteral("emergency"), QStringLiteral("应急事件"), ColorRole::Danger, QStringLiteral("emergency")},
    };
    return table;
}

const QList<DispatchStatus>& dispatchStatuses()
{
    static const QList<DispatchStatus> table{
        {QStringLiteral("pending"), QStringLiteral("待处理"), ColorRole::Text2, QStringLiteral("inbox")},
        {QStringLiteral("processing"), QStringLiteral("处理中"), ColorRole::Warning, QStringLiteral("play_circle_outline")},
        {QStringLiteral("done"), QStringLiteral("已完成"), ColorRole::Success, QStringLiteral("check_circle_outline")},
    };
    return table;
}

QString DispatchReport::categoryLabel(const QString& code)
{
    for (const DispatchCategory& c : dispatchCategories())
        if (c.code == code)
            return c.label;
    return code;
}

QString DispatchReport::statusLabel(const QString& code)
{
    for (const DispatchStatus& s : dispatchStatuses())
        if (s.code == code)
            return s.label;
    return code;
}

PaletteColor dispatchCategoryColor(const QString& code)
{
    for (const DispatchCategory& c : dispatchCategories())
        if (c.code == code)
            return c.color;
    return ColorRole::Gold;
}

PaletteColor dispatchStatusColor(const QString& code)
{
    for (const DispatchStatus& s : dispatchStatuses())
        if (s.code == code)
            return s.color;
    return ColorRole::Text2;
}

bool dispatchCanBeAnonymous(const QString& category)
{
    // The codes are repeated from the table, so a change to either one there must be made here
    // too.
    return category == u"tip_off" || category == u"sensitive_info";
}

DispatchStats DispatchStats::fromJson(const Json& json)
{
    DispatchStats s;
    // Must come before requireObject, which would reject null.
    if (json.is_null())
        return s;
    jr::requireObject(json, "调度统计");
    s.todayTotal = dispatchTextOr(json, "today_total", QStringLiteral("0"));
    s.processing = dispatchTextOr(json, "processing", QStringLiteral("0"));
    s.todayDone = dispatchTextOr(json, "today_done", QStringLiteral("0"));
    const Json* months = jr::member(json, "month_by_category");
    // A missing or wrongly typed list does not fail the record; the three totals already read are
    // returned.
    if (!months || !months->is_array())
        return s;
    for (const Json& entry : *months) {
        DispatchMonthCount m;
        m.category = dispatchText(entry, "category");
        const Json* count = jr::member(entry, "c");
        m.count = count ? jr::textForm(*count) : QString();
        s.monthByCategory << m;
    }
    return s;
}

DispatchAssignee DispatchAssignee::fromJson(const Json& json)
{
    jr::requireObject(json, "调度员");
    DispatchAssignee a;
    a.id = jr::intOr(json, "id");
    a.name = jr::textOr(json, "name");
    return a;
}

QList<DispatchAssignee> DispatchAssignee::listFromJson(const Json& data)
{
    return jr::recordList<DispatchAssignee>(data, QStringLiteral("调度员列表数据格式错误"));
}

Json DispatchReportDraft::toJson() const
{
    Json body = Json::object();
    // Each key is written even when its field is empty, so a matter without photos goes out with
    // an empty array.
    body["category"] = jr::utf8(category);
    body["title"] = jr::utf8(title);
    body["description"] = jr::utf8(description);
    Json list = Json::array();
    for (const QString& p : photos)
        list.push_back(jr::utf8(p));
    body["photos"] = list;
    body["location"] = jr::utf8(location);
    body["is_anonymous"] = isAnonymous;
    return body;
}
