/*
 * Shows the stored warnings as tappable cards, or a notice when there are none. The watch on
 * weatherWarningsProvider drives render(), which picks loading, error or data and calls
 * showWarnings() only when the list differs from m_shown. An empty list counts as data: the view's
 * body stacks the card list and the notice, and showWarnings() switches between them. m_shown and
 * the view state together also decide whether a refresh is possible, both for the button's
 * visibility and in refresh().
 */
#include "pages/weather/weather_warning_list_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "pages/weather/weather_parts.h"
#include "providers/weather_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "utils/weather_icon_helper.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The status colours of this page.
ColorRole listStatusColor(const QString& status)
{
    if (status == u"active")
        return ColorRole::Danger;
    if (status == u"acknowledged")
        return ColorRole::Warning;
    // Covers every status other than the two above, not just "resolved".
    return ColorRole::Success;
}

// The level pill: a dot and the label, in the level colour on it at 12 % with a border at 30 %.
QWidget* listLevelPill(const QString& level, QWidget* parent)
{
    // The dot uses the palette colour itself; the resolved copy is needed to apply the opacities
    // and to name the colour in the style sheet.
    const PaletteColor color = weatherLevelPaletteColor(level);
    const QColor c = color.resolve();
    WeatherBoxLook look;
    look.fill = PaletteColor(c, 0.12);
    look.border = PaletteColor(c, 0.3);
    look.borderWidth = 1;
    look.radius = 10;
    auto* pill = new WeatherBox(look, parent);
    pill->setObjectName(QStringLiteral("levelPill"));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(7, 2, 8, 2);
    row->setSpacing(4);
    WeatherBoxLook dotLook;
    dotLook.fill = color;
    // Half the side of 6 below, so the dot is round.
    dotLook.radius = 3;
    auto* dot = new WeatherBox(dotLook, pill);
    dot->setFixedSize(6, 6);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto* text = new QLabel(WeatherWords::levelLabel(level), pill);
    text->setFont(appFont(10, QFont::DemiBold));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
    row->addWidget(text);
    return pill;
}

} // namespace

WeatherWarningListPage::WeatherWarningListPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_store(*ctx.store), m_router(ctx.router)
{
    setObjectName(QStringLiteral("weatherWarningListPage"));
    // Goes through refresh() instead of invalidating directly, because F5 can ask for a refresh
    // while the button is hidden.
    const PageHead head = addPageHead(this, QStringLiteral("预警记录"), ctx.router, [this] { refresh(); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("warningsRefresh"));

    auto* body = new QWidget;
    auto* stack = new QStackedLayout(body);
    const ScrollColumn scroll = pageScrollColumn(QStringLiteral("warningListScroll"), 8, QMargins(12, 12, 12, 12));
    m_list = scroll.scroll;
    m_content = scroll.scroll->widget();
    m_column = scroll.column;
    // The order of the two addWidget() calls fixes the page numbers: the list is 0 and the empty
    // notice 1. showWarnings() relies on them.
    stack->addWidget(m_list);
    auto* empty = new EmptyState(QStringLiteral("暂无预警记录"), QStringLiteral("cloud_done"));
    empty->setObjectName(QStringLiteral("warningsEmpty"));
    empty->setIconColor(ColorRole::Text2);
    stack->addWidget(empty);
    m_view = new AsyncView(body, this);
    m_view->setObjectName(QStringLiteral("warningListBody"));
    head.column->addWidget(m_view, 1);

    // render() ends by updating m_refresh and reads m_view, so both must be set before this point.
    m_store.watch(weatherWarningsProvider, this, [this] { render(); });
    render();
}

// The view state is tested besides m_shown because render() keeps m_shown while loading; a filled
// m_shown alone does not mean that the list is visible.
void WeatherWarningListPage::refresh()
{
    // Only a shown list is pulled to refresh: not while loading, after a failure or when empty.
    if (m_view->state() == AsyncView::State::Data && m_shown && !m_shown->isEmpty())
        m_store.invalidate(weatherWarningsProvider);
}

// Has no early return, since each outcome must reach the last line, which updates the refresh
// button.
void WeatherWarningListPage::render()
{
    const auto& q = m_store.read(weatherWarningsProvider);
    if (q.isLoading()) {
        m_view->showLoading();
    } else if (q.hasError()) {
        // Cleared so that the first list after a failure is built anew, even if it equals the old
        // one.
        m_shown.reset();
        m_view->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()), false);
    } else {
        // The comparison of lists includes their order, so the same warnings in another order
        // rebuild the cards, while an equal list leaves them alone.
        if (!m_shown || *m_shown != q.value())
            showWarnings(q.value());
        m_view->showData();
    }
    // Must come last: it reads the view state set above and the m_shown that showWarnings() may
    // just have replaced. With zero warnings the view shows data but the button stays hidden. The
    // condition is the same as in refresh(); keep the two in step.
    m_refresh->setVisible(m_view->state() == AsyncView::State::Data && m_shown && !m_shown->isEmpty());
}

void WeatherWarningListPage::showWarnings(const QList<WeatherWarning>& warnings)
{
    m_shown = warnings;
    // The cast is unchecked. It holds because the constructor puts m_list straight into the widget
    // with the stacked layout; wrapping the list in another widget would break it.
    auto* stack = static_cast<QStackedLayout*>(m_list->parentWidget()->layout());
    stack->setCurrentIndex(warnings.isEmpty() ? 1 : 0);
    clearColumn(m_column);
    for (const WeatherWarning& w : warnings)
        m_column->addWidget(card(w));
    // Without the stretch a few cards would be spread over the height of the page.
    m_column->addStretch(1);
    orderTabByLayout(m_content);
}

// Builds one card with m_content as its parent and returns it for the caller to place. It copies
// what it needs, since the warning is only a reference into the caller's list.
QWidget* WeatherWarningListPage::card(const WeatherWarning& warning)
{
    const PaletteColor level = weatherLevelPaletteColor(warning.level);
    const bool active = warning.status == u"active";
    WeatherBoxLook look;
    look.fill = ColorRole::Surface;
    // Only an active warning has a border in its level colour, at 30 %. The others get the neutral
    // border, so the active ones stand out in the list.
    look.border = active ? PaletteColor(level.resolve(), 0.3) : PaletteColor(ColorRole::Border);
    look.borderWidth = 1;
    look.radius = 10;
    const QString location = weatherWarningLocation(warning.id);
    // The lambda holds the location by value, because the tap comes long after this method has
    // returned.
    auto* card = new WeatherTapBox(look, [this, location] { m_router->push(location); }, m_content);
    card->setObjectName(QStringLiteral("warningCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    // Top row: the type's icon; type, source and zone; level and date at the right.
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* icon = new IconView(WeatherIconHelper::fromWeatherType(warning.weatherType), 24, level, card);
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    // Kept in a variable because both the badge and the accessible name depend on it.
    const bool government = warning.source == u"qweather";
    if (government) {
        auto* badge = new Pill(QStringLiteral("政府"), ColorRole::Gold, Pill::Kind::Tinted, card);
        badge->setObjectName(QStringLiteral("governmentBadge"));
        badge->setFontPixelSize(9);
        badge->setFillOpacity(0.15);
        badge->setBorderOpacity(0);
        badge->setRadius(3);
        first->addWidget(badge, 0, Qt::AlignVCenter);
    }
    const QString type = WeatherWords::typeLabel(warning.weatherType);
    auto* typeLabel = roleLabel(type, 15, "text", card, QFont::DemiBold);
    typeLabel->setObjectName(QStringLiteral("warningType"));
    first->addWidget(typeLabel);
    first->addStretch(1);
    middle->addLayout(first);
    // Without a zone the whole line is left out, icon included.
    if (warning.zoneName) {
        auto* second = new QHBoxLayout;
        second->setSpacing(4);
        second->addWidget(new IconView(QStringLiteral("landscape"), 12, ColorRole::Text2, card));
        auto* zone = roleLabel(*warning.zoneName, 12, "text2", card);
        zone->setObjectName(QStringLiteral("warningZone"));
        second->addWidget(zone, 1);
        middle->addLayout(second);
    }
    top->addLayout(middle, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(listLevelPill(warning.level, card), 0, Qt::AlignRight);
    // A missing creation time goes in as an empty string, and the result is tested for text again
    // before it joins the accessible name.
    const QString date = TimeFmt::displayUtcDate(warning.createdAt.value_or(QString()));
    auto* dateLabel = roleLabel(date, 10, "text2", card);
    dateLabel->setObjectName(QStringLiteral("warningDate"));
    right->addWidget(dateLabel, 0, Qt::AlignRight);
    top->addLayout(right);
    column->addLayout(top);

    const QString description = warning.description.value_or(QString());
    if (!description.isEmpty()) {
        // The card only gives a shortened description; the detail page wraps it in full.
        auto* text = new ElidedLabel(description, 2, card);
        text->setObjectName(QStringLiteral("warningDescription"));
        text->setFont(appFont(12));
        text->setProperty("fg", QStringLiteral("text2"));
        column->addWidget(text);
    }

    auto* bottom = new QHBoxLayout;
    const QString status = WeatherWords::statusLabel(warning.status);
    auto* statusPill = new Pill(status, listStatusColor(warning.status), Pill::Kind::Tinted, card);
    statusPill->setObjectName(QStringLiteral("statusPill"));
    statusPill->setFontPixelSize(10);
    statusPill->setFillOpacity(0.1);
    statusPill->setBorderOpacity(0);
    statusPill->setRadius(4);
    bottom->addWidget(statusPill);
    bottom->addStretch(1);
    // A plain label, not a button: the whole card is the tap target.
    bottom->addWidget(roleLabel(QStringLiteral("详情 →"), 11, "gold", card));
    column->addLayout(bottom);

    // Joins the parts that exist with single blanks, so a missing one leaves no gap. A government
    // warning with zone Z and date D is read as "政府", type, level, status, Z, D; without a zone, D
    // follows the status directly.
    QStringList spoken;
    if (government)
        spoken << QStringLiteral("政府");
    spoken << type << WeatherWords::levelLabel(warning.level) << status;
    if (warning.zoneName)
        spoken << *warning.zoneName;
    if (!date.isEmpty())
        spoken << date;
    card->setAccessibleName(spoken.join(QLatin1Char(' ')));
    return card;
}

// Fills the page with the theme background, read at each paint.
void WeatherWarningListPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_weather_warning_list_page.cpp"
