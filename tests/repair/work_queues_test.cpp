// The work queues against the fake server: the shop's intake (one accept per order, the queue
// fetched again after it), the dispatcher's mixed queue (kinds, amounts, where each entry
// leads), the two approval queues (cards, the reject dialog and what it sends), and the empty,
// failed and retried views of all four.
#include "support/test_main.h"

#include "theme/color_constants.h"
#include "widgets/repair/compact_order_card.h"
#include "pages/repair/dept_approval_page.h"
#include "pages/repair/dispatcher_pending_page.h"
#include "pages/repair/pending_accept_page.h"
#include "pages/repair/pending_approval_page.h"
#include "providers/admin_provider.h"
#include "repair/list_page_helpers.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

using namespace repairtest;

namespace {

// The same constants register the answers and count the requests, so a typing error in a path
// cannot make a count of 0 look right.
const QString kAcceptQueue = QStringLiteral("/api/repair/pending-accept");
const QString kDispatcherQueue = QStringLiteral("/api/repair/pending-dispatcher");
const QString kApprovalQueue = QStringLiteral("/api/repair/pending-approval");
const QString kDeptQueue = QStringLiteral("/api/repair/pending-dept-approval");
const QString kDashboard = QStringLiteral("/api/admin/dashboard");

const QByteArray kEmptyList = R"({"code":200,"msg":"ok","data":[]})";

// The fixture's envelope with only the orders of these ids.
QByteArray fixtureWith(const QString& name, const QList<qint64>& ids)
{
    // Only the "data" array is replaced; the envelope's other keys and the order of the kept
    // entries stay. For example {302} on the intake fixture leaves a list of one. Ids are read as
    // qint64, so the fixture must hold them as numbers.
    Json doc = jr::parse(fixtureBytes(name));
    Json kept = Json::array();
    for (const Json& o : doc["data"])
        if (ids.contains(o["id"].get<qint64>()))
            kept.push_back(o);
    doc["data"] = kept;
    return jr::dump(doc);
}

// The text of the visible label with this name under `root`; a null text when there is none.
QString labelText(QWidget* root, const QString& name)
{
    // Visibility is judged relative to `root`, so a label scrolled out of view still counts, while
    // one hidden inside its card is treated as absent.
    for (QLabel* l : root->findChildren<QLabel*>(name))
        if (l->isVisibleTo(root))
            return l->text();
    return {};
}

// The environment of one test together with shortcuts to what the user would see: the message, the
// top location and the reject dialog. Nothing is cached here; each call looks at the current
// state.
struct Queues {
    ListPageEnv env{appRoutes()};

    // Messages and dialogs must end up in the host that belongs to this router, since snacks()
    // asks that same host and dialog() searches below the router.
    Queues() { env.router->takeOverOverlays(OverlayHost::of(env.router.get())); }

    // Opens the page and waits until its first answer (or failure) is shown.
    template<class Page>
    Page* open(const QString& location)
    {
        auto* page = env.open<Page>(location);
        // Error also ends the wait, so a non-null page does not mean that the orders arrived. A
        // test that depends on them checks its cards or the state as well.
        if (page && !env.server.waitFor([page] { return page->view()->state() != AsyncView::State::Loading; }))
            return nullptr;
        return page;
    }

    SnackBarQueue* snacks() const { return OverlayHost::of(env.router.get())->snackBars(); }
    QString snack() const { return snacks()->currentText(); }
    // The stack of locations must not be empty, because constLast() has no value to fall back on.
    QString top() const { return env.router->pageLocations().constLast(); }
    // Null when no dialog is open. It is searched for on each call because a second rejection
    // opens a dialog with an empty field.
    ModalDialog* dialog() const { return env.router->findChild<ModalDialog*>(QStringLiteral("reasonDialog")); }
    // Needs an open dialog, as it dereferences dialog() without a check; callers wait for the
    // dialog first. Buttons are told apart by their text, and null means none matched.
    QPushButton* dialogButton(const QString& text) const
    {
        for (QPushButton* b : dialog()->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

// The cards' objects of type Card, top to bottom.
template<class Card>
QList<Card*> cardsOf(QueuePage* page)
{
    // Widgets of another type are skipped, so the size of the result can be smaller than that of
    // page->cards(), and the indices count cards of this type only.
    QList<Card*> out;
    for (QWidget* w : page->cards())
        if (auto* c = qobject_cast<Card*>(w))
            out << c;
    return out;
}

} // namespace

class WorkQueuesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot once before the first test, so the theme is in place when the pages
    // are built and their colours are checked.
    void initTestCase() { applyAppTheme(); }
    void acceptRunsOnceAndRefreshesTheQueue();
    void refusedAcceptKeepsTheOrder();
    void cardBesideTheLabelOpensTheOrder();
    void dispatcherEntries_data();
    void dispatcherEntries();
    void dispatcherCardOnlyReactsToItsButton();
    void approvalCards_data();
    void approvalCards();
    void rejectSendsTheTrimmedReason_data();
    void rejectSendsTheTrimmedReason();
    void failedRejectAndCancel();
    void answerAfterTheQueueWasRebuilt_data();
    void answerAfterTheQueueWasRebuilt();
    void emptyFailedAndRetried_data();
    void emptyFailedAndRetried();
    void renderPages();
};

// ---- intake -------------------------------------------------------------------------------------

void WorkQueuesTest::acceptRunsOnceAndRefreshesTheQueue()
{
    Queues q;
    // The second answer lacks order 301, so the drop from two cards to one can be traced to the
    // second fetch.
    q.env.server.onSequence("GET", kAcceptQueue,
                            {FakeResponse::json(fixtureBytes(QStringLiteral("queue_accept.json"))),
                             FakeResponse::json(fixtureWith(QStringLiteral("queue_accept.json"), {302}))});
    const QString acceptPath = QStringLiteral("/api/repair/accept-order/301");
    // The gate holds back the answer until open() is called. That keeps the accept in flight for
    // as long as the checks in between take, without relying on timing.
    const auto accepted = FakeGate::create();
    q.env.server.on("POST", acceptPath, FakeResponse::json(R"({"code":200,"msg":"ok"})").heldBy(accepted));
    auto* page = q.open<PendingAcceptPage>(QStringLiteral("/repair/pending-accept"));
    QVERIFY(page);
    QCOMPARE(cardsOf<CompactOrderCard>(page).size(), 2);

    QPushButton* label = page->acceptButton(301);
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("接单"));
    QTest::mouseClick(label, Qt::LeftButton);
    // Sent at once, without a dialog; the label waits and a second click goes nowhere: neither
    // a second accept nor through to the card beneath, which would open the order.
    QVERIFY(q.env.server.waitFor([&] { return q.env.server.count("POST", acceptPath) == 1; }));
    QVERIFY(!label->isEnabled());
    QCOMPARE(label->text(), QStringLiteral("接单中…"));
    QVERIFY(!q.dialog());
    // Through the window, as a real click arrives.
    QWidget* window = q.env.router->window();
    // Sent to the window's handle, the click passes through Qt's own search for the widget under
    // the point, which shows whether it falls through the disabled label to the card. The next
    // click is addressed to the label itself.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, label->mapTo(window, label->rect().center()));
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(q.top(), QStringLiteral("/repair/pending-accept"));
    accepted->open();

    QTRY_COMPARE(q.snack(), QStringLiteral("接单成功"));
    QTRY_COMPARE(q.env.server.count("GET", kAcceptQueue), 2);
    QTRY_COMPARE(cardsOf<CompactOrderCard>(page).size(), 1);
    QCOMPARE(cardsOf<CompactOrderCard>(page).first()->order().id, 302);
    // Checked once more at the end, when a second accept that had merely been queued behind the
    // first would have been sent.
    QCOMPARE(q.env.server.count("POST", acceptPath), 1);
    QCOMPARE(q.top(), QStringLiteral("/repair/pending-accept"));
}

void WorkQueuesTest::refusedAcceptKeepsTheOrder()
{
    Queues q;
    q.env.server.on("GET", kAcceptQueue, FakeResponse::json(fixtureBytes(QStringLiteral("queue_accept.json"))));
    // The two orders are refused in different ways: 302 with a msg from the server, 301 with a
    // bare code, which leads to the page's fixed text.
    q.env.server.on("POST", QStringLiteral("/api/repair/accept-order/302"),
                    FakeResponse::json(R"({"code":400,"msg":"该工单已被其他修理厂接单"})", 400));
    q.env.server.on("POST", QStringLiteral("/api/repair/accept-order/301"), FakeResponse::json(R"({"code":500})", 500));
    auto* page = q.open<PendingAcceptPage>(QStringLiteral("/repair/pending-accept"));
    QVERIFY(page);

    QTest::mouseClick(page->acceptButton(302), Qt::LeftButton);
    QTRY_COMPARE(q.snack(), QStringLiteral("该工单已被其他修理厂接单"));
    // Listed still, not fetched again, and the label can be tapped again.
    QTRY_VERIFY(page->acceptButton(302)->isEnabled());
    // The button is looked up again by order id instead of being kept in a variable, so the check
    // holds even if the card had been replaced.
    QCOMPARE(page->acceptButton(302)->text(), QStringLiteral("接单"));
    QCOMPARE(cardsOf<CompactOrderCard>(page).size(), 2);
    // Still the one fetch from opening the page: a refused accept does not reload the queue.
    QCOMPARE(q.env.server.count("GET", kAcceptQueue), 1);

    // Without a message of the server's own, the fixed text.
    q.snacks()->clear();
    QTest::mouseClick(page->acceptButton(301), Qt::LeftButton);
    QTRY_COMPARE(q.snack(), QStringLiteral("接单失败"));
    QTRY_VERIFY(page->acceptButton(301)->isEnabled());
}

void WorkQueuesTest::cardBesideTheLabelOpensTheOrder()
{
    Queues q;
    q.env.server.on("GET", kAcceptQueue, FakeResponse::json(fixtureBytes(QStringLiteral("queue_accept.json"))));
    auto* page = q.open<PendingAcceptPage>(QStringLiteral("/repair/pending-accept"));
    QVERIFY(page);
    CompactOrderCard* card = cardsOf<CompactOrderCard>(page).at(1);
    // A point near the left edge at half height lies on the card but away from its accept label,
    // so the click belongs to the card alone.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, card->height() / 2));
    QCOMPARE(q.top(), QStringLiteral("/repair/detail/302"));
    QCOMPARE(q.env.server.requests("POST", QStringLiteral("/api/repair/accept-order/302")).size(), 0);
}

// ---- dispatcher ----------------------------------------------------------------------------------

void WorkQueuesTest::dispatcherEntries_data()
{
    // `index` is the position of the entry in the fixture. Each row lists all that the card shows
    // and where its button leads, so a change to the fixture's order has to be followed here.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("amount"); // null: no amount line
    QTest::addColumn<QString>("reason"); // null: no reason line
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("location");

    const QString none;
    // The column is declared as int, so the roles are stored as numbers and cast back to ColorRole
    // when they are compared.
    const int gold = int(ColorRole::Gold), danger = int(ColorRole::Danger), warning = int(ColorRole::Warning);
    QTest::newRow("internal awaiting approval") << 0 << "蒙K11111" << "刹车异响" << "待审批" << none << none << "报修详情"
                                                << warning << "/repair/detail/201";
    // The id is 201 as in the row before. Only the kind of entry can lead to the other route, and
    // it also puts a prefix before the fault text.
    QTest::newRow("external with the same id") << 1 << "蒙K22222" << "外委：变速箱漏油" << "待审批" << none << none
                                               << "报修详情" << warning << "/external-repair/detail/201";
    // Amounts are shown with two decimals and no thousands separator: 1200 becomes ¥1200.00. The
    // reason line is independent of the amount line; this entry has both.
    QTest::newRow("quote review with a reason, number amount")
        << 2 << "蒙K33333" << "更换轮胎" << "审核报价" << "报价金额：¥1200.00" << "驳回原因：配件价格偏高"
        << "报价详情" << gold << "/repair/detail/202";
    QTest::newRow("quote review, text amount and text id") << 3 << "蒙K44444" << "大灯不亮" << "审核报价"
                                                           << "报价金额：¥1200.00" << none << "报价详情" << gold
                                                           << "/repair/detail/203";
    // An entry sent back shows its reason but no amount, and its button has a text and colour of
    // its own. The long fault text must come through the label uncut.
    QTest::newRow("sent back by the section level")
        << 4 << "蒙K55555"
        << "发动机抖动，冷车启动困难，排气冒黑烟，加速无力，油耗明显升高，需要全面检查喷油嘴与点火系统"
        << "科级驳回" << none << "驳回原因：请补充故障照片" << "复核驳回" << danger << "/repair/detail/204";
    // For a quote under review the amount line stays even when there is no usable amount, and
    // reads ¥0.00. Entries awaiting approval have no such line at all.
    QTest::newRow("absent amount") << 5 << "蒙K66666" << "雨刮失灵" << "审核报价" << "报价金额：¥0.00" << none
                                   << "报价详情" << gold << "/repair/detail/205";
    QTest::newRow("amount not a number, null source") << 6 << "蒙K77777" << "倒车影像黑屏" << "审核报价"
                                                      << "报价金额：¥0.00" << none << "报价详情" << gold
                                                      << "/repair/detail/206";
    // Missing plate and fault become "-", and an empty reason gives no line. The entry is then
    // presented as one awaiting approval.
    QTest::newRow("missing keys, empty reason") << 7 << "-" << "-" << "待审批" << none << none << "报修详情" << warning
                                                << "/repair/detail/207";
}

void WorkQueuesTest::dispatcherEntries()
{
    QFETCH(int, index);
    QFETCH(QString, plate);
    QFETCH(QString, fault);
    QFETCH(QString, tag);
    QFETCH(QString, amount);
    QFETCH(QString, reason);
    QFETCH(QString, button);
    QFETCH(int, color);
    QFETCH(QString, location);

    Queues q;
    q.env.server.on("GET", kDispatcherQueue, FakeResponse::json(fixtureBytes(QStringLiteral("dispatcher_pending.json"))));
    auto* page = q.open<DispatcherPendingPage>(QStringLiteral("/repair/dispatcher-pending"));
    QVERIFY(page);
    const QList<QWidget*> cards = page->cards();
    QCOMPARE(cards.size(), 8); // in the order sent
    // The rows use indices 0 to 7, which the size check above covers.
    QWidget* card = cards.at(index);

    QCOMPARE(labelText(card, QStringLiteral("entryPlate")), plate);
    QCOMPARE(labelText(card, QStringLiteral("entryFault")), fault);
    QCOMPARE(card->findChild<Pill*>(QStringLiteral("entryTag"))->text(), tag);
    QCOMPARE(labelText(card, QStringLiteral("entryAmount")), amount);
    QCOMPARE(labelText(card, QStringLiteral("entryReason")), reason);
    auto* open = card->findChild<QPushButton*>(QStringLiteral("entryButton"));
    QCOMPARE(open->text(), button);
    // Compares the name of the colour role and not a painted colour, so the check does not depend
    // on the current palette.
    QCOMPARE(open->property("fill").toString(), AppPalette::roleName(ColorRole(color)));

    // Pushed above the queue: the external order's own detail page, or the repair order's.
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(q.env.router->pageLocations(), (QStringList{"/home", "/repair/dispatcher-pending", location}));
    QWidget* shown = q.env.router->currentPage();
    // In these routes the repair detail is a plain label with the id, so /repair/detail/202 must
    // read "detail 202"; section('/', -1) takes the last part of the path. The external detail is
    // recognised by its object name.
    if (location.startsWith(QStringLiteral("/external-repair/")))
        QCOMPARE(shown->objectName(), QStringLiteral("externalOrderDetailPage"));
    else
        QCOMPARE(qobject_cast<QLabel*>(shown)->text(), QStringLiteral("detail %1").arg(location.section('/', -1)));
    q.env.router->pop();
    // The same pointer, not just the same location: the queue page stayed alive beneath the detail
    // and was not built again.
    QCOMPARE(q.env.router->currentPage(), page);
}

void WorkQueuesTest::dispatcherCardOnlyReactsToItsButton()
{
    Queues q;
    q.env.server.on("GET", kDispatcherQueue, FakeResponse::json(fixtureBytes(QStringLiteral("dispatcher_pending.json"))));
    auto* page = q.open<DispatcherPendingPage>(QStringLiteral("/repair/dispatcher-pending"));
    QVERIFY(page);
    QWidget* card = page->cards().at(2);
    // One click lands on the card's upper left area and the next on the fault label. Both leave
    // the location unchanged, as only the button navigates.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 20));
    QTest::mouseClick(card->findChild<QLabel*>(QStringLiteral("entryFault")), Qt::LeftButton);
    QCOMPARE(q.top(), QStringLiteral("/repair/dispatcher-pending"));
    // The page changes nothing itself.
    QCOMPARE(q.env.server.requests().size(), 1);
}

// ---- approval queues -----------------------------------------------------------------------------

void WorkQueuesTest::approvalCards_data()
{
    // Both levels use the same card type and fixture, so one test covers them and branches only
    // where the two pages differ.
    QTest::addColumn<bool>("division");
    QTest::newRow("section level") << false;
    QTest::newRow("division level") << true;
}

void WorkQueuesTest::approvalCards()
{
    QFETCH(bool, division);
    Queues q;
    const QString path = division ? kDeptQueue : kApprovalQueue;
    q.env.server.on("GET", path, FakeResponse::json(fixtureBytes(QStringLiteral("queue_approval.json"))));
    // Both branches of the conditional need a common type, so one result is cast to QueuePage and
    // the other converts by itself. A null from open() stays null and is caught below.
    QueuePage* page = division ? static_cast<QueuePage*>(q.open<DeptApprovalPage>(QStringLiteral("/repair/pending-dept-approval")))
                               : q.open<PendingApprovalPage>(QStringLiteral("/repair/pending-approval"));
    QVERIFY(page);
    const QList<ApprovalCard*> cards = cardsOf<ApprovalCard>(page);
    QCOMPARE(cards.size(), 3);
    // The first order has every field the card can show and the second lacks most of them; the
    // third is used for a larger amount and for navigation.
    ApprovalCard* full = cards[0];
    ApprovalCard* bare = cards[1];

    QCOMPARE(labelText(full, QStringLiteral("approvalPlate")), QStringLiteral("蒙K45678"));
    QCOMPARE(labelText(full, QStringLiteral("approvalOrderNo")), QStringLiteral("WX20240611001"));
    QCOMPARE(labelText(full, QStringLiteral("approvalDriver")), QStringLiteral("赵六"));
    QCOMPARE(labelText(full, QStringLiteral("approvalAmount")), QStringLiteral("¥1234.50"));
    QCOMPARE(labelText(cards[2], QStringLiteral("approvalAmount")), QStringLiteral("¥12850.00")); // no separators
    QCOMPARE(labelText(full, QStringLiteral("approvalDays")), QStringLiteral("预计 3 天"));
    QCOMPARE(labelText(full, QStringLiteral("approvalQuoteDetail")),
             QString(division ? QStringLiteral("报价说明：") : QString()) + QStringLiteral("更换液压油管两根、密封圈一套，补充液压油"));
    // The urgent tag on the section level only.
    auto* urgent = full->findChild<Pill*>(QStringLiteral("approvalUrgent"));
    // Checks absence as well as presence: the same urgent order must not carry the tag on the
    // division level.
    QCOMPARE(urgent != nullptr, !division);
    if (urgent)
        QCOMPARE(urgent->text(), QStringLiteral("加急"));

    // What is missing: "未知", ¥0.00, no days, no line for an empty detail, no urgent tag.
    QCOMPARE(labelText(bare, QStringLiteral("approvalPlate")), QStringLiteral("未知"));
    QCOMPARE(labelText(bare, QStringLiteral("approvalAmount")), QStringLiteral("¥0.00"));
    // isNull() is stricter than a comparison with an empty string, which a null string would pass
    // too. Here it says that labelText() found no visible label or a null text.
    QVERIFY(labelText(bare, QStringLiteral("approvalDays")).isNull());
    QVERIFY(labelText(bare, QStringLiteral("approvalQuoteDetail")).isNull());
    QVERIFY(!bare->findChild<Pill*>(QStringLiteral("approvalUrgent")));

    QCOMPARE(full->rejectButton()->text(), division ? QStringLiteral("驳回至科级") : QStringLiteral("驳回"));
    QCOMPARE(full->detailButton()->text(), QStringLiteral("报价详情"));
    // At section level moreButton() is null, which is why the loop below adds it only for the
    // division.
    QCOMPARE(full->moreButton() != nullptr, division);

    // Both ways to the detail page lead to the card's order.
    QList<QPushButton*> openers{cards[2]->detailButton()};
    if (division)
        openers << cards[2]->moreButton();
    for (QPushButton* b : openers) {
        // The third card is used so that a button wired to the first order would show up as a
        // wrong id.
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(q.top(), QStringLiteral("/repair/detail/403"));
        // Back to the queue, so that the next button starts from the same stack and its own push
        // is what the check sees.
        q.env.router->pop();
    }
    // The single request is the queue's first fetch; visiting the detail and coming back has not
    // asked for it again.
    QCOMPARE(q.env.server.requests().size(), 1);
}

void WorkQueuesTest::rejectSendsTheTrimmedReason_data()
{
    // The two levels differ in the dialog's title, the endpoint and the success message. The paths
    // end in 401, the first order of the fixture.
    QTest::addColumn<bool>("division");
    QTest::addColumn<QString>("dialogTitle");
    QTest::addColumn<QString>("postPath");
    QTest::addColumn<QString>("success");
    QTest::newRow("section level") << false << "驳回原因" << "/api/repair/approve/401" << "已驳回";
    QTest::newRow("division level") << true << "驳回原因（退回科级复核）" << "/api/repair/dept-approve/401"
                                    << "已驳回至科级复核";
}

void WorkQueuesTest::rejectSendsTheTrimmedReason()
{
    QFETCH(bool, division);
    QFETCH(QString, dialogTitle);
    QFETCH(QString, postPath);
    QFETCH(QString, success);
    Queues q;
    const QString path = division ? kDeptQueue : kApprovalQueue;
    // After the rejection the queue is answered without 401, so three cards become two.
    q.env.server.onSequence("GET", path,
                            {FakeResponse::json(fixtureBytes(QStringLiteral("queue_approval.json"))),
                             FakeResponse::json(fixtureWith(QStringLiteral("queue_approval.json"), {402, 403}))});
    q.env.server.on("POST", postPath, FakeResponse::json(R"({"code":200,"msg":"ok"})"));
    q.env.server.on("GET", kDashboard, FakeResponse::json(R"({"code":200,"msg":"ok","data":{"pending_approval":2}})"));
    // A plain QObject plays the part of a screen that watches the dashboard. The wait for one GET
    // fixes the starting count, so a second GET at the end can be put down to the rejection.
    QObject dashboardScreen;
    q.env.store.watch(adminDashboardProvider, &dashboardScreen, [] {});
    QVERIFY(q.env.server.waitFor([&] { return q.env.server.count("GET", kDashboard) == 1; }));
    QueuePage* page = division ? static_cast<QueuePage*>(q.open<DeptApprovalPage>(QStringLiteral("/repair/pending-dept-approval")))
                               : q.open<PendingApprovalPage>(QStringLiteral("/repair/pending-approval"));
    QVERIFY(page);

    QTest::mouseClick(cardsOf<ApprovalCard>(page).first()->rejectButton(), Qt::LeftButton);
    QTRY_VERIFY(q.dialog());
    // Kept so that the check after the refused blanks can tell that this very dialog stayed open,
    // and not another one opened in its place.
    ModalDialog* dialog = q.dialog();
    QCOMPARE(dialog->title(), dialogTitle);
    auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonInput"));
    QCOMPARE(field->placeholderText(), QStringLiteral("请填写驳回原因..."));
    QTRY_VERIFY(field->hasFocus());
    // White on the red button, whatever the palette's background.
    QPushButton* confirm = q.dialogButton(QStringLiteral("确认驳回"));
    const QColor ink = labelInk(confirm, AppColors::danger());
    QVERIFY2(nearColour(ink, Qt::white), qPrintable(ink.name()));

    // Blanks only: refused, the dialog stays with its text, nothing is sent.
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_COMPARE(q.snack(), QStringLiteral("请填写驳回原因"));
    QCOMPARE(q.dialog(), dialog);
    QCOMPARE(field->toPlainText(), QStringLiteral("   "));
    q.snacks()->clear();

    // Replaces the blanks typed before. Leading and trailing spaces must go, while the line break
    // inside the reason must stay.
    field->setPlainText(QStringLiteral("  配件价格偏高，\n请重新询价  "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_VERIFY(!q.dialog());
    QVERIFY(q.env.server.waitFor([&] { return q.env.server.count("POST", postPath) == 1; }));
    const Json body = jr::parse(q.env.server.requests("POST", postPath).first().body);
    // In the raw string, \n is a backslash and a letter, which is how JSON writes the line break.
    // Parsing and dumping the body first removes differences in spacing.
    QCOMPARE(QString::fromUtf8(jr::dump(body)),
             QStringLiteral(R"({"approved":false,"reject_reason":"配件价格偏高，\n请重新询价"})"));
    QVERIFY(!body.contains("signature"));

    QTRY_COMPARE(q.snack(), success);
    QTRY_COMPARE(q.env.server.count("GET", path), 2);
    QTRY_COMPARE(cardsOf<ApprovalCard>(page).size(), 2);
    // Only the page's own queue is refreshed. The other level's queue is not requested, although
    // the rejection may concern it too.
    QCOMPARE(q.env.server.count("GET", division ? kApprovalQueue : kDeptQueue), 0);
    // The dashboard counts the orders awaiting approval.
    QTRY_COMPARE(q.env.server.count("GET", kDashboard), 2);
}

void WorkQueuesTest::failedRejectAndCancel()
{
    Queues q;
    q.env.server.on("GET", kApprovalQueue, FakeResponse::json(fixtureBytes(QStringLiteral("queue_approval.json"))));
    q.env.server.on("POST", QStringLiteral("/api/repair/approve/402"),
                    FakeResponse::json(R"({"code":403,"msg":"该报价已被处理"})", 403));
    auto* page = q.open<PendingApprovalPage>(QStringLiteral("/repair/pending-approval"));
    QVERIFY(page);
    // The second card is order 402, the one whose approve path has the refusal registered.
    ApprovalCard* card = cardsOf<ApprovalCard>(page).at(1);

    // Cancelled: nothing sent; the next dialog starts empty.
    QTest::mouseClick(card->rejectButton(), Qt::LeftButton);
    QTRY_VERIFY(q.dialog());
    q.dialog()->findChild<QPlainTextEdit*>()->insertPlainText(QStringLiteral("先不驳回"));
    QTest::mouseClick(q.dialogButton(QStringLiteral("取消")), Qt::LeftButton);
    // The first dialog must be gone before the next click. Otherwise dialog() could find the old
    // one, and its text would be taken for that of the new dialog.
    QTRY_VERIFY(!q.dialog());

    QTest::mouseClick(card->rejectButton(), Qt::LeftButton);
    QTRY_VERIFY(q.dialog());
    auto* field = q.dialog()->findChild<QPlainTextEdit*>();
    QCOMPARE(field->toPlainText(), QString());
    field->insertPlainText(QStringLiteral("门锁可修复"));
    QTest::mouseClick(q.dialogButton(QStringLiteral("确认驳回")), Qt::LeftButton);

    // Refused: the server's message, the order stays, the queue is not fetched again.
    QTRY_COMPARE(q.snack(), QStringLiteral("该报价已被处理"));
    // One POST in total: it belongs to the confirmed dialog, so the cancelled one has sent
    // nothing.
    QCOMPARE(q.env.server.count("POST", QStringLiteral("/api/repair/approve/402")), 1);
    QCOMPARE(q.env.server.count("GET", kApprovalQueue), 1);
    QCOMPARE(cardsOf<ApprovalCard>(page).size(), 3);
}

// A realtime refresh or F5 rebuilt the queue while an accept or a rejection ran: its answer
// belongs to a card no longer shown, so it tells nothing and refreshes nothing.
void WorkQueuesTest::answerAfterTheQueueWasRebuilt_data()
{
    // The rows pair an accept and a rejection each with a good and a refused answer, because both
    // outcomes would normally show a message.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("queuePath");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("postPath");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("accepted") << "/repair/pending-accept" << kAcceptQueue << "queue_accept.json"
                              << "/api/repair/accept-order/301" << true;
    QTest::newRow("accept refused") << "/repair/pending-accept" << kAcceptQueue << "queue_accept.json"
                                    << "/api/repair/accept-order/301" << false;
    QTest::newRow("section rejection") << "/repair/pending-approval" << kApprovalQueue << "queue_approval.json"
                                       << "/api/repair/approve/401" << true;
    QTest::newRow("division rejection refused")
        << "/repair/pending-dept-approval" << kDeptQueue << "queue_approval.json" << "/api/repair/dept-approve/401"
        << false;
}

void WorkQueuesTest::answerAfterTheQueueWasRebuilt()
{
    QFETCH(QString, location);
    QFETCH(QString, queuePath);
    QFETCH(QString, fixture);
    QFETCH(QString, postPath);
    QFETCH(bool, succeeds);
    Queues q;
    // Every fetch returns the same orders, so after the refresh the cards differ as widgets but
    // not in content.
    q.env.server.on("GET", queuePath, FakeResponse::json(fixtureBytes(fixture)));
    q.env.server.on("GET", kDashboard, FakeResponse::json(R"({"code":200,"msg":"ok","data":{}})"));
    const auto answer = FakeGate::create();
    // The parentheses matter: heldBy() applies to whichever answer was chosen, so success and
    // refusal are both held at the gate.
    q.env.server.on("POST", postPath,
                    (succeeds ? FakeResponse::json(R"({"code":200,"msg":"ok"})")
                              : FakeResponse::json(R"({"code":400,"msg":"该工单已被处理"})", 400))
                        .heldBy(answer));
    QObject dashboardScreen;
    q.env.store.watch(adminDashboardProvider, &dashboardScreen, [] {});
    QVERIFY(q.env.server.waitFor([&] { return q.env.server.count("GET", kDashboard) == 1; }));
    // Picks the query that belongs to the path, so that its fetching state can be read later. Any
    // path other than the first two falls to the division's queue.
    const QueryDef<QList<RepairOrder>>& queue = queuePath == kAcceptQueue ? pendingAcceptProvider
                                                : queuePath == kApprovalQueue ? pendingApprovalProvider
                                                                              : pendingDeptApprovalProvider;
    auto* page = q.open<QueuePage>(location);
    QVERIFY(page);
    // The rows share one test through the base class. The cast gives null for the approval pages,
    // and that decides between the direct accept and the way through the dialog.
    auto* intake = qobject_cast<PendingAcceptPage*>(page);
    if (intake) {
        QTest::mouseClick(intake->acceptButton(301), Qt::LeftButton);
    } else {
        QTest::mouseClick(cardsOf<ApprovalCard>(page).first()->rejectButton(), Qt::LeftButton);
        QTRY_VERIFY(q.dialog());
        q.dialog()->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("价格偏高"));
        QTest::mouseClick(q.dialogButton(QStringLiteral("确认驳回")), Qt::LeftButton);
    }
    QVERIFY(q.env.server.waitFor([&] { return q.env.server.count("POST", postPath) == 1; }));
    // Taken by reference so that each later call to state() sees the current state of the shared
    // object.
    const RepairActions& actions = q.env.store.read(repairActionsProvider);
    QVERIFY(actions.state().isBusy());
    // Used only as an address to compare with. The refresh may delete this card, so it must not be
    // dereferenced afterwards.
    const QWidget* before = page->cards().first();

    // F5 while the answer is on its way: the same orders come again, on new cards.
    page->refresh();
    // The list may be empty for a moment while the queue is rebuilt, so emptiness is tested before
    // first() is called.
    QTRY_VERIFY(!page->cards().isEmpty() && page->cards().first() != before);
    // Guards the premise of the test: with the answer already in, the checks below would look at
    // the ordinary case instead.
    QVERIFY2(actions.state().isBusy(), "the answer came before the queue was rebuilt");
    QCOMPARE(q.env.server.count("GET", queuePath), 2);
    answer->open();

    // The answer has come once the actions are no longer busy; the page's part runs at once.
    QTRY_VERIFY_WITH_TIMEOUT(!actions.state().isBusy(), 5000);
    // The action itself still records its outcome; it is only the page that stays silent about it.
    QCOMPARE(actions.state().isDone(), succeeds);
    QCOMPARE(q.snack(), QString());
    // A refetch that had just begun might not have reached the server's count yet. Asking the
    // queries whether they are fetching closes that gap before the counts are compared.
    QVERIFY(!q.env.store.read(queue).isFetching());
    QVERIFY(!q.env.store.read(adminDashboardProvider).isFetching());
    // Two fetches, from opening and from the refresh, and one for the dashboard: the late answer
    // has added none.
    QCOMPARE(q.env.server.count("GET", queuePath), 2);
    QCOMPARE(q.env.server.count("GET", kDashboard), 1);
    // The order's new label is free again.
    if (intake) {
        // The new card must not inherit the waiting state of the old one, or the order could not
        // be accepted from it.
        QVERIFY(intake->acceptButton(301)->isEnabled());
        QCOMPARE(intake->acceptButton(301)->text(), QStringLiteral("接单"));
    }
}

// ---- all four: empty, failed, retried ---------------------------------------------------------

void WorkQueuesTest::emptyFailedAndRetried_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("apiPath");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("emptyText");
    QTest::addColumn<bool>("icon");
    // `icon` tells whether the empty view shows its picture. It does on three of the pages; the
    // dispatcher's shows text alone.
    QTest::newRow("intake") << "/repair/pending-accept" << kAcceptQueue << "待接工单" << "暂无待接工单" << true;
    QTest::newRow("dispatcher") << "/repair/dispatcher-pending" << kDispatcherQueue << "维修审批" << "暂无待审批工单"
                                << false;
    QTest::newRow("section level") << "/repair/pending-approval" << kApprovalQueue << "待审批报价" << "暂无待审批报价"
                                   << true;
    QTest::newRow("division level") << "/repair/pending-dept-approval" << kDeptQueue << "处室审批" << "暂无待审批工单"
                                    << true;
}

void WorkQueuesTest::emptyFailedAndRetried()
{
    QFETCH(QString, location);
    QFETCH(QString, apiPath);
    QFETCH(QString, title);
    QFETCH(QString, emptyText);
    QFETCH(bool, icon);
    Queues q;
    // The handler keeps its own share of the flag, so it stays valid for as long as the server
    // holds the handler. Being atomic, it can be read there while the test changes it.
    auto fail = std::make_shared<std::atomic<bool>>(true);
    // The failure is expressed by the code in the envelope, with no HTTP status given, so the page
    // must take the body's code for an error.
    q.env.server.onHandler("GET", apiPath, [fail](const FakeRequest&) {
        return fail->load() ? FakeResponse::json(R"({"code":500,"msg":"服务器繁忙"})")
                            : FakeResponse::json(R"({"code":200,"msg":"ok","data":[]})");
    });
    auto* page = q.open<QueuePage>(location);
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), title);

    // The failure's own text is not shown.
    QCOMPARE(page->view()->state(), AsyncView::State::Error);
    QCOMPARE(page->view()->errorText(), QStringLiteral("加载失败"));
    QVERIFY(page->view()->retryButton()->isVisible());

    // Switched before the click, so the retry already meets the good answer.
    fail->store(false);
    QTest::mouseClick(page->view()->retryButton(), Qt::LeftButton);
    // Compared without waiting: the view must go back to loading within the click itself, not when
    // the answer comes.
    QCOMPARE(page->view()->state(), AsyncView::State::Loading);
    QTRY_COMPARE(page->view()->state(), AsyncView::State::Data);
    auto* empty = qobject_cast<EmptyState*>(page->emptyView());
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), emptyText);
    // The icon view exists on every page and is merely hidden on one, so its visibility within the
    // empty view is compared and not its presence.
    QCOMPARE(empty->findChild<IconView*>()->isVisibleTo(empty), icon);
    QVERIFY(page->cards().isEmpty());

    // F5 and the refresh button ask again; the empty view stays until the answer.
    const int before = q.env.server.count("GET", apiPath);
    // The key is sent to a focused child, so F5 has to work from inside the page and not only when
    // the page itself has the focus.
    page->refreshButton()->setFocus();
    QTest::keyClick(page->refreshButton(), Qt::Key_F5);
    // Waits until the first request has arrived before the button is clicked, so that the two
    // refreshes are counted one by one.
    QTRY_COMPARE(q.env.server.count("GET", apiPath), before + 1);
    page->refreshButton()->click();
    QTRY_COMPARE(q.env.server.count("GET", apiPath), before + 2);
    QTRY_VERIFY(page->view()->state() == AsyncView::State::Data && empty->isVisible());
}

// ---- look ----------------------------------------------------------------------------------------

void WorkQueuesTest::renderPages()
{
    // One picture to take: where the page is, which path it asks, the fixture that answers it and
    // the name of the snapshot.
    struct Shot {
        QString location, apiPath, fixture, file;
    };
    const QList<Shot> shots{
        {"/repair/pending-accept", kAcceptQueue, "queue_accept.json", "queue_pending_accept"},
        {"/repair/dispatcher-pending", kDispatcherQueue, "dispatcher_pending.json", "queue_dispatcher"},
        {"/repair/pending-approval", kApprovalQueue, "queue_approval.json", "queue_pending_approval"},
        {"/repair/pending-dept-approval", kDeptQueue, "queue_approval.json", "queue_dept_approval"},
    };
    for (const Shot& s : shots) {
        // A new environment for each picture, so no message, dialog or cached queue from the one
        // before appears in it.
        Queues q;
        q.env.server.on("GET", s.apiPath, FakeResponse::json(fixtureBytes(s.fixture)));
        auto* page = q.open<QueuePage>(s.location);
        QVERIFY(page);
        QVERIFY(!page->cards().isEmpty());
        // Tells that a picture was written and is not empty. What it shows is not compared with a
        // reference.
        QVERIFY(QFileInfo(q.env.snapshot(s.file)).size() > 0);
        // The reject dialog is pictured once, from the section level's page, and after that page's
        // own picture so that the dialog does not cover it.
        if (s.file == u"queue_pending_approval") {
            QTest::mouseClick(cardsOf<ApprovalCard>(page).first()->rejectButton(), Qt::LeftButton);
            QTRY_VERIFY(q.dialog());
            QVERIFY(QFileInfo(q.env.snapshot(QStringLiteral("queue_reject_dialog"))).size() > 0);
        }
    }
}

VARDELO_TEST_MAIN(WorkQueuesTest)
#include "work_queues_test.moc"
