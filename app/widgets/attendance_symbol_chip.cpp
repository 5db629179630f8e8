/*
 * Builds an attendance chip by resolving the symbol to its shown text first, then taking both the
 * label and the colour from that same text.
 */
#include "widgets/attendance_symbol_chip.h"

#include "theme/app_theme.h"
#include "models/attendance.h"

namespace {

// With emptyAsTag an empty string passes through as itself; a missing value becomes "-" either
// way.
QString shownAttendanceSymbol(const std::optional<QString>& symbol, bool emptyAsTag)
{
    return symbol && (emptyAsTag || !symbol->isEmpty()) ? *symbol : QStringLiteral("-");
}

} // namespace

AttendanceSymbolChip::AttendanceSymbolChip(const std::optional<QString>& symbol, QWidget* parent, bool emptyAsTag)
    : Pill(shownAttendanceSymbol(symbol, emptyAsTag), attendanceSymbolColor(shownAttendanceSymbol(symbol, emptyAsTag)),
           Kind::Tinted, parent)
{
    setFillOpacity(0.1);
    setFont(appFont(12, QFont::Bold));
    setRadius(6);
}

#include "moc_attendance_symbol_chip.cpp"
