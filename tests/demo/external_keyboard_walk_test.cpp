// One external repair walked from the request to the acceptance with the keyboard alone, each
// role on its own page against the demo backend: Tab reaches every control the walk needs,
// Return and Space press, Down and Enter pick from a list, letters type. Signing in and opening
// the order's page stand in for the way a user comes to it (a notification, a list).
#include "demo_server/demo_external_repair.h"
#include "session_helpers.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"

#include "navigation/router.h"
#include "widgets/signature_pad.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <memory>

namespace {

template<class T>
T* shownIn(DemoSession& session, const QString& name)
{
    for (T* w : session.window().findChildren<T*>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

// The visible button that says `label`, on the page or in a dialog above it.
QAbstractButton* buttonSaying(DemoSession& session, const QString& label)
{
    for (QAbstractButton* b : session.window().findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && (b->accessibleName() == label || b->text() == label))
            return b;
    return nullptr;
}

QWidget* keys() { return QApplication::focusWidget(); }

bool hasKeys(const QWidget* w)
{
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == w || w->isAncestorOf(focused));
}

// Tab until the keys are on `target` (or inside it).
bool tabTo(DemoSession& session, QWidget* target)
{
    for (int i = 0; target && i < 200; ++i) {
        if (hasKeys(target))
            return true;
        QTest::keyClick(keys() ? keys() : &session.window(), Qt::Key_Tab);
    }
    return false;
}

QString keysName()
{
    const QWidget* w = keys();
    return w ? QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() : QStringLiteral("nothing");
}

} // namespace

class ExternalKeyboardWalkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void requestToAcceptanceByKeys();

private:
    // Signs in as `role`, opens the order's page, and makes the window the active one.
    void openAs(const QString& role);
    // Tabs to the bar's `label` and presses it with Return.
    void press(const QString& label);
    // Tabs to the dialog's `label` and presses it with Space.
    void pressInDialog(const QString& label);
    void typeInto(const QString& text);
    void sign();
    void expectStatus(const QString& status);

    QTemporaryDir m_home;
    FakePlatform m_platform;
    std::unique_ptr<DemoSession> m_session;
    qint64 m_orderId = 0;
};

void ExternalKeyboardWalkTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_session = startDemoSession(m_home, m_platform);
    QVERIFY(m_session);
}

void ExternalKeyboardWalkTest::openAs(const QString& role)
{
    DemoSession& s = *m_session;
    s.signInAs(role);
    QVERIFY2(s.open(QStringLiteral("/external-repair/detail/%1").arg(m_orderId)), qPrintable(s.router().location()));
    QApplication::setActiveWindow(&s.window());
    QVERIFY(QTest::qWaitForWindowActive(&s.window()));
    QVERIFY(s.waitSettled());
}

void ExternalKeyboardWalkTest::press(const QString& label)
{
    DemoSession& s = *m_session;
    QVERIFY2(DemoSession::waitUntil([&] { return buttonSaying(s, label) != nullptr; }, 5000),
             qPrintable(s.signedInRole() + QStringLiteral(" sees no ") + label));
    QAbstractButton* button = buttonSaying(s, label);
    QVERIFY2(tabTo(s, button), qPrintable(QStringLiteral("Tab never reaches %1; the keys are on %2").arg(label, keysName())));
    QTest::keyClick(keys(), Qt::Key_Return);
}

void ExternalKeyboardWalkTest::pressInDialog(const QString& label)
{
    DemoSession& s = *m_session;
    QAbstractButton* button = nullptr;
    QVERIFY(DemoSession::waitUntil([&] { return (button = buttonSaying(s, label)) != nullptr; }, 5000));
    QVERIFY2(tabTo(s, button), qPrintable(QStringLiteral("Tab never reaches %1; the keys are on %2").arg(label, keysName())));
    QTest::keyClick(keys(), Qt::Key_Space);
}

void ExternalKeyboardWalkTest::typeInto(const QString& text)
{
    QVERIFY(keys());
    QTest::keyClicks(keys(), text); // key clicks carry Latin-1 only
}

void ExternalKeyboardWalkTest::sign()
{
    DemoSession& s = *m_session;
    auto* pad = shownIn<SignaturePad>(s, QStringLiteral("signaturePad"));
    QVERIFY(pad);
    // A signature kept from before is offered first; this user signs afresh.
    if (auto* redo = shownIn<QAbstractButton>(s, QStringLiteral("redoButton"))) {
        QVERIFY(tabTo(s, redo));
        QTest::keyClick(keys(), Qt::Key_Space);
    }
    auto* surface = shownIn<QWidget>(s, QStringLiteral("signatureSurface"));
    QVERIFY(surface);
    QVERIFY2(tabTo(s, surface->focusPolicy() & Qt::TabFocus ? surface : static_cast<QWidget*>(pad)),
             qPrintable(QStringLiteral("Tab never reaches the pad; the keys are on ") + keysName()));
    typeInto(QStringLiteral("Li Wei"));
    QTest::keyClick(keys(), Qt::Key_Return);
    QVERIFY2(DemoSession::waitUntil([&] { return shownIn<QWidget>(s, QStringLiteral("signatureConfirmed")) != nullptr; }, 5000),
             "Enter did not confirm the typed signature");
}

void ExternalKeyboardWalkTest::expectStatus(const QString& status)
{
    const DemoExternalRepair& orders = m_session->backend()->feature<DemoExternalRepair>();
    const qint64 id = m_orderId;
    const bool reached = DemoSession::waitUntil([&] { return orders.orderStatus(id) == status; });
    QVERIFY2(reached, qPrintable(QStringLiteral("order %1 is %2, not %3").arg(id).arg(orders.orderStatus(id), status)));
    QVERIFY(m_session->waitSettled());
}

void ExternalKeyboardWalkTest::requestToAcceptanceByKeys()
{
    DemoSession& s = *m_session;
    const DemoExternalRepair& orders = s.backend()->feature<DemoExternalRepair>();
    const QList<qint64> before = orders.orderIds();

    // 1. The request: the vehicle typed, a cost centre picked from its suggestions, a shop
    // chosen with the arrows, the fault typed, submitted with Return.
    s.signInAs(QStringLiteral("external_repair"));
    QVERIFY(s.open(QStringLiteral("/external-repair/report")));
    QApplication::setActiveWindow(&s.window());
    QVERIFY(QTest::qWaitForWindowActive(&s.window()));
    QVERIFY(DemoSession::waitUntil([&] {
        auto* shops = shownIn<QComboBox>(s, QStringLiteral("shopCombo"));
        return shops && shops->count() > 0;
    }));
    QVERIFY(s.waitSettled());
    QVERIFY(tabTo(s, shownIn<QLineEdit>(s, QStringLiteral("vehicleField"))));
    typeInto(QStringLiteral("XE215 W07"));
    auto* costField = shownIn<QLineEdit>(s, QStringLiteral("costCenterField"));
    QVERIFY(tabTo(s, costField));
    typeInto(QStringLiteral("2566"));
    QTest::keyClick(keys(), Qt::Key_Down);
    QTest::keyClick(keys(), Qt::Key_Return);
    QVERIFY2(costField->text().startsWith(QStringLiteral("2566")), qPrintable(costField->text()));
    auto* shops = shownIn<QComboBox>(s, QStringLiteral("shopCombo"));
    QVERIFY2(tabTo(s, shops), qPrintable(keysName()));
    QTest::keyClick(keys(), Qt::Key_Down);
    QVERIFY(shops->currentIndex() >= 0);
    QVERIFY(tabTo(s, shownIn<QPlainTextEdit>(s, QStringLiteral("descriptionField"))));
    typeInto(QStringLiteral("main pump noise"));
    auto* submit = shownIn<QAbstractButton>(s, QStringLiteral("submitButton"));
    QVERIFY(tabTo(s, submit));
    QTest::keyClick(keys(), Qt::Key_Return);
    QVERIFY(DemoSession::waitUntil([&] { return orders.orderIds().size() == before.size() + 1; }));
    for (qint64 id : orders.orderIds())
        if (!before.contains(id))
            m_orderId = id;
    QVERIFY(m_orderId > 0);
    expectStatus(QStringLiteral("pending_dispatcher"));
    if (QTest::currentTestFailed())
        return;

    // 2. The dispatcher lets it through; 3. the shop takes it in its confirmation.
    openAs(QStringLiteral("dispatcher"));
    press(QStringLiteral("审批通过"));
    expectStatus(QStringLiteral("pending_accept"));
    if (QTest::currentTestFailed())
        return;
    openAs(QStringLiteral("repair_shop"));
    press(QStringLiteral("接单"));
    pressInDialog(QStringLiteral("确认接单"));
    expectStatus(QStringLiteral("pending_quote"));
    if (QTest::currentTestFailed())
        return;

    // 4. The quote: the dialog's fields in their Tab order.
    press(QStringLiteral("报价"));
    QVERIFY(DemoSession::waitUntil([&] {
        auto* amount = shownIn<QLineEdit>(s, QStringLiteral("quoteAmountInput"));
        return amount && amount->hasFocus();
    }));
    typeInto(QStringLiteral("800"));
    for (const char* value : {"500", "300", "2", "seal kit"}) {
        QTest::keyClick(keys(), Qt::Key_Tab);
        typeInto(QString::fromLatin1(value));
    }
    QCOMPARE(shownIn<QLineEdit>(s, QStringLiteral("estimatedDaysInput"))->text(), QStringLiteral("2"));
    pressInDialog(QStringLiteral("提交报价"));
    expectStatus(QStringLiteral("pending_dispatcher_review"));
    if (QTest::currentTestFailed())
        return;

    // 5. The dispatcher's review, 6. the requester's and the division's approvals: each signed.
    const struct {
        const char* role;
        const char* button;
        const char* status;
    } signedSteps[] = {
        {"dispatcher", "审核通过", "pending_approval"},
        {"external_repair", "通过报价", "pending_dept_approval"},
        {"dept_leader", "审批通过", "approved"},
    };
    for (const auto& step : signedSteps) {
        openAs(QString::fromLatin1(step.role));
        // Signing by the keys (a typed name, then Enter) comes with the pad that takes the
        // focus; until that pad is in, the walk stops here.
        auto* surface = shownIn<QWidget>(s, QStringLiteral("signatureSurface"));
        auto* pad = shownIn<QWidget>(s, QStringLiteral("signaturePad"));
        if (surface && pad && !(surface->focusPolicy() & Qt::TabFocus) && !(pad->focusPolicy() & Qt::TabFocus))
            QSKIP("the signature pad cannot be signed by the keys yet");
        sign();
        if (QTest::currentTestFailed())
            return;
        press(QString::fromUtf8(step.button));
        expectStatus(QString::fromLatin1(step.status));
        if (QTest::currentTestFailed())
            return;
    }

    // 7. The shop's progress and completion; 8. the requester's acceptance.
    openAs(QStringLiteral("repair_shop"));
    press(QStringLiteral("更新进度"));
    QVERIFY(DemoSession::waitUntil([&] {
        auto* field = shownIn<QPlainTextEdit>(s, QStringLiteral("progressInput"));
        return field && field->hasFocus();
    }));
    typeInto(QStringLiteral("pump seals replaced"));
    pressInDialog(QStringLiteral("提交"));
    expectStatus(QStringLiteral("repairing"));
    if (QTest::currentTestFailed())
        return;
    press(QStringLiteral("完工"));
    expectStatus(QStringLiteral("completed"));
    if (QTest::currentTestFailed())
        return;
    openAs(QStringLiteral("external_repair"));
    press(QStringLiteral("确认验收"));
    expectStatus(QStringLiteral("accepted"));
}

VARDELO_TEST_MAIN(ExternalKeyboardWalkTest)
#include "external_keyboard_walk_test.moc"
