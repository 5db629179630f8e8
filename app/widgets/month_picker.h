#pragma once
// The month picker of the monthly reports: a calendar dialog from 2020-01-01 to today; the
// chosen day's month comes back as "YYYY-MM" (2024-03), nothing when cancelled.
#include "app_export.h"
#include "widgets/date_time_picker.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <optional>

class APP_EXPORT MonthPickerDialog : public DatePickerDialog {
    Q_OBJECT
public:
    static inline const QDate kFirstDate{2020, 1, 1};

    // `initial` is moved into the range; the last day is today (Clock).
    explicit MonthPickerDialog(QDate initial, QWidget* parent = nullptr);
};

// "2024-03" for any day of March 2024.
APP_EXPORT QString monthText(QDate date);
// The first day of a "YYYY-MM" month; a part that is no number is the current year or month.
APP_EXPORT QDate monthStartOf(const QString& month);

APP_EXPORT QCoro::Task<std::optional<QString>> showMonthPicker(QWidget* context, QDate initial);
