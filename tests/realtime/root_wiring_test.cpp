// The realtime bridge as start-up mounts it: the real sign-in state, offline queue, HTTP client
// and network flag, against the fake server.
#include "program/app.h"
#include "providers/auth_provider.h"
#include "providers/realtime_provider.h"
#include "realtime/realtime_helpers.h"
#include "program/realtime_bridge.h"
#include "program/root_overlays.h"
#include "services/network_status.h"
#include "services/offline_queue.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "utils/local_stamp.h"
#include "core/clock.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QMutex>
#include <QtTest>
#include <nlohmann/json.hpp>

using namespace realtimetest;

namespace {

const QString kReport = QStringLiteral("/api/repair/report");

Json queuedReport(const char* key, qint64 userId)
{
    return Json{{"id", key},
                {"path", "/repair/report"},
                {"data", Json{{"description", key}}},
                {"key", key},
                {"userId", userId},
                {"createdAt", localStamp(Clock::now()).toStdString()}};
}

QByteArray envelope(int code, const char* msg = nullptr)
{
    Json j{{"code", code}};
    if (msg)
        j["msg"] = msg;
    return QByteArray::fromStdString(j.dump());
}

// The server's answer to each queued report, by its key; changeable while the test runs.
class Answers {
public:
    void set(const QByteArray& key, FakeResponse answer)
    {
        QMutexLocker lock(&m_mutex);
        m_byKey.insert(key, std::move(answer));
    }
    FakeResponse answer(const FakeRequest& r)
    {
        QMutexLocker lock(&m_mutex);
        return m_byKey.value(r.header("Idempotency-Key"), FakeResponse::json(envelope(200)));
    }

private:
    QMutex m_mutex;
    QMap<QByteArray, FakeResponse> m_byKey;
};

// Keys of the reports sent, each once (a resend of a dropped fresh connection counts once).
QByteArrayList sentKeys(const FakeServer& server)
{
    QByteArrayList keys;
    for (const auto& r : server.requests("POST", kReport))
        if (!keys.contains(r.header("Idempotency-Key")))
            keys << r.header("Idempotency-Key");
    return keys;
}

QStringList queuedKeys(OfflineQueue& queue)
{
    QStringList keys;
    for (const auto& e : queue.entries())
        keys << e.key();
    return keys;
}

QCoro::Task<QString> signIn(Store* store)
{
    try {
        co_await store->read(authProvider).login(QStringLiteral("13800000007"), QStringLiteral("pw"));
        const AuthState& s = store->read(authProvider).state();
        co_return s.isLoggedIn ? QString() : s.error.value_or(QStringLiteral("not signed in"));
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
}

} // namespace

class RootWiringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void queueFollowsSignInAndNetwork();
    void unreadableQueueToldAfterSignIn();
};

void RootWiringTest::queueFollowsSignInAndNetwork()
{
    FakeServer server;
    server.on("POST", "/api/auth/login",
              FakeResponse::json("{\"code\": 200, \"msg\": \"ok\", \"data\": {\"token\": \"tok-7\", \"user\": "
                                 "{\"id\": 7, \"name\": \"张师傅\", \"phone\": \"13800000007\", "
                                 "\"role\": \"driver\"}}}"));
    auto answers = std::make_shared<Answers>();
    answers->set("a", FakeResponse::json(envelope(422, "车辆不存在"), 422));
    answers->set("b", FakeResponse::json(envelope(409, "处理中"), 409));
    server.onHandler("POST", kReport, [answers](const FakeRequest& r) { return answers->answer(r); });

    Env env(server.origin());
    {
        QFile file(OfflineQueue::fileIn(env.dir.path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(
            Json::array({queuedReport("a", 7), queuedReport("b", 7), queuedReport("c", 7), queuedReport("x", 8)})
                .dump()));
    }
    OfflineQueue& queue = env.ctx->offlineQueue();
    NetworkStatus& network = env.ctx->networkStatus();

    VardeloApp root(*env.store);
    root.resize(900, 600);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    RealtimeBridge* bridge = mountRealtimeBridge(root);
    QCOMPARE(root.realtimeBridge(), bridge);
    SnackBarQueue* snacks = OverlayHost::of(&root)->snackBars();

    // Start, signed out: the queue is read, nothing is sent and no channel opens.
    QTRY_VERIFY(bridge->hasStarted());
    QVERIFY(queue.isLoaded());
    QCOMPARE(queue.currentUserId(), std::nullopt);

    // Signing in sends the user's reports: the refused one is removed and told, the one
    // answered 409 stays and ends the pass.
    QCOMPARE(QCoro::waitFor(signIn(env.store.get())), QString());
    QTRY_COMPARE(sentKeys(server), (QByteArrayList{"a", "b"}));
    QTRY_VERIFY(!queue.isFlushing());
    QCOMPARE(queuedKeys(queue), (QStringList{"b", "c", "x"}));
    QCOMPARE(queue.count(), 2);
    QTRY_COMPARE(snacks->currentText(), QStringLiteral("离线保存的故障报修未能补传：车辆不存在"));
    QVERIFY(server.waitForWebSockets(1));
    QCOMPARE(server.webSocketOffers().last(), QStringList{"token.tok-7"});

    // Offline, nothing is sent; back online, the rest goes.
    answers->set("b", FakeResponse::json(envelope(200)));
    network.markFailure();
    QTest::qWait(0);
    QCOMPARE(sentKeys(server).size(), 2);
    network.markSuccess();
    QTRY_COMPARE(sentKeys(server), (QByteArrayList{"a", "b", "c"}));
    QTRY_COMPARE(queuedKeys(queue), QStringList{"x"});
    QCOMPARE(queue.count(), 0);
    QCOMPARE(snacks->pendingCount(), 0); // nothing more was refused

    // Signing out stops the channel and leaves the other user's report alone.
    QCoro::waitFor(env.store->read(authProvider).logout());
    QVERIFY(server.waitFor([&] { return server.openWebSockets() == 0; }));
    QTRY_COMPARE(queue.currentUserId(), std::nullopt);
    QCOMPARE(env.store->read(realtimeControllerProvider).state(), RealtimeStatus::disabled);
    QCOMPARE(sentKeys(server).size(), 3);
}

// A damaged queue found at start is told to whoever signs in, in a dialog that stays until
// it is acknowledged.
void RootWiringTest::unreadableQueueToldAfterSignIn()
{
    FakeServer server;
    server.on("POST", "/api/auth/login",
              FakeResponse::json("{\"code\": 200, \"msg\": \"ok\", \"data\": {\"token\": \"tok-7\", \"user\": "
                                 "{\"id\": 7, \"name\": \"张师傅\", \"phone\": \"13800000007\", "
                                 "\"role\": \"driver\"}}}"));
    Env env(server.origin());
    Json bad = queuedReport("bad", 7);
    bad.erase("key");
    {
        QFile file(OfflineQueue::fileIn(env.dir.path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(Json::array({bad, queuedReport("a", 7)}).dump()));
    }
    VardeloApp root(*env.store);
    root.resize(900, 600);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    RealtimeBridge* bridge = mountRealtimeBridge(root);
    QTRY_VERIFY(bridge->hasStarted());
    QVERIFY(env.ctx->offlineQueue().isLoaded());
    QCOMPARE(root.findChild<QWidget*>("keptSubmissionsNotice"), nullptr); // nobody to tell yet

    QCOMPARE(QCoro::waitFor(signIn(env.store.get())), QString());
    QWidget* notice = nullptr;
    QTRY_VERIFY((notice = root.findChild<QWidget*>("keptSubmissionsNotice")) && notice->isVisible());
    const QStringList copies =
        QDir(env.dir.path()).entryList({"offline_queue_v1.json.unreadable-*"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    const QString text = QStringLiteral("1 条离线提交无法读取，已另存为 %1")
                             .arg(QDir::toNativeSeparators(env.dir.filePath(copies.first())));
    QStringList shownTexts;
    for (QLabel* label : notice->findChildren<QLabel*>())
        shownTexts << label->text();
    QVERIFY2(shownTexts.contains(text), qPrintable(shownTexts.join('|')));

    // It waits for the user: only "知道了" (or Esc) takes it away, for good.
    QPointer<QWidget> shown(notice);
    QPushButton* ok = nullptr;
    for (QPushButton* b : notice->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("知道了"))
            ok = b;
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!shown || !shown->isVisible());
    QTest::qWait(0);
    QCOMPARE(root.findChild<QWidget*>("keptSubmissionsNotice") && root.findChild<QWidget*>("keptSubmissionsNotice")->isVisible(),
             false);
    testsupport::finishRequests(*env.ctx);
}

VARDELO_TEST_MAIN(RootWiringTest)
#include "root_wiring_test.moc"
