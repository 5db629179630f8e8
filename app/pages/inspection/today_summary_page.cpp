/*
 * Shows the day's inspection summary: three figures, then either the vehicles still to be
 * inspected or a card saying that all are done. The constructor lays out an empty column inside an
 * AsyncView and watches the summary provider. Each change arrives in render(), which picks the
 * loading, error or data view. Only a value that differs from m_shown reaches showSummary(), which
 * empties the column and builds it anew.
 */
#include "pages/inspection/today_summary_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/role_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QScrollArea>

namespace {

QWidget* todayStatCard(const QString& label, qint64 value, const QString& icon, std::optional<PaletteColor> color,
                       QWidget* parent)
{
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("todayStat"));
    auto* tile = new SummaryTile(QString::number(value), label, color, card);
    tile->setObjectName(QStringLiteral("todayStatTile"));
    tile->setIcon(icon);
    // Gives the tile one spoken text, label before number, such as "总车辆 12".
    tile->setAccessibleName(label + QLatin1Char(' ') + QString::number(value));
    card->body()->addWidget(tile);
    return card;
}

QWidget* uninspectedRow(const UninspectedVehicle& vehicle, QWidget* parent)
{
    Card::Style style;
    style.padding = 12;
    auto* card = new Card(style, parent);
    card->setObjectName(QStringLiteral("uninspectedRow"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconView(QStringLiteral("directions_car"), 20, ColorRole::Warning, card));
    auto* plate = roleLabel(vehicle.plateNumber, 14, "text", card, QFont::DemiBold);
    plate->setObjectName(QStringLiteral("uninspectedPlate"));
    row->addWidget(plate);
    // Gathers the texts in the order they stand on the card. A missing type or driver adds neither
    // a label nor a gap in the spoken name.
    QStringList spoken{vehicle.plateNumber};
    if (vehicle.vehicleType) {
        auto* type = roleLabel(*vehicle.vehicleType, 12, "text2", card);
        type->setObjectName(QStringLiteral("uninspectedType"));
        row->addWidget(type);
        spoken << *vehicle.vehicleType;
    }
    // Takes up the free width, so the driver's name sits at the right end of the row.
    row->addStretch(1);
    if (vehicle.driverName) {
        auto* driver = roleLabel(*vehicle.driverName, 12, "text2", card);
        driver->setObjectName(QStringLiteral("uninspectedDriver"));
        row->addWidget(driver);
        spoken << *vehicle.driverName;
    }
    card->body()->addLayout(row);
    card->setAccessibleName(spoken.join(QLatin1Char(' ')));
    return card;
}

QWidget* allInspectedCard(QWidget* parent)
{
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("allInspected"));
    const QString text = QStringLiteral("全部车辆已完成点检！");
    card->setAccessibleName(text);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // This stretch and the one after the text centre the icon and message.
    row->addStretch(1);
    row->addWidget(new IconView(QStringLiteral("celebration"), 24, ColorRole::Success, card));
    row->addWidget(roleLabel(text, 15, "success", card, QFont::DemiBold));
    row->addStretch(1);
    card->body()->addLayout(row);
    return card;
}

} // namespace

TodaySummaryPage::TodaySummaryPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("todaySummaryPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("今日点检概况"), m_ctx.router, this));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("todaySummaryScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent yet; setWidget() below makes it a child of the scroll area, which then owns
    // it.
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(10);
    scroll->setWidget(content);

    m_view = new AsyncView(scroll, this);
    m_view->setObjectName(QStringLiteral("todaySummaryArea"));
    column->addWidget(m_view, 1);

    // Comes last because render() uses m_view and, through showSummary(), m_column. The direct
    // call after it shows the provider's present state without waiting for a change.
    m_ctx.store->watch(todaySummaryProvider, this, [this] { render(); });
    render();
}

void TodaySummaryPage::render()
{
    const auto& q = m_ctx.store->read(todaySummaryProvider);
    if (q.isLoading()) {
        // m_shown and the built column are left alone while loading, so if the same summary comes
        // back, it is shown again without a rebuild.
        m_view->showLoading();
    } else if (q.hasError()) {
        // Forgetting the shown summary makes the next value rebuild the column, even if it equals
        // the one before the error.
        m_shown.reset();
        // No retry: the summary follows the realtime event and sign-in only.
        m_view->showError(q.errorMessage(), false);
    } else {
        // An equal summary keeps the existing widgets; a rebuild would delete and recreate every
        // card.
        if (!m_shown || *m_shown != q.value()) {
            m_shown = q.value();
            showSummary(q.value());
        }
        m_view->showData();
    }
}

void TodaySummaryPage::showSummary(const TodaySummary& summary)
{
    // takeAt() hands over the layout item but not its widget, so both are deleted, the widget
    // first because it is reached through the item. For the closing stretch widget() is null, and
    // deleting null does nothing. An empty layout returns null and ends the loop.
    while (QLayoutItem* old = m_column->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    // The scroll area's content widget, which the constructor gave this layout; new widgets become
    // its children.
    QWidget* content = m_column->parentWidget();
    auto* stats = new QWidget(content);
    stats->setObjectName(QStringLiteral("todayStats"));
    auto* statRow = new QHBoxLayout(stats);
    statRow->setContentsMargins(0, 0, 0, 0);
    statRow->setSpacing(10);
    // The pending figure takes the success colour once nothing is left, and the warning colour
    // from 1 on.
    const PaletteColor pending = summary.uninspectedCount < 1 ? ColorRole::Success : ColorRole::Warning;
    statRow->addWidget(todayStatCard(QStringLiteral("总车辆"), summary.totalVehicles, QStringLiteral("directions_car"),
                                     std::nullopt, stats), 1);
    statRow->addWidget(todayStatCard(QStringLiteral("已点检"), summary.inspectedCount, QStringLiteral("check_circle"),
                                     PaletteColor(ColorRole::Success), stats), 1);
    statRow->addWidget(todayStatCard(QStringLiteral("未点检"), summary.uninspectedCount, QStringLiteral("warning"),
                                     pending, stats), 1);
    m_column->addWidget(stats);

    // The list decides here, not uninspectedCount, which is a separate field and only feeds the
    // figure above.
    if (summary.uninspected.isEmpty()) {
        m_column->addWidget(allInspectedCard(content));
    } else {
        auto* heading = roleLabel(QStringLiteral("未点检车辆"), 15, "text", content, QFont::DemiBold);
        heading->setObjectName(QStringLiteral("uninspectedHeading"));
        m_column->addWidget(heading);
        for (const UninspectedVehicle& vehicle : summary.uninspected)
            m_column->addWidget(uninspectedRow(vehicle, content));
    }
    // Keeps the cards at the top when they do not fill the page. The next rebuild removes it with
    // the rest, so it has to be added each time.
    m_column->addStretch(1);
}

void TodaySummaryPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_today_summary_page.cpp"
