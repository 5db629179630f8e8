/*
 * Shows one order's acceptance form and sends the opinion written in it. A click on the button
 * starts submit(), which checks the text, sends it, marks the order's detail as stale, awaits
 * ratingStep() and only then leaves the page. m_submitting spans that whole run and drives the
 * button through updateButton(). The page can be destroyed during any of the waits, so the
 * coroutines keep a QPointer to it and test that before they touch the page again.
 */
#include "pages/repair/trial_accept_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/rating_provider.h"
#include "providers/repair_provider.h"
#include "state/store.h"
#include "widgets/rating_sheet.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

TrialAcceptPage::TrialAcceptPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(ctx.store), m_orderId(ctx.intParam(QStringLiteral("orderId")))
{
    setObjectName(QStringLiteral("trialAcceptPage"));
    // submit() and ratingStep() use the store without testing it, so a page without one is refused
    // here.
    if (!m_store)
        throw std::logic_error("TrialAcceptPage needs a store");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("试车验收"), m_ctx.router, this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);

    auto* notice = new NoticeBox(QStringLiteral("directions_car"),
                                 QStringLiteral("维修已完成，请试车确认车辆恢复正常，填写验收意见后点击通过验收闭环工单。"),
                                 ColorRole::Gold, ColorRole::Text, content);
    notice->setObjectName(QStringLiteral("trialNotice"));
    body->addWidget(notice);

    auto* label = new QLabel(QStringLiteral("试车验收意见"), content);
    label->setObjectName(QStringLiteral("opinionLabel"));
    label->setFont(appFont(14, QFont::DemiBold));
    label->setProperty("fg", QStringLiteral("text"));
    body->addWidget(label);

    m_opinion = new QPlainTextEdit(content);
    m_opinion->setObjectName(QStringLiteral("opinionInput"));
    m_opinion->setPlaceholderText(QStringLiteral("请描述试车结果..."));
    // The prefilled opinion passes the check in submit() as it stands; the warning about a missing
    // opinion appears only after the text has been cleared or reduced to blanks.
    m_opinion->setPlainText(QStringLiteral("故障已消除，试车目前无问题，可以验收"));
    m_opinion->setAccessibleName(QStringLiteral("试车验收意见"));
    m_opinion->setTabChangesFocus(true);
    m_opinion->setFont(appFont(14));
    m_opinion->setProperty("bg", QStringLiteral("surface"));
    // Room for six lines of the font set above, plus 22 pixels: a line spacing of 20 gives 6 * 20
    // + 22 = 142. The font has to be set first, since the metrics are taken from it.
    m_opinion->setFixedHeight(QFontMetrics(m_opinion->font()).lineSpacing() * 6 + 22);
    body->addWidget(m_opinion);

    body->addSpacing(12);
    m_submit = new FilledActionButton(QStringLiteral("通过验收"), ColorRole::Success, 48, content);
    m_submit->setObjectName(QStringLiteral("acceptButton"));
    connect(m_submit, &QPushButton::clicked, this, [this] { spawn(this, submit()); });
    body->addWidget(m_submit);
    body->addStretch(1);

    scroll->setWidget(content);
    column->addWidget(scroll, 1);
}

void TrialAcceptPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

void TrialAcceptPage::updateButton()
{
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("通过验收"));
    m_submit->setEnabled(!m_submitting);
}

QCoro::Task<void> TrialAcceptPage::submit()
{
    // The flag is set before the first co_await, so a second call made while the first one is
    // suspended ends here and the order is not accepted twice.
    if (m_submitting)
        co_return;
    const QString opinion = m_opinion->toPlainText().trimmed();
    if (opinion.isEmpty()) {
        showSnackBar(this, QStringLiteral("请填写试车验收意见"));
        co_return;
    }
    // Members go away with the page, while these locals live in the coroutine frame. That is why
    // the invalidation below can still run after the page has been closed.
    QPointer<TrialAcceptPage> self(this);
    Store* store = m_store;
    Router* router = m_ctx.router;
    const qint64 id = m_orderId;
    m_submitting = true;
    updateButton();
    std::exception_ptr failure;
    try {
        RepairActions& actions = store->read(repairActionsProvider);
        co_await actions.verifyOrder(id, opinion);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        store->invalidate(orderDetailProvider(id)); // closed whether or not the page still shows
    if (!self)
        co_return;
    if (!failure) {
        showSnackBar(this, QStringLiteral("验收通过，工单已闭环"));
        // The button stays disabled during the rating. ratingStep() catches its own exceptions, so
        // a failed rating still lets the page close.
        co_await ratingStep(self, store, id);
        // Closed while the rating step ran: nothing more to do.
        if (!self)
            co_return;
        if (router)
            router->pop();
    } else {
        showSnackBar(this, errorText(failure));
    }
    // pop() may have destroyed the page. After a failed request the page is still open, and the
    // lines below enable the button again with the opinion kept for another try.
    if (!self)
        co_return;
    m_submitting = false;
    updateButton();
}

QCoro::Task<void> TrialAcceptPage::ratingStep(QPointer<TrialAcceptPage> self, Store* store, qint64 orderId)
{
    // The try covers both the fetch and the sheet, because the order is already accepted by now
    // and an error in either must not look like a failed acceptance.
    try {
        const QList<RatingTask> tasks = co_await store->fetch(myRatingTodosProvider);
        if (!self)
            co_return;
        if (ratingOwedFor(tasks, QStringLiteral("repair"), orderId))
            co_await showRatingSheet(self, store, orderId, QStringLiteral("repair"));
    } catch (...) {
        qWarning().noquote() << "[TrialAccept] 评价流程失败（不影响验收）: " + errorText(std::current_exception());
    }
}

#include "moc_trial_accept_page.cpp"
