#pragma once
// How the record lists read a vehicle's record rows: one vehicle-day row split into its checks
// (早检, 中检, 晚检), the entries' order, the day separators between them, and the short time an
// entry shows.
#include "app_export.h"
#include "models/inspection.h"

#include <QList>
#include <QString>

// One line of the vehicle's record list: a check of a row, or the day above the checks.
struct APP_EXPORT RecordEntry {
    enum class Kind { Morning, Mid, Evening, Day };

    Kind kind = Kind::Morning;
    VehicleRecordRow row; // a check's row; empty for a day
    QString showTime;     // a check's time as sent
    QString date;         // a day's "yyyy-MM-dd"

    // "早检", "中检" or "晚检"; empty for a day.
    QString tag() const;
    // The check the entry opens in the detail page: "morning", "mid" or "evening".
    QString check() const;
};

// Each row gives one to three entries, in the row order.
APP_EXPORT QList<RecordEntry> expandRecordRows(const QList<VehicleRecordRow>& rows);
// Later days first; on one day 早检, 中检, 晚检; then later times, then larger row ids.
APP_EXPORT QList<RecordEntry> sortRecordEntries(QList<RecordEntry> entries);
// A day before the first entry of each day; entries without a day get none.
APP_EXPORT QList<RecordEntry> groupRecordEntries(const QList<RecordEntry>& sorted);
// All three steps: what the vehicle's record list shows.
APP_EXPORT QList<RecordEntry> vehicleRecordEntries(const QList<VehicleRecordRow>& rows);

// "MM-DD HH:mm" of a full time, "MM-DD" of a date, a shorter text whole.
APP_EXPORT QString recordEntryTime(const QString& showTime);
