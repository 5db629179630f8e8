/*
 * Lets the user pick a span of days in a modal dialog and hands it to a coroutine. A clicked day
 * goes through pickDay(), which changes the two optional ends, and then updateSummary(), which
 * pushes them to the calendar, the summary line and the confirm button. The calendar keeps its own
 * copy of the ends just for painting; its selected date is separate and merely marks where the
 * keyboard stands. Confirming finishes the dialog with a list of two dates, which
 * showDateRangePicker() unpacks again.
 */
#include "widgets/date_range_picker.h"

#include "theme/app_theme.h"
#include "core/clock.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
const QString kRangeDateFormat = QStringLiteral("yyyy-MM-dd");
}

QString DateRange::text() const
{
    return start.toString(kRangeDateFormat) + QStringLiteral("  ~  ") + end.toString(kRangeDateFormat);
}

// ---- RangeCalendar -------------------------------------------------------------------------

RangeCalendar::RangeCalendar(PaletteColor color, QWidget* parent) : AppCalendar(parent), m_color(color) {}

// Stores what paintCell() reads and repaints the cells. The ends are taken as given: the dialog
// sees to their order and bounds.
void RangeCalendar::setRange(std::optional<QDate> start, std::optional<QDate> end)
{
    m_start = start;
    m_end = end;
    updateCells();
}

void RangeCalendar::paintCell(QPainter* p, const QRect& rect, QDate date) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillRect(rect, AppColors::surface());
    const QColor accent = m_color.resolve();
    const bool inBounds = date >= minimumDate() && date <= maximumDate();
    const bool inMonth = date.month() == monthShown() && date.year() == yearShown();
    // The circle is 6 px smaller than the cell's shorter side: a cell of 46 by 40 gives a diameter
    // of 34.
    const qreal d = std::min(rect.width(), rect.height()) - 6;
    const QRectF circle(rect.center().x() - d / 2 + 0.5, rect.center().y() - d / 2 + 0.5, d, d);
    const bool isEnd = (m_start && date == *m_start) || (m_end && date == *m_end);

    // The band runs between the two ends, half a cell into the ends' own cells.
    if (m_start && m_end && *m_start != *m_end && date >= *m_start && date <= *m_end) {
        QColor band = accent;
        band.setAlphaF(0.18);
        QRectF strip(rect.left(), circle.top(), rect.width(), circle.height());
        // Moving one edge keeps the other in place, so the band starts at the middle of the first
        // cell and stops at the middle of the last. A one-day range never gets here and shows its
        // circle alone.
        if (date == *m_start)
            strip.setLeft(rect.center().x());
        if (date == *m_end)
            strip.setRight(rect.center().x());
        p->fillRect(strip, band);
    }
    QColor text = AppColors::text();
    if (isEnd) {
        p->setPen(Qt::NoPen);
        p->setBrush(accent);
        p->drawEllipse(circle);
        text = AppColors::bg();
    } else if (date == Clock::now().date()) {
        p->setPen(QPen(accent, 1));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(circle);
        text = accent;
    }
    // Where the arrow keys stand, while the days have the keys.
    if (date == selectedDate() && !isEnd && hasFocus()) {
        QColor ring = AppColors::text();
        ring.setAlphaF(0.5);
        p->setPen(QPen(ring, 1, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    // Fading comes last so that it applies to whichever colour was chosen above: 0.55 for a day of
    // a neighbouring month, 0.3 for a day out of bounds in whatever month.
    if (!inBounds || !inMonth)
        text.setAlphaF(inBounds ? 0.55 : 0.3);
    p->setPen(text);
    p->setFont(appFont(13));
    p->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    p->restore();
}

// ---- DateRangePickerDialog -----------------------------------------------------------------

DateRangePickerDialog::DateRangePickerDialog(const DateRangePickerOptions& options, QWidget* parent)
    : ModalDialog(options.title, parent), m_first(options.first), m_last(std::max(options.first, options.last))
{
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("rangeSummary"));
    m_summary->setFont(appFont(15, QFont::DemiBold));
    body()->addWidget(m_summary);

    m_calendar = new RangeCalendar(options.color, this);
    m_calendar->setObjectName(QStringLiteral("rangeCalendar"));
    m_calendar->setDateRange(m_first, m_last);
    m_calendar->setMinimumSize(320, 260);
    body()->addWidget(m_calendar);

    if (options.initial && options.initial->start.isValid() && options.initial->end.isValid()) {
        // Sorts the ends, then clamps both. With bounds 2026-08-01 to 2026-08-31, an initial range
        // given as 2026-09-05 and 2026-08-25 opens as 2026-08-25 to 2026-08-31.
        m_start = std::clamp(std::min(options.initial->start, options.initial->end), m_first, m_last);
        m_end = std::clamp(std::max(options.initial->start, options.initial->end), m_first, m_last);
    }
    // Opens on the start of the range, or on today moved into the bounds. This sets the keyboard's
    // day and the page, but picks nothing.
    const QDate shown = m_start.value_or(std::clamp(Clock::now().date(), m_first, m_last));
    m_calendar->setSelectedDate(shown);
    m_calendar->setCurrentPage(shown.year(), shown.month());

    m_cancel = addButton(QStringLiteral("取消"), [this] { dismiss(); });
    m_confirm = addButton(options.confirmText, [this] {
        // The two dates travel as a list in this order; showDateRangePicker() relies on it.
        if (const std::optional<DateRange> r = range())
            finish(QVariantList{r->start, r->end});
    }, DialogButton::Filled);
    m_confirm->setObjectName(QStringLiteral("rangeConfirm"));
    m_cancel->setObjectName(QStringLiteral("rangeCancel"));
    if (!options.color.isRole(ColorRole::Gold)) {
        const QColor c = options.color.resolve();
        m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; }").arg(c.name()));
    }

    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate day) {
        m_lastClickMs = QDateTime::currentMSecsSinceEpoch();
        m_lastClickDay = day;
        pickDay(day);
    });
    // Enter on a day picks it as a click does; a double click already picked it by its clicks.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate day) {
        // The day and time of the last click tell the cases apart: an activation of the same day
        // within the double click interval belongs to that click. Picking it once more could end
        // or restart the range. Enter on another day always counts.
        const bool fromClick = day == m_lastClickDay
                               && QDateTime::currentMSecsSinceEpoch() - m_lastClickMs <= QApplication::doubleClickInterval();
        if (!fromClick)
            pickDay(day);
    });
    setMaximumPanelWidth(420);
    // Comes last because it touches the summary, the calendar and the confirm button, which must
    // exist by then.
    updateSummary();
}

void DateRangePickerDialog::pickDay(QDate day)
{
    if (!day.isValid() || day < m_first || day > m_last)
        return;
    // Starts afresh without a start, with a finished range, or before the start. Clicks on 10 and
    // 15 give 10 to 15, and a third on 12 leaves 12 as an open start. After 10 alone, 8 becomes
    // the new start, while a second 10 makes a one-day range.
    if (!m_start || m_end || day < *m_start) {
        m_start = day;
        m_end.reset();
    } else {
        m_end = day;
    }
    updateSummary();
}

std::optional<DateRange> DateRangePickerDialog::range() const
{
    if (!m_start)
        return std::nullopt;
    return DateRange{*m_start, m_end.value_or(*m_start)};
}

// Has to follow each change of m_start or m_end, or the calendar, the texts and the confirm button
// would show the former range.
void DateRangePickerDialog::updateSummary()
{
    m_calendar->setRange(m_start, m_end);
    QString text;
    if (!m_start)
        text = QStringLiteral("请选择开始日期");
    else if (!m_end)
        text = m_start->toString(kRangeDateFormat) + QStringLiteral("  ~  请选择结束日期");
    else
        text = DateRange{*m_start, *m_end}.text();
    m_summary->setText(text);
    m_summary->setAccessibleName(QStringLiteral("已选日期范围：") + text);
    m_calendar->setAccessibleDescription(text);
    m_confirm->setEnabled(m_start.has_value());
}

QCoro::Task<std::optional<DateRange>> showDateRangePicker(QWidget* context, DateRangePickerOptions options)
{
    auto* dialog = new DateRangePickerDialog(options);
    const std::optional<QVariant> answer = co_await showOverlay(context, dialog);
    if (!answer)
        co_return std::nullopt;
    const QVariantList ends = answer->toList();
    // Anything but two valid dates counts as no answer, so a caller never receives a half-empty
    // range.
    if (ends.size() != 2 || !ends[0].toDate().isValid() || !ends[1].toDate().isValid())
        co_return std::nullopt;
    co_return DateRange{ends[0].toDate(), ends[1].toDate()};
}

#include "moc_date_range_picker.cpp"
