// The one wait of the test worlds before they look: settle() returns once every answer asked for
// has been taken and what it caused has run, leaves answers held on purpose out, does not let a
// held answer whose request has gone excuse another request, and says what is still open when it
// gives up.
#include "support/service_world.h"
#include "support/test_main.h"
#include "support/wait.h"

#include "core/spawn.h"
#include "services/cancel_token.h"
#include "services/http_client.h"

#include <QTest>
#include <QTimer>

namespace settletest {

// Asks the server for `path`, then takes three more turns of queued calls and a zero timer
// before it says it is done, and asks `next` (when given) once it has the first answer.
QCoro::Task<void> askAndFollow(HttpClient* http, QString path, QString next, int* done)
{
    co_await http->get(path);
    QTimer::singleShot(0, qApp, [http, next, done] {
        QMetaObject::invokeMethod(qApp, [http, next, done] {
            QMetaObject::invokeMethod(qApp, [http, next, done] {
                if (next.isEmpty()) {
                    ++*done;
                    return;
                }
                spawn(qApp, askAndFollow(http, next, QString(), done));
            }, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
    });
}

QCoro::Task<void> ask(HttpClient* http, QString path, CancelToken cancel, bool* answered)
{
    try {
        co_await http->get(path, QueryParams(), cancel);
    } catch (...) {
    }
    *answered = true;
}

} // namespace settletest

using namespace settletest;

class SettleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two answers in a row, each followed by queued calls and a zero timer: settled only once
    // the last of them has run.
    void waitsForEveryAnswerAndWhatItCauses()
    {
        testsupport::ServiceWorld w;
        w.server.on("GET", "/api/first", FakeResponse::json(R"({"code":200,"data":1})"));
        w.server.on("GET", "/api/second", FakeResponse::json(R"({"code":200,"data":2})"));
        int done = 0;
        spawn(qApp, askAndFollow(&w.http(), QStringLiteral("/first"), QStringLiteral("/second"), &done));
        QVERIFY(w.settle());
        QCOMPARE(done, 1);
        QCOMPARE(w.server.count("GET", "/api/second"), 1);
        QCOMPARE(testsupport::runningRequests(*w.env.ctx), 0);
    }

    // An answer held on purpose is left out; once its gate opens it is waited for again.
    void heldAnswersStayOut_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::newRow("gate") << "gate";
        QTest::newRow("gated piece of a stream") << "stream";
        QTest::newRow("hang") << "hang";
    }
    void heldAnswersStayOut()
    {
        QFETCH(QString, hold);
        testsupport::ServiceWorld w;
        const auto gate = FakeGate::create();
        const QByteArray ok = R"({"code":200,"data":1})";
        if (hold == u"gate")
            w.server.on("GET", "/api/held", FakeResponse::json(ok).heldBy(gate));
        else if (hold == u"stream")
            w.server.on("GET", "/api/held", FakeResponse::stream({{ok.left(10), 0, nullptr}, {ok.mid(10), 0, gate}},
                                                                 "application/json"));
        else
            w.server.on("GET", "/api/held", FakeResponse::hang());
        bool answered = false;
        const CancelToken cancel;
        spawn(qApp, ask(&w.http(), QStringLiteral("/held"), cancel, &answered));
        QVERIFY(w.server.waitForRequests(1));
        QVERIFY(w.settle());
        QVERIFY(!answered);
        QCOMPARE(w.server.heldAnswers(), 1);
        QCOMPARE(w.server.answersDue(), 0);
        QCOMPARE(testsupport::runningRequests(*w.env.ctx), 1);
        if (hold == u"hang") {
            cancel.cancel();
            QVERIFY(w.settle());
            QVERIFY(answered);
            return;
        }
        gate->open();
        QVERIFY(w.settle());
        QVERIFY(answered);
        QCOMPARE(w.server.heldAnswers(), 0);
        QCOMPARE(testsupport::runningRequests(*w.env.ctx), 0);
    }

    // A held answer stands for its own request only: one to another path that is still on its
    // way is waited for, also right after the held request's client gave up.
    void aHeldAnswerExcusesOnlyItsOwnRequest()
    {
        testsupport::ServiceWorld w;
        const auto gate = FakeGate::create();
        w.server.on("GET", "/api/held", FakeResponse::json(R"({"code":200,"data":1})").heldBy(gate));
        w.server.on("GET", "/api/other", FakeResponse::json(R"({"code":200,"data":2})"));
        CancelToken cancel;
        bool heldAnswered = false, otherAnswered = false;
        spawn(qApp, ask(&w.http(), QStringLiteral("/held"), cancel, &heldAnswered));
        QVERIFY(w.server.waitForRequests(1));
        cancel.cancel();
        spawn(qApp, ask(&w.http(), QStringLiteral("/other"), CancelToken(), &otherAnswered));
        QVERIFY(w.settle());
        QVERIFY(heldAnswered && otherAnswered);
        QCOMPARE(w.server.count("GET", "/api/other"), 1);
        gate->open();
    }

    // Work that never stops posting is named when settling gives up.
    void namesWhatKeepsItBusy()
    {
        testsupport::ServiceWorld w;
        QTimer spinning;
        spinning.setObjectName(QStringLiteral("spinning"));
        spinning.start(0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^settle: not settled after 300 ms: .*QTimer/spinning")));
        // delay is the subject: the time-out after which settling gives up and says why
        QVERIFY(!testsupport::trySettle(w.server, *w.env.ctx, 300));
    }

    // A settle that gives up fails the test that asked, even one that does not look at its
    // answer. (Were there no failure, the expected one would fall on the check after it.)
    void givingUpFailsTheTest()
    {
        testsupport::ServiceWorld w;
        QTimer spinning;
        spinning.start(0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^settle: not settled after 300 ms")));
        QEXPECT_FAIL("", "the program does not settle", Continue);
        // delay is the subject: the time-out after which settling gives up
        const bool settled = w.settle(300);
        QVERIFY(!settled);
    }
};

VARDELO_TEST_MAIN(SettleTest)
#include "settle_test.moc"
