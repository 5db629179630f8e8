// The duty switch as a screen reader works it: its accessibility action (Toggle, or Press)
// sends what a click sends, and the switch still moves only when today's duty is reloaded.
#include "support/test_main.h"

#include "duty/duty_helpers.h"

#include "utils/time_fmt.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/kit_accessibility.h"

#include <QAccessible>
#include <QCheckBox>

using namespace dutytest;

namespace {

const QByteArray kMineToday = R"({"isMe":true,"switchUser":{"id":7,"name":"测试用户"}})";

// Waits until the first answer is shown, so that the switch already stands where the server puts
// it. A time-out of the wait still returns the page; null comes back only when the page did not
// open.
DutyOnPage* openSwitchPage(DutyWorld& w)
{
    auto* page = w.open<DutyOnPage>(QStringLiteral("/duty/on"));
    if (page)
        w.waitUntil([&] { return page->bodyView()->state() == AsyncView::State::Data; });
    return page;
}

} // namespace

class DutySwitchScreenReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the rows, so the kit's interfaces are in place when the test queries the
    // one of the switch.
    void initTestCase() { installKitAccessibility(); }
    void actionSendsWhatAClickSends_data();
    void actionSendsWhatAClickSends();
};

void DutySwitchScreenReaderTest::actionSendsWhatAClickSends_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("isMe");
    // Six rows: three ways of working the switch, in both directions. isMe is the state before the
    // action, so the "on" rows start from false.
    for (const char* how : {"click", "Toggle", "Press"}) {
        QTest::addRow("%s, on", how) << how << false;
        QTest::addRow("%s, off", how) << how << true;
    }
}

void DutySwitchScreenReaderTest::actionSendsWhatAClickSends()
{
    QFETCH(QString, how);
    QFETCH(bool, isMe);
    DutyWorld w;
    // The two answers mirror each other: with isMe false the page first loads a day without this
    // user, posts to /duty/switch-on and then reloads kMineToday.
    const QByteArray before = isMe ? kMineToday : QByteArray(R"({"isMe":false})");
    const QByteArray after = isMe ? QByteArray(R"({"isMe":false})") : kMineToday;
    const QString path = isMe ? QStringLiteral("/duty/switch-off") : QStringLiteral("/duty/switch-on");
    w.server.on("GET", api("/duty/today"), okData(before));
    auto* page = openSwitchPage(w);
    QVERIFY(page);
    QCheckBox* toggle = page->dutySwitch();
    QCOMPARE(toggle->isChecked(), isMe);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(toggle);
    QVERIFY(iface && iface->actionInterface());
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("值班开关"));
    QVERIFY(iface->state().checkable);
    QCOMPARE(bool(iface->state().checked), isMe);

    // The gate holds back the answer to the POST, which gives the checks below a moment when the
    // request is out but not yet confirmed.
    auto gate = FakeGate::create();
    w.server.on("POST", api(path), done().heldBy(gate));
    if (how == u"click")
        click(toggle);
    else
        iface->actionInterface()->doAction(how == u"Toggle" ? QAccessibleActionInterface::toggleAction()
                                                          : QAccessibleActionInterface::pressAction());
    // Not moved by the touch, nor by the request alone.
    QCOMPARE(toggle->isChecked(), isMe);
    QVERIFY(w.waitUntil([&] { return w.posts(path).size() == 1; }));
    QCOMPARE(w.lastBody(path), (Json{{"duty_date", jr::utf8(TimeFmt::today())}}));
    QCOMPARE(toggle->isChecked(), isMe);
    // The action's refresh reloads today's duty: now the switch moves.
    w.server.on("GET", api("/duty/today"), okData(after));
    // The new answer for today is registered before the gate opens; the other way round, the
    // reload could still fetch the old one and the switch would stay put.
    gate->open();
    QVERIFY(w.waitUntil([&] { return toggle->isChecked() == !isMe; }));
    // The interface fetched before the change must report the new state too.
    QCOMPARE(bool(iface->state().checked), !isMe);
}

VARDELO_TEST_MAIN(DutySwitchScreenReaderTest)
#include "duty_switch_screen_reader_test.moc"
