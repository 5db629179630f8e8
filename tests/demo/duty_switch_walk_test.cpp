// The demo's duty switch walked through the program: the second demo driver holds today's duty
// and the demo driver is refused; the holder switches off, the demo driver switches on and off
// again, so the whole hand-over can be tried on the demo.
#include "session_helpers.h"
#include "support/fake_platform.h"
#include "support/test_main.h"

#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QTemporaryDir>

class DutySwitchWalkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void handOver();
};

void DutySwitchWalkTest::handOver()
{
    QTemporaryDir home;
    FakePlatform platform;
    std::unique_ptr<DemoSession> session = startDemoSession(home, platform);
    QVERIFY(session);
    DemoSession& s = *session;
    QStringList snacks;
    connect(OverlayHost::of(&s.window())->snackBars(), &SnackBarQueue::shown, this,
            [&snacks](const QString& t) { snacks << t; });
    const auto switchOn = [&s] {
        auto* box = qobject_cast<QAbstractButton*>(s.visibleWidget(QStringLiteral("dutySwitch")));
        return box && box->isChecked();
    };

    // The demo driver finds the duty held by the second demo driver.
    s.signInAs(QStringLiteral("driver"));
    QVERIFY(s.open(QStringLiteral("/duty/on")));
    QVERIFY(!switchOn());
    QVERIFY(s.click(QStringLiteral("dutySwitch")));
    QTRY_VERIFY(snacks.contains(QStringLiteral("今天值班的是：演示驾驶员二，不能重复开启")));
    QVERIFY(!switchOn());

    // The holder hands it back.
    s.signIn(QStringLiteral("13800000011"), QStringLiteral("demo123"));
    QVERIFY(s.open(QStringLiteral("/duty/on")));
    QVERIFY(switchOn());
    QVERIFY(s.click(QStringLiteral("dutySwitch")));
    QTRY_VERIFY(!switchOn());

    // Now the demo driver takes it, and gives it up again.
    s.signInAs(QStringLiteral("driver"));
    QVERIFY(s.open(QStringLiteral("/duty/on")));
    QVERIFY(!switchOn());
    QVERIFY(s.click(QStringLiteral("dutySwitch")));
    QTRY_VERIFY(switchOn());
    QVERIFY(s.click(QStringLiteral("dutySwitch")));
    QTRY_VERIFY(!switchOn());
}

VARDELO_TEST_MAIN(DutySwitchWalkTest)
#include "duty_switch_walk_test.moc"
