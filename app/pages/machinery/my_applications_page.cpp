/*
 * Shows the user's machinery applications as a scrolling column of cards, and lets a pending one
 * be cancelled or an active one ended early, each after a confirmation. The data lives in the
 * store: the page watches the applications provider, and render() turns its state into a loading
 * view, an error or the list. showApplications() builds the cards and ties their buttons to two
 * coroutines, which call the machinery actions and report in a snack bar without touching the
 * cards. m_shown holds the list now on screen, so a render with unchanged data leaves the cards
 * alone.
 */
#include "pages/machinery/my_applications_page.h"

#include "theme/app_theme.h"
#include "pages/machinery/machinery_page_parts.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/machinery_provider.h"
#include "state/store.h"

#include "utils/time_fmt.h"
#include "widgets/machinery_early_end_confirm.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/pressable.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/ui/role_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace {

// A small icon and a text in the secondary colour.
QWidget* iconText(const QString& icon, const QString& text, QWidget* parent)
{
    auto* pair = new QWidget(parent);
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new IconView(icon, 14, ColorRole::Text2, pair));
    auto* label = roleLabel(text, 12, "text2", pair);
    row->addWidget(label);
    pair->setAccessibleName(text);
    return pair;
}

// The returned layout has no parent, so the caller must add it to another layout, which then owns
// it. The pairs themselves are children of `parent`. The closing stretch keeps them at the left at
// their natural width.
QHBoxLayout* iconTextLine(std::initializer_list<std::pair<QString, QString>> pairs, QWidget* parent)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(16);
    for (const auto& [icon, text] : pairs)
        line->addWidget(iconText(icon, text, parent));
    line->addStretch(1);
    return line;
}

// One application; a click or Enter anywhere but on its button opens its detail page.
class MachineryApplicationCard : public Card, public Pressable {
public:
    // Only the id and the router are kept from the arguments; the rest is turned into child
    // widgets here. A card therefore does not follow later changes of its application, and
    // showApplications() builds new cards instead.
    MachineryApplicationCard(const MachineryApplication& a, Router* router, QWidget* parent)
        : Card(Style{.padding = 14}, parent), Pressable(this), m_router(router), m_id(a.id)
    {
        setObjectName(QStringLiteral("applicationCard"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        const QString status = a.statusLabel();
        setAccessibleName(a.applicationNo + QLatin1Char(' ') + status);
        QVBoxLayout* col = body();
        col->setSpacing(8);

        auto* top = new QHBoxLayout;
        auto* number = roleLabel(a.applicationNo, 15, "text", this, QFont::DemiBold);
        number->setObjectName(QStringLiteral("cardApplicationNo"));
        top->addWidget(number, 1);
        auto* pill = new Pill(status, machineryStatusColor(a.status), Pill::Kind::Tinted, this);
        pill->setObjectName(QStringLiteral("cardStatus"));
        pill->setFillOpacity(0.15);
        top->addWidget(pill);
        col->addLayout(top);

        col->addLayout(iconTextLine({{QStringLiteral("category"), a.vehicleType},
                                     {QStringLiteral("location_on"), a.workLocation}},
                                    this));
        col->addLayout(iconTextLine({{QStringLiteral("schedule"), a.workTimeDisplay()},
                                     {QStringLiteral("flag"), a.urgencyLabel()}},
                                    this));

        if (a.isActive()) {
            const QString vehicle = a.vehicleDisplay();
            // vehicleDisplay() answers with this text when no vehicle is assigned, so the
            // comparison must match it exactly, or the card would show the placeholder as if it
            // were a vehicle.
            if (vehicle != u"未指派") {
                auto* line = iconTextLine({{QStringLiteral("directions_car"), vehicle}}, this);
                // Item 0 is the icon-text pair, because iconTextLine() adds its stretch after the
                // pairs.
                line->itemAt(0)->widget()->setObjectName(QStringLiteral("cardVehicle"));
                col->addLayout(line);
            }
            earlyEnd = machineryTextButton(QStringLiteral("stop_circle"), QStringLiteral("提前结束"), ColorRole::Danger, this);
            earlyEnd->setObjectName(QStringLiteral("earlyEndButton"));
            col->addWidget(earlyEnd, 0, Qt::AlignRight);
        }
        if (a.isPending()) {
            cancel = machineryTextButton(QStringLiteral("close"), QStringLiteral("取消申请"), ColorRole::Text2, this);
            cancel->setObjectName(QStringLiteral("cancelButton"));
            col->addWidget(cancel, 0, Qt::AlignRight);
        }
        // The creation time is optional; without one the card simply ends a line earlier.
        if (a.createdAt) {
            auto* created = roleLabel(TimeFmt::displayUtc(*a.createdAt), 11, "text2", this);
            created->setObjectName(QStringLiteral("cardCreatedAt"));
            col->addWidget(created);
        }
    }

    // Both buttons stay null unless the constructor finds the application active (earlyEnd) or
    // pending (cancel), so test them before connecting. They are children of the card and go with
    // it.
    QPushButton* earlyEnd = nullptr;
    QPushButton* cancel = nullptr;

    void press() override { open(); }

protected:
    // Presses on the two buttons are accepted by the buttons themselves and do not arrive here,
    // which is why a click on them does not open the detail page as well.
    void mousePressEvent(QMouseEvent* e) override { m_pressed = e->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A tap needs the left button both pressed and released inside the card. Pressing here and
        // letting go outside the card opens nothing, and clearing m_pressed afterwards stops a
        // later release from counting again.
        const bool tap = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        m_pressed = false;
        if (tap)
            open();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Other keys go on to the base class, so that Tab and the page's shortcuts keep working
        // while a card has the focus.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
            open();
        else
            Card::keyPressEvent(e);
    }

private:
    void open()
    {
        if (m_router)
            m_router->push(QStringLiteral("/machinery/detail/%1").arg(m_id));
    }

    Router* m_router;
    qint64 m_id;
    bool m_pressed = false;
};

} // namespace

MyApplicationsPage::MyApplicationsPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("myApplicationsPage"));
    const PageHead head = addPageHead(this, QStringLiteral("我的申请"), m_ctx.router, [this] { refresh(); });
    m_bar = head.bar;
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("applicationsRefresh"));
    // Hidden until render() has a non-empty list. refresh() takes this visibility as its
    // condition, so the two must stay in step.
    m_refresh->hide();

    m_cost = new QToolButton(this);
    m_cost->setObjectName(QStringLiteral("costStatsButton"));
    m_cost->setIcon(AppIcons::icon(QStringLiteral("calculate"), 22, AppColors::gold()));
    m_cost->setIconSize(QSize(22, 22));
    m_cost->setToolTip(QStringLiteral("费用统计"));
    m_cost->setAccessibleName(QStringLiteral("费用统计"));
    m_cost->setCursor(Qt::PointingHandCursor);
    m_cost->setAutoRaise(true);
    connect(m_cost, &QToolButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/machinery/cost-stats"));
    });
    m_bar->addAction(m_cost);

    // Both the empty text and the scroll area go into this one widget with stretch 1.
    // showApplications() shows exactly one of them, and that one fills the whole area.
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    m_empty = roleLabel(QStringLiteral("暂无申请记录"), 15, "text2", content);
    m_empty->setObjectName(QStringLiteral("applicationsEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    contentColumn->addWidget(m_empty, 1);
    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("applicationsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* cards = new QWidget;
    cards->setProperty("transparentViewport", true);
    m_cards = new QVBoxLayout(cards);
    m_cards->setContentsMargins(16, 16, 16, 16);
    m_cards->setSpacing(12);
    m_scroll->setWidget(cards);
    contentColumn->addWidget(m_scroll, 1);

    m_view = new AsyncView(content, this);
    m_view->setObjectName(QStringLiteral("applicationsArea"));
    head.column->addWidget(m_view, 1);

    // This comes last because render() uses the view, the card column, the empty label and the
    // refresh button. The direct call draws the present state without waiting for the provider to
    // change.
    m_ctx.store->watch(myMachineryApplicationsProvider, this, [this] { render(); });
    render();
}

void MyApplicationsPage::refresh()
{
    // Only a loaded, non-empty list can be refreshed; the mark ends at once and the list
    // follows when the reload arrives.
    if (!m_refresh->isVisibleTo(this))
        return;
    // Nothing is awaited here: the new state comes back through the watch set in the constructor,
    // which runs render().
    m_ctx.store->invalidate(myMachineryApplicationsProvider);
}

void MyApplicationsPage::render()
{
    const auto& q = m_ctx.store->read(myMachineryApplicationsProvider);
    if (q.isLoading()) {
        // Forgetting the shown list while loading or after an error makes the next data build its
        // cards afresh, whatever list it brings.
        m_shown.reset();
        m_refresh->hide();
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        m_shown.reset();
        m_refresh->hide();
        m_view->showError(q.errorMessage(), false);
        return;
    }
    const QList<MachineryApplication>& applications = q.value();
    // Assigning to m_shown shares the list's storage, so isSharedWith() is a cheap test for "the
    // same list as last time" that compares no elements. Since m_shown keeps the old storage
    // alive, a new list cannot turn up at the same address. A reload with equal contents in
    // storage of its own does rebuild the cards.
    if (!m_shown || !applications.isSharedWith(*m_shown) || applications.size() != m_shown->size()) {
        m_shown = applications;
        showApplications(applications);
    }
    m_refresh->setVisible(!applications.isEmpty());
    m_view->showData();
}

void MyApplicationsPage::showApplications(const QList<MachineryApplication>& applications)
{
    // This also takes out the stretch left by the previous run, which is why one is added again at
    // the end. That stretch holds a short list at the top of the column.
    clearMachineryLayout(m_cards);
    m_empty->setVisible(applications.isEmpty());
    m_scroll->setVisible(!applications.isEmpty());
    QWidget* host = m_scroll->widget();
    for (const MachineryApplication& a : applications) {
        // The connections below capture `a` by value, since the list it refers to may have been
        // replaced by the time a button is clicked.
        auto* card = new MachineryApplicationCard(a, m_ctx.router, host);
        if (card->earlyEnd)
            connect(card->earlyEnd, &QPushButton::clicked, this, [this, a] { spawn(this, earlyEndFlow(a)); });
        if (card->cancel)
            connect(card->cancel, &QPushButton::clicked, this, [this, a] { spawn(this, cancelFlow(a)); });
        m_cards->addWidget(card);
    }
    m_cards->addStretch(1);
}

// The application is taken by value so that it lives in the coroutine frame across both waits,
// even if its card is deleted meanwhile. Neither the store nor the page is touched after a wait
// until `self` has been checked.
QCoro::Task<void> MyApplicationsPage::cancelFlow(MachineryApplication application)
{
    QPointer<MyApplicationsPage> self(this);
    auto* dialog = new ModalDialog(QStringLiteral("确认取消"));
    dialog->setObjectName(QStringLiteral("cancelApplicationDialog"));
    dialog->addMessage(QStringLiteral("确认取消申请 \"%1\" 吗？").arg(application.applicationNo));
    dialog->addButton(QStringLiteral("返回"), QVariant(false), DialogButton::Text);
    dialog->addButton(QStringLiteral("确认取消"), QVariant(true), DialogButton::Filled)
        ->setProperty("fill", QStringLiteral("danger")); // white on the danger colour
    dialog->setBarrierDismissible(false);
    // An empty answer, meaning the dialog closed without a choice, counts as a refusal just like
    // the back button's false.
    const std::optional<QVariant> answer = co_await showOverlay(this, dialog);
    if (!self || !answer || !answer->toBool())
        co_return;
    MachineryActions& actions = m_ctx.store->read(machineryActionsProvider);
    std::optional<QString> failure;
    try {
        co_await actions.cancelApplication(application.id);
    } catch (...) {
        // current_exception() has a value only inside the handler, so the text is taken here and
        // shown below. Catching everything also keeps a failed request from leaving the coroutine
        // as an exception.
        failure = errorText(std::current_exception());
    }
    if (self)
        showSnackBar(self, failure.value_or(QStringLiteral("已取消")));
}

QCoro::Task<void> MyApplicationsPage::earlyEndFlow(MachineryApplication application)
{
    QPointer<MyApplicationsPage> self(this);
    const QString vehicle = application.vehicleDisplay();
    // Follows the same course as cancelFlow(), but the shared confirmation builds its own dialog
    // from the number, the planned start and the vehicle, and answers with a plain bool.
    const bool confirmed = co_await confirmEarlyEnd(this, application.applicationNo, application.scheduledStart, vehicle);
    if (!self || !confirmed)
        co_return;
    MachineryActions& actions = m_ctx.store->read(machineryActionsProvider);
    std::optional<QString> failure;
    try {
        co_await actions.earlyEnd(application.id);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (self)
        showSnackBar(self, failure.value_or(QStringLiteral("用车已结束")));
}

void MyApplicationsPage::paintEvent(QPaintEvent*)
{
    // Qt paints a parent before its children, so this fill lies behind everything else on the
    // page.
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_my_applications_page.cpp"
