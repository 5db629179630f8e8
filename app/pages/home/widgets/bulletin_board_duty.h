#pragma once
// The bulletin board's "履职" figures: per person, how many hazards they reported in the chosen
// period, how many of those are closed, and for how many they were made responsible. Plain
// data in and out, so the rules can be checked without a screen.
//
//   const QList<DutyRow> rows = DutyStats::rows(hazards, users, DutyRange::Week);
//
// "Now" is Clock::now() in the device's local time; server times without a zone are UTC.
#include "app_export.h"
#include "models/hazard.h"
#include "models/safety.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class DutyRange { Week, Month, All };

// One person's line.
struct APP_EXPORT DutyRow {
    qint64 id = 0;
    QString name;
    int reported = 0;
    int closed = 0;  // reported by them and verified
    int rectify = 0; // made responsible for

    bool operator==(const DutyRow&) const = default;
};

class APP_EXPORT DutyStats {
public:
    DutyStats() = delete;

    // "本周", "本月", "全部", in that order.
    static QStringList rangeLabels();
    static QString rangeLabel(DutyRange range);

    // The instant the range begins, in UTC: Monday 00:00 local of the current week, or the 1st
    // of the current month at 00:00 local; none for "全部".
    static std::optional<QDateTime> rangeStart(DutyRange range);
    // A hazard's `created_at` as a UTC instant (µs since the epoch): trimmed, the first blank
    // made "T", "Z" appended unless it ends in one; none when that does not read (empty, or a
    // text that already carries another offset).
    static std::optional<qint64> utcMicros(const QString& createdAt);
    // The hazards of the range, in list order: all of them for "全部" (unreadable times too),
    // otherwise those whose time reads and is not before the start.
    static QList<Hazard> periodHazards(const QList<Hazard>& hazards, DutyRange range);

    // The rows of the range. `users` is the person list (empty while it loads or after it
    // failed): every non-driver with a number for an id has a row, and only they are counted; with
    // nobody to count, the rows are the reporters and responsible persons of the period's
    // hazards under the names those give. Sorted by reported, highest first, then by name in
    // UTF-16 code unit order.
    static QList<DutyRow> rows(const QList<Hazard>& hazards, const QList<PersonChoice>& users, DutyRange range);
    // Only the chosen person's row (none when they have none); every row without a choice.
    static QList<DutyRow> filtered(const QList<DutyRow>& rows, std::optional<qint64> person);

    // The period's hazards that `personId` reported, by `created_at` text, newest first.
    static QList<Hazard> reportedBy(const QList<Hazard>& hazards, qint64 personId, DutyRange range);
    // "<name> · <range>发布 <n> 条".
    static QString detailHeading(const QString& name, DutyRange range, qsizetype count);
    // "<location> · <date> · 已闭环" (or "处理中").
    static QString detailLine(const Hazard& hazard);
};
