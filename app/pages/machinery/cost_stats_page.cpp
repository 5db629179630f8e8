/*
 * Shows the machinery cost statistics kept in the store as one scrolling column of cards. The
 * constructor builds the lasting frame (bar, scroll column, loading and error area), watches the
 * provider and runs render(), which runs again on each change and picks loading, error or data.
 * Data goes on to showStats(), which empties the column and builds every card anew with the helper
 * functions. m_shown holds the statistics the column was last built from, so equal data arriving
 * again leaves the cards alone.
 */
#include "pages/machinery/cost_stats_page.h"

#include "theme/app_theme.h"
#include "pages/machinery/machinery_page_parts.h"
#include "theme/color_constants.h"
#include "providers/machinery_provider.h"
#include "state/store.h"
#include "utils/money.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/flow_layout.h"

#include <QFrame>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace {

// The colour is stored as the role's name in the "fg" property, not as a colour value, so the
// label itself holds no fixed colour.
QLabel* costText(const QString& text, int px, ColorRole role, QWidget* parent, int weight = QFont::Normal)
{
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(px, weight));
    l->setProperty("fg", AppPalette::roleName(role));
    return l;
}

QString yuanPlain(double amount)
{
    return QStringLiteral("¥") + Money::plain(amount);
}

// Hours share the number format of the money amounts, so both follow the same rule for decimals.
QString hoursPlain(double hours)
{
    return Money::plain(hours) + QLatin1Char('h');
}

QLabel* costSectionTitle(const QString& text, QWidget* parent)
{
    auto* l = costText(text, 16, ColorRole::Gold, parent, QFont::DemiBold);
    l->setObjectName(QStringLiteral("costSection"));
    return l;
}

// An icon and a bold value in the tile's colour, the label below in the secondary colour.
QWidget* costTile(const QString& label, const QString& value, const QString& icon, ColorRole role, QWidget* parent)
{
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("costTile"));
    // The tile shows the value above the label, but its accessible name puts the label first, as
    // in "总申请 12", so the number is heard with its meaning.
    tile->setAccessibleName(label + QLatin1Char(' ') + value);
    auto* col = new QVBoxLayout(tile);
    col->setContentsMargins(4, 6, 4, 6);
    col->setSpacing(4);
    col->addWidget(new IconView(icon, 24, role, tile), 0, Qt::AlignHCenter);
    auto* v = costText(value, 16, role, tile, QFont::Bold);
    v->setObjectName(QStringLiteral("costTileValue"));
    v->setAlignment(Qt::AlignHCenter);
    col->addWidget(v);
    auto* l = costText(label, 12, ColorRole::Text2, tile);
    l->setAlignment(Qt::AlignHCenter);
    col->addWidget(l);
    return tile;
}

// The five tiles in equal widths: as many to a row as fit at 96 pixels or more, the rest
// wrapping onto further rows.
class CostTileGrid : public QWidget {
public:
    explicit CostTileGrid(QWidget* parent) : QWidget(parent), m_flow(new FlowLayout(this, 8, 12))
    {
        m_flow->setContentsMargins(0, 0, 0, 0);
    }
    void add(QWidget* tile)
    {
        m_tiles << tile;
        m_flow->addWidget(tile);
        // A new tile can change how many fit in a row and has no width of its own yet, so all
        // tiles are measured again. Before the grid is first laid out width() is only provisional;
        // resizeEvent() corrects it.
        fit(width());
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        fit(width());
    }

private:
    void fit(int width)
    {
        // Without tiles the clamp below would get an upper bound of 0 under its lower bound of 1,
        // which std::clamp does not allow.
        if (m_tiles.isEmpty() || width <= 0)
            return;
        const int spacing = m_flow->horizontalSpacing();
        // Each tile needs 96 pixels and a gap, except the last, which has no gap after it; hence
        // the spacing added to the width. With a spacing of 8 and a width of 360, 368 / 104 gives
        // 3 per row, each (360 - 16) / 3 = 114 wide, and five tiles wrap as 3 and 2. At 1000 the
        // quotient 9 is cut to the 5 tiles, so they fill the row; at 80 it is 0 and is raised to
        // 1, so a lone tile may be narrower than 96.
        const int perRow = std::clamp<int>((width + spacing) / (96 + spacing), 1, int(m_tiles.size()));
        const int tileWidth = (width - spacing * (perRow - 1)) / perRow;
        for (QWidget* t : m_tiles)
            t->setFixedWidth(tileWidth);
    }

    FlowLayout* m_flow;
    QList<QWidget*> m_tiles;
};

// Built like a tile but without an icon and with a larger value; the accessible name again joins
// label and value.
QWidget* historyHalf(const QString& value, ColorRole valueRole, const QString& label, QWidget* parent)
{
    auto* half = new QWidget(parent);
    half->setAccessibleName(label + QLatin1Char(' ') + value);
    auto* col = new QVBoxLayout(half);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* v = costText(value, 24, valueRole, half, QFont::Bold);
    v->setObjectName(QStringLiteral("historyValue"));
    v->setAlignment(Qt::AlignHCenter);
    col->addWidget(v);
    auto* l = costText(label, 12, ColorRole::Text2, half);
    l->setAlignment(Qt::AlignHCenter);
    col->addWidget(l);
    return half;
}

QWidget* recentItemCard(const MachineryCostItem& item, QWidget* parent)
{
    auto* card = new Card(Card::Style{.padding = 12}, parent);
    card->setObjectName(QStringLiteral("recentCostItem"));
    card->setAccessibleName(item.applicationNo);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(costText(item.applicationNo, 14, ColorRole::Text, card, QFont::DemiBold));
    auto* span = costText(item.scheduledStart + QStringLiteral(" ~ ") + item.scheduledEnd, 12, ColorRole::Text2, card);
    // Wrapping lets the date span break onto a second line instead of forcing the left side wider
    // than its 3 to 2 share of the row.
    span->setWordWrap(true);
    left->addWidget(span);
    row->addLayout(left, 3);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    auto* cost = costText(yuanPlain(item.totalCost), 15, ColorRole::Danger, card, QFont::Bold);
    cost->setObjectName(QStringLiteral("recentCost"));
    cost->setAlignment(Qt::AlignRight);
    right->addWidget(cost);
    auto* hours = costText(hoursPlain(item.workingHours), 12, ColorRole::Text2, card);
    hours->setObjectName(QStringLiteral("recentHours"));
    hours->setAlignment(Qt::AlignRight);
    right->addWidget(hours);
    row->addLayout(right, 2);
    card->body()->addLayout(row);
    return card;
}

} // namespace

CostStatsPage::CostStatsPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("costStatsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("费用统计"), m_ctx.router, this);
    column->addWidget(m_bar);

    const MachineryScrollColumn area = machineryScrollColumn(QStringLiteral("costStatsScroll"), 12);
    QScrollArea* scroll = area.scroll;
    m_column = area.column;

    m_view = new AsyncView(scroll, this);
    m_view->setObjectName(QStringLiteral("costStatsArea"));
    column->addWidget(m_view, 1);

    // The watch covers later changes; the direct render() call gives the page its first state from
    // whatever the store holds now.
    m_ctx.store->watch(machineryCostStatsProvider, this, [this] { render(); });
    render();
}

void CostStatsPage::render()
{
    const auto& q = m_ctx.store->read(machineryCostStatsProvider);
    if (q.isLoading()) {
        // Forgetting the shown statistics here and on error makes the next data rebuild the
        // column, even if it equals what was shown before.
        m_shown.reset();
        m_view->showLoading();
    } else if (q.hasError()) {
        m_shown.reset();
        m_view->showError(q.errorMessage(), false);
    } else {
        // Rebuilding destroys and recreates the cards, so it is done only for a first or a
        // differing value. The column is filled before showData() brings it into view.
        if (!m_shown || *m_shown != q.value()) {
            m_shown = q.value();
            showStats(q.value());
        }
        m_view->showData();
    }
}

void CostStatsPage::showStats(const MachineryCostStats& stats)
{
    // Everything below appends, the closing stretch included, so the column has to be empty first
    // or a second run would add to the old cards.
    clearMachineryLayout(m_column);
    QWidget* host = m_column->parentWidget();

    m_column->addWidget(costSectionTitle(QStringLiteral("本月统计"), host));
    auto* month = new Card(host);
    month->setObjectName(QStringLiteral("monthCard"));
    auto* grid = new CostTileGrid(month);
    grid->setObjectName(QStringLiteral("costTiles"));
    const MachineryCostMonth& m = stats.thisMonth;
    grid->add(costTile(QStringLiteral("总申请"), QString::number(m.totalCount), QStringLiteral("assignment"), ColorRole::Info, grid));
    grid->add(costTile(QStringLiteral("已派车"), QString::number(m.activeCount), QStringLiteral("directions_car"), ColorRole::Warning, grid));
    grid->add(costTile(QStringLiteral("已完成"), QString::number(m.completedCount), QStringLiteral("check_circle"), ColorRole::Success, grid));
    grid->add(costTile(QStringLiteral("总费用"), yuanPlain(m.totalCost), QStringLiteral("payments"), ColorRole::Danger, grid));
    grid->add(costTile(QStringLiteral("总工时"), hoursPlain(m.totalHours), QStringLiteral("schedule"), ColorRole::Gold, grid));
    month->body()->addWidget(grid);
    m_column->addWidget(month);

    m_column->addWidget(costSectionTitle(QStringLiteral("历史汇总"), host));
    auto* history = new Card(host);
    history->setObjectName(QStringLiteral("historyCard"));
    auto* halves = new QHBoxLayout;
    halves->addWidget(historyHalf(QString::number(stats.allTime.totalCount), ColorRole::Text, QStringLiteral("累计申请"), history), 1);
    auto* divider = new QFrame(history);
    divider->setFixedWidth(1);
    divider->setProperty("bg", QStringLiteral("border"));
    // The line has no frame shape; it is one pixel of background coloured through the "bg"
    // property, and this attribute lets a style sheet paint it.
    divider->setAttribute(Qt::WA_StyledBackground);
    halves->addWidget(divider);
    halves->addWidget(historyHalf(yuanPlain(stats.allTime.totalCost), ColorRole::Danger, QStringLiteral("累计费用"), history), 1);
    history->body()->addLayout(halves);
    m_column->addWidget(history);

    // With no recent items the section title is left out too, so no heading stands over an empty
    // space.
    if (!stats.recentItems.isEmpty()) {
        m_column->addWidget(costSectionTitle(QStringLiteral("最近费用明细"), host));
        for (const MachineryCostItem& item : stats.recentItems)
            m_column->addWidget(recentItemCard(item, host));
    }
    // The stretch takes up spare height, keeping the cards at the top when they are shorter than
    // the scroll area.
    m_column->addStretch(1);
}

void CostStatsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_cost_stats_page.cpp"
