#pragma once
// One person's attendance of one day as the server keeps it: the day's symbol, an optional
// overtime entry and, from the staff check-in, blood pressure, blood oxygen and media.
#include "app_export.h"
#include "theme/color_constants.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>
#include <optional>

struct APP_EXPORT AttendanceRecord {
    qint64 id = 0;
    QString attendanceDate; // year-month-day as the server writes it
    std::optional<QString> attendanceSymbol;
    double overtimeHours = 0.0; // computed by the server
    std::optional<QString> overtimeStart; // "HH:mm"
    std::optional<QString> overtimeEnd;
    std::optional<QString> overtimeLocation;
    std::optional<QString> plateNumber;
    std::optional<QString> vehicleType;
    std::optional<QString> driverName;
    std::optional<QString> createdAt;
    std::optional<qint64> bloodPressureHigh;
    std::optional<qint64> bloodPressureLow;
    std::optional<qint64> bloodOxygen;
    QStringList photos;
    QStringList videos;

    // Wrongly typed keys fail the record, "driver_id" and "notes" included though they are
    // not kept; the media lists never do.
    static AttendanceRecord fromJson(const Json& json);

    bool hasOvertime() const { return overtimeHours > 0; }

    bool operator==(const AttendanceRecord&) const = default;
};

// The symbols a day can carry, in the order of every list and chip row built from them. The
// first, the empty text, stands for no symbol. The client gives them no meaning beyond their
// colour: the server and its spreadsheets interpret them.
APP_EXPORT const QStringList& attendanceSymbols();

// text2 for no symbol or "-", warning for any symbol with the triangle mark, gold otherwise.
APP_EXPORT PaletteColor attendanceSymbolColor(const QString& symbol);

// What an attendance post answered.
struct APP_EXPORT AttendanceSubmitResult {
    double overtimeHours = 0.0; // as the server computed it; 0 when queued
    bool queued = false;
};
