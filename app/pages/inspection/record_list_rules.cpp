#include "pages/inspection/record_list_rules.h"

#include "utils/json_read.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

const QString kMorningTag = QStringLiteral("早检");
const QString kMidTag = QStringLiteral("中检");
const QString kEveningTag = QStringLiteral("晚检");

bool recordPositive(const Json& row, const char* key)
{
    const Json* v = jr::member(row, key);
    return v && v->is_number() && v->get<double>() > 0;
}

// The count of evening checks; anything but a number counts as none.
double recordEveningCount(const Json& row)
{
    const Json* v = jr::member(row, "evening_check_count");
    return v && v->is_number() ? v->get<double>() : 0.0;
}

// The text of `first`, or of `second` when the first is absent or null.
QString recordTextEither(const Json& row, const char* first, const char* second)
{
    return jr::has(row, first) ? jr::textOr(row, first) : jr::textOr(row, second);
}

Json recordEntry(const Json& row, const QString& tag, bool isMorning, const QString& showTime)
{
    Json e = row;
    e["_type"] = jr::utf8(tag);
    e["_isMorning"] = isMorning;
    e["_showTime"] = jr::utf8(showTime);
    return e;
}

int recordCheckRank(const Json& entry)
{
    const QString tag = jr::textOr(entry, "_type");
    return tag == kMorningTag ? 0 : tag == kMidTag ? 1 : 2;
}

qint64 recordRowId(const Json& entry)
{
    bool ok = false;
    const qint64 id = jr::textForm(entry.value("id", Json())).toLongLong(&ok);
    return ok ? id : 0;
}

QString recordDayText(const Json& entry)
{
    QString day = jr::textOr(entry, "inspection_date").trimmed();
    if (const qsizetype t = day.indexOf(u'T'); t >= 0)
        day[t] = u' ';
    return day.size() >= 10 ? day.left(10) : day;
}

} // namespace

QList<Json> expandRecordRows(const QList<Json>& rows)
{
    QList<Json> out;
    for (const Json& row : rows) {
        const QString type = jr::textOr(row, "inspection_type");
        const bool hasMidContent =
            !jr::textOr(row, "risk_identify").isEmpty() || !jr::textOr(row, "safety_briefing").isEmpty();
        const QString laterTime = recordTextEither(row, "updated_at", "created_at");
        if (type == u"mid" || hasMidContent) {
            Json e = recordEntry(row, kMidTag, false, laterTime);
            e["_isMid"] = true;
            out << e;
            if (type == u"mid")
                continue;
        }
        const bool morning = type != u"evening" && (recordPositive(row, "start_hours") || recordPositive(row, "start_km"));
        const bool evening = recordPositive(row, "end_hours") || recordPositive(row, "current_km")
                             || jr::intOrNone(row, "evening_check_count").value_or(0) > 0;
        if (morning)
            out << recordEntry(row, kMorningTag, true, jr::textOr(row, "created_at"));
        if (evening)
            out << recordEntry(row, kEveningTag, false, laterTime);
        if (!hasMidContent && !morning && !evening) {
            const double checks = recordEveningCount(row);
            out << recordEntry(row, checks > 0 ? kEveningTag : kMorningTag, checks == 0,
                               jr::textOr(row, "created_at"));
        }
    }
    return out;
}

QList<Json> sortRecordEntries(QList<Json> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
        const QString dayA = jr::textOr(a, "inspection_date");
        const QString dayB = jr::textOr(b, "inspection_date");
        if (dayA != dayB)
            return dayA > dayB;
        if (recordCheckRank(a) != recordCheckRank(b))
            return recordCheckRank(a) < recordCheckRank(b);
        const QString timeA = jr::textOr(a, "_showTime");
        const QString timeB = jr::textOr(b, "_showTime");
        if (timeA != timeB)
            return timeA > timeB;
        return recordRowId(a) > recordRowId(b);
    });
    return entries;
}

QList<Json> groupRecordEntries(const QList<Json>& sorted)
{
    QList<Json> out;
    QString lastDay;
    for (const Json& e : sorted) {
        const QString day = recordDayText(e);
        if (!day.isEmpty() && day != lastDay) {
            out << Json{{"_isSeparator", true}, {"_date", jr::utf8(day)}};
            lastDay = day;
        }
        out << e;
    }
    return out;
}

QList<Json> vehicleRecordEntries(const QList<Json>& rows)
{
    return groupRecordEntries(sortRecordEntries(expandRecordRows(rows)));
}

QString recordEntryTime(const QString& showTime)
{
    if (showTime.size() >= 16)
        return showTime.mid(5, 11);
    if (showTime.size() >= 10)
        return showTime.mid(5, 5);
    return showTime;
}

QString recordEntryCheck(const Json& entry)
{
    if (jr::isTrue(entry, "_isMid"))
        return QStringLiteral("mid");
    return jr::isTrue(entry, "_isMorning") ? QStringLiteral("morning") : QStringLiteral("evening");
}
