/*
 * Drives the external order detail page through its action buttons against a fake server, and
 * checks for each role and order status which dialog opens, what is posted, which message is shown
 * and whether the order is read again. A test builds a World for one role, opens the page on order
 * 5, gives a signature where the step needs one, presses a bar button and answers the dialog if
 * there is one. The checks wait for the message, the request or the page to settle before anything
 * is counted. POST answers that differ from the default are registered before the page is opened.
 * Each World lives in one test or one block of it, so requests and messages are counted from
 * nothing there.
 */
#include "support/test_main.h"

#include "external_repair/ext_detail_helpers.h"
#include "support/snacks.h"
#include "widgets/signature_pad.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace extdetail;

namespace {

// The refusal sits in the JSON body as code 403. steps() expects the message to read 无权操作, so the
// "Exception: " in front must be gone by the time it is shown.
const QByteArray kRefused = R"({"code":403,"msg":"Exception: 无权操作"})";

// How a step's dialog is answered: the fields by object name and the text typed into each,
// then the button pressed.
struct DialogScript {
    // Empty when the step opens no dialog; steps() then skips the dialog altogether and the other
    // two members are not read.
    QString title;
    QList<std::pair<QString, QString>> fields;
    QString confirm;
};

// Tries a QLineEdit of that name first and a QPlainTextEdit second, so a script need not say which
// kind a field is. A name matching neither fails the test; QFAIL returns from this function only,
// not from its caller.
void fill(OverlayEntry* dialog, const DialogScript& script)
{
    for (const auto& [name, text] : script.fields) {
        if (auto* line = dialog->findChild<QLineEdit*>(name))
            line->setText(text);
        else if (auto* area = dialog->findChild<QPlainTextEdit*>(name))
            area->setPlainText(text);
        else
            QFAIL(qPrintable(QStringLiteral("no field ") + name));
    }
}

} // namespace

// Lets a DialogScript be a test data column, stored by addColumn and read back by QFETCH. The
// macro specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(DialogScript)

class ExternalOrderActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs private slots as tests, except that a slot ending in _data only fills the table
    // for the test of the same name. A pair must keep its names in step, or the test finds no
    // columns to fetch.
    void steps_data();
    void steps();
    void signatureRequiredFirst_data();
    void signatureRequiredFirst();
    void eachSignedStepNeedsItsOwnSignature();
    void signByKeyboardAndPassTheQuote();
    void confirmedSignatureKeepsTheKeys_data();
    void confirmedSignatureKeepsTheKeys();
    void dialogsRefuseOrStaySilent();
    void doubleClickSendsOnce_data();
    void doubleClickSendsOnce();
    void closedPageTellsNothing();
    void fallbackTextOfADispatcherFailure();
};

// Builds the table for steps(). Each entry is added twice, once answered with success and once
// refused, so "mark urgent" also gives "mark urgent, refused".
void ExternalOrderActionsTest::steps_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("requester");
    QTest::addColumn<bool>("sign");
    QTest::addColumn<QString>("button");
    QTest::addColumn<DialogScript>("dialog"); // no title: none
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body"); // @SIG@ stands for the signature
    QTest::addColumn<QString>("success");
    QTest::addColumn<int>("successColor"); // -1: the snack bar's own
    QTest::addColumn<int>("failureColor");
    QTest::addColumn<bool>("refused");

    // Colours travel as int so that -1 can stand beside the ColorRole values; steps() turns a
    // negative number into an empty optional.
    const int plain = -1, success = int(ColorRole::Success), warning = int(ColorRole::Warning),
              danger = int(ColorRole::Danger);
    const DialogScript none;
    // The entries below are aggregate initialisers, so the order of these members is the order of
    // the values in every entry.
    struct Row {
        const char* name;
        const char* role;
        const char* status;
        bool requester;
        bool sign;
        const char* button;
        DialogScript dialog;
        const char* path;
        QByteArray body;
        const char* success;
        // Success and refusal have separate colours because steps differ: a dispatcher's rejection
        // is Warning when it succeeds and Danger when refused, while the requester's rejection is
        // plain both times.
        int successColor;
        int failureColor;
    };
    // The paths end in 5 because steps() opens order 5. The two quote entries pin how typed
    // numbers are sent: a blank cost and "abc" both become 0.0, " 1234.5 " becomes 1234.5, and -20
    // is sent as it is for the parts. Days go out as 4 for "4" but as null for "3.5". Reasons and
    // progress text are sent trimmed, while the quote's detail keeps its spaces.
    const QList<Row> rows{
        {"accept the work", "external_repair", "completed", true, false, "确认验收", none,
         "/api/external-repair/accept-completion/5", "", "已验收", plain, plain},
        {"requester approves", "external_repair", "pending_approval", true, true, "通过报价", none,
         "/api/external-repair/approve/5", R"({"approved":true,"signature":"@SIG@"})", "审批通过", success, danger},
        {"requester rejects, trimmed", "external_repair", "pending_approval", true, false, "驳回",
         {"驳回原因", {{"reasonInput", "  价格偏高 \n"}}, "确认驳回"}, "/api/external-repair/approve/5",
         R"({"approved":false,"reject_reason":"价格偏高"})", "已驳回", plain, plain},
        {"accept the order", "repair_shop", "pending_accept", false, false, "接单", {"确认接单", {}, "确认接单"},
         "/api/external-repair/accept-order/5", "", "接单成功，请提交报价", plain, plain},
        {"quote, days not whole", "repair_shop", "pending_quote", false, false, "报价",
         {"填写报价",
          {{"quoteAmountInput", "800"}, {"partsCostInput", ""}, {"laborCostInput", "abc"},
           {"estimatedDaysInput", "3.5"}, {"quoteDetailInput", " 换泵 "}},
          "提交报价"},
         "/api/external-repair/submit-quote/5",
         R"({"quote_amount":800.0,"parts_cost":0.0,"labor_cost":0.0,"hours_cost":0.0,"parts_list":[],
             "quote_detail":" 换泵 ","estimated_days":null})",
         "报价已提交，等待报修人审批", plain, plain},
        {"quote again", "repair_shop", "rejected", false, false, "重新报价",
         {"填写报价",
          {{"quoteAmountInput", " 1234.5 "}, {"partsCostInput", "-20"}, {"laborCostInput", "300"},
           {"estimatedDaysInput", "4"}},
          "提交报价"},
         "/api/external-repair/submit-quote/5",
         R"({"quote_amount":1234.5,"parts_cost":-20.0,"labor_cost":300.0,"hours_cost":0.0,"parts_list":[],
             "quote_detail":"","estimated_days":4})",
         "报价已提交，等待报修人审批", plain, plain},
        {"record progress", "repair_shop", "approved", false, false, "更新进度",
         {"更新维修进度", {{"progressInput", "  已拆下液压泵 "}}, "提交"}, "/api/external-repair/update-progress/5",
         R"({"content":"已拆下液压泵","images":[]})", "进度已更新", plain, plain},
        {"report the work done", "repair_shop", "repairing", false, false, "完工", none,
         "/api/external-repair/complete/5", "", "已完工", plain, plain},
        {"dispatcher approves", "dispatcher", "pending_dispatcher", false, false, "审批通过", none,
         "/api/external-repair/dispatcher-approve/5", R"({"approved":true})", "审批通过", success, danger},
        {"dispatcher rejects, trimmed", "dispatcher", "pending_dispatcher", false, false, "驳回",
         {"驳回原因", {{"reasonInput", " 信息不全 "}}, "确认驳回"}, "/api/external-repair/dispatcher-approve/5",
         R"({"approved":false,"reject_reason":"信息不全"})", "已驳回", warning, danger},
        {"dispatcher passes the quote", "dispatcher", "pending_dispatcher_review", false, true, "审核通过", none,
         "/api/external-repair/dispatcher-review-quote/5",
         R"({"approved":true,"signature":"@SIG@","inquiry_price":0.0,"inquiry_notes":""})",
         "审核通过，已流转至科级审批", success, danger},
        {"dispatcher rejects the quote", "dispatcher", "pending_dispatcher_review", false, false, "驳回",
         {"驳回报价原因", {{"reasonInput", "偏高"}}, "确认驳回"}, "/api/external-repair/dispatcher-review-quote/5",
         R"({"approved":false,"reject_reason":"偏高"})", "已驳回至修理厂", warning, danger},
        {"section level approves", "leader", "pending_approval", false, true, "审批通过", none,
         "/api/external-repair/approve/5", R"({"approved":true,"signature":"@SIG@"})", "审批通过", success, danger},
        {"division level rejects", "dept_leader", "pending_dept_approval", false, false, "驳回",
         {"驳回原因", {{"reasonInput", "退回"}}, "确认驳回"}, "/api/external-repair/approve/5",
         R"({"approved":false,"reject_reason":"退回"})", "已驳回", plain, plain},
        {"mark urgent", "admin", "repairing", false, false, "标记加急", none, "/api/external-repair/urgent/5", "",
         "已标记加急", plain, plain},
    };
    for (const Row& r : rows) {
        for (bool refused : {false, true}) {
            // Labels and messages hold Chinese text and are decoded as UTF-8; role, status and
            // path are plain ASCII, for which Latin-1 gives the same result. The values must
            // follow the order of the addColumn calls.
            QTest::addRow("%s%s", r.name, refused ? ", refused" : "")
                << QString::fromLatin1(r.role) << QString::fromLatin1(r.status) << r.requester << r.sign
                << QString::fromUtf8(r.button) << r.dialog << QString::fromLatin1(r.path) << r.body
                << QString::fromUtf8(r.success) << r.successColor << r.failureColor << refused;
        }
    }
}

// Runs one table row from opening the page to the state after the answer. Success and refusal
// share the whole path and differ only in the expected message, colour, number of reads and fate
// of the signature.
void ExternalOrderActionsTest::steps()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(bool, requester);
    QFETCH(bool, sign);
    QFETCH(QString, button);
    QFETCH(DialogScript, dialog);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, success);
    QFETCH(int, successColor);
    QFETCH(int, failureColor);
    QFETCH(bool, refused);

    World world(role);
    // The wildcard covers whichever path the row posts to. It is in place before the page opens,
    // so the step's request cannot get the default answer.
    if (refused)
        world.server.on("POST", QStringLiteral("/api/external-repair/*"), FakeResponse::json(kRefused));
    // The owner decides which buttons are offered: kMe makes the user of this World the requester,
    // while 99 stands for somebody else.
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, status, requester ? kMe : 99));
    QVERIFY(page);
    // Taken once the page is open, so that only reads caused by the step show up as a difference
    // at the end.
    const int reads = world.detailRequests(5);
    const QString signature = signaturePng(Qt::black, {90, 50});
    if (sign) {
        // Emits the pad's own signal instead of drawing, which gives the page a known image to
        // compare with the request. The wait makes sure the page has taken it before the button is
        // pressed.
        Q_EMIT page->signaturePad()->saved(signature);
        QVERIFY(world.waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("signatureConfirmed")); }));
    }

    World::barButton(page, button)->click();
    if (!dialog.title.isEmpty()) {
        QVERIFY(world.waitForDialog());
        OverlayEntry* box = world.dialog();
        // Checked before filling, because 驳回 opens dialogs with different titles: 驳回原因 on most
        // steps, 驳回报价原因 in the dispatcher's quote review.
        QCOMPARE(box->title(), dialog.title);
        fill(box, dialog);
        World::dialogButton(box, dialog.confirm)->click();
    }
    const QString expected = refused ? QStringLiteral("无权操作") : success;
    // For example, "requester approves, refused" picks Danger and requires that colour, while
    // "mark urgent" picks -1 and passes nullopt.
    const int colour = refused ? failureColor : successColor;
    QVERIFY(world.snackReads(expected, colour < 0 ? std::nullopt : std::optional<ColorRole>(ColorRole(colour))));
    // The message can appear before the follow-up read has been made, so the counts below wait
    // until the page has settled.
    QVERIFY(world.settle(page));

    const QList<FakeRequest> posts = world.posts();
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].path, path);
    // The signature is made at run time and cannot be in the table, so the marker is replaced
    // here; a body without the marker passes through unchanged. Both sides go through sentForm, so
    // they are compared in the same form.
    QCOMPARE(sentForm(posts[0].body),
             sentForm(QString::fromUtf8(body).replace(QStringLiteral("@SIG@"), signature).toUtf8()));
    // Success reads the order again; a refusal leaves it as it is.
    QCOMPARE(world.detailRequests(5), refused ? reads : reads + 1);
    // A refused step keeps the signature, so the user can try again without signing anew; a
    // successful one uses it up.
    if (sign)
        QCOMPARE(page->currentSignature().has_value(), refused);
    // The bar must be usable again after either outcome. Labels and buttons are looked up afresh
    // instead of reusing the button that was clicked.
    for (const QString& label : World::barLabels(page))
        QVERIFY(World::barButton(page, label)->isEnabled());
}

// One row for each kind of step that sends a signature. Qt Test converts the string literals to
// QString as UTF-8, so the labels need no wrapper here.
void ExternalOrderActionsTest::signatureRequiredFirst_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("requester");
    QTest::addColumn<QString>("button");

    QTest::newRow("requester") << "external_repair" << "pending_approval" << true << "通过报价";
    QTest::newRow("section level") << "leader" << "pending_approval" << false << "审批通过";
    QTest::newRow("division level") << "ops" << "pending_dept_approval" << false << "审批通过";
    QTest::newRow("dispatcher review") << "dispatcher" << "pending_dispatcher_review" << false << "审核通过";
}

// Presses the approving button with nothing signed; the page must answer with a warning and keep
// the request back.
void ExternalOrderActionsTest::signatureRequiredFirst()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(bool, requester);
    QFETCH(QString, button);

    World world(role);
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, status, requester ? kMe : 99));
    QVERIFY(page);
    World::barButton(page, button)->click();
    QVERIFY(world.snackReads(QStringLiteral("请先签字"), ColorRole::Warning));
    // The warning alone does not prove that nothing was sent, so pending work is allowed to finish
    // before the requests are counted.
    world.settle();
    QCOMPARE(world.posts().size(), 0);
}

void ExternalOrderActionsTest::eachSignedStepNeedsItsOwnSignature()
{
    // An ops user approves at the section level; the order comes back at the division level,
    // where the same user must sign again before approving.
    World world(QStringLiteral("ops"));
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "pending_approval"));
    QVERIFY(page);
    const QString first = signaturePng(Qt::red);
    Q_EMIT page->signaturePad()->saved(first);
    QVERIFY(world.waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("signatureConfirmed")); }));
    // Must come before the click: the page reads the order again after a successful approval, and
    // that read is what moves it to the division level.
    world.serve(orderJson(5, "pending_dept_approval"));
    World::barButton(page, "审批通过")->click();
    QVERIFY(world.snackReads(QStringLiteral("审批通过"), ColorRole::Success));
    QVERIFY(world.settle(page));
    // The card's name shows that the page has redrawn for the new level, so the checks below apply
    // to the second signing step and not the first.
    QCOMPARE(World::card(page, "approvalSignatureCard")->accessibleName(), QString("处室领导签字"));
    // The old signature must be gone from all three places: the value the page would send, the
    // 签名已确认 mark and the ink on the pad.
    QVERIFY(!page->currentSignature());
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("signatureConfirmed")));
    QVERIFY(!page->signaturePad()->controller()->hasInk());

    // Clears the messages of the first approval, so that the next wait can only be met by a new
    // one.
    world.dropSnacks();
    World::barButton(page, "审批通过")->click();
    QVERIFY(world.snackReads(QStringLiteral("请先签字"), ColorRole::Warning));
    // Still the first approval only; the unsigned second press added nothing.
    QCOMPARE(world.posts().size(), 1);

    // A new signature is sent the next time.
    const QString second = signaturePng(Qt::blue);
    Q_EMIT page->signaturePad()->saved(second);
    World::barButton(page, "审批通过")->click();
    // Waits for a total of two because the first approval is still in the list; index 1 is
    // therefore the second approval, which must carry the new image and not the first one.
    QVERIFY(world.waitUntil([&] { return world.posts().size() == 2; }));
    QCOMPARE(sentForm(world.posts()[1].body),
             sentForm(QStringLiteral(R"({"approved":true,"signature":"%1"})").arg(second).toUtf8()));
}

// Goes through signing and approving with keys alone, and checks what assistive technology is told
// about the pad before and after.
void ExternalOrderActionsTest::signByKeyboardAndPassTheQuote()
{
    World world(QStringLiteral("dispatcher"));
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "pending_dispatcher_review"));
    QVERIFY(page);
    world.window->show();
    // A widget reports hasFocus() only while its window is active, so tabTo() below would not
    // succeed without this.
    QApplication::setActiveWindow(world.window.get());
    QVERIFY(QTest::qWaitForWindowActive(world.window.get()));
    // Tab, Tab, ... as a keyboard user does, until `target` has the keys.
    auto tabTo = [&](QWidget* target) {
        // The limit of 80 turns a control that cannot be reached by Tab into a failed check
        // instead of an endless loop.
        for (int i = 0; i < 80 && !target->hasFocus(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            // The key goes to whichever widget has focus, so each press moves on from there; with
            // no focus yet it goes to the window.
            QTest::keyClick(focused ? focused : world.window.get(), Qt::Key_Tab);
        }
        return target->hasFocus();
    };
    auto* surface = page->signaturePad()->findChild<SignatureSurface*>(QStringLiteral("signatureSurface"));
    QVERIFY(surface);
    QVERIFY(tabTo(surface));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(surface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("签名板"));
    QVERIFY(iface->text(QAccessible::Description).contains(QStringLiteral("输入姓名")));
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("未签名"));

    QTest::keyClicks(surface, QStringLiteral("Wang"));
    // keyClicks() can only type characters that have a key, so the Chinese character is committed
    // the way an input method does it. sendEvent() delivers it at once, and the typed name can be
    // compared on the next line.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("伟"));
    QApplication::sendEvent(surface, &typed);
    QCOMPARE(surface->typedName(), QStringLiteral("Wang伟"));
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("已签名"));
    // Encoded before Return is pressed, so the expected image comes from the ink alone and not
    // from what confirming does to the pad.
    const std::optional<QString> image = signature::encodeSignature(page->signaturePad()->controller()->strokes());
    QVERIFY(image);
    QTest::keyClick(surface, Qt::Key_Return);
    QVERIFY(world.waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("signatureConfirmed")); }));
    QCOMPARE(page->currentSignature(), image);

    QPushButton* pass = World::barButton(page, QStringLiteral("审核通过"));
    // Tabs on from the confirmed pad, which shows that the button can be reached from there
    // without a mouse.
    QVERIFY(tabTo(pass));
    QTest::keyClick(pass, Qt::Key_Return);
    QVERIFY(world.snackReads(QStringLiteral("审核通过，已流转至科级审批"), ColorRole::Success));
    const QList<FakeRequest> posts = world.posts();
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].path, QStringLiteral("/api/external-repair/dispatcher-review-quote/5"));
    QCOMPARE(sentForm(posts[0].body),
             sentForm(QStringLiteral(R"({"approved":true,"signature":"%1","inquiry_price":0.0,"inquiry_notes":""})")
                          .arg(*image)
                          .toUtf8()));
}

void ExternalOrderActionsTest::confirmedSignatureKeepsTheKeys_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("pressed"); // the pad's control that confirms
    // The surface confirms by itself on Enter, while the other two rows go through the pad's
    // button; both ways must keep the focus.
    QTest::newRow("dispatcher, Enter on the pad") << "dispatcher" << "pending_dispatcher_review" << "signatureSurface";
    QTest::newRow("section level, 确认签名") << "leader" << "pending_approval" << "confirmButton";
    QTest::newRow("division level, 确认签名") << "dept_leader" << "pending_dept_approval" << "confirmButton";
}

// The page redraws its cards to show 签名已确认; the keys stay on what the user pressed, so
// that the next Enter does not leave the page with the signature unsent.
void ExternalOrderActionsTest::confirmedSignatureKeepsTheKeys()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(QString, pressed);
    World world(role);
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, status));
    QVERIFY(page);
    QApplication::setActiveWindow(world.window.get());
    QVERIFY(QTest::qWaitForWindowActive(world.window.get()));
    auto* surface = page->signaturePad()->findChild<SignatureSurface*>(QStringLiteral("signatureSurface"));
    QVERIFY(surface);
    surface->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(surface->hasFocus());
    // Typing a name puts ink on the pad first; the control that confirms is expected to be enabled
    // only after that.
    QTest::keyClicks(surface, QStringLiteral("Wang"));
    auto* control = page->signaturePad()->findChild<QWidget*>(pressed);
    QVERIFY(control && control->isEnabled());
    control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->hasFocus());
    // Space is the key that presses a focused button in Qt; the surface takes Return instead.
    QTest::keyClick(control, pressed == u"confirmButton" ? Qt::Key_Space : Qt::Key_Return);
    QVERIFY(world.waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("signatureConfirmed")); }));
    QVERIFY(page->currentSignature());
    // The focus is checked after the redraw has had time to finish, since a late one could still
    // take it away. On failure the message names the widget that has the focus.
    world.settle();
    QTRY_VERIFY2(control->hasFocus(), qPrintable(QApplication::focusWidget()
                                                    ? QApplication::focusWidget()->objectName()
                                                    : QStringLiteral("nothing")));
    const QString here = world.router->location();
    // The second Enter lands on the same control; had the focus moved to something that navigates,
    // the location would change.
    QTest::keyClick(control, Qt::Key_Return);
    world.settle();
    QCOMPARE(world.router->location(), here);
}

// Covers the input each dialog turns down and how it does so: some stay open with a message, while
// the dispatcher's close without a word. Each case has its own World, so no message or request
// carries over.
void ExternalOrderActionsTest::dialogsRefuseOrStaySilent()
{
    // The requester's reason: a blank one is refused and the dialog stays.
    {
        World world(QStringLiteral("external_repair"));
        ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "pending_approval", kMe));
        QVERIFY(page);
        World::barButton(page, "驳回")->click();
        QVERIFY(world.waitForDialog());
        OverlayEntry* box = world.dialog();
        auto* field = box->findChild<QPlainTextEdit*>(QStringLiteral("reasonInput"));
        QCOMPARE(field->placeholderText(), QString("请填写驳回原因..."));
        // Spaces and a line break count as blank, so the reason is judged after trimming.
        field->setPlainText(QStringLiteral("  \n "));
        World::dialogButton(box, "确认驳回")->click();
        QVERIFY(world.waitUntil([&] { return world.snacks.contains(QStringLiteral("请填写驳回原因")); }));
        // Comparing the pointer shows that the same dialog stayed open, not that another one
        // replaced it.
        QCOMPARE(world.dialog(), box);
        World::dialogButton(box, "取消")->click();
        QVERIFY(world.waitUntil([&] { return world.dialog() == nullptr; }));
        QCOMPARE(world.posts().size(), 0);
    }
    // The dispatcher's reasons: blank closes the dialog with no request and no message.
    for (const char* status : {"pending_dispatcher", "pending_dispatcher_review"}) {
        World world(QStringLiteral("dispatcher"));
        ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, QString::fromLatin1(status)));
        QVERIFY(page);
        World::barButton(page, "驳回")->click();
        QVERIFY(world.waitForDialog());
        OverlayEntry* box = world.dialog();
        // The dispatcher's hint has no trailing dots, unlike the requester's above; the two texts
        // are checked apart on purpose.
        QCOMPARE(box->findChild<QPlainTextEdit*>(QStringLiteral("reasonInput"))->placeholderText(),
                 QString("请填写驳回原因"));
        box->findChild<QPlainTextEdit*>(QStringLiteral("reasonInput"))->setPlainText(QStringLiteral("   "));
        World::dialogButton(box, "确认驳回")->click();
        QVERIFY(world.waitUntil([&] { return world.dialog() == nullptr; }));
        // Silence can only be checked after waiting, as a late request or message would otherwise
        // be missed.
        world.settle();
        QCOMPARE(world.posts().size(), 0);
        QVERIFY(world.snacks.isEmpty());
    }
    // The quote: letters or 0 for the amount keep the dialog open, every field starting empty.
    {
        World world(QStringLiteral("repair_shop"));
        ExternalOrderDetailPage* page =
            world.serveAndOpen(orderJson(5, "rejected", 99, R"({"quote_amount":900,"quote_detail":"旧报价"})"));
        QVERIFY(page);
        World::barButton(page, "重新报价")->click();
        QVERIFY(world.waitForDialog());
        OverlayEntry* box = world.dialog();
        for (QLineEdit* f : box->findChildren<QLineEdit*>()) {
            QVERIFY(f->text().isEmpty());
            QVERIFY(!f->accessibleName().isEmpty());
        }
        QVERIFY(box->findChild<QPlainTextEdit*>(QStringLiteral("quoteDetailInput"))->toPlainText().isEmpty());
        // The amount must be a number above 0: "abc" and "" are not numbers, 0 and -5 are too low.
        // The other costs are looser, as steps() sends a parts cost of -20.
        for (const char* amount : {"abc", "0", "-5", ""}) {
            // Every amount gives the same message, so one left from the previous round would
            // satisfy the wait at once.
            world.dropSnacks();
            box->findChild<QLineEdit*>(QStringLiteral("quoteAmountInput"))->setText(QString::fromLatin1(amount));
            World::dialogButton(box, "提交报价")->click();
            QVERIFY2(world.waitUntil([&] { return world.snacks.contains(QStringLiteral("请填写报价金额")); }), amount);
            QCOMPARE(world.dialog(), box);
        }
        World::dialogButton(box, "取消")->click();
        QVERIFY(world.waitUntil([&] { return world.dialog() == nullptr; }));
        QCOMPARE(world.posts().size(), 0);
    }
    // Progress: a blank text keeps the dialog open.
    {
        World world(QStringLiteral("repair_shop"));
        ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "repairing"));
        QVERIFY(page);
        World::barButton(page, "更新进度")->click();
        QVERIFY(world.waitForDialog());
        OverlayEntry* box = world.dialog();
        QCOMPARE(box->findChild<QPlainTextEdit*>(QStringLiteral("progressInput"))->placeholderText(),
                 QString("请描述当前维修进度..."));
        // The field is left untouched, so this is the empty text itself and not one made of
        // spaces.
        World::dialogButton(box, "提交")->click();
        QVERIFY(world.waitUntil([&] { return world.snacks.contains(QStringLiteral("请填写进度描述")); }));
        QCOMPARE(world.dialog(), box);
        QCOMPARE(world.posts().size(), 0);
    }
    // Accepting asks first; "取消" sends nothing.
    {
        World world(QStringLiteral("repair_shop"));
        ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "pending_accept"));
        QVERIFY(page);
        World::barButton(page, "接单")->click();
        QVERIFY(world.waitForDialog());
        World::dialogButton(world.dialog(), "取消")->click();
        QVERIFY(world.waitUntil([&] { return world.dialog() == nullptr; }));
        world.settle();
        QCOMPARE(world.posts().size(), 0);
    }
}

// These steps send on the first click without a dialog, so nothing but the page itself stands
// between a second click and a second request.
void ExternalOrderActionsTest::doubleClickSendsOnce_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("requester");
    QTest::addColumn<bool>("sign");
    QTest::addColumn<QString>("button");

    QTest::newRow("complete") << "repair_shop" << "repairing" << false << false << "完工";
    QTest::newRow("accept the work") << "external_repair" << "completed" << true << false << "确认验收";
    QTest::newRow("urgent") << "leader" << "repairing" << false << false << "标记加急";
    QTest::newRow("dispatcher approval") << "dispatcher" << "pending_dispatcher" << false << false << "审批通过";
    QTest::newRow("signed approval") << "leader" << "pending_approval" << false << true << "审批通过";
}

// Holds the server's answer back while the button is clicked again, so the extra clicks fall while
// the first request is still under way.
void ExternalOrderActionsTest::doubleClickSendsOnce()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(bool, requester);
    QFETCH(bool, sign);
    QFETCH(QString, button);

    World world(role);
    // The answer waits for this gate. Without it the reply could arrive between the clicks, and a
    // later click would be a legitimate new step.
    const auto answer = FakeGate::create();
    world.server.on("POST", QStringLiteral("/api/external-repair/*"),
                    FakeResponse::json(R"({"code":200,"msg":"ok"})").heldBy(answer));
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, status, requester ? kMe : 99));
    QVERIFY(page);
    if (sign)
        Q_EMIT page->signaturePad()->saved(signaturePng(Qt::black));
    QPushButton* pressed = World::barButton(page, button);
    QTest::mouseClick(pressed, Qt::LeftButton);
    // All bar buttons are locked at once, not just the one pressed, so that no other step can
    // start during the request either.
    for (const QString& label : World::barLabels(page))
        QVERIFY2(!World::barButton(page, label)->isEnabled(), qPrintable(label));
    QTest::mouseDClick(pressed, Qt::LeftButton);
    QTest::mouseClick(pressed, Qt::LeftButton);
    // Opened only after the extra clicks; from here the step can finish and unlock the bar.
    answer->open();
    QVERIFY(world.waitUntil([&] { return !world.snacks.isEmpty(); }));
    QVERIFY(world.settle(page));
    // Counted after the page has settled, so a request set off by one of the extra clicks would be
    // included.
    QCOMPARE(world.submissions(), 1);
    for (const QString& label : World::barLabels(page))
        QVERIFY2(World::barButton(page, label)->isEnabled(), qPrintable(label));
}

// Leaves the page while its request is under way. The step must still reach the server, but its
// late answer may neither show a message nor read the order again.
void ExternalOrderActionsTest::closedPageTellsNothing()
{
    World world(QStringLiteral("repair_shop"));
    const auto answer = FakeGate::create();
    world.server.on("POST", QStringLiteral("/api/external-repair/*"),
                    FakeResponse::json(R"({"code":200,"msg":"ok"})").heldBy(answer));
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "repairing"));
    QVERIFY(page);
    const int reads = world.detailRequests(5);
    // Turns null when the page is destroyed, which makes the deletion checkable without touching a
    // dangling pointer.
    QPointer<ExternalOrderDetailPage> guard(page);
    World::barButton(page, "完工")->click();
    world.router->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // as the event loop would
    QVERIFY(!guard);
    // The request has to be at the server before the gate opens, so that the answer really comes
    // after the page is gone.
    QVERIFY(world.waitUntil([&] { return world.server.count("POST", QStringLiteral("/api/external-repair/complete/5")) == 1; }));
    // The answer arrives after the page is gone.
    answer->open();
    // The actions come from the store and not from the page, so their state can still be read
    // here.
    ExternalRepairActions& actions = world.store->read(externalRepairActionsProvider);
    // Waits until the answer has been dealt with; otherwise the empty message list would prove
    // nothing.
    QVERIFY(world.waitUntil([&] { return actions.state().isDone(); }));
    world.settle();
    QVERIFY(world.snacks.isEmpty());
    QCOMPARE(world.detailRequests(5), reads);
}

// The answer has a code but no msg, so there is no server text to show and the page must fall back
// to its own, 审批失败.
void ExternalOrderActionsTest::fallbackTextOfADispatcherFailure()
{
    World world(QStringLiteral("dispatcher"));
    world.server.on("POST", QStringLiteral("/api/external-repair/*"), FakeResponse::json(R"({"code":500})"));
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "pending_dispatcher"));
    QVERIFY(page);
    World::barButton(page, "审批通过")->click();
    QVERIFY(world.snackReads(QStringLiteral("审批失败"), ColorRole::Danger));
}

// The .moc file is included below because the Q_OBJECT class is defined in this .cpp, and the code
// moc generates needs the class definition in sight.
VARDELO_TEST_MAIN(ExternalOrderActionsTest)
#include "external_order_actions_test.moc"
