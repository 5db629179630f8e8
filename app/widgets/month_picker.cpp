/*
 * Asks for a month through a calendar dialog and hands it back as text. monthText() and
 * monthStartOf() turn a day into that text and back, so the answer of one pick can be the initial
 * day of the next.
 */
#include "widgets/month_picker.h"

#include "core/clock.h"

MonthPickerDialog::MonthPickerDialog(QDate initial, QWidget* parent)
    : DatePickerDialog(initial, kFirstDate, Clock::now().date(), {}, parent)
{
}

QString monthText(QDate date)
{
    return QStringLiteral("%1-%2").arg(date.year()).arg(date.month(), 2, 10, QLatin1Char('0'));
}

QDate monthStartOf(const QString& month)
{
    const QDate today = Clock::now().date();
    const QStringList parts = month.split(QLatin1Char('-'));
    bool yearOk = false;
    bool monthOk = false;
    const int year = parts.value(0).toInt(&yearOk);
    const int number = parts.value(1).toInt(&monthOk);
    // Each part falls back alone: "abc-05" gives May of the current year. "2024-13" parses but is
    // no date, so the current month is returned.
    const QDate start(yearOk ? year : today.year(), monthOk ? number : today.month(), 1);
    return start.isValid() ? start : QDate(today.year(), today.month(), 1);
}

QCoro::Task<std::optional<QString>> showMonthPicker(QWidget* context, QDate initial)
{
    auto* dialog = new MonthPickerDialog(initial);
    const std::optional<QVariant> answer = co_await showOverlay(context, dialog);
    if (!answer || !answer->canConvert<QDate>() || !answer->toDate().isValid())
        co_return std::nullopt;
    co_return monthText(answer->toDate());
}

#include "moc_month_picker.cpp"
