/*
 * Provides the themed calendar and two modal pickers, one for a date and one for a time, each with
 * a coroutine that shows it and turns its answer into an optional. The calendar adapts Qt's own
 * widget by finding its inner parts by object name, to restyle them, put them in the tab order and
 * follow selections made directly in the day view. The date dialog stacks that calendar with a
 * grid of years, and both views work on the calendar's selected date. The time dialog reads its
 * answer from two wrapping number fields.
 */
#include "widgets/date_time_picker.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/clock.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/focus_ring.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/kit_accessibility.h"

#include <algorithm>
#include <QAbstractItemView>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QToolButton>

AppCalendar::AppCalendar(QWidget* parent) : QCalendarWidget(parent)
{
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setFirstDayOfWeek(Qt::Sunday);
    setAccessibleName(QStringLiteral("日历"));
    applyHeaderFormat();
    makeNavigationReachable();
    pickSelectedCells();
}

// Works out a cell's date from its position and its number, since the model gives the day without
// its month. The page shown by the calendar is the reference, so the result holds for that page.
// Headings and unreadable cells give an invalid date.
QDate AppCalendar::dayOfCell(const QModelIndex& cell) const
{
    // The days are the last six rows and seven columns; the weekday names come before them.
    const QAbstractItemModel* model = cell.model();
    if (!model)
        return {};
    // Counting from the bottom makes heading rows harmless: with seven rows, row 0 gives week -1
    // and is refused, and row 1 is week 0.
    const int week = cell.row() - (model->rowCount() - 6);
    if (week < 0 || cell.column() < model->columnCount() - 7)
        return {};
    const int day = cell.data(Qt::DisplayRole).toInt();
    if (day <= 0)
        return {};
    // The first two weeks show the previous month's last days, the last two the next month's
    // first days: each within a week of its month's edge, so the number tells them apart.
    QDate month(yearShown(), monthShown(), 1);
    // August 2026 starts on a Saturday, so with Sunday first week 0 begins with 26, which is above
    // 14 and becomes 26 July. In week 5 the 3 is below 15 and becomes 3 September, while the 30
    // stays in August.
    if (week <= 1 && day > 14)
        month = month.addMonths(-1);
    else if (week >= 4 && day < 15)
        month = month.addMonths(1);
    return QDate(month.year(), month.month(), day);
}

void AppCalendar::pickSelectedCells()
{
    // A screen reader's action on a day cell selects it in the view without telling the
    // calendar; the calendar's own moves select the chosen day's cell, which changes nothing.
    auto* days = findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    // Without the inner view there is nothing to follow, and the calendar works on without this
    // link.
    if (!days || !days->selectionModel())
        return;
    connect(days->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, days](const QItemSelection& selected) {
                const QModelIndexList cells = selected.indexes();
                if (cells.isEmpty())
                    return;
                const QDate day = dayOfCell(cells.constFirst());
                // This test also ends the recursion: the selection changes made below come back to
                // this handler with the day that is already chosen.
                if (!day.isValid() || day == selectedDate())
                    return;
                if (day >= minimumDate() && day <= maximumDate()) {
                    setSelectedDate(day);
                    return;
                }
                // A day out of range takes no click: the chosen day's cell stays selected.
                const QAbstractItemModel* model = days->model();
                // Searches the page for the chosen day's cell and moves the selection back onto
                // it. ClearAndSelect drops the refused cell in the same step.
                for (int row = 0; row < model->rowCount(); ++row)
                    for (int column = 0; column < model->columnCount(); ++column)
                        if (dayOfCell(model->index(row, column)) == selectedDate()) {
                            days->selectionModel()->select(model->index(row, column),
                                                           QItemSelectionModel::ClearAndSelect);
                            return;
                        }
                // The chosen day lies on another page, so no cell stays selected. The signal this
                // sends carries no selected cells and ends at the first test.
                days->clearSelection();
            });
}

// The colours and arrow icons are resolved to fixed values here, so they don't follow a theme by
// themselves. changeEvent() calls this again for that reason, and repeated calls simply overwrite
// the earlier settings.
void AppCalendar::applyHeaderFormat()
{
    QTextCharFormat header;
    header.setForeground(AppColors::text2());
    header.setBackground(AppColors::surface());
    setHeaderTextFormat(header);
    // Weekend headers look like the others; the default would paint them red.
    setWeekdayTextFormat(Qt::Saturday, header);
    setWeekdayTextFormat(Qt::Sunday, header);
    // The month bar on the dialog's surface, with the icon font's arrows.
    if (auto* bar = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        bar->setProperty("bg", QStringLiteral("surface"));
        // A style sheet rule that depends on a dynamic property isn't evaluated again by itself
        // when the property changes.
        repolish(bar);
    }
    const std::pair<const char*, const char*> arrows[] = {{"qt_calendar_prevmonth", "chevron_left"},
                                                          {"qt_calendar_nextmonth", "chevron_right"}};
    for (const auto& [name, icon] : arrows)
        if (auto* button = findChild<QToolButton*>(QLatin1String(name)))
            button->setIcon(AppIcons::icon(QLatin1String(icon), 20, AppColors::text()));
}

void AppCalendar::makeNavigationReachable()
{
    // The month bar's buttons take no focus by default: keyboard users could not change the
    // month or year, and screen readers met the arrows without a name.
    const std::pair<const char*, const char*> buttons[] = {{"qt_calendar_prevmonth", "上个月"},
                                                           {"qt_calendar_monthbutton", "选择月份"},
                                                           {"qt_calendar_yearbutton", "选择年份"},
                                                           {"qt_calendar_nextmonth", "下个月"}};
    // Collects just the parts that were found, in the order Tab should visit them, so a missing
    // one leaves no gap in the chain.
    QList<QWidget*> order;
    for (const auto& [name, text] : buttons)
        if (auto* button = findChild<QToolButton*>(QLatin1String(name))) {
            button->setAccessibleName(QString::fromUtf8(text));
            // TabFocus keeps a mouse click on a button from taking the focus out of the days.
            button->setFocusPolicy(Qt::TabFocus);
            order << button;
        }
    // Along the bar, then down into the days.
    if (auto* days = findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"))) {
        days->setTabKeyNavigation(false); // Tab leaves the days for the buttons; arrows move the day
        days->setAccessibleName(QStringLiteral("日期"));
        setFocusRingOnCell(days);
        order << days;
    }
    // setTabOrder() links two widgets at a time, so the chain is built pair by pair from the
    // front; with fewer than two parts the loop does nothing.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The month and year buttons show the page's month and year: a listener hears them too.
    const auto describePage = [this] {
        for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"})
            if (auto* button = findChild<QToolButton*>(QLatin1String(name)))
                button->setAccessibleDescription(button->text());
    };
    connect(this, &QCalendarWidget::currentPageChanged, this, describePage);
    // The signal reports later page changes only, so the first page is described by hand.
    describePage();
}

void AppCalendar::changeEvent(QEvent* event)
{
    QCalendarWidget::changeEvent(event);
    // The base class handles the event first; the header is then coloured anew for the new palette
    // or style.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyHeaderFormat();
}

// Paints a day in full, without the base class: background, then a filled disc for the chosen day
// or a ring for today, then the number. The chosen day wins when it is also today. RangeCalendar
// replaces this with its own version.
void AppCalendar::paintCell(QPainter* p, const QRect& rect, QDate date) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillRect(rect, AppColors::surface());
    const bool inRange = date >= minimumDate() && date <= maximumDate();
    const bool inMonth = date.month() == monthShown() && date.year() == yearShown();
    const qreal d = std::min(rect.width(), rect.height()) - 6;
    const QRectF circle(rect.center().x() - d / 2 + 0.5, rect.center().y() - d / 2 + 0.5, d, d);
    QColor text = AppColors::text();
    if (date == selectedDate()) {
        p->setPen(Qt::NoPen);
        p->setBrush(AppColors::gold());
        p->drawEllipse(circle);
        text = AppColors::bg();
    } else if (date == Clock::now().date()) {
        p->setPen(QPen(AppColors::gold(), 1));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(circle);
        text = AppColors::gold();
    }
    // Out of range weighs more than out of month: such a day gets 0.3 in whatever month, and 0.55
    // is left for days of a neighbouring month that are in range.
    if (!inRange || !inMonth)
        text.setAlphaF(inRange ? 0.55 : 0.3);
    p->setPen(text);
    p->setFont(appFont(13));
    p->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    p->restore();
}

// ---- DatePickerDialog ----------------------------------------------------------------------

DatePickerDialog::DatePickerDialog(QDate initial, QDate first, QDate last, const QString& helpText,
                                   QWidget* parent)
    : ModalDialog(helpText.isEmpty() ? QStringLiteral("选择日期") : helpText, parent)
{
    m_calendar = new AppCalendar(this);
    // A last day before the first collapses the range to the first day, which also keeps the
    // bounds in order for the clamp below.
    m_calendar->setDateRange(first, std::max(first, last));
    // A date outside the range would otherwise open on an unreachable day.
    QDate start = initial.isValid() ? initial : Clock::now().date();
    start = std::clamp(start, m_calendar->minimumDate(), m_calendar->maximumDate());
    m_calendar->setSelectedDate(start);
    m_calendar->setCurrentPage(start.year(), start.month());
    m_calendar->setMinimumSize(320, 260);
    m_views = new QStackedWidget(this);
    m_views->addWidget(m_calendar);
    m_years = new QWidget(this);
    m_years->setObjectName(QStringLiteral("datePickerYears"));
    m_views->addWidget(m_years);
    // Needs the calendar's range and selected date, which are set above; the grid is built from
    // them.
    buildYears();
    body()->addWidget(m_views);
    m_cancel = addButton(QStringLiteral("取消"), [this] { dismiss(); });
    m_confirm = addButton(QStringLiteral("确定"),
                          [this] { finish(m_calendar->selectedDate()); }, DialogButton::Filled);
    // Enter or a double click on a day answers at once, without the confirm button.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) { finish(date); });
    setMaximumPanelWidth(420);
}

void DatePickerDialog::buildYears()
{
    auto* grid = new QGridLayout(m_years);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(8);
    constexpr int kYearColumns = 3;
    const int first = m_calendar->minimumDate().year();
    const int last = m_calendar->maximumDate().year();
    const int selected = m_calendar->selectedDate().year();
    for (int year = first; year <= last; ++year) {
        auto* b = new QPushButton(QString::number(year), m_years);
        b->setObjectName(QStringLiteral("year%1").arg(year));
        b->setAccessibleName(QStringLiteral("%1年").arg(year));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(40);
        // The year the picker stands on is filled, as the chosen day is in the days.
        if (year != selected)
            b->setProperty("variant", QStringLiteral("text"));
        connect(b, &QPushButton::clicked, this, [this, year] { pickYear(year); });
        // Fills the grid row by row: with 2020 as the first year, 2024 has index 4 and lands in
        // row 1, column 1.
        grid->addWidget(b, (year - first) / kYearColumns, (year - first) % kYearColumns);
    }
    // An empty stretching row below the last one takes the spare height, so a few years stay
    // together at the top.
    grid->setRowStretch(grid->rowCount(), 1);
}

void DatePickerDialog::pickYear(int year)
{
    // The same day in that year, as far as the year and the range have it.
    const QDate from = m_calendar->selectedDate();
    // The day is cut to the length of the target month first, because 29 February doesn't exist in
    // each year: from 2024-02-29, picking 2023 gives 2023-02-28.
    QDate day(year, from.month(), std::min(from.day(), QDate(year, from.month(), 1).daysInMonth()));
    // The year may lie only partly in the range. If that starts on 2026-03-10, going from
    // 2027-01-05 to 2026 gives 2026-01-05, which moves up to 2026-03-10.
    day = std::clamp(day, m_calendar->minimumDate(), m_calendar->maximumDate());
    m_calendar->setSelectedDate(day);
    m_calendar->setCurrentPage(day.year(), day.month());
    showView(DatePickerView::Days);
}

// Switches the page and moves the focus along with it, so that the keyboard doesn't stay on a
// widget of the hidden view.
void DatePickerDialog::showView(DatePickerView view)
{
    m_views->setCurrentWidget(view == DatePickerView::Years ? m_years : static_cast<QWidget*>(m_calendar));
    if (view == DatePickerView::Years) {
        if (QPushButton* b = yearButton(m_calendar->selectedDate().year()))
            b->setFocus();
    } else {
        m_calendar->setFocus();
    }
}

// Chooses the focus by the view on top: the selected year's button, or the day grid inside the
// calendar. If that widget isn't found, the base class decides.
QWidget* DatePickerDialog::initialFocus() const
{
    if (view() == DatePickerView::Years) {
        if (QPushButton* b = yearButton(m_calendar->selectedDate().year()))
            return b;
    } else if (auto* days = m_calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"))) {
        return days;
    }
    return ModalDialog::initialFocus();
}

DatePickerView DatePickerDialog::view() const
{
    return m_views->currentWidget() == m_years ? DatePickerView::Years : DatePickerView::Days;
}

// Finds the button by the object name that buildYears() gave it, so the two patterns must stay
// equal. Null for a year outside the range.
QPushButton* DatePickerDialog::yearButton(int year) const
{
    return m_years->findChild<QPushButton*>(QStringLiteral("year%1").arg(year));
}

// Stretches the range just far enough to hold the preselected day, which the dialog would
// otherwise clamp to an edge. For 1 to 31 August and a preselected 20 July the result is 20 July
// to 31 August; a day already inside changes nothing.
std::pair<QDate, QDate> pickerRangeHolding(QDate first, QDate last, QDate preselected)
{
    return {std::min(first, preselected), std::max(last, preselected)};
}

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate initial, QDate first,
                                                 QDate last, QString helpText, DatePickerView view)
{
    auto* dialog = new DatePickerDialog(initial, first, last, helpText);
    // Days are the view a new dialog starts on, so just the other one needs a switch, made before
    // the dialog is shown.
    if (view == DatePickerView::Years)
        dialog->showView(DatePickerView::Years);
    const std::optional<QVariant> answer = co_await showOverlay(context, dialog);
    // Dismissal and an answer that holds no valid date both end as an empty optional, so a caller
    // has one case to test.
    if (!answer || !answer->canConvert<QDate>() || !answer->toDate().isValid())
        co_return std::nullopt;
    co_return answer->toDate();
}

// ---- TimePickerDialog ----------------------------------------------------------------------

namespace {
// Hours and minutes read "08", and stepping past 23 or 59 comes round to 00.
class TimeFieldSpinBox : public QSpinBox {
public:
    TimeFieldSpinBox(int maximum, const QString& name, QWidget* parent) : QSpinBox(parent)
    {
        setRange(0, maximum);
        // Each field wraps by itself: stepping the minutes from 59 gives 00 and leaves the hour as
        // it is.
        setWrapping(true);
        setAlignment(Qt::AlignCenter);
        setFont(appFont(32, QFont::DemiBold));
        setMinimumSize(96, 64);
        setButtonSymbols(QAbstractSpinBox::NoButtons); // the arrows above and below are larger
        setAccessibleName(name);
        setObjectName(name);
    }

protected:
    QString textFromValue(int value) const override
    {
        // Pads to two digits in base ten: 7 reads "07" and 12 stays "12".
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    }
};

// The field, then its arrow up over its arrow down: Tab walks field, up, down.
QHBoxLayout* timeFieldWithArrows(QSpinBox* field, QWidget* parent)
{
    // The arrow names are built from the field's accessible name, so that must be set before this
    // call, as the field's constructor does. Creating field, up, down in this order matches the
    // walk described above.
    auto* up = new IconButton(QStringLiteral("keyboard_arrow_up"), ColorRole::Text2,
                              field->accessibleName() + QStringLiteral("加一"), 30, parent);
    auto* down = new IconButton(QStringLiteral("keyboard_arrow_down"), ColorRole::Text2,
                                field->accessibleName() + QStringLiteral("减一"), 30, parent);
    // The arrows use the spin box's own steps, so they wrap as the keyboard does and stay within
    // its range.
    QObject::connect(up, &QToolButton::clicked, field, &QSpinBox::stepUp);
    QObject::connect(down, &QToolButton::clicked, field, &QSpinBox::stepDown);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(4);
    arrows->addWidget(up);
    arrows->addWidget(down);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(field);
    row->addLayout(arrows);
    // The row has no parent yet; the caller has to add it to a layout, which then owns it.
    return row;
}
} // namespace

TimePickerDialog::TimePickerDialog(QTime initial, QWidget* parent)
    : ModalDialog(QStringLiteral("选择时间"), parent)
{
    // Midnight stands in for an invalid time. Seconds are not kept: 14:05:37 opens and answers as
    // 14:05.
    const QTime start = initial.isValid() ? initial : QTime(0, 0);
    m_hour = new TimeFieldSpinBox(23, QStringLiteral("小时"), this);
    m_minute = new TimeFieldSpinBox(59, QStringLiteral("分钟"), this);
    m_hour->setValue(start.hour());
    m_minute->setValue(start.minute());
    auto* colon = new QLabel(QStringLiteral(":"), this);
    colon->setFont(appFont(32, QFont::DemiBold));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch(1);
    row->addLayout(timeFieldWithArrows(m_hour, this));
    row->addWidget(colon);
    row->addLayout(timeFieldWithArrows(m_minute, this));
    row->addStretch(1);
    body()->addLayout(row);
    m_cancel = addButton(QStringLiteral("取消"), [this] { dismiss(); });
    m_confirm = addButton(QStringLiteral("确定"), [this] { finish(time()); }, DialogButton::Filled);
    setMaximumPanelWidth(360);
    // Comes after the fields, arrows and buttons have been created and laid out, since the tab
    // order is taken from the layout.
    orderTabByLayout(this);
}

// Always a valid time, because the fields are limited to 0 to 23 and 0 to 59.
QTime TimePickerDialog::time() const
{
    return QTime(m_hour->value(), m_minute->value());
}

// Works as showDatePicker() does: the coroutine waits for the overlay, and a dismissal or an
// unusable answer gives an empty optional. Midnight is a valid answer and is not mistaken for
// none.
QCoro::Task<std::optional<QTime>> showTimePicker(QWidget* context, QTime initial)
{
    auto* dialog = new TimePickerDialog(initial);
    const std::optional<QVariant> answer = co_await showOverlay(context, dialog);
    if (!answer || !answer->canConvert<QTime>() || !answer->toTime().isValid())
        co_return std::nullopt;
    co_return answer->toTime();
}

#include "moc_date_time_picker.cpp"
