// One repair order's whole road through the real program against the demo backend: every
// step is done on its page as its user would do it, and the backend's state follows.
#include "demo_server/demo_repair.h"
#include "session_helpers.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"

#include "navigation/router.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <memory>

namespace {

// Every widget named `name` on the page now shown (pages under it on the stack are hidden).
template<class T>
T* shown(DemoSession& session, const QString& name)
{
    // findChildren searches the whole window, so pages hidden under the current one can hold
    // widgets of the same name; the visibility test rules them out, and the first visible match in
    // child order is returned.
    for (T* w : session.window().findChildren<T*>(name))
        if (w->isVisible())
            return w;
    // Null means "not on screen yet" as much as "not there", so callers that expect a widget to
    // appear poll this function inside waitUntil.
    return nullptr;
}

// Action buttons share one object name, so the accessible name tells them apart; it has to equal
// the label exactly.
QAbstractButton* actionButton(DemoSession& session, const QString& label)
{
    for (QAbstractButton* b : session.window().findChildren<QAbstractButton*>(QStringLiteral("actionButton")))
        if (b->isVisible() && b->accessibleName() == label)
            return b;
    return nullptr;
}

// A signature drawn with the mouse on the pad of the order detail page, then confirmed.
bool drawSignature(DemoSession& session)
{
    // A signature kept from before is offered first; this user signs afresh.
    if (auto* redo = shown<QAbstractButton>(session, QStringLiteral("redoButton")))
        QTest::mouseClick(redo, Qt::LeftButton);
    // Looked up only after the redo click, so that a pad which that click brings up is found.
    auto* surface = shown<QWidget>(session, QStringLiteral("signatureSurface"));
    if (!surface)
        return false;
    // A zigzag in the surface's own coordinates, x from 20 to 140 and y from 20 to 50; the surface
    // has to be larger than that for the whole stroke to land on it.
    const QList<QPoint> stroke = {{20, 40}, {40, 20}, {60, 50}, {80, 20}, {100, 50}, {120, 25}, {140, 45}};
    QTest::mousePress(surface, Qt::LeftButton, {}, stroke.first());
    for (const QPoint& p : stroke)
        QTest::mouseMove(surface, p);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, stroke.last());
    // Looked up after the stroke is finished, since a confirm button that is not visible ends the
    // drawing with false.
    auto* confirm = shown<QAbstractButton>(session, QStringLiteral("confirmButton"));
    if (!confirm)
        return false;
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Pressing confirm is not enough: the signature counts once the confirmed widget is visible,
    // and false comes back if that takes longer than 5 seconds.
    return DemoSession::waitUntil(
        [&session] { return shown<QWidget>(session, QStringLiteral("signatureConfirmed")) != nullptr; }, 5000);
}

// Replaces the text of a field by one of two ways, depending on its class: a QPlainTextEdit is
// filled through its own methods, any other widget through key events.
void type(QWidget* field, const QString& text)
{
    field->setFocus();
    // What the field holds (a suggested text) is replaced, as by select-all and typing.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        // Inserting while everything is selected replaces the selection, so no old text is left in
        // front of the new.
        plain->selectAll();
        plain->insertPlainText(text); // key clicks carry Latin-1 only
    } else {
        // Ctrl+A selects the old content and the first key typed after it overwrites it; the texts
        // sent this way are plain digits such as "1200".
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
}

} // namespace

// The road is one test function because each step starts from the status the step before it left;
// the helpers share the session and the order id through the members.
class RoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this once before the test function and skips that function if a check here
    // fails, so the road can use m_session without testing it.
    void initTestCase();
    void orderWalksFromReportToAcceptance();

private:
    QString writePhoto();
    // Opens the order's detail page as `role`, presses `label` (signing first when asked) and
    // waits until the backend has the order in `status`.
    void actOnDetail(const QString& role, const QString& label, const QString& status, bool sign = false);
    // A failed QVERIFY returns only from the function it stands in, so callers of this and of
    // actOnDetail must ask QTest::currentTestFailed() before going on.
    void expectStatus(const QString& status);
    void render(const QString& name);

    QTemporaryDir m_home;
    FakePlatform m_platform;
    // Declared after the home directory and the platform so that it is destroyed before them:
    // members are destroyed in reverse order, and the session was started on both.
    std::unique_ptr<DemoSession> m_session;
    // Stays 0 until the report has created an order; the helpers that open or check the order need
    // it set.
    qint64 m_orderId = 0;
};

void RoadTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_session = startDemoSession(m_home, m_platform);
    QVERIFY(m_session);
}

QString RoadTest::writePhoto()
{
    // A picture of one plain colour is enough for the upload; it is written into the temporary
    // home and removed together with it.
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(0x6a, 0x5a, 0x40));
    const QString path = m_home.filePath(QStringLiteral("fault.jpg"));
    image.save(path, "JPEG", 90);
    return path;
}

void RoadTest::render(const QString& name)
{
    // The name becomes part of the file name: "quote" gives road_quote.png in the output
    // directory, and a later run writes over it.
    m_session->grab().save(testsupport::outputDir() + QStringLiteral("/road_%1.png").arg(name));
}

void RoadTest::expectStatus(const QString& status)
{
    // The status is read from the in-process backend itself and not from the page, so a page that
    // merely looks right does not pass.
    const DemoRepair& repair = m_session->backend()->feature<DemoRepair>();
    const qint64 id = m_orderId;
    const bool reached = DemoSession::waitUntil([&] { return repair.orderStatus(id) == status; });
    // The picture has to be taken before the QVERIFY2 below, which leaves the function; it shows
    // the page on which the order got stuck.
    if (!reached)
        render(QStringLiteral("stuck_before_") + status);
    QVERIFY2(reached, qPrintable(QStringLiteral("order %1 is %2, not %3").arg(id).arg(repair.orderStatus(id), status)));
    QVERIFY(m_session->waitSettled());
}

void RoadTest::actOnDetail(const QString& role, const QString& label, const QString& status, bool sign)
{
    DemoSession& s = *m_session;
    s.signInAs(role);
    const QString detail = QStringLiteral("/repair/detail/%1").arg(m_orderId);
    QVERIFY2(s.open(detail), qPrintable(s.router().location()));
    // The wait shows that this role is offered the action at all; on failure the message names
    // role and label, such as "driver sees no" and the button's text.
    QVERIFY2(DemoSession::waitUntil([&] { return actionButton(s, label) != nullptr; }, 5000),
             qPrintable(role + QStringLiteral(" sees no ") + label));
    if (sign)
        QVERIFY2(drawSignature(s), qPrintable(role + QStringLiteral(" could not sign")));
    // Taken before the press, though named after the status it leads to:
    // leader_pending_dept_approval shows the page on which the leader is about to approve.
    render(role + QStringLiteral("_") + status);
    // The button is looked up again, not kept from the wait, because the page may have changed
    // while the signature was drawn.
    QTest::mouseClick(actionButton(s, label), Qt::LeftButton);
    expectStatus(status);
}

void RoadTest::orderWalksFromReportToAcceptance()
{
    DemoSession& s = *m_session;
    const DemoRepair& repair = s.backend()->feature<DemoRepair>();
    FakeServer& server = *s.server();
    // The ids known before the report; the new order is later found as the one missing from this
    // list.
    const QList<qint64> before = repair.orderIds();

    // 1. The driver reports a fault with a photo from the file picker.
    s.signInAs(QStringLiteral("driver"));
    QVERIFY(s.open(QStringLiteral("/repair/report")));
    // Both boxes must have entries before index 0 is chosen below, and they may still be empty
    // when the page opens.
    QVERIFY(DemoSession::waitUntil([&] {
        auto* vehicles = shown<QComboBox>(s, QStringLiteral("vehicleCombo"));
        auto* shops = shown<QComboBox>(s, QStringLiteral("shopCombo"));
        return vehicles && shops && vehicles->count() > 0 && shops->count() > 0;
    }));
    for (const char* name : {"vehicleCombo", "shopCombo"}) {
        auto* box = shown<QComboBox>(s, QLatin1String(name));
        box->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which QComboBox keeps for a choice made by the
        // user, so the test emits it itself.
        Q_EMIT box->activated(0);
    }
    type(shown<QPlainTextEdit>(s, QStringLiteral("description")), QStringLiteral("液压管渗油，举升无力"));
    // The picker's answer is queued before the gallery button is pressed, so that it is ready when
    // the click asks for a file.
    m_platform.filePicker.answers << QList<FilePicker::Picked>{
        FilePicker::Picked{writePhoto(), QStringLiteral("fault.jpg"), 0}};
    QTest::mouseClick(shown<QAbstractButton>(s, QStringLiteral("galleryButton")), Qt::LeftButton);
    QVERIFY(server.waitFor([&] { return server.count("POST", QStringLiteral("/api/upload/single")) == 1; }, 10000));
    auto* submit = shown<QAbstractButton>(s, QStringLiteral("submitButton"));
    QVERIFY(DemoSession::waitUntil([&] { return submit->isEnabled(); }));
    QVERIFY(s.waitSettled());
    render(QStringLiteral("report"));
    QTest::mouseClick(submit, Qt::LeftButton);
    QVERIFY(DemoSession::waitUntil([&] { return repair.orderIds().size() == before.size() + 1; }));
    // Exactly one id is new, as the wait above asked for one order more than before; with 5 orders
    // at the start it waits for 6.
    for (qint64 id : repair.orderIds())
        if (!before.contains(id))
            m_orderId = id;
    QVERIFY(m_orderId > 0);
    expectStatus(QStringLiteral("pending_dispatcher"));
    // Without this return the next steps would run on an order that never reached its status, and
    // their failures would hide the first one.
    if (QTest::currentTestFailed())
        return;

    // 2. The dispatcher approves it; 3. the shop accepts it.
    actOnDetail(QStringLiteral("dispatcher"), QStringLiteral("审批通过"), QStringLiteral("pending_accept"));
    if (QTest::currentTestFailed())
        return;
    actOnDetail(QStringLiteral("repair_shop"), QStringLiteral("确认接单"), QStringLiteral("pending_quote"));
    if (QTest::currentTestFailed())
        return;

    // 4. The shop quotes: costs, days and an explanation.
    QVERIFY(DemoSession::waitUntil([&] { return actionButton(s, QStringLiteral("提交报价")) != nullptr; }));
    // No new sign-in is needed: the shop's detail page is still open after the acceptance.
    QTest::mouseClick(actionButton(s, QStringLiteral("提交报价")), Qt::LeftButton);
    QVERIFY(DemoSession::waitUntil([&] { return shown<QWidget>(s, QStringLiteral("submitQuotePage")) != nullptr; }));
    QVERIFY(s.waitSettled());
    type(shown<QLineEdit>(s, QStringLiteral("partsCostInput")), QStringLiteral("1200"));
    type(shown<QLineEdit>(s, QStringLiteral("laborCostInput")), QStringLiteral("300"));
    type(shown<QLineEdit>(s, QStringLiteral("daysInput")), QStringLiteral("3"));
    type(shown<QPlainTextEdit>(s, QStringLiteral("quoteDetailInput")), QStringLiteral("更换液压油管两根，含工时"));
    render(QStringLiteral("quote"));
    QTest::mouseClick(shown<QAbstractButton>(s, QStringLiteral("submitQuoteButton")), Qt::LeftButton);
    expectStatus(QStringLiteral("pending_dispatcher_review"));
    if (QTest::currentTestFailed())
        return;

    // 5. The dispatcher reviews the quote with a market price and a signature.
    s.signInAs(QStringLiteral("dispatcher"));
    QVERIFY(s.open(QStringLiteral("/repair/detail/%1").arg(m_orderId)));
    QVERIFY(DemoSession::waitUntil([&] { return actionButton(s, QStringLiteral("审核通过")) != nullptr; }));
    // The price has to be entered between opening the page and pressing the button, which
    // actOnDetail leaves no room for. 1450 is 50 below the 1200 + 300 quoted, and the order still
    // moves on.
    type(shown<QLineEdit>(s, QStringLiteral("inquiryPriceInput")), QStringLiteral("1450"));
    QVERIFY(drawSignature(s));
    render(QStringLiteral("dispatcher_review"));
    QTest::mouseClick(actionButton(s, QStringLiteral("审核通过")), Qt::LeftButton);
    expectStatus(QStringLiteral("pending_approval"));
    if (QTest::currentTestFailed())
        return;

    // 6. The section and division leaders approve, each with a signature.
    actOnDetail(QStringLiteral("leader"), QStringLiteral("审批通过"), QStringLiteral("pending_dept_approval"), true);
    if (QTest::currentTestFailed())
        return;
    // The label is the same as the section leader's; role and resulting status differ, and so does
    // the request, dept-approve instead of approve.
    actOnDetail(QStringLiteral("dept_leader"), QStringLiteral("审批通过"), QStringLiteral("approved"), true);
    if (QTest::currentTestFailed())
        return;

    // 7. The shop records progress, then completes the repair.
    const struct {
        const char* button;
        const char* text;
        const char* status;
    } work[] = {
        {"更新进度", "已拆下旧油管，新管到货", "repairing"},
        {"完工", "油管已更换，试压正常", "completed"},
    };
    s.signInAs(QStringLiteral("repair_shop"));
    for (const auto& step : work) {
        // Opened anew on each pass, since the pass before it ended on the progress page.
        QVERIFY(s.open(QStringLiteral("/repair/detail/%1").arg(m_orderId)));
        const QString button = QString::fromUtf8(step.button);
        QVERIFY2(DemoSession::waitUntil([&] { return actionButton(s, button) != nullptr; }), step.button);
        QTest::mouseClick(actionButton(s, button), Qt::LeftButton);
        // Both buttons lead to this same page; the status checked afterwards tells progress from
        // completion.
        QVERIFY(DemoSession::waitUntil([&] { return shown<QWidget>(s, QStringLiteral("updateProgressPage")) != nullptr; }));
        type(shown<QPlainTextEdit>(s, QStringLiteral("descriptionInput")), QString::fromUtf8(step.text));
        QTest::mouseClick(shown<QAbstractButton>(s, QStringLiteral("submitButton")), Qt::LeftButton);
        expectStatus(QString::fromLatin1(step.status));
        if (QTest::currentTestFailed())
            return;
    }

    // 8. The driver accepts it on trial and rates the repair in the sheet offered then.
    actOnDetail(QStringLiteral("driver"), QStringLiteral("试车验收"), QStringLiteral("completed"));
    if (QTest::currentTestFailed())
        return;
    // The order was completed already, so the status check above passes at once; the press only
    // opens this page, and acceptance happens here.
    QVERIFY(DemoSession::waitUntil([&] { return shown<QWidget>(s, QStringLiteral("trialAcceptPage")) != nullptr; }));
    type(shown<QPlainTextEdit>(s, QStringLiteral("opinionInput")), QStringLiteral("试车正常，同意验收"));
    QTest::mouseClick(shown<QAbstractButton>(s, QStringLiteral("acceptButton")), Qt::LeftButton);
    expectStatus(QStringLiteral("accepted"));
    QVERIFY(DemoSession::waitUntil([&] { return shown<QWidget>(s, QStringLiteral("ratingSheet")) != nullptr; }));
    // Presses star_0_5 to star_3_5; a row that is not shown is skipped.
    for (int d = 0; d < 4; ++d)
        if (auto* star = shown<QAbstractButton>(s, QStringLiteral("star_%1_5").arg(d)))
            QTest::mouseClick(star, Qt::LeftButton);
    render(QStringLiteral("rating"));
    QTest::mouseClick(shown<QAbstractButton>(s, QStringLiteral("ratingSubmit")), Qt::LeftButton);
    QVERIFY(server.waitFor([&] { return server.count("POST", QStringLiteral("/api/ratings")) == 1; }, 10000));
    QVERIFY(s.waitSettled());
    // Rating the repair must leave the order's status as it was.
    QCOMPARE(repair.orderStatus(m_orderId), QStringLiteral("accepted"));

    // Every step reached the backend, in the order of the road.
    const QString id = QString::number(m_orderId);
    const QStringList road = {
        QStringLiteral("POST /api/upload/single"),
        QStringLiteral("POST /api/repair/report"),
        QStringLiteral("POST /api/repair/dispatcher-approve/") + id,
        QStringLiteral("POST /api/repair/accept-order/") + id,
        QStringLiteral("POST /api/repair/submit-quote/") + id,
        QStringLiteral("POST /api/repair/dispatcher-review-quote/") + id,
        QStringLiteral("POST /api/repair/approve/") + id,
        QStringLiteral("POST /api/repair/dept-approve/") + id,
        QStringLiteral("POST /api/repair/update-progress/") + id,
        QStringLiteral("POST /api/repair/complete/") + id,
        QStringLiteral("POST /api/repair/accept/") + id,
        QStringLiteral("POST /api/ratings"),
    };
    // Logins and logouts are left out, as they come with every change of role and are no steps of
    // the road.
    QStringList seen;
    for (const FakeRequest& r : server.requests())
        if (r.method == "POST" && r.path != u"/api/auth/login" && r.path != u"/api/auth/logout")
            seen << QString::fromLatin1(r.method) + u' ' + r.path;
    qsizetype at = 0;
    for (const QString& step : road) {
        // Searching from just behind the last match enforces the order while allowing other
        // requests in between: a step found at index 2 makes the next search start at 3.
        const qsizetype found = seen.indexOf(step, at);
        QVERIFY2(found >= 0, qPrintable(step + QStringLiteral(" missing or out of order in: ") + seen.join(u", ")));
        at = found + 1;
    }
}

VARDELO_TEST_MAIN(RoadTest)
#include "road_test.moc"
