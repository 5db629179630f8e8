#pragma once
// Server times and dates as every screen shows them. Nothing here throws: a text no reading
// understands comes back as it was given.
#include "app_export.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// A time text read by the server's grammar, fields exactly as written.
struct APP_EXPORT ParsedTime {
    qint64 year = 0; // proleptic Gregorian, year 0 exists
    int month = 1, day = 1, hour = 0, minute = 0, second = 0, microsecond = 0;
    std::optional<int> offsetSeconds; // set when the text carries "Z" or an offset

    // Microseconds since the epoch; a zone-less text counts as UTC here.
    qint64 epochMicros() const;
};

class APP_EXPORT TimeFmt {
public:
    // Reads text by the grammar as it stands: no trimming, no rewriting of blanks.
    static std::optional<ParsedTime> parse(const QString& text);

    static QString today();
    static QString full(const QDateTime& time);
    static QString date(const QDateTime& time);

    // Server time as written, no zone conversion; a time without a date shows the time alone.
    static QString display(const QString& text, bool withSeconds = false);
    // Zone-less text read as UTC, shown in local time.
    static QString displayUtc(const QString& text, bool withSeconds = false);
    static QString displayUtcDate(const QString& text);
    static QString dateOnly(const QString& text);
    // A record's day without its year: from the sixth character on when the text has ten or
    // more ("2024-03-05" → "03-05"), else as given.
    static QString withoutYear(const QString& text);
    // "刚刚", "5分钟前" ... of a time read as Beijing time (or UTC with isUtc).
    static QString relative(const QString& text, bool isUtc = false);
};
