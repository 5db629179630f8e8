/*
 * Turns vehicle-day rows into the lines of a record list in three passes: rows are split into
 * check entries, the entries are sorted, and day separators are put between them. The order of the
 * passes matters, because grouping compares an entry only with the last day it wrote and so relies
 * on entries of one day standing together. An entry carries its whole row along, so the sort keys
 * and the day are read from the entry itself.
 */
#include "pages/inspection/record_list_rules.h"

#include <algorithm>

namespace {

RecordEntry recordEntry(const VehicleRecordRow& row, RecordEntry::Kind kind, const QString& showTime)
{
    RecordEntry e;
    e.kind = kind;
    e.row = row;
    e.showTime = showTime;
    return e;
}

int recordCheckRank(const RecordEntry& entry)
{
    switch (entry.kind) {
    case RecordEntry::Kind::Morning:
        return 0;
    case RecordEntry::Kind::Mid:
        return 1;
    default:
        return 2;
    }
}

// An id text that is not a whole number counts as 0, so its entry sorts after positive ids when
// everything else is equal.
qint64 recordRowId(const RecordEntry& entry)
{
    bool ok = false;
    const qint64 id = entry.row.idText.toLongLong(&ok);
    return ok ? id : 0;
}

// Cuts a stamp to its day: "2024-05-01T08:30" gives "2024-05-01". Text shorter than ten characters
// comes back whole, and a blank date gives an empty day.
QString recordDayText(const RecordEntry& entry)
{
    QString day = entry.row.inspectionDate.trimmed();
    if (const qsizetype t = day.indexOf(u'T'); t >= 0)
        day[t] = u' ';
    return day.size() >= 10 ? day.left(10) : day;
}

} // namespace

QString RecordEntry::tag() const
{
    switch (kind) {
    case Kind::Morning:
        return QStringLiteral("早检");
    case Kind::Mid:
        return QStringLiteral("中检");
    case Kind::Evening:
        return QStringLiteral("晚检");
    case Kind::Day:
        break;
    }
    return QString();
}

QString RecordEntry::check() const
{
    switch (kind) {
    case Kind::Morning:
        return QStringLiteral("morning");
    case Kind::Mid:
        return QStringLiteral("mid");
    default:
        return QStringLiteral("evening");
    }
}

QList<RecordEntry> expandRecordRows(const QList<VehicleRecordRow>& rows)
{
    using Kind = RecordEntry::Kind;
    QList<RecordEntry> out;
    for (const VehicleRecordRow& row : rows) {
        const QString& type = row.inspectionType;
        const bool hasMidContent = !row.riskIdentify.isEmpty() || !row.safetyBriefing.isEmpty();
        const QString laterTime = row.updatedAt.value_or(row.createdAt);
        // A "mid" row yields just its Mid entry, whatever readings it has. Another type with risk
        // or briefing text yields Mid and goes on: type "morning" with a briefing, startKm 100 and
        // currentKm 150 gives Mid, Morning, Evening, which the sort later reorders.
        if (type == u"mid" || hasMidContent) {
            out << recordEntry(row, Kind::Mid, laterTime);
            if (type == u"mid")
                continue;
        }
        // An "evening" row never yields a Morning entry, even when it has start readings.
        const bool morning = type != u"evening" && (row.startHours > 0 || row.startKm > 0);
        const bool evening = row.endHours > 0 || row.currentKm > 0 || row.eveningCheckCount.value_or(0) > 0;
        if (morning)
            out << recordEntry(row, Kind::Morning, row.createdAt);
        if (evening)
            out << recordEntry(row, Kind::Evening, laterTime);
        // Keeps a row without any content in the list as one entry; eveningCheckNumber decides
        // which check it stands for.
        if (!hasMidContent && !morning && !evening)
            out << recordEntry(row, row.eveningCheckNumber > 0 ? Kind::Evening : Kind::Morning, row.createdAt);
    }
    return out;
}

QList<RecordEntry> sortRecordEntries(QList<RecordEntry> entries)
{
    // Stable, so entries equal on all four keys keep their row order. Days and times compare as
    // text, which matches time order for year-first, zero-padded stamps.
    std::stable_sort(entries.begin(), entries.end(), [](const RecordEntry& a, const RecordEntry& b) {
        const QString& dayA = a.row.inspectionDate;
        const QString& dayB = b.row.inspectionDate;
        if (dayA != dayB)
            return dayA > dayB;
        if (recordCheckRank(a) != recordCheckRank(b))
            return recordCheckRank(a) < recordCheckRank(b);
        if (a.showTime != b.showTime)
            return a.showTime > b.showTime;
        return recordRowId(a) > recordRowId(b);
    });
    return entries;
}

QList<RecordEntry> groupRecordEntries(const QList<RecordEntry>& sorted)
{
    QList<RecordEntry> out;
    QString lastDay;
    for (const RecordEntry& e : sorted) {
        const QString day = recordDayText(e);
        // An entry without a day leaves lastDay alone, so the day's separator is not repeated
        // after it.
        if (!day.isEmpty() && day != lastDay) {
            RecordEntry separator;
            separator.kind = RecordEntry::Kind::Day;
            separator.date = day;
            out << separator;
            lastDay = day;
        }
        out << e;
    }
    return out;
}

QList<RecordEntry> vehicleRecordEntries(const QList<VehicleRecordRow>& rows)
{
    return groupRecordEntries(sortRecordEntries(expandRecordRows(rows)));
}

QString recordEntryTime(const QString& showTime)
{
    // "2024-05-01 08:30:00" loses its year and seconds and becomes "05-01 08:30".
    if (showTime.size() >= 16)
        return showTime.mid(5, 11);
    if (showTime.size() >= 10)
        return showTime.mid(5, 5);
    return showTime;
}
