// The bar at the foot of the external order detail page: the steps the user may take at the
// order's status, the dialogs before a change and the refresh after it.
#include "pages/external_repair/external_order_detail_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/external_repair_provider.h"
#include "providers/repair_provider.h"
#include "state/store.h"
#include "widgets/reject_reason_dialog.h"
#include "widgets/signature_pad.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <cmath>
#include <memory>

using externalorder::Step;
using externalorder::Tone;

namespace {

// Has the same value as the approve button's green on the approval card; change both together.
// Being a plain colour and not a ColorRole, it does not follow the palette.
const QColor kGreen(0x43, 0xA0, 0x47);

FilledActionButton* barButton(const externalorder::BarButton& spec, QWidget* parent)
{
    // The starting values are those of Tone::Danger, which is why its case below only breaks.
    PaletteColor fill = ColorRole::Danger;
    PaletteColor text = Qt::white;
    switch (spec.tone) {
    case Tone::Green:
        fill = kGreen;
        break;
    case Tone::Gold:
        fill = ColorRole::Gold;
        text = ColorRole::Bg;
        break;
    case Tone::Danger:
        break;
    case Tone::DangerOutline:
        // With a transparent fill, the red text and the border set further down are all that draw
        // this button.
        fill = PaletteColor(QColor(Qt::transparent));
        text = ColorRole::Danger;
        break;
    }
    auto* b = new FilledActionButton(spec.label, fill, 44, parent);
    // An equal share of the bar whatever the label's length.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setObjectName(QStringLiteral("actionButton"));
    b->setAccessibleName(spec.label);
    b->setFont(appFont(15, QFont::DemiBold));
    b->setTextColor(text);
    if (spec.tone == Tone::DangerOutline)
        b->setBorderColor(ColorRole::Danger);
    if (!spec.icon.isEmpty())
        b->setLeadingIcon(spec.icon);
    return b;
}

// A real number as typed; 0 when it does not read as one.
double realOrZero(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QLineEdit* quoteField(const QString& label, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    // The hint only steers an on-screen keyboard. Other text can still be typed or pasted, so the
    // values are parsed again when the dialog is submitted.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

QPlainTextEdit* textArea(const QString& hint, const QString& name, int lines, QWidget* parent)
{
    auto* field = new QPlainTextEdit(parent);
    field->setPlaceholderText(hint);
    field->setAccessibleName(name);
    // Tab moves on to the next control instead of typing a tab, so the dialog can be worked from
    // the keyboard.
    field->setTabChangesFocus(true);
    // The height is computed once from the font in use now: with a line spacing of 20, 4 lines
    // give 4 * 20 + 26 = 106 pixels.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * lines + 26);
    field->setMinimumWidth(320);
    return field;
}

} // namespace

// Outside the anonymous namespace: a member coroutine's frame holds it.
namespace externalorder {

struct QuoteInput {
    double amount = 0;
    double partsCost = 0;
    double laborCost = 0;
    QString detail;
    // Stays empty when the field is blank or not a whole number, so an estimate of 0 days can be
    // told from none given. The costs above have no such distinction and fall back to 0.
    std::optional<qint64> days;
};

} // namespace externalorder

namespace {

using externalorder::QuoteInput;

// "填写报价": the amount must read above 0, or the dialog stays open with "请填写报价金额"; the
// other fields go as typed. None when cancelled.
QCoro::Task<std::optional<QuoteInput>> askQuote(QWidget* context)
{
    auto* dialog = new ModalDialog(QStringLiteral("填写报价"));
    dialog->setObjectName(QStringLiteral("quoteDialog"));
    QWidget* panel = dialog->panel();
    // Captures by reference, which is sound only because the helper is called right here, before
    // the first suspension. The order of its calls is the order of the fields in the dialog.
    const auto labelled = [&](const QString& label, QWidget* field, const char* name) {
        field->setObjectName(QString::fromLatin1(name));
        auto* caption = new QLabel(label, panel);
        caption->setProperty("fg", QStringLiteral("text2"));
        caption->setBuddy(field);
        dialog->body()->addWidget(caption);
        dialog->body()->addWidget(field);
    };
    QLineEdit* amount = quoteField(QStringLiteral("报价金额 (¥)"), panel);
    QLineEdit* parts = quoteField(QStringLiteral("配件费用 (¥)"), panel);
    QLineEdit* labour = quoteField(QStringLiteral("人工工时费 (¥)"), panel);
    QLineEdit* days = quoteField(QStringLiteral("预估天数"), panel);
    QPlainTextEdit* detail = textArea(QString(), QStringLiteral("报价说明"), 2, panel);
    labelled(QStringLiteral("报价金额 (¥)"), amount, "quoteAmountInput");
    labelled(QStringLiteral("配件费用 (¥)"), parts, "partsCostInput");
    labelled(QStringLiteral("人工工时费 (¥)"), labour, "laborCostInput");
    labelled(QStringLiteral("预估天数"), days, "estimatedDaysInput");
    labelled(QStringLiteral("报价说明"), detail, "quoteDetailInput");
    // Shared between the submit handler, which fills it, and this coroutine, which reads it after
    // the dialog has closed, so it does not depend on which of the two goes away first.
    auto input = std::make_shared<QuoteInput>();
    dialog->addButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); }, DialogButton::Text);
    dialog->addButton(
        QStringLiteral("提交报价"),
        [=] {
            // Unreadable text gives 0 and "-5" gives -5, so the one test below refuses both.
            // Returning before finish() leaves the dialog up with everything the user typed.
            input->amount = realOrZero(amount->text());
            if (input->amount <= 0) {
                showSnackBar(dialog, QStringLiteral("请填写报价金额"));
                return;
            }
            input->partsCost = realOrZero(parts->text());
            input->laborCost = realOrZero(labour->text());
            input->detail = detail->toPlainText();
            // Whole numbers only: "3" gives 3, while "3.5" or a blank field gives no estimate and
            // raises no message.
            bool ok = false;
            const qint64 d = days->text().trimmed().toLongLong(&ok);
            input->days = ok ? std::optional<qint64>(d) : std::nullopt;
            // The answer itself carries only a flag; the values must already be in input when it
            // is sent.
            dialog->finish(true);
        },
        DialogButton::Filled);
    // Waits for the event loop, since the dialog is shown only by the call below. The field as
    // context cancels the timer if it is destroyed first.
    QTimer::singleShot(0, amount, [amount] { amount->setFocus(Qt::OtherFocusReason); });
    // After this wait only input is used, not the dialog or its fields, which may be gone by then.
    const std::optional<QVariant> answer = co_await showOverlay(context, dialog);
    if (!answer || !answer->toBool())
        co_return std::nullopt;
    co_return *input;
}

// "更新维修进度": the text trimmed, never blank ("请填写进度描述" keeps the dialog open). None
// when cancelled.
QCoro::Task<std::optional<QString>> askProgress(QWidget* context)
{
    auto* dialog = new ModalDialog(QStringLiteral("更新维修进度"));
    dialog->setObjectName(QStringLiteral("progressDialog"));
    QPlainTextEdit* field =
        textArea(QStringLiteral("请描述当前维修进度..."), QStringLiteral("维修进度"), 4, dialog->panel());
    field->setObjectName(QStringLiteral("progressInput"));
    dialog->body()->addWidget(field);
    dialog->addButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); }, DialogButton::Text);
    dialog->addButton(
        QStringLiteral("提交"),
        [dialog, field] {
            // Trimmed before the test, so spaces and line breaks alone count as empty and the
            // caller gets text without blank edges.
            const QString text = field->toPlainText().trimmed();
            if (text.isEmpty()) {
                showSnackBar(dialog, QStringLiteral("请填写进度描述"));
                return;
            }
            // The answer is the text itself, so no shared object is needed as in askQuote().
            dialog->finish(text);
        },
        DialogButton::Filled);
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    const std::optional<QVariant> answer = co_await showOverlay(context, dialog);
    // Only the submit button finishes with a string. Any other answer is taken as a cancel, and
    // not converted to text that would then be sent.
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace

void ExternalOrderDetailPage::buildActionBar(const ExternalRepairOrder& order, const User& user)
{
    // barButtons() decides which steps this user has at the order's status; this loop only draws
    // them. It adds to m_actionRow without emptying it, so the caller must clear the old buttons
    // before building again.
    for (const externalorder::BarButton& spec : externalorder::barButtons(user, order)) {
        FilledActionButton* b = barButton(spec, actionBar());
        // The state is taken once, at build time; a later change of busy() does not reach the
        // button from here.
        b->setEnabled(!busy());
        // The handler needs its own copy of the step, because spec refers into a list that is gone
        // after the loop.
        const Step step = spec.step;
        connect(b, &QPushButton::clicked, this, [this, step] { run(step); });
        m_actionRow->addWidget(b, 1);
        // A widget created under a parent that is already visible starts hidden.
        b->show();
    }
}

// Starts the coroutine for the tapped step and returns without waiting for it. Accepting the work,
// completing and marking urgent go straight to runChange(); the other steps have a coroutine of
// their own that first collects what they need.
void ExternalOrderDetailPage::run(Step step)
{
    ExternalRepairActions& actions = m_store->read(externalRepairActionsProvider);
    const qint64 id = m_orderId;
    // There is no default case, so a compiler that checks enum switches can point out a step added
    // without a branch here.
    switch (step) {
    case Step::AcceptWork:
        spawn(this, runChange(actions.acceptCompletion(id), outcome(QStringLiteral("已验收"), {}, {})));
        return;
    case Step::Approve:
        spawn(this, doApprove());
        return;
    case Step::Reject:
        spawn(this, doReject());
        return;
    case Step::AcceptOrder:
        spawn(this, doAcceptOrder());
        return;
    case Step::Quote:
        spawn(this, doQuote());
        return;
    case Step::Progress:
        spawn(this, doProgress());
        return;
    case Step::Complete:
        spawn(this, runChange(actions.completeOrder(id), outcome(QStringLiteral("已完工"), {}, {})));
        return;
    case Step::DispatcherApprove:
        spawn(this, doDispatcherApprove());
        return;
    case Step::DispatcherReject:
        spawn(this, doDispatcherReject());
        return;
    case Step::DispatcherPassQuote:
        spawn(this, doDispatcherPassQuote());
        return;
    case Step::DispatcherRejectQuote:
        spawn(this, doDispatcherRejectQuote());
        return;
    case Step::MarkUrgent:
        spawn(this, runChange(actions.markUrgent(id), outcome(QStringLiteral("已标记加急"), {}, {})));
        return;
    }
}

// ---- running a change ----------------------------------------------------------------------

ExternalOrderDetailPage::Outcome ExternalOrderDetailPage::outcome(QString success,
                                                                  std::optional<PaletteColor> successColor,
                                                                  std::optional<PaletteColor> failureColor,
                                                                  bool signedStep)
{
    // The refresh captures the store and the id, not the page, so it does not need the page to
    // exist when it runs. The store has to outlive it. Only this order's detail is invalidated
    // here.
    Store* store = m_store;
    const qint64 id = m_orderId;
    return Outcome(std::move(success), successColor, failureColor,
                   [store, id] { store->invalidate(externalOrderDetailProvider(id)); }, signedStep);
}

// The title is taken by value because a coroutine keeps its parameters in its frame; a reference
// to the caller's temporary could dangle across the wait.
QCoro::Task<std::optional<QString>> ExternalOrderDetailPage::askDispatcherReason(QString title)
{
    QPointer<ExternalOrderDetailPage> self(this);
    const std::optional<QString> typed =
        co_await askReason(this, title, QStringLiteral("请填写驳回原因"), {}, QStringLiteral("确认驳回"), false);
    // A closed page, a cancelled dialog and a blank reason all come back as none, so callers have
    // one case to handle. Any reason returned is trimmed and has text.
    if (!self || !typed || typed->trimmed().isEmpty())
        co_return std::nullopt;
    co_return typed->trimmed();
}

// ---- the steps with a dialog or a signature ------------------------------------------------

QCoro::Task<void> ExternalOrderDetailPage::doApprove()
{
    // The signature comes first: without one, nothing is sent. Nothing is awaited before the
    // members are used, so this step needs no guard on the page.
    const std::optional<QString> signature = signatureOrWarn(QStringLiteral("请先签字"));
    if (!signature)
        co_return;
    ExternalRepairActions& actions = m_store->read(externalRepairActionsProvider);
    // Approval and rejection share approveQuote(): here it gets true, no reason and the signature,
    // and doReject() passes false with a reason and no signature. The last argument of outcome()
    // marks the step as signed.
    co_await runChange(actions.approveQuote(m_orderId, true, std::nullopt, *signature),
                       outcome(QStringLiteral("审批通过"), PaletteColor(ColorRole::Success),
                               PaletteColor(ColorRole::Danger), true));
}

QCoro::Task<void> ExternalOrderDetailPage::doReject()
{
    // The coroutine does not keep the page alive, and the page can be closed while the dialog
    // waits. The guard must be tested after the wait and before any member is touched, here and in
    // the other steps that ask first.
    QPointer<ExternalOrderDetailPage> self(this);
    const std::optional<QString> reason = co_await askRejectReason(this, QStringLiteral("驳回原因"));
    if (!self || !reason)
        co_return;
    ExternalRepairActions& actions = m_store->read(externalRepairActionsProvider);
    co_await runChange(actions.approveQuote(m_orderId, false, *reason), outcome(QStringLiteral("已驳回"), {}, {}));
}

QCoro::Task<void> ExternalOrderDetailPage::doAcceptOrder()
{
    QPointer<ExternalOrderDetailPage> self(this);
    ConfirmOptions options;
    options.confirmText = QStringLiteral("确认接单");
    const std::optional<bool> ok = co_await confirmDialog(this, QStringLiteral("确认接单"),
                                                          QStringLiteral("确认接单该工单吗？接单后请提交报价。"), options);
    // Three things stop the step: the page is gone, the dialog was closed without an answer, or
    // the answer was no.
    if (!self || !ok || !*ok)
        co_return;
    ExternalRepairActions& actions = m_store->read(externalRepairActionsProvider);
    co_await runChange(actions.acceptOrder(m_orderId), outcome(QStringLiteral("接单成功，请提交报价"), {}, {}));
}

QCoro::Task<void> ExternalOrderDetailPage::doQuote()
{
    QPointer<ExternalOrderDetailPage> self(this);
    const std::optional<externalorder::QuoteInput> quote = co_await askQuote(this);
    if (!self || !quote)
        co_return;
    // Read after the dialog and not before it, so no reference into the store is held while the
    // user is typing.
    ExternalRepairActions& actions = m_store->read(externalRepairActionsProvider);
    // askQuote() has already ensured an amount above 0. Costs that did not read as numbers arrive
    // as 0, and unreadable days as none.
    co_await runChange(actions.submitQuote(m_orderId, quote->amount, quote->partsCost, quote->laborCost, quote->detail,
                                           quote->days),
                       outcome(QStringLiteral("报价已提交，等待报修人审批"), {}, {}));
}

QCoro::Task<void> ExternalOrderDetailPage::doProgress()
{
    QPointer<ExternalOrderDetailPage> self(this);
    const std::optional<QString> text = co_await askProgress(this);
    if (!self || !text)
        co_return;
    ExternalRepairActions& actions = m_store->read(externalRepairActionsProvider);
    // The text needs no further check, as askProgress() returns it trimmed and never blank.
    co_await runChange(actions.updateProgress(m_orderId, *text), outcome(QStringLiteral("进度已更新"), {}, {}));
}

QCoro::Task<void> ExternalOrderDetailPage::doDispatcherApprove()
{
    // The service is held by value in this coroutine's frame, so it lasts until the awaited change
    // is done. This approval asks for neither a confirmation nor a signature; the tap sends it.
    RepairService service = m_store->read(repairServiceProvider);
    co_await runChange(service.dispatcherApproveExternal(m_orderId),
                       outcome(QStringLiteral("审批通过"), PaletteColor(ColorRole::Success), PaletteColor(ColorRole::Danger)));
}

QCoro::Task<void> ExternalOrderDetailPage::doDispatcherReject()
{
    QPointer<ExternalOrderDetailPage> self(this);
    const std::optional<QString> reason = co_await askDispatcherReason(QStringLiteral("驳回原因"));
    // The reason is none when the page has gone, but the page's own guard is still tested first,
    // as m_store is a member.
    if (!self || !reason)
        co_return;
    RepairService service = m_store->read(repairServiceProvider);
    co_await runChange(service.dispatcherRejectExternal(m_orderId, *reason),
                       outcome(QStringLiteral("已驳回"), PaletteColor(ColorRole::Warning), PaletteColor(ColorRole::Danger)));
}

QCoro::Task<void> ExternalOrderDetailPage::doDispatcherPassQuote()
{
    // Unlike doDispatcherApprove(), passing a quote needs a signature, and without one the step
    // ends before any request.
    const std::optional<QString> signature = signatureOrWarn(QStringLiteral("请先签字"));
    if (!signature)
        co_return;
    RepairService service = m_store->read(repairServiceProvider);
    // Marked as signed like doApprove(), the other step that sends a signature. The success text
    // tells the user that the order now goes on to a further approval.
    co_await runChange(service.dispatcherReviewQuoteExternal(m_orderId, *signature),
                       outcome(QStringLiteral("审核通过，已流转至科级审批"), PaletteColor(ColorRole::Success),
                               PaletteColor(ColorRole::Danger), true));
}

QCoro::Task<void> ExternalOrderDetailPage::doDispatcherRejectQuote()
{
    QPointer<ExternalOrderDetailPage> self(this);
    // Uses the same reason dialog as doDispatcherReject() under another title, so a blank reason
    // ends this step too.
    const std::optional<QString> reason = co_await askDispatcherReason(QStringLiteral("驳回报价原因"));
    if (!self || !reason)
        co_return;
    RepairService service = m_store->read(repairServiceProvider);
    // This turns down the quote and not the order: the message says it went back to the repair
    // shop, and a separate service call is used for it. Success shows in the warning colour, as
    // for the other dispatcher rejection.
    co_await runChange(service.dispatcherRejectQuoteExternal(m_orderId, *reason),
                       outcome(QStringLiteral("已驳回至修理厂"), PaletteColor(ColorRole::Warning),
                               PaletteColor(ColorRole::Danger)));
}
