/*
 * Builds the ledger page as a stack of month, year and trend views and drives them from the
 * store's queries. A change of view, month or year stores the new key and then runs watchShown(),
 * which drops the stale watch, adds the new one and renders at once. Rendering turns the query's
 * state into a loading, error or data body, and replaces the cards only if the data differs from
 * what was last shown. Budgets come by a separate request, so a card can be built before or after
 * its figures arrive, and both paths fill the same line. Requests and pickers are coroutines that
 * hold a QPointer to the page, since it can be destroyed while they wait.
 */
#include "pages/ledger/monthly_ledger_page.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/ledger/monthly_ledger_rules.h"
#include "pages/ledger/trend_view.h"
#include "providers/auth_provider.h"
#include "providers/ledger_provider.h"
#include "services/export_helper.h"
#include "services/file_saver.h"
#include "state/store.h"
#include "utils/money.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace ledgerrules;

namespace {

// Page indexes shared by the monthly and the annual list stack. They serve both to insert the
// pages and to select one, so both stacks must keep the same layout.
enum LedgerListPage { LedgerListCards, LedgerListEmpty };

// The button starts without a parent; adding it to a bar's row hands it to the bar. The fill
// colour travels as a dynamic property holding the role's name.
QPushButton* ledgerBarButton(const QString& text, const QString& icon, ColorRole fill, const char* name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("fill", AppPalette::roleName(fill));
    b->setIcon(AppIcons::icon(icon, 18, Qt::white));
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(text);
    return b;
}

// Callers cast the bar's layout to QHBoxLayout without a check, so the layout type made here must
// stay that.
QWidget* ledgerBar(QWidget* parent, const char* name)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setProperty("bg", "surface");
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    return bar;
}

// The table of a card: two rows of four captioned cells of equal width.
QWidget* ledgerTable(const QList<LedgerCell>& cells, QWidget* parent)
{
    auto* table = new QWidget(parent);
    table->setObjectName(QStringLiteral("ledgerTable"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (int i = 0; i < cells.size(); ++i) {
        auto* cell = new QWidget(table);
        // Caption and value are joined so that assistive tools get the pair as one name.
        cell->setAccessibleName(cells[i].caption + u' ' + cells[i].value);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(ledgerLabel(cells[i].caption, ColorRole::Text2, 11, QFont::Normal, cell));
        QLabel* value = ledgerLabel(cells[i].value, cells[i].color, 13, QFont::Medium, cell);
        value->setObjectName(QStringLiteral("ledgerCellValue"));
        column->addWidget(value);
        // Cells fill row by row: index 5 goes to row 1, column 1. A ninth cell would open a third
        // row.
        grid->addWidget(cell, i / 4, i % 4);
    }
    // Without equal stretch the column widths would follow the texts, and the columns of different
    // cards would not line up.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    return table;
}

// Empties a flat row until takeAt() returns null. A taken item belongs to the caller, and a layout
// item does not own its widget, so both are deleted, the widget pointer being read first. Spacers
// and stretches have no widget. Widgets inside a nested layout would not be deleted.
void clearLedgerLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        delete item;
    }
}

// The budget line of one card: the vehicle's budget against the ledger's own cost.
void fillBudgetLine(QWidget* line, const std::optional<LedgerBudgetFigures>& figures)
{
    // The line is refilled in place, once when its card is built and again when figures change, so
    // the old contents go first. The widget must already have a QHBoxLayout and the totalCost
    // property; without the property the cost would read as 0.
    auto* row = static_cast<QHBoxLayout*>(line->layout());
    clearLedgerLayout(row);
    if (!figures) {
        row->addWidget(new IconView(QStringLiteral("account_balance_wallet"), 14, ColorRole::Text2, line));
        row->addWidget(ledgerLabel(QStringLiteral("暂无预算数据"), ColorRole::Text2, 12, QFont::Normal, line));
        row->addStretch(1);
        line->setAccessibleName(QStringLiteral("暂无预算数据"));
        return;
    }
    // The cost shown and compared is the ledger's total stored on the line, not figures->actual.
    const double cost = line->property("totalCost").toDouble();
    const bool over = isOverBudget(cost, figures->budget);
    row->addWidget(new IconView(QStringLiteral("account_balance_wallet"), 14, ColorRole::Gold, line));
    const QString budget = QStringLiteral("预算 ") + Money::yuan(figures->budget);
    const QString actual = QStringLiteral("实际 ") + Money::yuan(cost);
    QLabel* b = ledgerLabel(budget, ColorRole::Gold, 12, QFont::Normal, line);
    b->setObjectName(QStringLiteral("ledgerBudgetAmount"));
    row->addWidget(b);
    row->addSpacing(12);
    QLabel* a = ledgerLabel(actual, over ? ColorRole::Danger : ColorRole::Success, 12,
                            over ? QFont::Bold : QFont::Normal, line);
    a->setObjectName(QStringLiteral("ledgerActualAmount"));
    row->addWidget(a);
    // The accessible name repeats the visible texts, and gains the over-budget words only when the
    // flag is shown.
    QString name = budget + u' ' + actual;
    if (over) {
        row->addWidget(new IconView(QStringLiteral("warning"), 14, ColorRole::Danger, line));
        QLabel* flag = ledgerLabel(QStringLiteral(" 超预算"), ColorRole::Danger, 12, QFont::Normal, line);
        flag->setObjectName(QStringLiteral("ledgerOverBudget"));
        row->addWidget(flag);
        name += QStringLiteral(" 超预算");
    }
    row->addStretch(1);
    line->setAccessibleName(name);
}

} // namespace

// ---- page -------------------------------------------------------------------------------------

MonthlyLedgerPage::MonthlyLedgerPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("monthlyLedgerPage"));
    setProperty("bg", "bg");
    setAttribute(Qt::WA_StyledBackground);
    // One clock reading gives both keys, so month and year agree even if the page opens at
    // midnight on New Year's Eve.
    const QDate today = Clock::now().date();
    m_month = ledgerMonthOf(today);
    m_year = QString::number(today.year());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("月度单车核算清单"), m_ctx.router, this);
    column->addWidget(m_bar);

    auto* chipStrip = new QWidget(this);
    chipStrip->setProperty("bg", "surface");
    chipStrip->setAttribute(Qt::WA_StyledBackground);
    auto* chipRow = new QHBoxLayout(chipStrip);
    chipRow->setContentsMargins(16, 0, 16, 8);
    m_viewChips = new ChipRow({QStringLiteral("月度"), QStringLiteral("年度"), QStringLiteral("趋势")}, chipStrip,
                              ChipOptions{ChipStyle::Filled});
    m_viewChips->setObjectName(QStringLiteral("ledgerViewChips"));
    m_viewChips->chip(0)->setObjectName(QStringLiteral("monthlyChip"));
    m_viewChips->chip(1)->setObjectName(QStringLiteral("annualChip"));
    m_viewChips->chip(2)->setObjectName(QStringLiteral("trendChip"));
    // The chip index is cast straight to View, so the chips, the titles in applyView() and the
    // pages of m_views must all keep the enum's order: Monthly 0, Annual 1, Trend 2.
    connect(m_viewChips, &ChipRow::currentChanged, this, [this](int index) { setView(static_cast<View>(index)); });
    chipRow->addWidget(m_viewChips);
    chipRow->addStretch(1);
    column->addWidget(chipStrip);

    // Both picker chips must exist before the views are built, because buildMonthlyView() and
    // buildAnnualView() put them into their bars, which then own them.
    m_monthChip = new LedgerPickerChip(QStringLiteral("calendar_today"), m_month);
    m_monthChip->setObjectName(QStringLiteral("monthChip"));
    m_monthChip->setCaption(QStringLiteral("月份"));
    connect(m_monthChip, &QPushButton::clicked, this, [this] { spawn(this, pickMonth()); });
    m_yearChip = new LedgerPickerChip(QStringLiteral("date_range"), m_year);
    m_yearChip->setObjectName(QStringLiteral("yearChip"));
    m_yearChip->setCaption(QStringLiteral("年份"));
    connect(m_yearChip, &QPushButton::clicked, this, [this] { spawn(this, pickYear()); });

    m_views = new QStackedWidget(this);
    m_views->addWidget(buildMonthlyView());
    m_views->addWidget(buildAnnualView());
    m_trendHolder = new QWidget(m_views);
    m_trendHolder->setObjectName(QStringLiteral("trendHolder"));
    (new QVBoxLayout(m_trendHolder))->setContentsMargins(0, 0, 0, 0);
    m_views->addWidget(m_trendHolder);
    column->addWidget(m_views, 1);

    // This needs m_generate, so it comes after the views are built. The direct call sets the
    // button's first state without waiting for a change of the auth state.
    m_ctx.store->watch(authProvider, this, [this] { renderGenerateAccess(); });
    renderGenerateAccess();
    // Starts the first watch and render, so each widget that rendering touches must exist by now.
    applyView();
    spawn(this, loadBudget(m_month));
}

MonthlyLedgerPage::~MonthlyLedgerPage() = default;

// Only assembles widgets and connections; the data arrives later through renderMonthly(). The
// returned view has no parent until m_views takes it.
QWidget* MonthlyLedgerPage::buildMonthlyView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("monthlyView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* bar = ledgerBar(view, "monthlyBar");
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    row->addWidget(m_monthChip);
    row->addStretch(1);
    // The view itself carries F5, so it is live only while this view is on screen.
    m_monthlyRefresh = new RefreshButton(view, [this] { refreshMonthly(); });
    m_monthlyRefresh->setObjectName(QStringLiteral("monthlyRefresh"));
    row->addWidget(m_monthlyRefresh);
    m_monthlyExport = ledgerBarButton(QStringLiteral("导出"), QStringLiteral("file_download"), ColorRole::Success,
                                      "monthlyExportButton");
    // The lambda reads m_month at the click, so it exports the month chosen then. The coroutine
    // gets its own copy and is not affected by a later choice.
    connect(m_monthlyExport, &QPushButton::clicked, this, [this] { spawn(this, exportCsv(false, m_month)); });
    row->addWidget(m_monthlyExport);
    m_generate = ledgerBarButton(QStringLiteral("生成"), QStringLiteral("refresh"), ColorRole::Gold, "generateButton");
    connect(m_generate, &QPushButton::clicked, this, [this] { startGenerate(); });
    row->addWidget(m_generate);
    column->addWidget(bar);

    // The stack chooses between cards and the empty note, and AsyncView wraps the whole stack.
    // Loading and error thus stand apart from "loaded but empty".
    m_monthlyPages = new QStackedWidget;
    m_monthlyList = new LazyCardList(m_monthlyPages);
    m_monthlyList->setObjectName(QStringLiteral("monthlyList"));
    m_monthlyPages->insertWidget(LedgerListCards, m_monthlyList);
    m_monthlyEmpty = new EmptyState(QStringLiteral("暂无核算清单，请先生成"), QStringLiteral("inbox"), m_monthlyPages);
    m_monthlyEmpty->setObjectName(QStringLiteral("monthlyEmpty"));
    m_monthlyPages->insertWidget(LedgerListEmpty, m_monthlyEmpty);
    m_monthlyBody = new AsyncView(m_monthlyPages, view);
    m_monthlyBody->setObjectName(QStringLiteral("monthlyBody"));
    column->addWidget(m_monthlyBody, 1);
    return view;
}

QWidget* MonthlyLedgerPage::buildAnnualView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("annualView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Kept as a member because applyView() puts the year chip back into this bar when the trend
    // view closes.
    m_annualBar = ledgerBar(view, "annualBar");
    auto* row = static_cast<QHBoxLayout*>(m_annualBar->layout());
    row->addWidget(m_yearChip);
    row->addStretch(1);
    m_annualRefresh = new RefreshButton(view, [this] { refreshAnnual(); });
    m_annualRefresh->setObjectName(QStringLiteral("annualRefresh"));
    row->addWidget(m_annualRefresh);
    m_annualExport = ledgerBarButton(QStringLiteral("导出"), QStringLiteral("file_download"), ColorRole::Success,
                                     "annualExportButton");
    connect(m_annualExport, &QPushButton::clicked, this, [this] { spawn(this, exportCsv(true, m_year)); });
    row->addWidget(m_annualExport);
    m_yearLabel = ledgerLabel(m_year + QStringLiteral("年"), ColorRole::Gold, 15, QFont::DemiBold, m_annualBar);
    m_yearLabel->setObjectName(QStringLiteral("annualYearLabel"));
    row->addWidget(m_yearLabel);
    column->addWidget(m_annualBar);

    m_annualPages = new QStackedWidget;
    m_annualList = new LazyCardList(m_annualPages);
    m_annualList->setObjectName(QStringLiteral("annualList"));
    m_annualPages->insertWidget(LedgerListCards, m_annualList);
    // The text names the year, so renderAnnual() sets it together with the rows.
    m_annualEmpty = new EmptyState(QString(), QStringLiteral("inbox"), m_annualPages);
    m_annualEmpty->setObjectName(QStringLiteral("annualEmpty"));
    m_annualEmpty->setHint(QStringLiteral("请先生成月度清单"));
    m_annualPages->insertWidget(LedgerListEmpty, m_annualEmpty);
    m_annualBody = new AsyncView(m_annualPages, view);
    m_annualBody->setObjectName(QStringLiteral("annualBody"));
    column->addWidget(m_annualBody, 1);
    return view;
}

// ---- views and keys ---------------------------------------------------------------------------

void MonthlyLedgerPage::setView(View view)
{
    // m_view is already updated when applyView() moves the chips, so a currentChanged signal
    // raised by that move ends here instead of looping.
    if (view == m_view)
        return;
    m_view = view;
    applyView();
}

// Brings title, chips, trend view and stack in line with m_view. It is safe to repeat for the same
// view: the trend view is created or deleted only on a real transition, and watchShown() skips a
// key already watched.
void MonthlyLedgerPage::applyView()
{
    static const QString titles[] = {QStringLiteral("月度单车核算清单"), QStringLiteral("年度单车核算汇总"),
                                     QStringLiteral("月度趋势对比")};
    const int index = static_cast<int>(m_view);
    m_bar->setTitle(titles[index]);
    m_viewChips->setCurrentIndex(index);

    // The year chip belongs to the trend view while it is shown, else to the annual bar. The
    // trend view lives only while shown, so its query is watched only then.
    if (m_view == View::Trend && !m_trend) {
        m_trend = new TrendView(*m_ctx.store, m_year, m_yearChip, m_trendHolder);
        m_trendHolder->layout()->addWidget(m_trend);
    } else if (m_view != View::Trend && m_trend) {
        // The chip must leave the trend view before the delete. Otherwise it would be destroyed
        // with its owner, and m_yearChip would dangle. Index 0 puts it back at the left, ahead of
        // the stretch.
        QWidget* chip = m_trend->takeYearChip();
        delete m_trend;
        m_trend = nullptr;
        if (chip)
            static_cast<QHBoxLayout*>(m_annualBar->layout())->insertWidget(0, chip);
    }
    m_views->setCurrentIndex(index);
    watchShown();
}

// Moves the watches to the key now on screen, dropping first and adding second. From month A to
// month B, the remembered A differs from B, so A is unwatched and reset, and the later block then
// watches B. If nothing changed, neither block runs and no second watch is added. In the trend
// view both watches are dropped.
void MonthlyLedgerPage::watchShown()
{
    Store& store = *m_ctx.store;
    const bool monthly = m_view == View::Monthly;
    const bool annual = m_view == View::Annual;
    if (m_watchedMonth && (!monthly || *m_watchedMonth != m_month)) {
        // Unwatching must name the key that was watched; m_month may already hold the new one,
        // which is why the old one is remembered.
        store.unwatch(monthlyLedgersProvider(MonthlyFilter{*m_watchedMonth}), this);
        m_watchedMonth.reset();
    }
    if (m_watchedYear && (!annual || *m_watchedYear != m_year)) {
        store.unwatch(annualLedgerProvider(*m_watchedYear), this);
        m_watchedYear.reset();
    }
    if (monthly && !m_watchedMonth) {
        m_watchedMonth = m_month;
        // An empty optional differs from every list, even an empty one, so the next data is sure
        // to be laid out afresh.
        m_shownLedgers.reset();
        store.watch(monthlyLedgersProvider(MonthlyFilter{m_month}), this, [this] { renderMonthly(); });
        // Rendered at once, so that the new key's state, be it only loading, replaces the old
        // month's cards.
        renderMonthly();
    }
    if (annual && !m_watchedYear) {
        m_watchedYear = m_year;
        // Needed although two years may hold equal rows: if 2023 and 2024 are both empty, the
        // comparison would otherwise skip the update and the note would still name 2023.
        m_shownRows.reset();
        store.watch(annualLedgerProvider(m_year), this, [this] { renderAnnual(); });
        renderAnnual();
    }
}

// Works in any view: the watch moves only if the monthly view is shown, but the budgets are loaded
// regardless, ready for its cards.
void MonthlyLedgerPage::setMonth(const QString& month)
{
    if (month == m_month)
        return;
    m_month = month;
    m_monthChip->setChipText(month);
    // Another month's figures would put a wrong budget beside these ledgers.
    m_budget.clear();
    // Cards still on screen lose their old figures now; the next step may build new cards at once,
    // and these look up m_budget too.
    updateBudgetLines();
    watchShown();
    spawn(this, loadBudget(month));
}

// The trend view gets the year directly, since watchShown() watches nothing for it. Budgets are
// kept by month and need no reload here.
void MonthlyLedgerPage::setYear(const QString& year)
{
    if (year == m_year)
        return;
    m_year = year;
    m_yearChip->setChipText(year);
    m_yearLabel->setText(year + QStringLiteral("年"));
    if (m_trend)
        m_trend->setYear(year);
    watchShown();
}

// Does nothing while the query is in error, the same condition under which renderMonthly()
// disables the button.
void MonthlyLedgerPage::refreshMonthly()
{
    const auto& q = m_ctx.store->read(monthlyLedgersProvider(MonthlyFilter{m_month}));
    if (!q.hasError())
        m_ctx.store->invalidate(monthlyLedgersProvider(MonthlyFilter{m_month}));
}

void MonthlyLedgerPage::refreshAnnual()
{
    const auto& q = m_ctx.store->read(annualLedgerProvider(m_year));
    if (!q.hasError())
        m_ctx.store->invalidate(annualLedgerProvider(m_year));
}

// ---- monthly view -----------------------------------------------------------------------------

void MonthlyLedgerPage::renderMonthly()
{
    const auto& q = m_ctx.store->read(monthlyLedgersProvider(MonthlyFilter{m_month}));
    m_monthlyRefresh->setEnabled(!q.hasError());
    if (q.isLoading()) {
        m_monthlyBody->showLoading();
        // Forgetting the shown list here, and on error, makes the cards be rebuilt when data
        // returns, even if it is equal to the old.
        m_shownLedgers.reset();
        return;
    }
    if (q.hasError()) {
        m_monthlyBody->showError(q.errorMessage(), false);
        m_shownLedgers.reset();
        return;
    }
    const QList<MonthlyLedger>& ledgers = q.value();
    // Skips the rebuild when a notification brings the same list with no loading or error in
    // between, so existing cards stay in place.
    if (m_shownLedgers != ledgers) {
        m_shownLedgers = ledgers;
        // Must precede setCards(): a card adds its own entry while it is built, and clearing
        // afterwards would cut those lines off from later budget updates.
        m_budgetLines.clear();
        m_monthlyPages->setCurrentIndex(ledgers.isEmpty() ? LedgerListEmpty : LedgerListCards);
        // The builder holds its own copy of the list because it can run after this method returns,
        // when the reference into the store may no longer hold the same data.
        m_monthlyList->setCards(int(ledgers.size()), [this, ledgers](int i, QWidget* parent) {
            return buildLedgerCard(ledgers[i], parent);
        });
    }
    m_monthlyBody->showData();
}

QWidget* MonthlyLedgerPage::buildLedgerCard(const MonthlyLedger& ledger, QWidget* parent)
{
    const ColorRole statusRole = statusColor(ledger);
    Card::Style style;
    style.color = PaletteColor(ColorRole::Surface);
    // A draft keeps the neutral border; other states take a faint tint of their status colour.
    style.borderColor = ledger.isDraft() ? PaletteColor(ColorRole::Border) : PaletteColor(statusRole, 0.3);
    style.padding = 14;
    auto* card = new Card(style, parent);
    card->setObjectName(QStringLiteral("ledgerCard"));
    const QString status = statusLabel(ledger.status);
    card->setAccessibleName(ledger.vehicleDisplay() + u' ' + status);
    QVBoxLayout* body = card->body();
    body->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel* title = ledgerLabel(ledger.vehicleDisplay(), ColorRole::Text, 15, QFont::DemiBold, card);
    title->setObjectName(QStringLiteral("ledgerCardTitle"));
    names->addWidget(title);
    names->addWidget(ledgerLabel(ledger.yearMonth, ColorRole::Text2, 12, QFont::Normal, card));
    header->addLayout(names, 1);
    auto* badge = new Pill(status, statusRole, Pill::Kind::Tinted, card);
    badge->setObjectName(QStringLiteral("ledgerStatus"));
    badge->setFillOpacity(0.10);
    badge->setAccessibleName(status);
    header->addWidget(badge, 0, Qt::AlignTop);
    body->addLayout(header);

    body->addWidget(ledgerTable(monthlyCells(ledger), card));

    // Breaking even counts as success: a profit of 0 gets the Success colour, and -0.01 gets
    // Danger.
    QLabel* profit = ledgerLabel(QStringLiteral("盈亏 ") + ledger.profitDisplay(),
                                 ledger.profit >= 0 ? ColorRole::Success : ColorRole::Danger, 14, QFont::Bold, card);
    profit->setObjectName(QStringLiteral("ledgerProfit"));
    profit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    body->addWidget(profit);

    auto* budgetLine = new QWidget(card);
    budgetLine->setObjectName(QStringLiteral("ledgerBudgetLine"));
    // Set before the first fill, which reads it. Storing the cost on the widget lets
    // updateBudgetLines() refill the line later without the ledger.
    budgetLine->setProperty("totalCost", ledger.totalCost);
    auto* budgetRow = new QHBoxLayout(budgetLine);
    budgetRow->setContentsMargins(0, 0, 0, 0);
    budgetRow->setSpacing(4);
    fillBudgetLine(budgetLine, budgetOf(ledger.vehicleId));
    body->addWidget(budgetLine);
    // Registers the line for figures that arrive after the card is built. The QPointer turns null
    // if the card is destroyed first.
    m_budgetLines.append({ledger.vehicleId, budgetLine});
    return card;
}

// An empty result means that no figures are held for this vehicle, whether they are still loading,
// failed to load or lack an entry for it. A budget of 0 is still a result.
std::optional<LedgerBudgetFigures> MonthlyLedgerPage::budgetOf(qint64 vehicleId) const
{
    const auto it = m_budget.constFind(vehicleId);
    if (it == m_budget.constEnd())
        return std::nullopt;
    return *it;
}

void MonthlyLedgerPage::updateBudgetLines()
{
    for (const auto& [vehicleId, line] : std::as_const(m_budgetLines))
        if (line)
            fillBudgetLine(line, budgetOf(vehicleId));
}

// The month is taken by value, because a reference could dangle once the coroutine suspends. If
// the choice goes from A to B and back to A, both answers for A pass the check below, and each
// replaces the whole map.
QCoro::Task<void> MonthlyLedgerPage::loadBudget(QString month)
{
    QPointer<MonthlyLedgerPage> self(this);
    LedgerService service = m_ctx.store->read(ledgerServiceProvider);
    try {
        const MonthlyBudgetSummary summary = co_await service.getMonthlyBudget(month);
        // A late answer for a month no longer chosen would show another month's budget.
        if (!self || m_month != month)
            co_return;
        // Replaced as a whole, so vehicles absent from this answer keep no old figures. If a
        // vehicle appears twice, the later item wins.
        m_budget.clear();
        for (const MonthlyBudget& item : summary.items)
            m_budget.insert(item.vehicleId, {item.budgetAmount, item.actualAmount});
        updateBudgetLines();
    } catch (...) {
        // A failure is only logged and leaves m_budget alone, so the cards go on showing the
        // no-data text. Nothing here touches the page, which may be gone.
        qWarning().noquote() << QStringLiteral("[MonthlyLedger] 预算数据加载失败: ") + errorText(std::current_exception());
    }
}

// ---- annual view ------------------------------------------------------------------------------

void MonthlyLedgerPage::renderAnnual()
{
    const auto& q = m_ctx.store->read(annualLedgerProvider(m_year));
    m_annualRefresh->setEnabled(!q.hasError());
    if (q.isLoading()) {
        m_annualBody->showLoading();
        m_shownRows.reset();
        return;
    }
    if (q.hasError()) {
        m_annualBody->showError(q.errorMessage(), false);
        m_shownRows.reset();
        return;
    }
    const QList<AnnualLedgerRow>& rows = q.value();
    if (m_shownRows != rows) {
        m_shownRows = rows;
        m_annualEmpty->setText(QStringLiteral("暂无 %1 年核算数据").arg(m_year));
        m_annualPages->setCurrentIndex(rows.isEmpty() ? LedgerListEmpty : LedgerListCards);
        m_annualList->setCards(int(rows.size()), [this, rows](int i, QWidget* parent) {
            return buildAnnualCard(rows[i], parent);
        });
    }
    m_annualBody->showData();
}

QWidget* MonthlyLedgerPage::buildAnnualCard(const AnnualLedgerRow& row, QWidget* parent)
{
    Card::Style style;
    style.padding = 14;
    auto* card = new Card(style, parent);
    card->setObjectName(QStringLiteral("annualCard"));
    const QString title = annualTitle(row);
    card->setAccessibleName(title);
    QVBoxLayout* body = card->body();
    body->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel* titleLabel = ledgerLabel(title, ColorRole::Text, 15, QFont::DemiBold, card);
    titleLabel->setObjectName(QStringLiteral("annualCardTitle"));
    names->addWidget(titleLabel);
    // The year comes from the page, not the row. The two agree because a change of year resets
    // m_shownRows, which leads to new cards.
    names->addWidget(ledgerLabel(m_year, ColorRole::Text2, 12, QFont::Normal, card));
    header->addLayout(names, 1);
    const QString months = annualBadge(row);
    auto* badge = new Pill(months, ColorRole::Gold, Pill::Kind::Tinted, card);
    badge->setObjectName(QStringLiteral("annualMonths"));
    badge->setFillOpacity(0.10);
    badge->setAccessibleName(months);
    header->addWidget(badge, 0, Qt::AlignTop);
    body->addLayout(header);

    body->addWidget(ledgerTable(annualCells(row), card));

    QLabel* profit = ledgerLabel(annualProfitText(row),
                                 annualProfit(row) >= 0 ? ColorRole::Success : ColorRole::Danger, 14, QFont::Bold, card);
    profit->setObjectName(QStringLiteral("annualProfit"));
    profit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    body->addWidget(profit);
    return card;
}

// ---- actions ----------------------------------------------------------------------------------

bool MonthlyLedgerPage::canGenerate() const
{
    // With no user signed in, the result is false and the permission is not asked for.
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.user && auth.user->canManageLedger();
}

void MonthlyLedgerPage::renderGenerateAccess()
{
    m_generate->setVisible(canGenerate());
}

// Checks the permission again because this method is public and can be called while the button is
// hidden.
void MonthlyLedgerPage::startGenerate()
{
    if (canGenerate())
        spawn(this, generate(m_month));
}

namespace {

// Adapts the generate request to the task of a message text that runLedgerWrite() takes. The task
// is received by value, so this frame owns it while waiting, and it is moved because QCoro tasks
// cannot be copied. An exception passes through to the awaiting caller.
QCoro::Task<QString> generatedLedgerMessage(QCoro::Task<GenerateLedgerResult> generate)
{
    const GenerateLedgerResult result = co_await std::move(generate);
    co_return result.msg;
}

} // namespace

QCoro::Task<void> MonthlyLedgerPage::generate(QString month)
{
    QPointer<MonthlyLedgerPage> self(this);
    // This reference is used only to start the request, before the coroutine suspends.
    LedgerActions& actions = m_ctx.store->read(ledgerActionsProvider);
    const bool done =
        co_await runLedgerWrite(this, generatedLedgerMessage(actions.generateMonthlyLedger(month)), QString());
    // Refreshes the month that was generated, not the one chosen by now. After a failed write the
    // cached list is kept.
    if (self && done)
        m_ctx.store->invalidate(monthlyLedgersProvider(MonthlyFilter{month}));
}

// The key is a year when annual is true and a month otherwise. Service and saver are fetched
// before the first wait, as the store is reached through the page. The outcome is gathered in
// failure, so one page check and one snack bar serve every path.
QCoro::Task<void> MonthlyLedgerPage::exportCsv(bool annual, QString key)
{
    QPointer<MonthlyLedgerPage> self(this);
    LedgerService service = m_ctx.store->read(ledgerServiceProvider);
    FileSaverIO* saver = m_ctx.store->appContext().fileSaver().get();
    const QString fileName = annual ? QStringLiteral("单车核算年度汇总_%1.csv").arg(key)
                                    : QStringLiteral("单车核算月度清单_%1.csv").arg(key);
    std::optional<QString> failure;
    try {
        QString text;
        if (annual)
            text = co_await service.exportAnnualCsv(key);
        else
            text = co_await service.exportMonthlyCsv(key);
        // If the page closed during the request, the export ends quietly and no file is saved.
        if (!self)
            co_return;
        // An empty result is reported as a failed save, although no exception was thrown.
        const std::optional<QString> saved = co_await downloadTextFile(saver, text, fileName);
        if (!saved)
            failure = QStringLiteral("文件保存失败");
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        showColoredSnackBar(this, prefixedFailure(QStringLiteral("导出失败: "), *failure), ColorRole::Danger);
    else
        showColoredSnackBar(this, QStringLiteral("导出成功"), ColorRole::Success);
}

// ---- pickers ----------------------------------------------------------------------------------

QCoro::Task<void> MonthlyLedgerPage::pickMonth()
{
    // A picker closed without a choice gives an empty result, which leaves the month as it is.
    QPointer<MonthlyLedgerPage> self(this);
    const std::optional<QString> month = co_await pickLedgerMonth(this);
    if (self && month)
        setMonth(*month);
}

QCoro::Task<void> MonthlyLedgerPage::pickYear()
{
    QPointer<MonthlyLedgerPage> self(this);
    const QDate today = Clock::now().date();
    // The picker works on whole dates, so the current year is passed as its 1 January and only the
    // year of the answer is used: 15 March 2024 becomes "2024".
    const QDate initial(m_year.toInt(), 1, 1);
    // The upper bound lies 365 days ahead, so on 10 June 2024 dates up to 10 June 2025 are offered
    // and the next year can be chosen.
    const std::optional<QDate> day =
        co_await showDatePicker(this, initial, ledgerFirstDay(), today.addDays(365), QStringLiteral("选择年份"));
    if (self && day)
        setYear(QString::number(day->year()));
}

#include "moc_monthly_ledger_page.cpp"
