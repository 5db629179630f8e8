/*
 * Reads one attendance record from JSON and supplies the symbol list and the colours that go with
 * the symbols. The record keeps optional members empty when the server sends nothing, while the
 * id, date and overtime hours fall back to plain defaults.
 */
#include "models/attendance.h"

#include "core/app_error.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

AttendanceRecord AttendanceRecord::fromJson(const Json& j)
{
    jr::requireObject(j, "考勤记录");
    AttendanceRecord a;
    a.id = jr::readIntTruncating(j, "id").value_or(0);
    a.attendanceDate = jr::readText(j, "attendance_date").value_or(QString());
    a.attendanceSymbol = jr::readText(j, "attendance_symbol");
    a.overtimeHours = jr::readReal(j, "overtime_hours").value_or(0.0);
    a.overtimeStart = jr::readText(j, "overtime_start");
    a.overtimeEnd = jr::readText(j, "overtime_end");
    a.overtimeLocation = jr::readText(j, "overtime_location");
    a.plateNumber = jr::readText(j, "plate_number");
    a.vehicleType = jr::readText(j, "vehicle_type");
    a.driverName = jr::readText(j, "driver_name");
    a.createdAt = jr::readText(j, "created_at");
    a.bloodPressureHigh = jr::readIntTruncating(j, "blood_pressure_high");
    a.bloodPressureLow = jr::readIntTruncating(j, "blood_pressure_low");
    a.bloodOxygen = jr::readIntTruncating(j, "blood_oxygen");
    // An absent key is passed on as null. Json::value throws on anything but an object, so the
    // requireObject call above has to come first.
    a.photos = jr::photoListWholeText(j.value("photos", Json()));
    a.videos = jr::photoListWholeText(j.value("videos", Json()));
    jr::checkNumbers(j, {"driver_id"});
    jr::checkTexts(j, {"notes"});
    return a;
}

const QStringList& attendanceSymbols()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QStringList symbols{
        QString(),          QStringLiteral("X"),   QStringLiteral("Y"),   QStringLiteral("Z"),
        QStringLiteral("V"), QStringLiteral("G"),  QStringLiteral("X/夜"), QStringLiteral("Y/夜"),
        QStringLiteral("Z/夜"), QStringLiteral("V/夜"), QStringLiteral("G/夜"), QStringLiteral("△"),
        QStringLiteral("△/X"), QStringLiteral("△/Y"), QStringLiteral("△/Z"), QStringLiteral("△/V"),
    };
    return symbols;
}

PaletteColor attendanceSymbolColor(const QString& symbol)
{
    if (symbol.isEmpty() || symbol == u"-")
        return ColorRole::Text2;
    // Tests for the mark anywhere in the text, so "△/X" is a warning as well as "△", while "X/夜"
    // falls through to gold.
    if (symbol.contains(u'△'))
        return ColorRole::Warning;
    return ColorRole::Gold;
}
