#pragma once
// The date range picker, awaitable from a coroutine:
//
//     DateRangePickerOptions options(first, last);
//     options.initial = current;
//     std::optional<DateRange> range = co_await showDateRangePicker(this, options);
//     if (!range) co_return; // cancelled
//
// A first click on a day starts the range, a second click on the same or a later day ends it;
// a day before the start starts again. Check the page's QPointer guard after the co_await.
#include "app_export.h"
#include "theme/color_constants.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <optional>

class QLabel;

struct APP_EXPORT DateRange {
    QDate start;
    QDate end;
    bool operator==(const DateRange&) const = default;
    // "yyyy-MM-dd  ~  yyyy-MM-dd".
    QString text() const;
};

class APP_EXPORT DateRangePickerOptions {
public:
    DateRangePickerOptions(QDate first, QDate last) : first(first), last(last) {}

    QDate first; // the first day that can be picked
    QDate last;  // the last one (a `last` before `first` counts as `first`)
    std::optional<DateRange> initial; // shown picked when the picker opens
    QString title = QStringLiteral("选择日期范围");
    QString confirmText = QStringLiteral("确定");
    PaletteColor color = ColorRole::Gold; // the ends, the band between them and the confirm button
};

// The calendar of the picker: both ends filled in the colour, the days between on a band of it.
class APP_EXPORT RangeCalendar : public AppCalendar {
    Q_OBJECT
public:
    explicit RangeCalendar(PaletteColor color, QWidget* parent = nullptr);
    void setRange(std::optional<QDate> start, std::optional<QDate> end);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    PaletteColor m_color;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
};

class APP_EXPORT DateRangePickerDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit DateRangePickerDialog(const DateRangePickerOptions& options, QWidget* parent = nullptr);

    RangeCalendar* calendar() const { return m_calendar; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* summary() const { return m_summary; }
    std::optional<QDate> start() const { return m_start; }
    std::optional<QDate> end() const { return m_end; }
    // What a click on a day does; days outside the bounds are ignored.
    void pickDay(QDate day);
    // The range the confirm button answers: the start alone counts as a one-day range.
    std::optional<DateRange> range() const;

private:
    void updateSummary();

    QDate m_first;
    QDate m_last;
    RangeCalendar* m_calendar;
    QLabel* m_summary;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    qint64 m_lastClickMs = 0;
    QDate m_lastClickDay;
};

// Nothing when cancelled (取消, Esc, a click beside the dialog, or the dialog removed).
APP_EXPORT QCoro::Task<std::optional<DateRange>> showDateRangePicker(QWidget* context,
                                                                     DateRangePickerOptions options);
