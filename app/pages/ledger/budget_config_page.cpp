/*
 * Shows one row per vehicle type with a rate that ledger managers step up or down, and sends the
 * whole table in one save. Two lists carry the state: m_rates holds the rates on screen and
 * outlives a rebuild of the rows, while m_rateLabels points into the widgets of the current rows.
 * A change of login or of the loaded configs runs render(), which adds new types to m_rates,
 * rebuilds the rows if needed and then refreshes the texts. step() changes one rate and refreshes
 * the texts alone. save() is a coroutine guarded by m_saving and leaves the page when it succeeds.
 */
#include "pages/ledger/budget_config_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/ledger/ledger_page_parts.h"
#include "providers/auth_provider.h"
#include "providers/ledger_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

// One decimal suits the half-percent steps: 0.055 reads 5.5%. A loaded rate with more digits is
// rounded on screen only; m_rates keeps it in full.
QString budgetRateText(double rate) { return QString::number(rate * 100, 'f', 1) + u'%'; }

} // namespace

// Builds the frame once and leaves the rows to render(). That call comes last because it uses
// m_save, m_body and m_rows.
BudgetConfigPage::BudgetConfigPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("budgetConfigPage"));
    setProperty("bg", "bg");
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("车型增幅配置"), m_ctx.router, this);
    m_save = new QPushButton(QStringLiteral("保存"));
    m_save->setObjectName(QStringLiteral("budgetConfigSave"));
    m_save->setProperty("variant", "text");
    m_save->setProperty("fg", "gold");
    m_save->setCursor(Qt::PointingHandCursor);
    connect(m_save, &QPushButton::clicked, this, [this] { startSave(); });
    m_bar->addAction(m_save);
    outer->addWidget(m_bar);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setProperty("transparentViewport", true);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(12, 12, 12, 16);
    m_rows->setSpacing(8);
    scroll->setWidget(m_list);
    m_body = new AsyncView(scroll, this);
    m_body->setObjectName(QStringLiteral("budgetConfigBody"));
    outer->addWidget(m_body, 1);

    m_ctx.store->watch(authProvider, this, [this] { render(); });
    m_ctx.store->watch(budgetConfigsProvider, this, [this] { render(); });
    render();
}

BudgetConfigPage::~BudgetConfigPage() = default;

// Asks the store at each call, so a change of login counts at once; with nobody signed in the
// answer is false.
bool BudgetConfigPage::canWrite() const
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.user && auth.user->canManageLedger();
}

std::optional<double> BudgetConfigPage::rate(const QString& type) const
{
    for (const auto& [t, r] : m_rates)
        if (t == type)
            return r;
    return std::nullopt;
}

// An unknown type changes nothing. The first match is enough, as render() adds a type only when it
// is absent. From 0.998 a step up would give 1.003 and is clamped to 1.
void BudgetConfigPage::step(const QString& type, int direction)
{
    for (auto& [t, r] : m_rates) {
        if (t != type)
            continue;
        // Rounded to the millionth so that steps do not gather binary noise (0.05 + 0.005).
        r = std::round(std::clamp(r + direction * kStep, 0.0, 1.0) * 1e6) / 1e6;
        // Only the texts change here. Rebuilding the rows would delete the very button whose click
        // is being handled.
        showRates();
        return;
    }
}

void BudgetConfigPage::render()
{
    // The button is set before the early returns below, so it follows the login and m_saving even
    // while the list is loading or has failed.
    m_save->setVisible(canWrite());
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QStringLiteral("保存中...") : QStringLiteral("保存"));
    const auto& q = m_ctx.store->read(budgetConfigsProvider);
    if (q.isLoading()) {
        m_body->showLoading();
        return;
    }
    if (q.hasError()) {
        m_body->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()), false);
        return;
    }
    // Every loaded type joins the table at once, so a save sends them all; a rate already on
    // screen (perhaps changed) stays as it is.
    for (const BudgetVehicleConfig& c : q.value())
        if (!rate(c.vehicleType))
            m_rates.append({c.vehicleType, c.annualIncreaseRate});
    // The first data always builds, because an empty optional differs from any list, even an empty
    // one. The role is compared too, since the step buttons exist only in rows built for a writer.
    if (m_built != q.value() || m_builtForWriter != canWrite())
        buildRows(q.value(), canWrite());
    // Must follow buildRows(), which creates the value labels without text.
    showRates();
    m_body->showData();
}

// The labels belong to types that render() has already put into m_rates, so 0 is only a fallback.
void BudgetConfigPage::showRates()
{
    for (const auto& [type, label] : std::as_const(m_rateLabels)) {
        label->setText(budgetRateText(rate(type).value_or(0)));
        // Climbs from the label past the rate box to the row's card, which is then announced as
        // the type and its rate. A further widget level in between would give the name to the
        // wrong widget.
        label->parentWidget()->parentWidget()->setAccessibleName(type + u' ' + label->text());
    }
}

// Replaces all rows and records what they were built from for the next comparison in render(). The
// label list is emptied first, as its pointers lead to widgets deleted just below.
void BudgetConfigPage::buildRows(const QList<BudgetVehicleConfig>& configs, bool write)
{
    m_built = configs;
    m_builtForWriter = write;
    m_rateLabels.clear();
    // takeAt() hands over the item but not its widget, so both are deleted. The closing stretch
    // has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const BudgetVehicleConfig& c : configs) {
        // A copy for the click handlers, which outlive both the loop and the list it runs over.
        const QString type = c.vehicleType;
        Card::Style style;
        style.padding = 12;
        auto* card = new Card(style, m_list);
        card->setObjectName(QStringLiteral("budgetConfigRow"));
        auto* row = new QHBoxLayout;
        row->addWidget(ledgerLabel(type, ColorRole::Text, 14, QFont::DemiBold, card), 3);

        Card::Style boxStyle;
        boxStyle.color = PaletteColor(ColorRole::Bg);
        boxStyle.borderColor = PaletteColor(ColorRole::Border);
        boxStyle.radius = 8;
        boxStyle.padding = 2;
        auto* box = new Card(boxStyle, card);
        box->setObjectName(QStringLiteral("budgetRateBox"));
        auto* controls = new QHBoxLayout;
        controls->setContentsMargins(2, 0, 2, 0);
        box->body()->addLayout(controls);
        if (write) {
            auto* minus = new IconButton(QStringLiteral("remove_circle_outline"), ColorRole::Text2,
                                         type + QStringLiteral(" 减少"), 30, box);
            minus->setObjectName(QStringLiteral("budgetRateMinus"));
            connect(minus, &QToolButton::clicked, this, [this, type] { step(type, -1); });
            controls->addWidget(minus);
        }
        QLabel* value = ledgerLabel(QString(), ColorRole::Gold, 14, QFont::DemiBold, box);
        value->setObjectName(QStringLiteral("budgetRateValue"));
        value->setAlignment(Qt::AlignCenter);
        controls->addWidget(value, 1);
        m_rateLabels.append({type, value});
        if (write) {
            auto* plus = new IconButton(QStringLiteral("add_circle_outline"), ColorRole::Gold,
                                        type + QStringLiteral(" 增加"), 30, box);
            plus->setObjectName(QStringLiteral("budgetRatePlus"));
            connect(plus, &QToolButton::clicked, this, [this, type] { step(type, 1); });
            controls->addWidget(plus);
        }
        row->addWidget(box, 2);
        card->body()->addLayout(row);
        m_rows->addWidget(card);
    }
    m_rows->addStretch(1);
}

// Checks the right itself, since it can be called without the button. save() sets m_saving before
// it first waits, which keeps a second request from starting.
void BudgetConfigPage::startSave()
{
    if (canWrite() && !m_saving)
        spawn(this, save());
}

// The page may be destroyed during the request. Store and router are therefore copied to locals,
// and no member is touched after the wait until self is checked.
QCoro::Task<void> BudgetConfigPage::save()
{
    QPointer<BudgetConfigPage> self(this);
    Store* store = m_ctx.store;
    Router* router = m_ctx.router;
    m_saving = true;
    render();
    QList<BudgetVehicleConfig> configs;
    for (const auto& [type, rate] : std::as_const(m_rates)) {
        BudgetVehicleConfig c;
        c.vehicleType = type;
        c.annualIncreaseRate = rate;
        configs << c;
    }
    // An exception becomes text here, so that both outcomes reach the lines that reset m_saving.
    std::optional<QString> failure;
    try {
        co_await store->read(ledgerActionsProvider).saveBudgetConfigs(configs);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Comes before the check of self: the configs have changed on the server even if this page is
    // gone, and other users of the provider need the new ones.
    if (!failure)
        store->invalidate(budgetConfigsProvider);
    if (!self)
        co_return;
    // Reset before render(), which reads it to enable the button again. After a failure the page
    // stays open with its rates, ready for another try.
    m_saving = false;
    if (failure) {
        showColoredSnackBar(this, *failure, ColorRole::Danger);
        render();
        co_return;
    }
    showColoredSnackBar(this, QStringLiteral("配置已保存"), ColorRole::Success);
    render();
    router->pop();
}

#include "moc_budget_config_page.cpp"
