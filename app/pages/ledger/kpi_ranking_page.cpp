/*
 * Shows one month's KPI scores as cards, read from a store provider that is keyed by month. A
 * picked month goes through setMonth() and watchMonth(), which move the subscription, and render()
 * turns the provider's state into the loading, error, empty or card view. A recalculation does not
 * touch the cards itself: it waits for the write to succeed and invalidates the month's provider,
 * whose watch leads back to render(). The signed-in user is watched separately and decides whether
 * the recalculation button shows.
 */
#include "pages/ledger/kpi_ranking_page.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/ledger/kpi_rules.h"
#include "pages/ledger/ledger_page_parts.h"
#include "providers/auth_provider.h"
#include "providers/ledger_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace kpirules;

namespace {

// Page indices of m_pages, in the order in which the constructor inserts the two widgets.
enum KpiListPage { KpiListCards, KpiListEmpty };

// The coloured dot before a KPI row, repainted with the active palette.
class KpiLevelDot : public QWidget {
public:
    KpiLevelDot(ColorRole role, QWidget* parent) : QWidget(parent), m_role(role) { setFixedSize(8, 8); }
    ColorRole role() const { return m_role; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::active().color(m_role));
        p.drawEllipse(QRectF(rect()));
    }

private:
    ColorRole m_role;
};

// The level colours both the dot and the value, and the fixed label width makes the values of all
// rows start at the same x. The accessible name joins label and value into one text.
QWidget* kpiValueRow(const KpiRow& row, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("kpiRow"));
    line->setAccessibleName(row.label + u' ' + row.value);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    h->addWidget(new KpiLevelDot(row.level, line), 0, Qt::AlignVCenter);
    QLabel* label = ledgerLabel(row.label, ColorRole::Text, 13, QFont::Medium, line);
    label->setFixedWidth(80);
    h->addWidget(label);
    QLabel* value = ledgerLabel(row.value, row.level, 13, QFont::DemiBold, line);
    value->setObjectName(QStringLiteral("kpiValue"));
    h->addWidget(value, 1);
    return line;
}

// Expects a total other than 0, which buildCard() checks: a 0 would get no plus sign and still be
// drawn in the danger colour.
QWidget* kpiPointsSection(const KpiScore& score, QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("kpiPoints"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    auto* divider = new QWidget(section);
    divider->setFixedHeight(1);
    divider->setProperty("bg", "border");
    divider->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(divider);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new IconView(QStringLiteral("star"), 16, ColorRole::Gold, section));
    row->addWidget(ledgerLabel(QStringLiteral("本月积分 "), ColorRole::Text, 13, QFont::DemiBold, section));
    const QString points = pointsText(score.totalPoints);
    QLabel* value = ledgerLabel(points, score.totalPoints > 0 ? ColorRole::Success : ColorRole::Danger, 14,
                                QFont::Bold, section);
    value->setObjectName(QStringLiteral("kpiPointsValue"));
    row->addWidget(value);
    const QString detailText = pointsDetail(score.totalReward, score.totalPenalty);
    auto* detail = new ElidedLabel(detailText, 1, section);
    detail->setObjectName(QStringLiteral("kpiPointsDetail"));
    detail->setFont(appFont(12));
    detail->setProperty("fg", "text2");
    row->addWidget(detail, 1);
    column->addLayout(row);
    // With neither reward nor penalty above 0 the detail is empty, and its separating space is
    // left out too.
    section->setAccessibleName(QStringLiteral("本月积分 ") + points + (detailText.isEmpty() ? QString() : u' ' + detailText));
    return section;
}

} // namespace

KpiRankingPage::KpiRankingPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("kpiRankingPage"));
    setProperty("bg", "bg");
    setAttribute(Qt::WA_StyledBackground);
    m_month = ledgerMonthOf(Clock::now().date());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("KPI考核排名"), m_ctx.router, this);
    m_recalculate = new QPushButton(QStringLiteral("重新计算"));
    m_recalculate->setObjectName(QStringLiteral("kpiRecalculate"));
    m_recalculate->setProperty("variant", "text");
    m_recalculate->setProperty("fg", "gold");
    m_recalculate->setCursor(Qt::PointingHandCursor);
    m_recalculate->setAccessibleName(QStringLiteral("重新计算"));
    m_recalculate->setIcon(AppIcons::icon(QStringLiteral("refresh"), 18, AppColors::gold()));
    connect(m_recalculate, &QPushButton::clicked, this, [this] { startRecalculate(); });
    m_bar->addAction(m_recalculate);
    column->addWidget(m_bar);

    auto* monthBar = new QWidget(this);
    monthBar->setObjectName(QStringLiteral("kpiMonthBar"));
    monthBar->setProperty("bg", "surface");
    monthBar->setAttribute(Qt::WA_StyledBackground);
    auto* barRow = new QHBoxLayout(monthBar);
    barRow->setContentsMargins(12, 8, 12, 8);
    m_monthChip = new PickerChip(QStringLiteral("calendar_today"), m_month, monthBar);
    m_monthChip->setObjectName(QStringLiteral("kpiMonthChip"));
    m_monthChip->setCaption(QStringLiteral("月份"));
    connect(m_monthChip, &QPushButton::clicked, this, [this] { spawn(this, pickMonth()); });
    barRow->addWidget(m_monthChip);
    barRow->addStretch(1);
    m_refresh = new RefreshButton(this, [this] { refresh(); });
    m_refresh->setObjectName(QStringLiteral("kpiRefresh"));
    barRow->addWidget(m_refresh);
    column->addWidget(monthBar);

    m_pages = new QStackedWidget;
    m_list = new LazyCardList(m_pages);
    m_list->setObjectName(QStringLiteral("kpiList"));
    m_pages->insertWidget(KpiListCards, m_list);
    m_empty = new EmptyState(QStringLiteral("暂无KPI数据"), QStringLiteral("emoji_events"), m_pages);
    m_empty->setObjectName(QStringLiteral("kpiEmpty"));
    m_empty->setHint(QStringLiteral("请先生成月度清单，再点右上角「重新计算」"));
    m_pages->insertWidget(KpiListEmpty, m_empty);
    m_body = new AsyncView(m_pages, this);
    m_body->setObjectName(QStringLiteral("kpiBody"));
    column->addWidget(m_body, 1);

    // The watch follows later sign-in changes, and the direct call sets the button for the current
    // user. This and watchMonth() come last because they work on the widgets made above.
    m_ctx.store->watch(authProvider, this, [this] { renderAccess(); });
    renderAccess();
    watchMonth();
}

KpiRankingPage::~KpiRankingPage() = default;

void KpiRankingPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The icon is a picture in the palette's gold: drawn again when the palette changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_recalculate->setIcon(AppIcons::icon(QStringLiteral("refresh"), 18, AppColors::gold()));
}

void KpiRankingPage::setMonth(const QString& month)
{
    if (month == m_month)
        return;
    m_month = month;
    m_monthChip->setChipText(month);
    watchMonth();
}

// Moves the subscription from the month watched so far to m_month. m_watched is needed because
// setMonth() has already overwritten m_month when the old provider must be released; on the first
// call it is empty and nothing is unwatched. The closing render() shows the new provider's present
// state without waiting for a change.
void KpiRankingPage::watchMonth()
{
    Store& store = *m_ctx.store;
    if (m_watched)
        store.unwatch(kpiScoresProvider(*m_watched), this);
    m_watched = m_month;
    // Dropping the previous month's list makes render() set the cards anew even if both months
    // hold equal lists.
    m_shown.reset();
    store.watch(kpiScoresProvider(m_month), this, [this] { render(); });
    render();
}

void KpiRankingPage::refresh()
{
    // The error view offers no refresh: another month or a recalculation is the way out.
    if (!m_ctx.store->read(kpiScoresProvider(m_month)).hasError())
        m_ctx.store->invalidate(kpiScoresProvider(m_month));
}

// Loading and error are ruled out before value() is read. Both early exits clear m_shown, so the
// next data that arrives is laid out again in full.
void KpiRankingPage::render()
{
    const auto& q = m_ctx.store->read(kpiScoresProvider(m_month));
    m_refresh->setEnabled(!q.hasError());
    if (q.isLoading()) {
        m_body->showLoading();
        m_shown.reset();
        return;
    }
    if (q.hasError()) {
        m_body->showError(q.errorMessage(), false);
        m_shown.reset();
        return;
    }
    const QList<KpiScore>& scores = q.value();
    // An unset m_shown differs from an empty list, so a first result without scores still switches
    // to the empty page. When the list equals the one shown, the cards are left as they are.
    if (m_shown != scores) {
        m_shown = scores;
        m_pages->setCurrentIndex(scores.isEmpty() ? KpiListEmpty : KpiListCards);
        // The builder captures its own copy of the list, since scores is only a reference into the
        // provider's value. QList shares its data, so the copy is cheap.
        m_list->setCards(int(scores.size()),
                         [this, scores](int i, QWidget* parent) { return buildCard(scores[i], parent); });
    }
    m_body->showData();
}

QWidget* KpiRankingPage::buildCard(const KpiScore& score, QWidget* parent) const
{
    Card::Style style;
    style.color = PaletteColor(ColorRole::Surface);
    style.borderColor = isPodium(score.rank) ? PaletteColor(ColorRole::Gold, 0.4) : PaletteColor(ColorRole::Border);
    style.padding = 14;
    auto* card = new Card(style, parent);
    card->setObjectName(QStringLiteral("kpiCard"));
    const QString grade = gradeText(score.totalScore);
    // The two texts go in with one arg() call, which replaces both in a single pass: a vehicle
    // name that contains "%3" stays as it is rather than being filled with the grade.
    card->setAccessibleName(QStringLiteral("第%1名 %2 %3").arg(score.rank).arg(score.vehicleDisplay(), grade));
    QVBoxLayout* body = card->body();
    body->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    QLabel* rank = ledgerLabel(score.rankDisplay(), ColorRole::Text, 20, QFont::Bold, card);
    rank->setObjectName(QStringLiteral("kpiRank"));
    rank->setMinimumWidth(32);
    rank->setAlignment(Qt::AlignCenter);
    header->addWidget(rank);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel* vehicle = ledgerLabel(score.vehicleDisplay(), ColorRole::Text, 15, QFont::DemiBold, card);
    vehicle->setObjectName(QStringLiteral("kpiVehicle"));
    names->addWidget(vehicle);
    if (score.model && !score.model->isEmpty()) {
        QLabel* model = ledgerLabel(*score.model, ColorRole::Text2, 12, QFont::Normal, card);
        model->setObjectName(QStringLiteral("kpiModel"));
        names->addWidget(model);
    }
    header->addLayout(names, 1);
    auto* badge = new Pill(grade, PaletteColor(gradeOf(score.totalScore).color), Pill::Kind::Tinted, card);
    badge->setObjectName(QStringLiteral("kpiGrade"));
    badge->setFont(appFont(13, QFont::Bold));
    badge->setFillOpacity(0.15);
    badge->setBorderOpacity(0.4);
    badge->setRadius(4);
    badge->setAccessibleName(grade);
    header->addWidget(badge, 0, Qt::AlignVCenter);
    body->addLayout(header);

    for (const KpiRow& row : kpiRows(score))
        body->addWidget(kpiValueRow(row, card));
    // A total of 0 leaves the section out even when reward and penalty are each above 0.
    if (showsPoints(score.totalPoints))
        body->addWidget(kpiPointsSection(score, card));
    return card;
}

// The user is tested first because nobody may be signed in. The button's visibility and
// startRecalculate() share this rule, so a change to it belongs here.
bool KpiRankingPage::canRecalculate() const
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.user && auth.user->canManageLedger();
}

void KpiRankingPage::renderAccess()
{
    m_recalculate->setVisible(canRecalculate());
}

// Tests the right again instead of relying on the hidden button, as this method is public; without
// the right the call does nothing.
void KpiRankingPage::startRecalculate()
{
    if (canRecalculate())
        spawn(this, recalculate(m_month));
}

// The month is taken by value, so the coroutine keeps its own copy while the user may pick another
// one. The page can be destroyed during the wait, so self is tested before any member is used
// again. A failed write ends here without invalidating anything.
QCoro::Task<void> KpiRankingPage::recalculate(QString month)
{
    QPointer<KpiRankingPage> self(this);
    LedgerActions& actions = m_ctx.store->read(ledgerActionsProvider);
    const bool done = co_await runLedgerWrite(this, actions.calculateKpi(month), QString());
    if (!self || !done)
        co_return;
    // Invalidates the month that was calculated, not the one now shown: if the user switches from
    // May to June during the wait, it is May's scores that are dropped.
    m_ctx.store->invalidate(kpiScoresProvider(month));
    m_ctx.store->invalidate(ledgerSummaryProvider);
}

// Without a picked month nothing changes, and picking the current one ends in setMonth()'s early
// return. The page may be gone when the picker finishes, hence the test of self.
QCoro::Task<void> KpiRankingPage::pickMonth()
{
    QPointer<KpiRankingPage> self(this);
    const std::optional<QString> month = co_await pickLedgerMonth(this);
    if (self && month)
        setMonth(*month);
}

#include "moc_kpi_ranking_page.cpp"
