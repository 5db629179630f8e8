#pragma once
// How the record lists read the server's plain record rows: one vehicle-day row split into
// its checks (早检, 中检, 晚检), the entries' order, the day separators between them, and the
// short time an entry shows.
//
// An entry is a copy of its row with "_type" ("早检", "中检", "晚检"), "_isMorning", "_isMid"
// (mid-shift entries only) and "_showTime" added; a separator is {"_isSeparator": true,
// "_date": <day>}.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>

// Each row gives one to three entries, in the row order.
APP_EXPORT QList<Json> expandRecordRows(const QList<Json>& rows);
// Later days first; on one day 早检, 中检, 晚检; then later times, then larger row ids.
APP_EXPORT QList<Json> sortRecordEntries(QList<Json> entries);
// A separator before the first entry of each day; entries without a day get none.
APP_EXPORT QList<Json> groupRecordEntries(const QList<Json>& sorted);
// All three steps: what the vehicle's record list shows.
APP_EXPORT QList<Json> vehicleRecordEntries(const QList<Json>& rows);

// "MM-DD HH:mm" of a full time, "MM-DD" of a date, a shorter text whole.
APP_EXPORT QString recordEntryTime(const QString& showTime);
// The check an entry opens in the detail page: "morning", "mid" or "evening".
APP_EXPORT QString recordEntryCheck(const Json& entry);
