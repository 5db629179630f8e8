// The department leader's queue: the cards, the signature dialog (the saved signature offered,
// no approval without a handed-over signature, "取消" deciding nothing), the reason dialog,
// each card's decision with its own busy flag, and what a decision reloads.
#include "widgets/ui/overlay_host.h"
#include "assessment_page_world.h"

#include "providers/admin_provider.h"
#include "support/images.h"
#include "widgets/signature_pad.h"
#include "widgets/status_badge.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace assessmenttest;

namespace {

// A tiny PNG as the server keeps a signature.
QString signaturePng()
{
    // The picture travels as bare base64 text with no data-URL prefix. This one form serves both
    // as the server's stored signature and as what the pad hands over.
    return QString::fromLatin1(testsupport::pngOf(Qt::darkBlue, QSize(40, 20)).toBase64());
}

// An opened queue page with its world. The constructor returns only after the first load and the
// first dashboard read were waited for, so tests can count later requests from a known start of
// one each.
struct Queue {
    AssessmentWorld w{{.role = QStringLiteral("dept_leader")}};
    AssessmentApprovalPage* page = nullptr;
    // Declared after w and so destroyed before it: the object given to the store's watch is gone
    // before the store's world is.
    QObject watcher;

    explicit Queue(const QByteArray& pending = kNotices)
    {
        // The answers must be in place before the page opens, since opening it is what sends the
        // first request for the queue.
        w.server.on("GET", "/api/safety/pending-assessments", FakeResponse::json(ok(pending)));
        w.server.on("GET", "/api/admin/dashboard", FakeResponse::json(ok("{}")));
        page = w.open<AssessmentApprovalPage>(QStringLiteral("/safety/assessment/pending"));
        w.waitUntil([this] { return page->view()->state() == AsyncView::State::Data; });
        // The management dashboard is on screen somewhere: its figures reload after a decision.
        w.store->watch(adminDashboardProvider, &watcher, [] {});
        // This sets the base for the reload check: one dashboard read now, so a count of two later
        // means exactly one reload.
        w.waitUntil([this] { return w.count("GET", "/admin/dashboard") == 1; });
    }

    // Looks the card up on each call, so no pointer has to survive a reload of the queue. An index
    // past the end gives null.
    AssessmentApprovalCard* card(int i) const { return qobject_cast<AssessmentApprovalCard*>(page->cards().value(i)); }
    template<class Dialog>
    Dialog* dialog() const
    {
        // Null both when nothing is open and when the top entry is another kind of dialog, so the
        // call can serve as a wait condition.
        return qobject_cast<Dialog*>(w.topEntry());
    }
    // Opens the signature dialog of card i once the saved signature has been asked for.
    AssessmentSignDialog* openSign(int i)
    {
        // The click first starts the read of the saved signature, and the dialog follows later,
        // hence the wait. Null is returned if it does not come up in time.
        card(i)->approveButton()->click();
        w.waitUntil([this] { return dialog<AssessmentSignDialog>() != nullptr; });
        return dialog<AssessmentSignDialog>();
    }
    // The bodies of the decisions sent for any card, oldest first. Approval and rejection post to
    // the same path and differ only in "approved", so an empty list means that neither was sent.
    QList<Json> decisions() const
    {
        QList<Json> out;
        for (const FakeRequest& r : w.server.requests())
            if (r.method == "POST" && r.path.endsWith(QLatin1String("/approve")))
                out << jr::parse(r.body);
        return out;
    }
};

} // namespace

// Each test builds its own Queue, so answers, request counts and open dialogs do not carry over.
// The Q_OBJECT class lives in a .cpp file, which is why the generated .moc is included at the end.
class AssessmentApprovalPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardLines();
    void emptyAndFailedQueue();
    void savedSignatureOffered_data();
    void savedSignatureOffered();
    void approveNeedsHandedOverSignature();
    void cancelAfterSigningDecidesNothing();
    void approvalSendsSignatureAndReloads();
    void rejectionNeedsReasonAndCardLeaves();
    void failedDecisionKeepsCard();
    void twoCardsDecidedAtOnce();
};

void AssessmentApprovalPageTest::cardLines()
{
    Queue q;
    QCOMPARE(q.page->cards().size(), 5);
    AssessmentApprovalCard* first = q.card(0);
    QCOMPARE(textsOf(first, "assessmentTarget"), QStringList{"被考核人：-"});
    QCOMPARE(textsOf(first, "assessmentPhotoCount"), QStringList{"3 张照片"});
    QCOMPARE(textsOf(first, "assessmentIssuer"), QStringList{"下发人：王安全"});
    QVERIFY(textsOf(q.card(1), "assessmentPhotoCount").isEmpty());
    // Content only when there is some.
    QVERIFY(first->findChild<QWidget*>(QStringLiteral("assessmentContent")));
    QVERIFY(!q.card(1)->findChild<QWidget*>(QStringLiteral("assessmentContent")));
    // Every card of the queue reads "待审批", whatever its record says.
    for (QWidget* c : q.page->cards())
        QCOMPARE(c->findChild<StatusBadge*>(QStringLiteral("assessmentStatus"))->label(), QString("待审批"));
    QCOMPARE(first->rejectButton()->accessibleName(), QString("驳回"));
    QCOMPARE(first->approveButton()->accessibleName(), QString("通过（需签字）"));
    // Cards 0, 1 and 2 stand for the notices 31, 32 and 33; the decision tests below rely on the
    // same order.
    first->detailButton()->click();
    QCOMPARE(q.w.echoed(), QString("/safety/assessment/detail/31"));
}

void AssessmentApprovalPageTest::emptyAndFailedQueue()
{
    Queue empty("[]");
    // isVisibleTo asks whether the view would show if the page were shown, so the check does not
    // depend on the window itself being on screen.
    QVERIFY(empty.page->emptyView()->isVisibleTo(empty.page));
    QCOMPARE(static_cast<EmptyState*>(empty.page->emptyView())->text(), QString("暂无待审批考核"));

    Queue failed;
    // Registering the same path again replaces its answer. This queue has already loaded five
    // cards, so the test covers a failing refresh, not a failing first load.
    failed.w.server.on("GET", "/api/safety/pending-assessments", FakeResponse::json(R"({"code":500,"msg":"x"})", 500));
    failed.page->refresh();
    QVERIFY(failed.w.waitUntil([&] { return failed.page->view()->state() == AsyncView::State::Error; }));
    // The page shows its own fixed text here and not the server's message "x".
    QCOMPARE(failed.page->view()->errorText(), QString("加载失败"));
    failed.w.server.on("GET", "/api/safety/pending-assessments", FakeResponse::json(ok(kNotices)));
    failed.page->view()->retryButton()->click();
    QVERIFY(failed.w.waitUntil([&] { return failed.page->cards().size() == 5; }));
}

void AssessmentApprovalPageTest::savedSignatureOffered_data()
{
    QTest::addColumn<int>("kind"); // 0 none, 1 saved, 2 the read fails
    QTest::newRow("no saved signature") << 0;
    QTest::newRow("saved signature") << 1;
    QTest::newRow("read fails") << 2;
}

void AssessmentApprovalPageTest::savedSignatureOffered()
{
    QFETCH(int, kind);
    Queue q;
    // Base64 has no quotes or backslashes, so the text can be spliced into the JSON below
    // unescaped. Kind 0 registers nothing and runs on the world's own answer.
    const QString saved = signaturePng();
    if (kind == 1)
        q.w.server.on("GET", "/api/repair/dispatcher-signature",
                      FakeResponse::json(ok(R"({"signature":")" + saved.toLatin1() + R"("})")));
    if (kind == 2) {
        // The connection breaks instead of returning an error code. The dialog must open all the
        // same, only without a saved signature to offer.
        q.w.server.on("GET", "/api/repair/dispatcher-signature", FakeResponse::drop());
        // Has to be announced before the click that causes it. Qt Test also fails the row if the
        // message never comes, so this checks the log line as well.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[Assessment\\] 签名预加载失败: .+")));
    }
    AssessmentSignDialog* dialog = q.openSign(0);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QString("处室审批签字"));
    QCOMPARE(dialog->pad()->showsSaved(), kind == 1);
    // Showing a saved signature is not handing it over: signature() stays empty even for kind 1
    // until the pad reports one.
    QVERIFY(dialog->signature().isEmpty());
    // Asked again at every opening.
    const int asked = q.w.count("GET", "/repair/dispatcher-signature");
    dialog->cancelButton()->click();
    // Lets the first dialog leave. openSign waits for any signature dialog on top and would
    // otherwise be content with the old one.
    q.w.settle();
    QVERIFY(q.openSign(0));
    QVERIFY(q.w.count("GET", "/repair/dispatcher-signature") > asked);
}

void AssessmentApprovalPageTest::approveNeedsHandedOverSignature()
{
    Queue q;
    AssessmentSignDialog* dialog = q.openSign(0);
    // Nothing was handed over by the pad, so confirming only brings up the hint and the dialog
    // stays.
    dialog->confirmButton()->click();
    QVERIFY(q.w.snackReads(QStringLiteral("请先签字（画板内点「确认签名」）")));
    QCOMPARE(q.w.topEntry(), dialog);
    // A click beside the dialog leaves it open.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    // Gives a wrongly started close time to finish; checked at once, the dialog would still be on
    // top either way.
    q.w.settle();
    QCOMPARE(q.w.topEntry(), dialog);
    QVERIFY(q.decisions().isEmpty());
}

void AssessmentApprovalPageTest::cancelAfterSigningDecidesNothing()
{
    Queue q;
    AssessmentSignDialog* dialog = q.openSign(0);
    // Emitting the pad's signal stands in for drawing and pressing "确认签名", so the dialog now holds
    // a signature and only the way it is closed decides.
    Q_EMIT dialog->pad()->saved(signaturePng());
    dialog->cancelButton()->click();
    q.w.settle();
    QVERIFY(!q.w.topEntry());

    // The same card again, this time left with Escape, which must count as a cancel too. That it
    // opens at all shows the first cancel left the card usable.
    dialog = q.openSign(0);
    Q_EMIT dialog->pad()->saved(signaturePng());
    QTest::keyClick(dialog, Qt::Key_Escape);
    q.w.settle();
    QVERIFY(!q.w.topEntry());
    // One more turn of the event loop, so a decision still queued would be recorded before the
    // list is checked for being empty.
    QTest::qWait(0);
    QVERIFY(q.decisions().isEmpty());
    QVERIFY(!q.card(0)->isBusy());
}

void AssessmentApprovalPageTest::approvalSendsSignatureAndReloads()
{
    Queue q;
    const QString signature = signaturePng();
    AssessmentSignDialog* dialog = q.openSign(0);
    Q_EMIT dialog->pad()->saved(signature);
    dialog->confirmButton()->click();
    QVERIFY(q.w.snackReads(QStringLiteral("已通过，通知已下发")));
    const QList<Json> sent = q.decisions();
    QCOMPARE(sent.size(), 1);
    // An approval still carries reject_reason, as an empty text, and the signature exactly as the
    // pad gave it.
    QCOMPARE(sent.first(), (Json{{"approved", true}, {"reject_reason", ""}, {"signature", jr::utf8(signature)}}));
    QCOMPARE(q.w.server.requests("POST", "/api/safety/assessment/31/approve").size(), 1);
    QVERIFY(q.w.waitUntil([&] { return q.w.count("GET", "/safety/pending-assessments") >= 2; }));
    // Exactly two: the read from the constructor plus one reload caused by the decision.
    QVERIFY(q.w.waitUntil([&] { return q.w.count("GET", "/admin/dashboard") == 2; }));
}

void AssessmentApprovalPageTest::rejectionNeedsReasonAndCardLeaves()
{
    Queue q;
    q.card(2)->rejectButton()->click();
    QVERIFY(q.w.waitUntil([&] { return q.w.topEntry() != nullptr; }));
    OverlayEntry* dialog = q.w.topEntry();
    QCOMPARE(dialog->title(), QString("驳回原因"));
    auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonInput"));
    // Captures the variable by reference, so after dialog is pointed at the second dialog below,
    // the same lambda searches that one.
    auto findButton = [&dialog](const QString& text) {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        // The cast gives both returns the type QPushButton*, which the deduced return type needs;
        // a plain nullptr would not compile.
        return static_cast<QPushButton*>(nullptr);
    };
    // Spaces and a line break only: a reason is judged after trimming, so this counts as none.
    field->setPlainText(QStringLiteral("   \n "));
    findButton(QStringLiteral("确认驳回"))->click();
    QVERIFY(q.w.snackReads(QStringLiteral("请填写驳回原因")));
    QCOMPARE(q.w.topEntry(), dialog);
    // A click beside it closes it without a decision.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(q.w.waitUntil([&] { return q.w.topEntry() == nullptr; }));
    QVERIFY(q.decisions().isEmpty());

    q.card(2)->rejectButton()->click();
    QVERIFY(q.w.waitUntil([&] { return q.w.topEntry() != nullptr; }));
    dialog = q.w.topEntry();
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonInput"))->setPlainText(QStringLiteral("  依据不足 "));
    // Once decided the queue no longer holds the notice.
    Json rest = jr::parse(kNotices);
    // Index 2 is notice 33, the one rejected here; five notices become four. The new answer is set
    // before confirming because the reload follows the decision.
    rest.erase(2);
    q.w.server.on("GET", "/api/safety/pending-assessments", FakeResponse::json(ok(jr::dump(rest))));
    findButton(QStringLiteral("确认驳回"))->click();
    QVERIFY(q.w.snackReads(QStringLiteral("已驳回")));
    // The reason is sent trimmed, "  依据不足 " becoming "依据不足", and a rejection carries an empty
    // signature.
    QCOMPARE(q.decisions(), (QList<Json>{Json{{"approved", false}, {"reject_reason", "依据不足"}, {"signature", ""}}}));
    QCOMPARE(q.w.server.requests("POST", "/api/safety/assessment/33/approve").size(), 1);
    QVERIFY(q.w.waitUntil([&] { return q.page->cards().size() == 4; }));
    // The count of four alone would also hold if a wrong card had left, so the ids are checked
    // too.
    for (QWidget* c : q.page->cards())
        QVERIFY(static_cast<AssessmentApprovalCard*>(c)->notice().id != 33);
}

void AssessmentApprovalPageTest::failedDecisionKeepsCard()
{
    Queue q;
    // Holding the answer back keeps the request under way long enough to see the busy card;
    // otherwise it could be over before the check.
    auto gate = FakeGate::create();
    q.w.server.on("POST", "/api/safety/assessment/31/approve",
                  FakeResponse::json(R"({"code":403,"msg":"无权审批"})").heldBy(gate));
    AssessmentSignDialog* dialog = q.openSign(0);
    Q_EMIT dialog->pad()->saved(signaturePng());
    dialog->confirmButton()->click();
    QVERIFY(q.w.waitUntil([&] { return q.card(0)->isBusy(); }));
    // Both buttons are locked, so no second or opposite decision can be started on the same card,
    // while the other cards stay usable.
    QVERIFY(!q.card(0)->approveButton()->isEnabled());
    QVERIFY(!q.card(0)->rejectButton()->isEnabled());
    QVERIFY(q.card(1)->approveButton()->isEnabled());
    gate->open();
    QVERIFY(q.w.snackReads(QStringLiteral("无权审批")));
    QVERIFY(q.w.waitUntil([&] { return !q.card(0)->isBusy(); }));
    QVERIFY(q.card(0)->approveButton()->isEnabled());
    QCOMPARE(q.page->cards().size(), 5);
    // Still the one read from opening: a refused decision does not reload the queue.
    QCOMPARE(q.w.count("GET", "/safety/pending-assessments"), 1);
}

void AssessmentApprovalPageTest::twoCardsDecidedAtOnce()
{
    Queue q;
    auto first = FakeGate::create();
    q.w.server.on("POST", "/api/safety/assessment/31/approve",
                  FakeResponse::json(R"({"code":200,"msg":"ok","data":null})").heldBy(first));
    // Answered at once, while card 0 waits at its gate, so the later decision finishes first.
    q.w.server.on("POST", "/api/safety/assessment/32/approve", FakeResponse::json(R"({"code":400,"msg":"该通报已审批"})"));
    // The queue's reload is held too, so both cards are still shown when their answers come.
    auto reload = FakeGate::create();
    q.w.server.on("GET", "/api/safety/pending-assessments", FakeResponse::json(ok(kNotices)).heldBy(reload));

    AssessmentSignDialog* dialog = q.openSign(0);
    Q_EMIT dialog->pad()->saved(signaturePng());
    dialog->confirmButton()->click();
    QVERIFY(q.w.waitUntil([&] { return q.card(0)->isBusy(); }));

    q.card(1)->rejectButton()->click();
    QVERIFY(q.w.waitUntil([&] { return q.w.topEntry() != nullptr; }));
    q.w.topEntry()->findChild<QPlainTextEdit*>(QStringLiteral("reasonInput"))->setPlainText(QStringLiteral("重复"));
    for (QPushButton* b : q.w.topEntry()->findChildren<QPushButton*>())
        if (b->text() == u"确认驳回")
            b->click();
    // The second card's failure is its own; the first is still busy.
    QVERIFY(q.w.snackReads(QStringLiteral("该通报已审批")));
    // The answer for card 1 must clear only its own flag. One flag shared by the page would
    // release card 0 here as well.
    QVERIFY(!q.card(1)->isBusy());
    QVERIFY(q.card(0)->isBusy());
    first->open();
    QVERIFY(q.w.snackReads(QStringLiteral("已通过，通知已下发")));
    // The reload is still held at this point, so the flag has to clear with the decision's own
    // answer and not with the new list.
    QVERIFY(q.w.waitUntil([&] { return !q.card(0)->isBusy(); }));
    QCOMPARE(q.w.snacks.count(QStringLiteral("已驳回")), 0);
    // Releases the held reload so that it does not stay pending when the world is torn down.
    reload->open();
}

VARDELO_TEST_MAIN(AssessmentApprovalPageTest)
#include "assessment_approval_page_test.moc"
