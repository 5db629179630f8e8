/*
 * Shows quotes waiting for approval as a queue of cards and lets the approver send one back with a
 * reason. One page class and one card class serve both approval levels; the level selects the
 * texts, the provider behind the queue and the action that is called. A card does no work itself:
 * it emits a signal, and the page opens the order or starts the rejection coroutine. That
 * coroutine waits twice, for the dialog and for the action, and after each wait checks what still
 * exists before touching it. A successful rejection invalidates the queue and the admin dashboard.
 */
#include "pages/repair/pending_approval_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/admin_provider.h"
#include "providers/repair_provider.h"
#include "widgets/reject_reason_dialog.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

// Named, not anonymous: a coroutine frame holds it (GCC's -Wsubobject-linkage in a batch).
namespace pending_approval_detail {
// What the two levels do differently.
struct LevelTexts {
    // textsFor() fills these fields by position and all are strings, so a changed order here would
    // compile and silently swap texts.
    QString title;
    QString empty;
    QString reject;
    QString dialogTitle;
    QString success;
};
} // namespace pending_approval_detail

using pending_approval_detail::LevelTexts;

namespace {

// Division has its own set; any other level gets the section texts.
LevelTexts textsFor(ApprovalLevel level)
{
    if (level == ApprovalLevel::Division)
        return {QStringLiteral("处室审批"), QStringLiteral("暂无待审批工单"), QStringLiteral("驳回至科级"),
                QStringLiteral("驳回原因（退回科级复核）"), QStringLiteral("已驳回至科级复核")};
    return {QStringLiteral("待审批报价"), QStringLiteral("暂无待审批报价"), QStringLiteral("驳回"),
            QStringLiteral("驳回原因"), QStringLiteral("已驳回")};
}

// Used both to follow the queue and to invalidate it, which keeps the two on the same provider.
const QueryDef<QList<RepairOrder>>& queueOf(ApprovalLevel level)
{
    return level == ApprovalLevel::Division ? pendingDeptApprovalProvider : pendingApprovalProvider;
}

QLabel* label(const QString& text, int px, const char* role, QWidget* parent, int weight = QFont::Normal)
{
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(px, weight));
    // Stores the name of a colour role, not a colour; no colour is set on the label here.
    l->setProperty("fg", role);
    return l;
}

// The quote's box: the accent colour at 8 % behind it.
class QuoteBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints the background only. The labels inside are child widgets, which Qt draws on top
    // afterwards.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = AppColors::gold();
        // Changes the local copy, so the shared accent colour keeps its own opacity.
        tint.setAlphaF(0.08);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, tint);
    }
};

} // namespace

// ---- ApprovalCard ---------------------------------------------------------------------------

ApprovalCard::ApprovalCard(const RepairOrder& order, ApprovalLevel level, QWidget* parent)
    : Card(Style{.padding = 14}, parent), m_order(order)
{
    // Division cards differ in five places: no urgent tag, a plain shop label, a prefix before the
    // quote detail, another reject text and an extra link at the bottom.
    const bool division = level == ApprovalLevel::Division;
    setObjectName(QStringLiteral("approvalCard"));
    setAccessibleName(order.orderNo);
    QVBoxLayout* body = this->body();
    body->setSpacing(8);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(new IconView(QStringLiteral("directions_car"), 18, ColorRole::Gold, this));
    // An order without a plate still gets a readable heading.
    auto* plate = label(order.plateNumber.value_or(QStringLiteral("未知")), 15, "text", this, QFont::DemiBold);
    plate->setObjectName(QStringLiteral("approvalPlate"));
    first->addWidget(plate);
    if (order.isUrgent && !division) {
        auto* urgent = new Pill(QStringLiteral("加急"), ColorRole::Danger, Pill::Kind::Tinted, this);
        urgent->setObjectName(QStringLiteral("approvalUrgent"));
        urgent->setFontPixelSize(10);
        urgent->setRadius(4);
        first->addWidget(urgent);
    }
    first->addStretch(1);
    auto* number = label(order.orderNo, 12, "text2", this);
    number->setObjectName(QStringLiteral("approvalOrderNo"));
    first->addWidget(number);
    body->addLayout(first);

    auto* people = new QHBoxLayout;
    people->setSpacing(4);
    people->addWidget(new IconView(QStringLiteral("person"), 14, ColorRole::Text2, this));
    auto* driver = label(order.driverName.value_or(QString()), 12, "text2", this);
    driver->setObjectName(QStringLiteral("approvalDriver"));
    people->addWidget(driver);
    people->addSpacing(12);
    people->addWidget(new IconView(QStringLiteral("build"), 14, ColorRole::Text2, this));
    const QString shopName = order.repairShopName.value_or(QString());
    // On section cards the shop name is cut to one line, while division cards show it in full. The
    // elided label does not come from label(), so its font and colour role are set separately
    // below.
    QLabel* shop = division ? label(shopName, 12, "text2", this) : new ElidedLabel(shopName, 1, this);
    shop->setObjectName(QStringLiteral("approvalShop"));
    if (!division) {
        shop->setFont(appFont(12));
        shop->setProperty("fg", "text2");
        // The stretch factor gives the elided name the rest of the row. In the other branch the
        // name keeps its natural width and an empty stretch fills up.
        people->addWidget(shop, 1);
    } else {
        people->addWidget(shop);
        people->addStretch(1);
    }
    body->addLayout(people);

    // Limited to two lines, so a long description cannot stretch the card.
    auto* fault = new ElidedLabel(order.faultDescription, 2, this);
    fault->setObjectName(QStringLiteral("approvalFault"));
    fault->setFont(appFont(13));
    fault->setProperty("fg", "text2");
    body->addWidget(fault);

    auto* box = new QuoteBox(this);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 10, 12, 10);
    boxRow->setSpacing(4);
    // The texts in this row have sizes 13, 20 and 12; aligning them on the baseline makes them
    // read as one line.
    boxRow->addWidget(label(QStringLiteral("报价金额："), 13, "text2", box), 0, Qt::AlignBaseline);
    // Two decimals in every case: 1234.5 becomes "¥1234.50", and a missing amount shows as
    // "¥0.00".
    auto* amount = label(QStringLiteral("¥") + QString::number(order.quoteAmount.value_or(0.0), 'f', 2), 20, "gold",
                         box, QFont::Bold);
    amount->setObjectName(QStringLiteral("approvalAmount"));
    boxRow->addWidget(amount, 0, Qt::AlignBaseline);
    boxRow->addStretch(1);
    if (order.estimatedDays) {
        auto* days = label(QStringLiteral("预计 %1 天").arg(*order.estimatedDays), 12, "text2", box);
        days->setObjectName(QStringLiteral("approvalDays"));
        boxRow->addWidget(days, 0, Qt::AlignBaseline);
    }
    body->addWidget(box);

    // Absent and empty are treated alike; otherwise an empty detail would leave a blank row, or
    // the bare prefix on a division card.
    if (order.quoteDetail && !order.quoteDetail->isEmpty()) {
        const QString text = division ? QStringLiteral("报价说明：") + *order.quoteDetail : *order.quoteDetail;
        auto* detail = new ElidedLabel(text, 2, this);
        detail->setObjectName(QStringLiteral("approvalQuoteDetail"));
        detail->setFont(appFont(12));
        detail->setProperty("fg", "text2");
        body->addWidget(detail);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_reject = new QPushButton(textsFor(level).reject, this);
    m_reject->setObjectName(QStringLiteral("approvalReject"));
    m_reject->setProperty("variant", QStringLiteral("outlined"));
    m_reject->setProperty("fg", QStringLiteral("danger"));
    m_detail = new QPushButton(QStringLiteral("报价详情"), this);
    m_detail->setObjectName(QStringLiteral("approvalDetail"));
    // The equal stretch factors share the row's width between both buttons. The accessible names
    // are read from the texts, so the texts have to be set before this loop.
    for (QPushButton* b : {m_reject, m_detail}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAccessibleName(b->text());
        buttons->addWidget(b, 1);
    }
    // Forwarded as signals because the card knows neither the store nor the router;
    // ApprovalQueuePage::buildCard() connects them.
    connect(m_reject, &QPushButton::clicked, this, &ApprovalCard::rejectRequested);
    connect(m_detail, &QPushButton::clicked, this, &ApprovalCard::openRequested);
    body->addLayout(buttons);

    // m_more is created at division level only, so code using it must allow for section cards. It
    // emits the same signal as the detail button.
    if (division) {
        m_more = new QPushButton(QStringLiteral("查看详情"), this);
        m_more->setObjectName(QStringLiteral("approvalMore"));
        m_more->setProperty("variant", QStringLiteral("text"));
        m_more->setFont(appFont(12));
        m_more->setCursor(Qt::PointingHandCursor);
        m_more->setAccessibleName(m_more->text());
        connect(m_more, &QPushButton::clicked, this, &ApprovalCard::openRequested);
        body->addWidget(m_more, 0, Qt::AlignHCenter);
    }
}

// ---- the pages ------------------------------------------------------------------------------

ApprovalQueuePage::ApprovalQueuePage(const PageContext& ctx, ApprovalLevel level, QWidget* parent)
    : QueuePage(ctx, textsFor(level).title, new EmptyState(textsFor(level).empty, QStringLiteral("check_circle_outline")),
                parent),
      m_level(level)
{
    // The base class took its texts from the level parameter because m_level is initialised after
    // it. From here on buildCard() can rely on m_level.
    follow<RepairOrder>(queueOf(level), [this](const RepairOrder& order) { return buildCard(order); });
}

QWidget* ApprovalQueuePage::buildCard(const RepairOrder& order)
{
    auto* card = new ApprovalCard(order, m_level);
    // The click handler runs long after this call, when the order reference may no longer be
    // valid, so it captures the id by value.
    const qint64 id = order.id;
    // Capturing the bare pointer works because the card itself is the sender: when it is
    // destroyed, the connection goes with it.
    connect(card, &ApprovalCard::rejectRequested, this, [this, card] { showRejectDialog(card); });
    connect(card, &ApprovalCard::openRequested, this, [this, id] {
        // Without a router a click does nothing. With one, order 42 opens "/repair/detail/42".
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/repair/detail/%1").arg(id));
    });
    return card;
}

void ApprovalQueuePage::showRejectDialog(ApprovalCard* card) { spawn(this, reject(card->order(), card)); }

// The order is taken by value and the card as a QPointer because both live in the coroutine frame
// across the waits. The queue may be rebuilt while the dialog is open, which would leave a
// reference into the old card dangling.
QCoro::Task<void> ApprovalQueuePage::reject(RepairOrder order, QPointer<ApprovalCard> card)
{
    // Turns null if the page is destroyed during a wait. It has to be tested before any member is
    // used again.
    QPointer<ApprovalQueuePage> self(this);
    const LevelTexts texts = textsFor(m_level);

    // A fresh dialog and field each time: nothing typed for one order shows for the next.
    const std::optional<QString> reason = co_await askRejectReason(this, texts.dialogTitle, ConfirmLabel::White);
    // Either the page has gone or no reason was given, as on cancelling; no request is sent in
    // both cases.
    if (!self || !reason)
        co_return;

    Store* store = m_ctx.store;
    RepairActions& actions = store->read(repairActionsProvider);
    std::exception_ptr failure;
    try {
        // Rejecting uses the same calls as approving, with false as the decision. Each level has
        // its own call.
        if (m_level == ApprovalLevel::Division)
            co_await actions.deptApproveQuote(order.id, false, *reason);
        else
            co_await actions.approveQuote(order.id, false, *reason);
    } catch (...) {
        // Kept for later, because the page and the card must be checked before a message can be
        // shown.
        failure = std::current_exception();
    }
    // Nothing more once the card has gone, also when a new answer rebuilt the queue meanwhile.
    if (!self || !isShown(card))
        co_return;
    // On failure nothing is invalidated: the card stays in place and the rejection can be tried
    // again.
    if (failure) {
        showSnackBar(this, errorText(failure));
        co_return;
    }
    showSnackBar(this, texts.success);
    // The rejected order should leave this queue, and the dashboard is refreshed along with it.
    // Reading m_level is fine here, as self was checked above.
    store->invalidate(queueOf(m_level));
    store->invalidate(adminDashboardProvider);
}

// The section-level variant: the level passed to the base class decides all behaviour, and just
// the object name is added here.
PendingApprovalPage::PendingApprovalPage(const PageContext& ctx, QWidget* parent)
    : ApprovalQueuePage(ctx, ApprovalLevel::Section, parent)
{
    setObjectName(QStringLiteral("pendingApprovalPage"));
}

#include "moc_pending_approval_page.cpp"
