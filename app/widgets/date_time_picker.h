#pragma once
// The general date and time pickers, awaitable from a coroutine:
//
//     std::optional<QDate> day = co_await showDatePicker(this, initial, first, last, "选择用车日期");
//     if (!day) co_return; // cancelled
//
// Check the page's QPointer guard after the co_await: the page may be gone by then.
#include "app_export.h"
#include "widgets/ui/dialogs.h"

#include <QCalendarWidget>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QTime>
#include <optional>
#include <utility>

class QSpinBox;
class QStackedWidget;

// A calendar in the palette: the chosen day filled gold with its number in bg, today ringed in
// gold, days out of range dimmed. Colours are read when a cell is painted. A day cell selected
// through its accessibility action is picked as a click picks it.
class APP_EXPORT AppCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit AppCalendar(QWidget* parent = nullptr);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    void changeEvent(QEvent* event) override;

private:
    void applyHeaderFormat();
    void makeNavigationReachable();
    void pickSelectedCells();
    // The day a cell of the days' table stands for on the page shown; invalid for a header.
    QDate dayOfCell(const QModelIndex& cell) const;
};

// Where the date picker opens: on the days of a month, or on the years of its range (picking
// a year then shows that year's days).
enum class DatePickerView { Days, Years };

// Answers the chosen day (a QDate). The title is the help text, "选择日期" without one.
class APP_EXPORT DatePickerDialog : public ModalDialog {
    Q_OBJECT
public:
    // `initial` (today when invalid) is moved into [first, last]; a `last` before `first`
    // counts as `first`, so the range is never empty.
    DatePickerDialog(QDate initial, QDate first, QDate last, const QString& helpText = {},
                     QWidget* parent = nullptr);
    AppCalendar* calendar() const { return m_calendar; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    void showView(DatePickerView view);
    DatePickerView view() const;
    // The button of a year of the range ("2024"), null for a year outside it.
    QPushButton* yearButton(int year) const;

protected:
    // The days, or in the years' view the year it stands on: what the picker is for.
    QWidget* initialFocus() const override;

private:
    void buildYears();
    void pickYear(int year);

    QStackedWidget* m_views;
    AppCalendar* m_calendar;
    QWidget* m_years;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

// Answers the chosen time (a QTime, whole minutes) in 24-hour form.
class APP_EXPORT TimePickerDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit TimePickerDialog(QTime initial, QWidget* parent = nullptr);
    QSpinBox* hourBox() const { return m_hour; }
    QSpinBox* minuteBox() const { return m_minute; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QTime time() const;

private:
    QSpinBox* m_hour;
    QSpinBox* m_minute;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

// [first, last] widened to hold `preselected`: the picker would move a day outside its range to
// the range's edge, so a fixed range grows instead when the day to preselect lies beyond it.
APP_EXPORT std::pair<QDate, QDate> pickerRangeHolding(QDate first, QDate last, QDate preselected);

// Nothing when cancelled (取消, Esc, a click beside the dialog, or the dialog removed).
APP_EXPORT QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate initial,
                                                            QDate first, QDate last,
                                                            QString helpText = {},
                                                            DatePickerView view = DatePickerView::Days);
// Opens on `initial` (00:00 when invalid); nothing when cancelled.
APP_EXPORT QCoro::Task<std::optional<QTime>> showTimePicker(QWidget* context, QTime initial);
