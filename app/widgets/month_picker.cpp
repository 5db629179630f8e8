#include "widgets/month_picker.h"

#include "config/app_theme.h"
#include "config/color_constants.h"
#include "core/clock.h"
#include "widgets/ui/app_icons.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>

AppCalendar::AppCalendar(QWidget* parent) : QCalendarWidget(parent)
{
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setFirstDayOfWeek(Qt::Sunday);
    setAccessibleName(QStringLiteral("日历"));
    applyHeaderFormat();
}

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
        repolish(bar);
    }
    const std::pair<const char*, const char*> arrows[] = {{"qt_calendar_prevmonth", "chevron_left"},
                                                          {"qt_calendar_nextmonth", "chevron_right"}};
    for (const auto& [name, icon] : arrows)
        if (auto* button = findChild<QToolButton*>(QLatin1String(name)))
            button->setIcon(AppIcons::icon(QLatin1String(icon), 20, AppColors::text()));
}

void AppCalendar::changeEvent(QEvent* event)
{
    QCalendarWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyHeaderFormat();
}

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
    if (!inRange || !inMonth)
        text.setAlphaF(inRange ? 0.55 : 0.3);
    p->setPen(text);
    p->setFont(appFont(13));
    p->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    p->restore();
}

MonthPickerDialog::MonthPickerDialog(QDate initial, QWidget* parent)
    : ModalDialog(QStringLiteral("选择日期"), parent)
{
    const QDate today = Clock::now().date();
    m_calendar = new AppCalendar(this);
    m_calendar->setDateRange(kFirstDate, std::max(kFirstDate, today));
    // A caller's date outside the range would otherwise open on an unreachable day.
    QDate start = initial.isValid() ? initial : today;
    start = std::clamp(start, m_calendar->minimumDate(), m_calendar->maximumDate());
    m_calendar->setSelectedDate(start);
    m_calendar->setCurrentPage(start.year(), start.month());
    m_calendar->setMinimumSize(320, 260);
    body()->addWidget(m_calendar);
    m_cancel = addButton(QStringLiteral("取消"), [this] { dismiss(); });
    m_confirm = addButton(QStringLiteral("确定"),
                          [this] { finish(m_calendar->selectedDate()); }, DialogButton::Filled);
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) { finish(date); });
    setMaximumPanelWidth(420);
}

QString monthText(QDate date)
{
    return QStringLiteral("%1-%2").arg(date.year()).arg(date.month(), 2, 10, QLatin1Char('0'));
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
