/*
 * Shows a month's repair budget against its actual cost: an overview card on top, and below it
 * either a hint or the totals with one row per vehicle. Month changes go through showMonth(),
 * which lets watchContent() attach the page to that month's cached budget and starts
 * loadOverview(), a separate request. Changes of the cached budget arrive through renderContent()
 * and fillContent(). Ledger managers see the lower part only after a calculation or an import,
 * other users at once. The coroutines may outlive the page, so each checks a QPointer after its
 * wait.
 */
#include "pages/ledger/budget_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/ledger/ledger_page_parts.h"
#include "providers/auth_provider.h"
#include "providers/ledger_provider.h"
#include "state/store.h"
#include "utils/money.h"
#include "widgets/status_badge.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/snack_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Shared by the overview card and the empty vehicle list, so that both say the same.
constexpr char16_t kNoBudgetText[] = u"暂无预算数据，请先导入基准数据";

// Positions in m_overviewPages; the pages must be inserted in this order for the numbers to fit.
enum BudgetOverviewPage { BudgetOverviewNone, BudgetOverviewData };

// Over budget above 0, under it below 0, even otherwise (also for a value that is no number).
ColorRole budgetVarianceRole(double variance) { return variance > 0 ? ColorRole::Danger : ColorRole::Success; }

// Tells three cases apart, where budgetVarianceRole() knows two colours: at a variance of exactly
// 0 the badge is neutral while the figure is in the success colour.
StatusBadge* budgetBadge(double variance, QWidget* parent)
{
    const auto [label, role] = variance > 0   ? std::pair(QStringLiteral("超预算"), ColorRole::Danger)
                               : variance < 0 ? std::pair(QStringLiteral("节余"), ColorRole::Success)
                                              : std::pair(QStringLiteral("持平"), ColorRole::Text2);
    auto* badge = new StatusBadge(label, PaletteColor(role), parent);
    badge->setObjectName(QStringLiteral("budgetBadge"));
    badge->setAccessibleName(label);
    return badge;
}

// A stat card of the month's totals: the value above its label.
QWidget* budgetStatCard(const QString& value, const QString& label, ColorRole role, QWidget* parent)
{
    Card::Style style;
    style.padding = 12;
    auto* card = new Card(style, parent);
    auto* tile = new SummaryTile(value, label, PaletteColor(role), card);
    tile->setObjectName(QStringLiteral("budgetStat"));
    card->body()->addWidget(tile);
    return card;
}

// The style sheet picks the colour by the "fg" property, and Qt does not look at the sheet again
// when a dynamic property changes. Without repolish() the old colour would stay.
void setLabelRole(QLabel* label, ColorRole role)
{
    label->setProperty("fg", AppPalette::roleName(role));
    repolish(label);
}

} // namespace

// ---- ratio bar ----------------------------------------------------------------------------------

BudgetRatioBar::BudgetRatioBar(const MonthlyBudget& item, QWidget* parent)
    : QWidget(parent), m_fill(fillWidth(item.actualAmount, item.budgetAmount)), m_over(item.variance > 0)
{
    // Fill and colour are fixed when the bar is made, so a changed budget needs a new bar. The
    // colour follows the variance, not the width of the fill.
    setObjectName(QStringLiteral("budgetRatioBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(40);
    setAccessibleName(QStringLiteral("预算执行"));
}

// The result is in pixels, with 200 for a budget used up exactly: 500 of 1000 gives 100, 1200 of
// 1000 gives 240, and from one and a half times the budget on it stays at 300.
double BudgetRatioBar::fillWidth(double actual, double budget)
{
    // Written as a negation so that a budget that is no number ends here too, along with zero and
    // negative ones.
    if (!(budget > 0))
        return 0.0;
    const double width = actual / budget * 200.0;
    // std::clamp() would let a value that is no number through, so it is caught first. A negative
    // actual cost gives 0.
    return std::isnan(width) ? 0.0 : std::clamp(width, 0.0, 300.0);
}

// The preferred width equals a fully used budget, but the layout may stretch the bar beyond it.
QSize BudgetRatioBar::sizeHint() const { return {200, 8}; }

// Since the fill does not scale with the track, a fill of 240 covers a 200 pixel bar completely
// but only 60% of a 400 pixel one.
void BudgetRatioBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Keeps the strip centred if the widget is given more height than it asks for.
    const QRectF track(0, (height() - 8) / 2.0, width(), 8);
    p.setBrush(AppColors::active().border());
    p.drawRoundedRect(track, 4, 4);
    // An absolute width: what passes the track's end is cut off.
    const double fill = std::min(m_fill, track.width());
    if (fill <= 0)
        return;
    p.setClipRect(track);
    p.setBrush(AppColors::active().color(m_over ? ColorRole::Danger : ColorRole::Success));
    p.drawRoundedRect(QRectF(track.left(), track.top(), fill, track.height()), 4, 4);
}

// ---- page ---------------------------------------------------------------------------------------

BudgetPage::BudgetPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("budgetPage"));
    setProperty("bg", "bg");
    setAttribute(Qt::WA_StyledBackground);
    m_month = ledgerMonthOf(Clock::now().date());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("维修预算管理"), m_ctx.router, this);
    m_configButton = new IconButton(QStringLiteral("settings"), ColorRole::Gold, QStringLiteral("增幅配置"));
    m_configButton->setObjectName(QStringLiteral("budgetConfigButton"));
    connect(m_configButton, &QToolButton::clicked, this,
            [this] { m_ctx.router->push(QStringLiteral("/ledger/budget/config")); });
    m_bar->addAction(m_configButton);
    m_importButton = new IconButton(QStringLiteral("upload"), ColorRole::Gold, QStringLiteral("导入基准数据"));
    m_importButton->setObjectName(QStringLiteral("budgetImportButton"));
    // The import page returns a month to show, so a coroutine waits for it; the config page above
    // is just pushed.
    connect(m_importButton, &QToolButton::clicked, this, [this] { spawn(this, openImport()); });
    m_bar->addAction(m_importButton);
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
    m_monthChip->setObjectName(QStringLiteral("budgetMonthChip"));
    m_monthChip->setCaption(QStringLiteral("预算月份"));
    connect(m_monthChip, &QPushButton::clicked, this, [this] { spawn(this, pickMonth()); });
    // The returned row is kept so that the calculate button can sit beside the chip.
    QHBoxLayout* monthRow =
        addLedgerChoiceBar(column, QStringLiteral("calendar_month"), QStringLiteral("预算月份"), m_monthChip);
    auto* calculate = new FilledActionButton(QStringLiteral("计算预算"), ColorRole::Gold, 34);
    calculate->setTextColor(ColorRole::Bg);
    calculate->setLeadingIcon(QStringLiteral("calculate"));
    calculate->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    calculate->setMinimumWidth(112);
    m_calculate = calculate;
    m_calculate->setObjectName(QStringLiteral("budgetCalculate"));
    m_calculate->setAccessibleName(QStringLiteral("计算预算"));
    connect(m_calculate, &QPushButton::clicked, this, [this] { startCalculate(); });
    monthRow->addWidget(m_calculate);

    // Overview: its own request, apart from the cached list below.
    Card::Style overviewStyle;
    overviewStyle.color = PaletteColor(ColorRole::Surface2);
    overviewStyle.withBorder = false;
    overviewStyle.padding = 12;
    auto* overview = new Card(overviewStyle, content);
    m_overview = overview;
    m_overview->setObjectName(QStringLiteral("budgetOverview"));
    m_overviewPages = new QStackedWidget(overview);
    auto* none = new QWidget;
    auto* noneRow = new QHBoxLayout(none);
    noneRow->setContentsMargins(0, 0, 0, 0);
    noneRow->addWidget(new IconView(QStringLiteral("account_balance_wallet"), 20, ColorRole::Text2, none));
    QLabel* noneText = ledgerLabel(QString::fromUtf16(kNoBudgetText), ColorRole::Text2, 13, QFont::Normal, none);
    noneText->setObjectName(QStringLiteral("budgetOverviewNone"));
    noneRow->addWidget(noneText, 1);
    m_overviewPages->insertWidget(BudgetOverviewNone, none);
    auto* data = new QWidget;
    auto* dataRow = new QHBoxLayout(data);
    dataRow->setContentsMargins(0, 0, 0, 0);
    dataRow->addWidget(new IconView(QStringLiteral("account_balance_wallet"), 20, ColorRole::Gold, data));
    m_overviewBudget = ledgerLabel(QString(), ColorRole::Gold, 14, QFont::Bold, data);
    m_overviewBudget->setObjectName(QStringLiteral("budgetOverviewBudget"));
    dataRow->addWidget(m_overviewBudget);
    dataRow->addStretch(1);
    m_overviewActual = ledgerLabel(QString(), ColorRole::Success, 14, QFont::Bold, data);
    m_overviewActual->setObjectName(QStringLiteral("budgetOverviewActual"));
    dataRow->addWidget(m_overviewActual);
    m_overviewOver = new IconView(QStringLiteral("warning"), 16, ColorRole::Danger, data);
    m_overviewOver->setObjectName(QStringLiteral("budgetOverviewOver"));
    dataRow->addWidget(m_overviewOver);
    m_overviewPages->insertWidget(BudgetOverviewData, data);
    m_overviewPages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    overview->body()->addWidget(m_overviewPages);
    column->addWidget(m_overview);

    // Shares its place with m_content below; watchContent() makes one of the two visible.
    m_placeholder = new QWidget(content);
    m_placeholder->setObjectName(QStringLiteral("budgetPlaceholder"));
    auto* placeholderColumn = new QVBoxLayout(m_placeholder);
    placeholderColumn->setContentsMargins(0, 48, 0, 48);
    placeholderColumn->setSpacing(12);
    placeholderColumn->addWidget(new IconView(QStringLiteral("account_balance_wallet"), 64, ColorRole::Text2, m_placeholder),
                                 0, Qt::AlignHCenter);
    QLabel* hint = ledgerLabel(QStringLiteral("选择月份后点击\"计算预算\""), ColorRole::Text2, 14, QFont::Normal, m_placeholder);
    hint->setAlignment(Qt::AlignCenter);
    placeholderColumn->addWidget(hint);
    column->addWidget(m_placeholder);

    m_contentBody = new QWidget;
    m_contentColumn = new QVBoxLayout(m_contentBody);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(10);
    m_content = new AsyncView(m_contentBody, content);
    m_content->setObjectName(QStringLiteral("budgetContent"));
    column->addWidget(m_content);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // The login also decides whether the budget is shown at all, so the content is looked at again
    // along with the buttons.
    m_ctx.store->watch(authProvider, this, [this] {
        renderAccess();
        watchContent();
    });
    renderAccess();
    // Comes last because it writes to the chip, the placeholder, the content and the overview.
    // With false, a ledger manager starts at the hint.
    showMonth(m_month, false);
}

BudgetPage::~BudgetPage() = default;

// Nobody signed in counts as a reader, so contentShown() is true in that case.
bool BudgetPage::canWrite() const
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.user && auth.user->canManageLedger();
}

// For a ledger manager this starts false, turns true after a calculation or import, and falls back
// to false when another month is picked.
bool BudgetPage::contentShown() const
{
    // Readers cannot calculate, so they see what the server holds at once.
    return m_shown || !canWrite();
}

// Only hides the controls; startCalculate() checks the right again for itself.
void BudgetPage::renderAccess()
{
    const bool write = canWrite();
    m_configButton->setVisible(write);
    m_importButton->setVisible(write);
    m_calculate->setVisible(write);
}

void BudgetPage::setMonth(const QString& month) { showMonth(month, false); }

// Both fields must be set before watchContent(), which decides by them. The overview is requested
// even if the month is the same, so that a new calculation shows up there too.
void BudgetPage::showMonth(const QString& month, bool shown)
{
    m_month = month;
    m_shown = shown;
    m_monthChip->setChipText(month);
    watchContent();
    spawn(this, loadOverview(month));
}

// Keeps the page on one month's budget at most, with m_watched naming it or empty for none. Going
// from March to April drops the watch on March before April's begins.
void BudgetPage::watchContent()
{
    Store& store = *m_ctx.store;
    const std::optional<QString> wanted = contentShown() ? std::optional(m_month) : std::nullopt;
    m_placeholder->setVisible(!wanted);
    m_content->setVisible(bool(wanted));
    // An unchanged month must skip this part, or repeated calls, such as one per login change,
    // would register the same watch again.
    if (wanted != m_watched) {
        if (m_watched)
            store.unwatch(monthlyBudgetProvider(*m_watched), this);
        // Set before watch(), because the callback goes to renderContent(), which reads it.
        m_watched = wanted;
        if (wanted)
            store.watch(monthlyBudgetProvider(*wanted), this, [this] { renderContent(); });
    }
    // Draws what the store holds now instead of waiting for its next change.
    renderContent();
}

// Without a watched month there is nothing to draw, as the placeholder is visible instead. Loading
// and errors leave the old rows in place behind the view's message.
void BudgetPage::renderContent()
{
    if (!m_watched)
        return;
    const auto& q = m_ctx.store->read(monthlyBudgetProvider(*m_watched));
    if (q.isLoading()) {
        m_content->showLoading();
    } else if (q.hasError()) {
        m_content->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()), false);
    } else {
        fillContent(q.value());
        m_content->showData();
    }
}

// Builds everything anew for each value. The old widgets only display, so none can be in the
// middle of a click when it is deleted.
void BudgetPage::fillContent(const MonthlyBudgetSummary& summary)
{
    // takeAt() releases the item but not its widget; if only the item were deleted, the old cards
    // would stay on screen as children of m_contentBody.
    while (QLayoutItem* item = m_contentColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* stats = new QGridLayout;
    stats->setSpacing(10);
    stats->addWidget(budgetStatCard(Money::yuan(summary.totalBudget), QStringLiteral("月总预算"), ColorRole::Gold,
                                    m_contentBody), 0, 0);
    stats->addWidget(budgetStatCard(Money::yuan(summary.totalActual), QStringLiteral("月总实际"), ColorRole::Text,
                                    m_contentBody), 0, 1);
    stats->addWidget(budgetStatCard(summary.varianceDisplay(), QStringLiteral("差异"),
                                    budgetVarianceRole(summary.totalVariance), m_contentBody), 1, 0);
    stats->addWidget(budgetStatCard(QString::number(summary.items.size()) + QStringLiteral(" 辆"),
                                    QStringLiteral("统计车辆"), ColorRole::Text2, m_contentBody), 1, 1);
    stats->setColumnStretch(0, 1);
    stats->setColumnStretch(1, 1);
    // The grid gets a widget of its own so that the clearing loop above can remove it. A bare
    // layout has no widget(), and its cards would be left behind.
    auto* statsBox = new QWidget(m_contentBody);
    statsBox->setLayout(stats);
    stats->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->addWidget(statsBox);
    m_contentColumn->addWidget(ledgerLabel(QStringLiteral("车辆明细"), ColorRole::Gold, 15, QFont::DemiBold, m_contentBody));
    // The totals above are shown for an empty month too, with a count of 0; this text merely takes
    // the place of the rows.
    if (summary.items.isEmpty()) {
        QLabel* empty = ledgerLabel(QString::fromUtf16(kNoBudgetText), ColorRole::Text2, 13, QFont::Normal, m_contentBody);
        empty->setObjectName(QStringLiteral("budgetEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 24, 0, 24);
        m_contentColumn->addWidget(empty);
        return;
    }
    for (const MonthlyBudget& item : summary.items)
        m_contentColumn->addWidget(buildVehicleRow(item, m_contentBody));
}

// Searches direct children by object name, so it depends on fillContent() giving the rows
// m_contentBody as their parent.
QList<QWidget*> BudgetPage::vehicleRows() const
{
    return m_contentBody->findChildren<QWidget*>(QStringLiteral("budgetVehicleRow"), Qt::FindDirectChildrenOnly);
}

// Uses only the item and no state of the page; the card belongs to parent, and the caller puts it
// into a layout.
QWidget* BudgetPage::buildVehicleRow(const MonthlyBudget& item, QWidget* parent) const
{
    Card::Style style;
    style.padding = 12;
    auto* card = new Card(style, parent);
    card->setObjectName(QStringLiteral("budgetVehicleRow"));
    QVBoxLayout* body = card->body();
    body->setSpacing(8);
    const ColorRole varianceRole = budgetVarianceRole(item.variance);

    auto* header = new QHBoxLayout;
    QLabel* vehicle = ledgerLabel(item.vehicleDisplay(), ColorRole::Text, 14, QFont::DemiBold, card);
    vehicle->setObjectName(QStringLiteral("budgetVehicle"));
    header->addWidget(vehicle, 1);
    StatusBadge* badge = budgetBadge(item.variance, card);
    header->addWidget(badge);
    body->addLayout(header);
    // Joins vehicle and verdict, so that the card alone tells a screen reader what the badge shows
    // in colour.
    card->setAccessibleName(item.vehicleDisplay() + u' ' + badge->label());

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->addWidget(ledgerLabel(QStringLiteral("预算"), ColorRole::Text2, 11, QFont::Normal, card));
    bar->addWidget(new BudgetRatioBar(item, card), 1);
    bar->addWidget(ledgerLabel(QStringLiteral("实际"), ColorRole::Text2, 11, QFont::Normal, card));
    body->addLayout(bar);

    auto* amounts = new QHBoxLayout;
    amounts->setSpacing(8);
    QLabel* budget = ledgerLabel(QStringLiteral("预算: ") + Money::yuan(item.budgetAmount), ColorRole::Gold, 12,
                                 QFont::Normal, card);
    budget->setObjectName(QStringLiteral("budgetAmount"));
    amounts->addWidget(budget);
    amounts->addStretch(1);
    // The actual amount turns red over budget and otherwise keeps the plain text colour, while the
    // variance beside it has a colour either way.
    QLabel* actual = ledgerLabel(QStringLiteral("实际: ") + Money::yuan(item.actualAmount),
                                 item.variance > 0 ? ColorRole::Danger : ColorRole::Text, 12, QFont::Normal, card);
    actual->setObjectName(QStringLiteral("budgetActual"));
    amounts->addWidget(actual);
    QLabel* variance = ledgerLabel(item.varianceDisplay(), varianceRole, 12, QFont::DemiBold, card);
    variance->setObjectName(QStringLiteral("budgetVariance"));
    amounts->addWidget(variance);
    body->addLayout(amounts);

    // The line appears only when the item has a monthly base; a missing age or rate then reads as
    // 0. A rate of 0.055 becomes 5.5%, the final percent sign being plain text to arg() as no
    // digit follows it.
    if (item.baseMonthly) {
        const QString base = QStringLiteral("基准月费 %1 | 车龄 %2年 | 增幅 %3%")
                                 .arg(Money::yuan(*item.baseMonthly))
                                 .arg(item.vehicleAge.value_or(0))
                                 .arg(QString::number(item.annualIncreaseRate.value_or(0) * 100, 'f', 1));
        QLabel* line = ledgerLabel(base, ColorRole::Text2, 11, QFont::Normal, card);
        line->setObjectName(QStringLiteral("budgetBase"));
        body->addWidget(line);
    }
    return card;
}

// Hands the month over by value, so picking another one meanwhile does not change what is
// calculated.
void BudgetPage::startCalculate()
{
    if (canWrite())
        spawn(this, calculate(m_month));
}

// The month calculated and the month shown afterwards can differ: if March is started and April
// picked during the wait, March's cached budget is dropped and April is shown.
QCoro::Task<void> BudgetPage::calculate(QString month)
{
    QPointer<BudgetPage> self(this);
    // Fetched before the wait, because the store is needed afterwards even if the page no longer
    // exists.
    Store* store = m_ctx.store;
    LedgerActions& actions = store->read(ledgerActionsProvider);
    std::optional<QString> failure;
    try {
        co_await actions.calculateBudget(month);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!failure)
        store->invalidate(monthlyBudgetProvider(month)); // calculated whether or not the page still shows
    if (!self)
        co_return;
    if (failure)
        showColoredSnackBar(this, *failure, ColorRole::Danger); // and whatever the server holds is shown
    showMonth(m_month, true);
}

// Closing the import page without a result, or with an empty month, leaves everything here as it
// was.
QCoro::Task<void> BudgetPage::openImport()
{
    QPointer<BudgetPage> self(this);
    const std::optional<QVariant> result = co_await m_ctx.router->pushForResult(QStringLiteral("/ledger/budget/import"));
    if (!self || !result)
        co_return;
    const QString month = result->toString();
    if (month.isEmpty())
        co_return;
    // Has to precede showMonth(), which would otherwise draw the budget cached before the import.
    m_ctx.store->invalidate(monthlyBudgetProvider(month));
    showMonth(month, true);
}

// Asks the service directly. Each call takes a new generation and only the latest may write: if
// March is request 1 and April request 2, a late answer for March finds 2 and is dropped.
QCoro::Task<void> BudgetPage::loadOverview(QString month)
{
    QPointer<BudgetPage> self(this);
    const quint64 generation = ++m_overviewGeneration;
    // Clears the view first, so that the previous month's figures do not stand under the new month
    // while the request runs.
    m_overviewPages->setCurrentIndex(BudgetOverviewNone);
    // Held by value in the coroutine, so it lasts through the wait even if the page is closed.
    LedgerService service = m_ctx.store->read(ledgerServiceProvider);
    std::optional<MonthlyBudgetSummary> summary;
    try {
        summary = co_await service.getMonthlyBudget(month);
    } catch (...) {
        // Told as "no budget yet", like a request still running.
    }
    // self has to be tested first, since the generation is a member and may be read only while the
    // page lives.
    if (!self || generation != m_overviewGeneration || !summary)
        co_return;
    // Compares the two totals directly; equal totals count as within budget.
    const bool over = summary->totalActual > summary->totalBudget;
    m_overviewBudget->setText(QStringLiteral("本月总预算 ") + Money::yuan(summary->totalBudget));
    m_overviewActual->setText(QStringLiteral("总实际 ") + Money::yuan(summary->totalActual));
    // Set for both outcomes, as an earlier month may have left the label red.
    setLabelRole(m_overviewActual, over ? ColorRole::Danger : ColorRole::Success);
    m_overviewOver->setVisible(over);
    m_overview->setAccessibleName(m_overviewBudget->text() + u' ' + m_overviewActual->text());
    // Switched last, when both texts, the colour and the warning sign belong to the new month.
    m_overviewPages->setCurrentIndex(BudgetOverviewData);
}

// A cancelled dialog changes nothing. A picked month goes through setMonth(), so a ledger manager
// gets the hint again, even on picking the same month.
QCoro::Task<void> BudgetPage::pickMonth()
{
    QPointer<BudgetPage> self(this);
    const std::optional<QString> month =
        co_await pickLedgerMonth(this, QStringLiteral("选择预算月份"), QDate(2020, 1, 1));
    if (self && month)
        setMonth(*month);
}

#include "moc_budget_page.cpp"
