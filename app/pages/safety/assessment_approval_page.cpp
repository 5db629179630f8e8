/*
 * Lists the assessments that wait for a decision and lets the user approve or reject each one. A
 * card only emits signals; buildCard() ties them to the page's approve() and reject(). Approving
 * asks for a signature and rejecting asks for a reason, and both then go through decide(), which
 * sends the answer and refreshes the queue. The queue can be rebuilt while a dialog or request is
 * open, so the coroutines hold the card in a QPointer and check after each wait that page and card
 * are still there.
 */
#include "pages/safety/assessment_approval_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/safety/assessment_card.h"
#include "providers/admin_provider.h"
#include "providers/safety_provider.h"
#include "services/safety_service.h"
#include "widgets/reject_reason_dialog.h"
#include "widgets/signature_pad.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// ---- card ------------------------------------------------------------------------------------

AssessmentApprovalCard::AssessmentApprovalCard(const Assessment& notice, QWidget* parent)
    : Card(Style{.radius = 8, .padding = 14}, parent), m_notice(notice)
{
    setObjectName(QStringLiteral("assessmentApprovalCard"));
    setAccessibleName(notice.assessNo + QLatin1Char(' ') + notice.title);
    QVBoxLayout* body = this->body();
    body->setSpacing(8);
    // Every card of this queue waits for a decision, whatever its record says.
    addAssessmentCardHead(body, this, notice, QStringLiteral("待审批"), ColorRole::Warning, 2);

    if (!notice.content.isEmpty()) {
        auto* content = new ElidedLabel(notice.content, 2, this);
        content->setObjectName(QStringLiteral("assessmentContent"));
        content->setFont(appFont(13));
        content->setProperty("fg", "text2");
        body->addWidget(content);
    }
    // The photo list is optional; a missing list and an empty one both leave the count out.
    if (notice.photos && !notice.photos->isEmpty()) {
        auto* photos = roleLabel(QStringLiteral("%1 张照片").arg(notice.photos->size()), 12, "text2", this);
        photos->setObjectName(QStringLiteral("assessmentPhotoCount"));
        body->addWidget(photos);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_reject = new QPushButton(QStringLiteral("驳回"), this);
    m_reject->setObjectName(QStringLiteral("assessmentReject"));
    m_reject->setProperty("variant", QStringLiteral("outlined"));
    m_reject->setProperty("fg", QStringLiteral("danger"));
    m_approve = new QPushButton(QStringLiteral("通过（需签字）"), this);
    m_approve->setObjectName(QStringLiteral("assessmentApprove"));
    for (QPushButton* b : {m_reject, m_approve}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAccessibleName(b->text());
        buttons->addWidget(b, 1);
    }
    // The card passes its clicks on as signals and sends nothing itself, because the dialogs and
    // the request belong to the page.
    connect(m_reject, &QPushButton::clicked, this, &AssessmentApprovalCard::rejectRequested);
    connect(m_approve, &QPushButton::clicked, this, &AssessmentApprovalCard::approveRequested);
    body->addLayout(buttons);

    m_detail = new QPushButton(QStringLiteral("查看详情"), this);
    m_detail->setObjectName(QStringLiteral("assessmentDetail"));
    m_detail->setProperty("variant", QStringLiteral("text"));
    m_detail->setIcon(AppIcons::icon(QStringLiteral("open_in_new"), 14, AppColors::gold()));
    m_detail->setFont(appFont(12));
    m_detail->setCursor(Qt::PointingHandCursor);
    m_detail->setAccessibleName(m_detail->text());
    connect(m_detail, &QPushButton::clicked, this, &AssessmentApprovalCard::openRequested);
    body->addWidget(m_detail, 0, Qt::AlignHCenter);
}

// Locks both decision buttons, so that neither a repeated nor an opposite decision can be started
// from this card while one is being sent. The detail button stays usable, since it only opens
// another page.
void AssessmentApprovalCard::setBusy(bool busy)
{
    m_busy = busy;
    m_reject->setEnabled(!busy);
    m_approve->setEnabled(!busy);
}

// ---- signature dialog ------------------------------------------------------------------------

AssessmentSignDialog::AssessmentSignDialog(const QString& savedSignature, QWidget* parent)
    : ModalDialog(QStringLiteral("处室审批签字"), parent)
{
    setObjectName(QStringLiteral("assessmentSignDialog"));
    // A click beside the dialog must not close it and lose a signature that is half drawn.
    setBarrierDismissible(false);
    auto* content = new QWidget(panel());
    content->setFixedWidth(360);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* hint = roleLabel(QStringLiteral("请手写签名，将印在 PDF 通报单上"), 12, "text2", content);
    hint->setWordWrap(true);
    column->addWidget(hint);
    m_pad = new SignaturePad(savedSignature, content);
    // The signature is taken over when the pad reports it as saved, so strokes that have not been
    // confirmed in the pad do not count yet.
    connect(m_pad, &SignaturePad::saved, this, [this](const QString& png) { m_signature = png; });
    column->addWidget(m_pad);
    body()->addWidget(content);

    m_cancel = addButton(QStringLiteral("取消"), [this] { dismiss(); }, DialogButton::Text);
    m_confirm = addButton(
        QStringLiteral("确认通过"),
        [this] {
            // Without a signature the dialog stays open and only shows the hint, so the user can
            // sign and confirm again.
            if (m_signature.isEmpty()) {
                showSnackBar(this, QStringLiteral("请先签字（画板内点「确认签名」）"));
                return;
            }
            // The signature becomes the dialog's answer, which approve() receives as a QVariant
            // from showOverlay().
            finish(m_signature);
        },
        DialogButton::Filled);
}

// ---- page ------------------------------------------------------------------------------------

AssessmentApprovalPage::AssessmentApprovalPage(const PageContext& ctx, QWidget* parent)
    : QueuePage(ctx, QStringLiteral("考核审批"), new EmptyState(QStringLiteral("暂无待审批考核"), QStringLiteral("check_circle_outline")),
                parent)
{
    setObjectName(QStringLiteral("assessmentApprovalPage"));
    // The provider supplies the pending assessments, and buildCard() turns each one into its card.
    follow<Assessment>(pendingAssessmentsProvider, [this](const Assessment& a) { return buildCard(a); });
}

QWidget* AssessmentApprovalPage::buildCard(const Assessment& notice)
{
    auto* card = new AssessmentApprovalCard(notice);
    // The handlers hand this guarded pointer to the coroutines, which may still be waiting when
    // the card is deleted. Opening the detail needs only the id, so that handler copies the number
    // and does not depend on the card.
    QPointer<AssessmentApprovalCard> guard(card);
    connect(card, &AssessmentApprovalCard::approveRequested, this, [this, guard] { spawn(this, approve(guard)); });
    connect(card, &AssessmentApprovalCard::rejectRequested, this, [this, guard] { spawn(this, reject(guard)); });
    const qint64 id = notice.id;
    connect(card, &AssessmentApprovalCard::openRequested, this, [this, id] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/safety/assessment/detail/%1").arg(id));
    });
    return card;
}

QCoro::Task<void> AssessmentApprovalPage::approve(QPointer<AssessmentApprovalCard> card)
{
    QPointer<AssessmentApprovalPage> self(this);
    SafetyService service = m_ctx.store->read(safetyServiceProvider);
    QString saved;
    // The saved signature is only a convenience. If loading it fails, the error is logged, the
    // string stays empty and the dialog opens for a new signature.
    try {
        saved = co_await service.getSavedSignature();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("[Assessment] 签名预加载失败: %1").arg(errorText(std::current_exception()));
    }
    // The queue may have changed during the load, and a dialog for a card that has gone would ask
    // for a decision on nothing.
    if (!self || !isShown(card))
        co_return;
    const std::optional<QVariant> answer = co_await showOverlay(this, new AssessmentSignDialog(saved));
    // Only "确认通过" answers; "取消" after the pad's "确认签名" decides nothing.
    if (!self || !isShown(card) || !answer || answer->toString().isEmpty())
        co_return;
    // An approval carries the signature and an empty reason; reject() passes the reverse.
    co_await decide(card, true, QString(), answer->toString());
}

// Asks for the reason first. A dialog closed without one returns no value, and then nothing is
// sent and the card stays as it was.
QCoro::Task<void> AssessmentApprovalPage::reject(QPointer<AssessmentApprovalCard> card)
{
    QPointer<AssessmentApprovalPage> self(this);
    const std::optional<QString> reason = co_await askRejectReason(this, QStringLiteral("驳回原因"), ConfirmLabel::White);
    if (!self || !isShown(card) || !reason)
        co_return;
    co_await decide(card, false, *reason, QString());
}

// Shared last step of approve() and reject(). Both test the card directly before calling, with no
// wait in between, so it can be used here at once; after the request it has to be tested again.
QCoro::Task<void> AssessmentApprovalPage::decide(QPointer<AssessmentApprovalCard> card, bool approved, QString reason,
                                                 QString signature)
{
    QPointer<AssessmentApprovalPage> self(this);
    card->setBusy(true);
    Store* store = m_ctx.store;
    SafetyActionsNotifier& actions = store->read(safetyActionsProvider);
    const SafetyActionsState outcome =
        co_await actions.approveAssessment(card->notice().id, approved, reason, signature);
    // Nothing more once the card has gone, also when a new answer rebuilt the queue meanwhile.
    if (!self || !isShown(card))
        co_return;
    // A failure is read from the outcome's error field. The queue is then not refreshed, and the
    // card's buttons are enabled again below so that the decision can be repeated.
    if (outcome.error) {
        showSnackBar(this, errorText(*outcome.error));
    } else {
        showSnackBar(this, approved ? QStringLiteral("已通过，通知已下发") : QStringLiteral("已驳回"));
        // The decided assessment no longer belongs in the pending list, and the dashboard data is
        // refreshed along with it. A failed request leaves both as they are.
        store->invalidate(pendingAssessmentsProvider);
        store->invalidate(adminDashboardProvider);
    }
    card->setBusy(false);
}

#include "moc_assessment_approval_page.cpp"
