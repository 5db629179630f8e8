/*
 * Builds a scrolling page with a month chip, eight figure tiles, a KPI warning and four navigation
 * cards, and ties the figures to the store entry of one month at a time. The constructor creates
 * the widgets once and ends in watchMonth(), which moves the store subscription to m_month and
 * calls render(). A pick from the chip runs through pickMonth() to setMonth(), which enters
 * watchMonth() again. render() switches the summary between loading, error and data. It addresses
 * tiles by position, so the tile table, the value list and its fixed indices share one order.
 */
#include "pages/ledger/ledger_home_page.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/ledger/ledger_page_parts.h"
#include "providers/ledger_provider.h"
#include "state/store.h"
#include "utils/money.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/pressable.h"
#include "widgets/ui/notice_box.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// "¥" and two decimals, no separators; a minus stays after the sign.
QString homeAmount(double value) { return u'¥' + Money::plain(value); }

// A card of the navigation grid that opens its page on a click, Enter or Space.
class LedgerNavCard : public Card, public Pressable {
public:
    // The mouse handler, the key handler and press() all run the same callback, so a card does the
    // same thing however it is activated. `open` is called without a check and must hold a
    // function.
    LedgerNavCard(const QString& icon, ColorRole iconRole, const QString& title, const QString& subtitle,
                  std::function<void()> open, QWidget* parent)
        : Card(parent), Pressable(this), m_open(std::move(open))
    {
        setObjectName(QStringLiteral("ledgerNavCard"));
        setCursor(Qt::PointingHandCursor);
        // StrongFocus accepts focus by Tab as well as by click; keyPressEvent() depends on the
        // card being able to hold focus.
        setFocusPolicy(Qt::StrongFocus);
        // The title and subtitle are separate child labels, while the card is what takes focus, so
        // it carries both texts itself for a screen reader.
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        QVBoxLayout* body = this->body();
        body->setSpacing(6);
        body->addWidget(new IconView(icon, 32, iconRole, this), 0, Qt::AlignHCenter);
        QLabel* t = ledgerLabel(title, ColorRole::Text, 14, QFont::DemiBold, this);
        t->setAlignment(Qt::AlignCenter);
        body->addWidget(t);
        QLabel* s = ledgerLabel(subtitle, ColorRole::Text2, 11, QFont::Normal, this);
        s->setAlignment(Qt::AlignCenter);
        body->addWidget(s);
    }

    void press() override { m_open(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt keeps sending mouse events to the widget that was pressed, so a release can arrive
        // with a position outside the card. Dragging off before letting go therefore cancels the
        // click.
        if (rect().contains(event->position().toPoint()))
            m_open();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            m_open();
        else
            Card::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
};

} // namespace

LedgerHomePage::LedgerHomePage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ledgerHomePage"));
    setProperty("bg", "bg");
    setAttribute(Qt::WA_StyledBackground);
    // Set before anything reads it: the chip shows this value and watchMonth() at the end
    // subscribes to it.
    m_month = ledgerMonthOf(Clock::now().date());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("单车核算"), m_ctx.router, this);
    outer->addWidget(m_bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 16);
    column->setSpacing(12);

    m_monthChip = new PickerChip(QString(), m_month);
    m_monthChip->setObjectName(QStringLiteral("ledgerHomeMonthChip"));
    m_monthChip->setCaption(QStringLiteral("统计月份"));
    // pickMonth() is a coroutine that waits for the user, so the click handler hands it to spawn()
    // instead of awaiting it.
    connect(m_monthChip, &QPushButton::clicked, this, [this] { spawn(this, pickMonth()); });
    addLedgerChoiceBar(column, QStringLiteral("calendar_month"), QStringLiteral("统计月份"), m_monthChip);

    // The grid and the warning, built once; a render only changes their texts and colours.
    auto* figures = new QWidget;
    auto* figureColumn = new QVBoxLayout(figures);
    figureColumn->setContentsMargins(0, 0, 0, 0);
    figureColumn->setSpacing(12);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    struct TileSpec {
        const char16_t* label;
        const char* icon;
        ColorRole role;
    };
    // The order is a contract with render(), which fills the tiles by index and recolours number 5
    // (盈亏) and number 7 (KPI状态). Moving a row here means moving its value and those indices too.
    const TileSpec specs[] = {
        {u"燃油成本", "local_gas_station", ColorRole::Warning}, {u"维修费用", "build", ColorRole::Warning},
        {u"配件费用", "inventory_2", ColorRole::Warning},       {u"总成本", "account_balance", ColorRole::Danger},
        {u"总收入", "trending_up", ColorRole::Gold},            {u"盈亏", "check_circle", ColorRole::Success},
        {u"已审批清单", "description", ColorRole::Text},        {u"KPI状态", "emoji_events", ColorRole::Warning},
    };
    for (int i = 0; i < 8; ++i) {
        Card::Style style;
        style.padding = 12;
        auto* card = new Card(style, figures);
        auto* tile = new SummaryTile(QString(), QString::fromUtf16(specs[i].label), PaletteColor(specs[i].role), card);
        tile->setObjectName(QStringLiteral("ledgerHomeTile"));
        tile->setIcon(QString::fromLatin1(specs[i].icon), 26);
        card->body()->addWidget(tile);
        // Two tiles per row: index 5 gives row 2, column 1, the right-hand tile of the third row.
        grid->addWidget(card, i / 2, i % 2);
        m_tiles << tile;
    }
    // Equal stretch keeps both columns the same width when one amount is much longer than its
    // neighbour.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    figureColumn->addLayout(grid);
    m_kpiWarning = new NoticeBox(QStringLiteral("info_outline"),
                                 QStringLiteral("KPI尚未计算，请先生成月度核算清单并审批通过后，在KPI排名页面点击\"重新计算\""),
                                 ColorRole::Warning, ColorRole::Warning, figures);
    m_kpiWarning->setObjectName(QStringLiteral("ledgerHomeKpiWarning"));
    figureColumn->addWidget(m_kpiWarning);
    // Only the tiles and the warning go into the async view. The navigation cards are added to the
    // outer column, so they stay usable while the figures load or after they fail.
    m_summary = new AsyncView(figures, content);
    m_summary->setObjectName(QStringLiteral("ledgerHomeSummary"));
    column->addWidget(m_summary);

    QLabel* navTitle = ledgerLabel(QStringLiteral("功能导航"), ColorRole::Gold, 16, QFont::DemiBold, content);
    column->addWidget(navTitle);
    auto* nav = new QGridLayout;
    nav->setSpacing(10);
    struct NavSpec {
        const char16_t* title;
        const char16_t* subtitle;
        const char* icon;
        ColorRole role;
        const char* path;
    };
    const NavSpec navs[] = {
        {u"月度清单", u"生成/提交/审批", "description", ColorRole::Gold, "/ledger/monthly"},
        {u"维修预算", u"预算 vs 实际", "account_balance_wallet", ColorRole::Gold, "/ledger/budget"},
        {u"KPI排名", u"考核评分/排名", "emoji_events", ColorRole::Gold, "/ledger/kpi"},
        {u"阈值配置", u"KPI奖惩阈值", "tune", ColorRole::Text2, "/ledger/thresholds"},
    };
    for (int i = 0; i < 4; ++i) {
        // The path and the router are locals of this loop pass, so the callback captures copies;
        // it runs long after the pass has ended.
        const QString path = QString::fromLatin1(navs[i].path);
        Router* router = m_ctx.router;
        nav->addWidget(new LedgerNavCard(QString::fromLatin1(navs[i].icon), navs[i].role,
                                         QString::fromUtf16(navs[i].title), QString::fromUtf16(navs[i].subtitle),
                                         [router, path] { router->push(path); }, content),
                       i / 2, i % 2);
    }
    nav->setColumnStretch(0, 1);
    nav->setColumnStretch(1, 1);
    column->addLayout(nav);
    column->addStretch(1);
    // `content` was created without a parent; setWidget() makes the scroll area its owner.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Comes last because it renders at once and so needs the tiles, the warning and the summary
    // view to exist.
    watchMonth();
}

LedgerHomePage::~LedgerHomePage() = default;

void LedgerHomePage::setMonth(const QString& month)
{
    // Picking the current month again changes nothing, so the subscription and the figures are
    // left alone.
    if (month == m_month)
        return;
    m_month = month;
    m_monthChip->setChipText(month);
    watchMonth();
}

void LedgerHomePage::watchMonth()
{
    Store& store = *m_ctx.store;
    // setMonth() has already overwritten m_month by now, so the old subscription can only be found
    // through m_watched. Without this step a month left behind would keep triggering render(). On
    // the first call m_watched is empty and there is nothing to drop.
    if (m_watched)
        store.unwatch(ledgerSummaryProvider(*m_watched), this);
    m_watched = m_month;
    store.watch(ledgerSummaryProvider(m_month), this, [this] { render(); });
    // The watch reports later changes; this call shows the state the entry has right now.
    render();
}

void LedgerHomePage::render()
{
    // Read afresh for m_month on each call, so whichever change triggered the render, the page
    // shows the chosen month.
    const auto& q = m_ctx.store->read(ledgerSummaryProvider(m_month));
    // A reload keeps the figures (or the error) on screen until the answer is in.
    if (q.isLoading()) {
        m_summary->showLoading();
        return;
    }
    if (q.hasError()) {
        m_summary->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()), false);
        return;
    }
    const LedgerSummary& s = q.value();
    // Break-even counts as a gain: a profit of 0 gets the success colour and the check mark.
    const bool gain = s.totalProfit >= 0;
    // Same order as the tile table in the constructor. The profit uses its own display text
    // instead of homeAmount(), and the approved ledgers are a plain count without a currency sign.
    const QString values[] = {
        homeAmount(s.fuelCost),      homeAmount(s.repairCost),           homeAmount(s.partsCost),
        homeAmount(s.totalCost),     homeAmount(s.totalRevenue),         s.profitDisplay(),
        QString::number(s.approvedLedgers), s.hasKpi ? QStringLiteral("已计算") : QStringLiteral("未计算"),
    };
    for (int i = 0; i < 8; ++i)
        m_tiles[i]->setValue(values[i]);
    // Both colour and icon are set on each render, in either direction; otherwise a month with a
    // loss would leave its red arrow on the next profitable month.
    m_tiles[5]->setColor(PaletteColor(gain ? ColorRole::Success : ColorRole::Danger));
    m_tiles[5]->setIcon(gain ? QStringLiteral("check_circle") : QStringLiteral("trending_down"), 26);
    m_tiles[7]->setColor(PaletteColor(s.hasKpi ? ColorRole::Success : ColorRole::Warning));
    m_kpiWarning->setVisible(!s.hasKpi);
    // Called after the texts are set, so the view switches to figures that already belong to this
    // month.
    m_summary->showData();
}

QCoro::Task<void> LedgerHomePage::pickMonth()
{
    // The page can be destroyed while the picker is open. The guarded pointer turns null in that
    // case, and it is tested before any member is touched.
    QPointer<LedgerHomePage> self(this);
    const std::optional<QString> month =
        co_await pickLedgerMonth(this, QStringLiteral("选择核算月份"), ledgerFirstDay());
    // A cancelled picker yields no month, and the page keeps the one it had.
    if (self && month)
        setMonth(*month);
}

#include "moc_ledger_home_page.cpp"
