// Every card, tile and fold row the pages declare pressable, found through the kit's
// declaration rather than a list of classes: a screen reader meets a button with a name and a
// Press action, and that action does what Enter does on it.
#include "session_helpers.h"
#include "support/fake_platform.h"
#include "support/test_main.h"

#include "navigation/router.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/pressable.h"

#include <QAccessible>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

namespace {

// What a press may change: the page shown, an entry opened above it, or the pressed widget's
// own name (a fold row that opens).
QString pressOutcome(DemoSession& s, QWidget* pressed)
{
    // Null both when the window has no overlay host and when nothing is open on it; the middle
    // part of the outcome is then empty.
    const OverlayEntry* top = OverlayHost::of(&s.window()) ? OverlayHost::of(&s.window())->top() : nullptr;
    // The three parts are joined by bars, so with nothing open on /ledger the text is "/ledger||"
    // and then the widget's name. A press that destroys the widget leaves the last part empty,
    // since the caller's QPointer passes null.
    return s.router().location() + u'|' + (top ? QString::fromLatin1(top->metaObject()->className()) + u' ' + top->objectName() : QString()) + u'|'
           + (pressed ? pressed->accessibleName() : QString());
}

// A hidden ancestor makes a widget count as not visible, so pressables on pages kept in the window
// but not shown are left out.
QList<QWidget*> shownPressables(DemoSession& s)
{
    QList<QWidget*> out;
    for (QWidget* w : s.window().findChildren<QWidget*>())
        if (Pressable::of(w) && w->isVisible() && w->isEnabled())
            out << w;
    return out;
}

} // namespace

class PressableCardsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pressablesOfferPress_data();
    void pressablesOfferPress();

private:
    QTemporaryDir m_home;
    FakePlatform m_platform;
    // Declared last, so it is destroyed before the platform and the home directory it was started
    // with.
    std::unique_ptr<DemoSession> m_session;
};

// Qt Test skips the data rows when this fails, which is why they use the session without checking
// it. All rows share that one session, and each signs in with its own role.
void PressableCardsTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_session = startDemoSession(m_home, m_platform);
    QVERIFY(m_session);
}

void PressableCardsTest::pressablesOfferPress_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("route");
    QTest::newRow("my requests") << "external_repair" << "/external-repair/my-requests";
    QTest::newRow("shop orders") << "repair_shop" << "/external-repair/shop-orders";
    QTest::newRow("my applications") << "applicant" << "/machinery/my-applications";
    QTest::newRow("driver tasks") << "driver" << "/machinery/driver-tasks";
    QTest::newRow("ledger home") << "admin" << "/ledger";
    QTest::newRow("pending accept") << "repair_shop" << "/repair/pending-accept";
    QTest::newRow("dispatch workspace") << "dispatcher" << "/dispatch/workspace";
    QTest::newRow("report centre") << "admin" << "/digital-staff/reports";
    QTest::newRow("assessments") << "safety_officer" << "/safety/assessment/list";
}

void PressableCardsTest::pressablesOfferPress()
{
    QFETCH(QString, role);
    QFETCH(QString, route);
    DemoSession& s = *m_session;
    s.signInAs(role);
    QVERIFY2(s.open(route), qPrintable(s.router().location()));
    QVERIFY(s.waitSettled());
    const QList<QWidget*> pressables = shownPressables(s);
    // An empty list would let the loop below pass without checking anything, and first() needs at
    // least one element.
    QVERIFY2(!pressables.isEmpty(), "the page shows nothing pressable");
    for (QWidget* w : pressables) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        const QByteArray what = QByteArray(w->metaObject()->className()) + ' ' + w->objectName().toUtf8();
        QVERIFY2(iface->role() == QAccessible::Button, what.constData());
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(), what.constData());
        QVERIFY2(iface->actionInterface()
                     && iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
                 what.constData());
    }

    // The first one's Press does what Enter on it does.
    QPointer<QWidget> first = pressables.first();
    const QString before = pressOutcome(s, first);
    QAccessible::queryAccessibleInterface(first)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(s.waitSettled());
    const QString byAction = pressOutcome(s, first);
    // Without this, an action and a key that both did nothing would compare equal at the end.
    QVERIFY2(byAction != before, qPrintable(QStringLiteral("the Press action changed nothing: ") + before));
    // The action may have left the page or covered it, so the route is opened again and the first
    // pressable looked up afresh. value(0) gives null on an empty list, which the next check
    // catches.
    QVERIFY(s.open(route));
    QVERIFY(s.waitSettled());
    first = shownPressables(s).value(0);
    QVERIFY(first);
    // A widget receives keyboard focus only in the active window, so activation has to come before
    // setFocus and the key.
    QApplication::setActiveWindow(&s.window());
    QVERIFY(QTest::qWaitForWindowActive(&s.window()));
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Return);
    QVERIFY(s.waitSettled());
    // Page, overlay and name must all match what the action gave; reaching the same page with a
    // different entry on top still fails.
    QCOMPARE(pressOutcome(s, first), byAction);
}

VARDELO_TEST_MAIN(PressableCardsTest)
#include "pressable_cards_test.moc"
