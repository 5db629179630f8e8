#pragma once
// The month picker of the monthly reports: a calendar dialog from 2020-01-01 to today; the
// chosen day's month comes back as "YYYY-MM" (2024-03), nothing when cancelled.
#include "app_export.h"
#include "widgets/ui/dialogs.h"

#include <QCalendarWidget>
#include <QCoro/QCoroTask>
#include <QDate>
#include <optional>

// A calendar in the palette: the chosen day filled gold with its number in bg, today ringed in
// gold, days out of range dimmed. Colours are read when a cell is painted.
class APP_EXPORT AppCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit AppCalendar(QWidget* parent = nullptr);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    void changeEvent(QEvent* event) override;

private:
    void applyHeaderFormat();
};

class APP_EXPORT MonthPickerDialog : public ModalDialog {
    Q_OBJECT
public:
    static inline const QDate kFirstDate{2020, 1, 1};

    // `initial` is moved into the range; the last day is today (Clock).
    explicit MonthPickerDialog(QDate initial, QWidget* parent = nullptr);
    AppCalendar* calendar() const { return m_calendar; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    AppCalendar* m_calendar;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

// "2024-03" for any day of March 2024.
APP_EXPORT QString monthText(QDate date);

APP_EXPORT QCoro::Task<std::optional<QString>> showMonthPicker(QWidget* context, QDate initial);
