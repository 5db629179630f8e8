// A queued submission must survive the program dying at any moment: right after the client
// answered "saved offline", and in the middle of rewriting the queue. The test binary plays
// the dying program itself (run with --crash-child), so the kill is real.
#include "support/test_main.h"

#include "offline/offline_helpers.h"

#include <QProcess>
#include <csignal>
#include <cstdio>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

using namespace offlinetest;

namespace {

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Submits a fault report with the server unreachable and dies the moment it is told
// "saved offline".
int postAndDie(const QString& dataDir)
{
    AppContext::Options o;
    o.apiHost = closedOrigin();
    o.dataDir = dataDir;
    AppContext ctx(o);
    ctx.offlineQueue().setCurrentUserId(9);
    auto out = testsupport::outcomeOf(
        ctx.http().post("/repair/report", Json{{"desc", "断电前的报修"}}, {.idempotencyKey = "crash-1"}));
    if (out.value && out.value->isQueued()) {
        say("QUEUED");
        std::raise(SIGKILL);
    }
    return 1;
}

// Fills the queue with large entries, one rewrite after another, telling each key that was
// confirmed, until it is killed.
int enqueueUntilKilled(const QString& dataDir)
{
    OfflineQueue queue(OfflineQueue::fileIn(dataDir));
    const std::string filler(40000, 'x');
    for (int i = 0; i < OfflineQueue::maxEntries; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        if (QCoro::waitFor(queue.enqueue(Json{{"i", i}, {"filler", filler}}, key, "/inspection/mid-check", 1)))
            say(key.toUtf8());
    }
    return 0;
}

int runChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString dir = QString::fromLocal8Bit(argv[3]);
#ifdef Q_OS_LINUX
    if (argc >= 5) {
        // The kernel kills the process (SIGXFSZ) in the very write that crosses this size.
        const rlim_t limit = rlim_t(QByteArray(argv[4]).toLongLong());
        const rlimit fsize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fsize);
    }
#endif
    if (mode == "post-and-die")
        return postAndDie(dir);
    if (mode == "enqueue-until-killed")
        return enqueueUntilKilled(dir);
    return 2;
}

QProcess* startChild(const QString& mode, const QString& dir, QStringList more = {})
{
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), QStringList{"--crash-child", mode, dir} + more);
    return p;
}

} // namespace

class CrashTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedRightAfterSavedOffline();
    void killedWhileRewritingTheQueue_data();
    void killedWhileRewritingTheQueue();
    void writeCutOffMidwayKeepsThePreviousQueue();
};

void CrashTest::killedRightAfterSavedOffline()
{
    QTemporaryDir dir;
    std::unique_ptr<QProcess> child(startChild("post-and-die", dir.path()));
    QVERIFY(child->waitForFinished(30000));
    QCOMPARE(child->readAllStandardOutput().trimmed(), QByteArray("QUEUED"));
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);

    // The next start finds it and sends it with its key.
    FakeServer server;
    server.on("POST", "/api/repair/report", FakeResponse::json(envelope(200)));
    AppContext::Options o;
    o.apiHost = server.origin();
    o.dataDir = dir.path();
    AppContext ctx(o);
    ctx.offlineQueue().setCurrentUserId(9);
    QCOMPARE(ctx.offlineQueue().count(), 1);
    QCoro::waitFor(ctx.offlineQueue().flush());
    const auto posts = server.requests("POST", "/api/repair/report");
    QVERIFY(!posts.isEmpty());
    QCOMPARE(posts[0].header("Idempotency-Key"), QByteArray("crash-1"));
    QCOMPARE(Json::parse(posts[0].body.toStdString())["desc"], Json("断电前的报修"));
}

void CrashTest::killedWhileRewritingTheQueue_data()
{
    QTest::addColumn<int>("confirmed"); // kill once this many keys were confirmed
    QTest::newRow("early") << 1;
    QTest::newRow("midway") << 20;
    QTest::newRow("nearly full") << 45;
}

void CrashTest::killedWhileRewritingTheQueue()
{
    QFETCH(int, confirmed);
    QTemporaryDir dir;
    std::unique_ptr<QProcess> child(startChild("enqueue-until-killed", dir.path()));
    QStringList keys;
    while (keys.size() < confirmed && child->waitForReadyRead(30000)) {
        while (child->canReadLine())
            keys << QString::fromUtf8(child->readLine().trimmed());
    }
    // The child is now most likely in the middle of its next rewrite.
    child->kill();
    QVERIFY(child->waitForFinished(30000));
    while (child->canReadLine())
        keys << QString::fromUtf8(child->readLine().trimmed());
    QVERIFY(keys.size() >= confirmed);

    // The queue on disk is whole and holds every key the dead program confirmed.
    const Json stored = readJsonFile(OfflineQueue::fileIn(dir.path()));
    QVERIFY(stored.is_array());
    OfflineQueue queue(OfflineQueue::fileIn(dir.path()));
    QStringList found;
    for (const auto& e : queue.entries())
        found << e.key();
    QVERIFY(found.size() >= keys.size());
    QCOMPARE(found.mid(0, keys.size()), keys);
}

void CrashTest::writeCutOffMidwayKeepsThePreviousQueue()
{
#ifndef Q_OS_LINUX
    QSKIP("needs a file size limit to cut a write off");
#else
    QTemporaryDir dir;
    std::unique_ptr<QProcess> child(startChild("enqueue-until-killed", dir.path(), {"500000"}));
    QVERIFY(child->waitForFinished(30000));
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);
    QStringList keys;
    while (child->canReadLine())
        keys << QString::fromUtf8(child->readLine().trimmed());
    QVERIFY(keys.size() > 3 && keys.size() < 20);

    // Exactly what was confirmed before the cut: nothing torn, nothing lost.
    QVERIFY(readJsonFile(OfflineQueue::fileIn(dir.path())).is_array());
    OfflineQueue queue(OfflineQueue::fileIn(dir.path()));
    QStringList found;
    for (const auto& e : queue.entries())
        found << e.key();
    QCOMPARE(found, keys);
#endif
}

VARDELO_TEST_MAIN(CrashTest)
namespace {
const bool childEntry = testsupport::registerChildEntry("--crash-child", 4, runChild);
}

#include "crash_test.moc"
