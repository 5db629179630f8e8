/*
 * Reads board tasks and assignable people from JSON, works out the due-date texts and flags the
 * board shows, and writes the bodies for creating a task or changing its status. Dates stay in
 * TaskItem as the texts received. isDueToday and isOverdue compare those texts directly with
 * today's date, while dueText parses them and counts days, so the two ways can differ for a due
 * date that carries a time.
 */
#include "models/task.h"

#include "core/clock.h"
#include "utils/json_list.h"
#include "utils/json_read.h"
#include "utils/time_fmt.h"

#include <QDateTime>
#include <nlohmann/json.hpp>

namespace {

QString taskText(const Json& json, std::string_view key, const QString& fallback = {})
{
    const Json* value = jr::member(json, key);
    return value && !value->is_null() ? jr::textForm(*value) : fallback;
}

// Keeps "no value" apart from an empty text, which taskText with its default fallback would merge.
std::optional<QString> taskOptionalText(const Json& json, std::string_view key)
{
    const Json* value = jr::member(json, key);
    if (!value || value->is_null())
        return std::nullopt;
    return jr::textForm(*value);
}

} // namespace

TaskItem TaskItem::fromJson(const Json& json)
{
    jr::requireObject(json, "任务");
    // Kept by nobody, but a wrongly typed one says the record is not what it claims to be.
    jr::checkNumbers(json, {"assignee_id", "assigner_id"});
    TaskItem t;
    t.id = jr::readIntTruncating(json, "id").value_or(0);
    t.title = taskText(json, "title");
    t.description = taskText(json, "description");
    t.status = taskText(json, "status", QStringLiteral("todo"));
    t.startDate = taskText(json, "start_date");
    t.dueDate = taskText(json, "due_date");
    t.label = taskText(json, "label");
    t.labelColor = taskText(json, "label_color");
    t.assignerRole = taskOptionalText(json, "assigner_role");
    t.assigneeName = taskOptionalText(json, "assignee_name");
    t.createdAt = taskText(json, "created_at");
    return t;
}

QList<TaskItem> TaskItem::listFromJson(const Json& data)
{
    return jr::recordList<TaskItem>(data, QStringLiteral("数据格式错误: 任务应为列表"));
}

QString TaskItem::statusLabelOf(const QString& status)
{
    if (status == u"todo")
        return QStringLiteral("待办");
    if (status == u"doing")
        return QStringLiteral("进行中");
    // Any code besides the two above lands here, although isDueToday and isOverdue treat only the
    // exact text "done" as finished.
    return QStringLiteral("已完成");
}

bool TaskItem::isDueToday() const
{
    // The whole text must equal today's date: "2024-05-01 10:00" is not due today by this test,
    // even on that day.
    return !dueDate.isEmpty() && status != u"done" && dueDate == TimeFmt::today();
}

bool TaskItem::isOverdue() const
{
    // Code unit by code unit, as the texts stand: a due date with a time after it sorts after
    // the bare date of the same day.
    return !dueDate.isEmpty() && status != u"done" && dueDate < TimeFmt::today();
}

QString TaskItem::dueText() const
{
    if (dueDate.isEmpty())
        return {};
    const std::optional<ParsedTime> parsed = TimeFmt::parse(dueDate);
    if (!parsed)
        return dueDate;
    // The day as written, whatever zone the text names.
    ParsedTime day = *parsed;
    // With the time and offset cleared, "2024-05-01T23:30+08:00" counts as 1 May, and the
    // microseconds since 1970 are an exact multiple of a day. The division below therefore has no
    // remainder to round, also for dates before 1970.
    day.hour = day.minute = day.second = day.microsecond = 0;
    day.offsetSeconds.reset();
    const QDate dueDay = QDate(1970, 1, 1).addDays(day.epochMicros() / (qint64(86400) * 1000 * 1000));
    const QDateTime due(dueDay, QTime(0, 0));
    const QDateTime today(Clock::now().date(), QTime(0, 0));
    // A day that has no valid local midnight cannot be counted from, so the text is shown as
    // received.
    if (!due.isValid() || !today.isValid())
        return dueDate;
    // Truncated toward zero, as the day length between two local midnights may differ from
    // 24 hours where clocks change.
    const qint64 days = today.msecsTo(due) / 86400000;
    if (days == 0)
        return QStringLiteral("今天");
    if (days == 1)
        return QStringLiteral("明天");
    if (days == -1)
        return QStringLiteral("昨天");
    // days is negative here, so it is negated for the text: a task due on 1 May and viewed on 4
    // May gives -3 and reads "已逾期 3 天".
    if (days < -1)
        return QStringLiteral("已逾期 %1 天").arg(-days);
    // The earlier branches have taken everything below 2, so this covers 2 to 7; from 8 days on
    // the date itself is shown.
    if (days <= 7)
        return QStringLiteral("还有 %1 天").arg(days);
    return dueDate;
}

TaskAssignee TaskAssignee::fromJson(const Json& json)
{
    jr::requireObject(json, "可派发人员");
    TaskAssignee a;
    // A missing id stays unset instead of becoming 0 as in TaskItem, so it cannot be mistaken for
    // a real id.
    a.id = jr::intTruncatingOrNone(json, "id");
    const Json* name = jr::member(json, "name");
    a.name = name ? jr::textForm(*name) : QString();
    return a;
}

QList<TaskAssignee> TaskAssignee::listFromJson(const Json& data)
{
    return jr::recordList<TaskAssignee>(data, QStringLiteral("数据格式错误: 可派发人员应为列表"));
}

Json TaskDraft::toJson() const
{
    Json body = Json::object();
    body["title"] = jr::utf8(title);
    body["description"] = jr::utf8(description);
    body["start_date"] = jr::utf8(startDate);
    body["due_date"] = jr::utf8(dueDate);
    body["label"] = jr::utf8(label);
    body["label_color"] = jr::utf8(labelColor);
    // Without an assignee the key is left out altogether, not sent as null; the texts above are
    // sent even when empty.
    if (assigneeId)
        body["assignee_id"] = *assigneeId;
    return body;
}

Json TaskStatusChange::toJson() const
{
    Json body = Json::object();
    body["status"] = jr::utf8(status);
    return body;
}
