#include "support/wait.h"

#include "services/app_context.h"
#include "services/http_client.h"
#include "support/fake_server/fake_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QSet>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

namespace testsupport {

namespace {

int g_heldWorkers = 0; // the main thread's count: tests hold and let go from there

// The thread-pool tasks running that the test does not hold.
int busyWorkers()
{
    return std::max(0, QThreadPool::globalInstance()->activeThreadCount() - g_heldWorkers);
}

QList<QNetworkReply*> running(QObject* root)
{
    QList<QNetworkReply*> replies = root->findChildren<QNetworkReply*>();
    replies.removeIf([](QNetworkReply* r) { return !r->isRunning(); });
    return replies;
}

// True once nothing has run below `root` for a few turns in a row (an answer may start the
// next step, a retry, a decode or the next request, on a later turn).
bool waitQuiet(QObject* root, int timeoutMs)
{
    int quiet = 0;
    return QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool busy = !running(root).isEmpty() || busyWorkers() > 0;
        quiet = busy ? 0 : quiet + 1;
        return quiet >= 3;
    }, timeoutMs);
}

// Counts the events of the main thread that are follow-ups of earlier work: queued calls (the
// store's flush, a resumed task, a queued signal), zero timers and deferred deletes. A turn of
// the loop that delivers none of them leaves nothing behind it; frames, repaints and timers
// that wait for a time are not counted.
class FollowUps : public QObject {
public:
    FollowUps() { QCoreApplication::instance()->installEventFilter(this); }
    ~FollowUps() override { QCoreApplication::instance()->removeEventFilter(this); }
    int take() { return std::exchange(m_count, 0); }
    // What received the follow-ups of the last turn, for the warning of a world that never
    // settles.
    QString lastReceivers() const { return QStringList(m_receivers.cbegin(), m_receivers.cend()).join(u", "); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MetaCall:
        case QEvent::DeferredDelete:
            count(watched);
            break;
        case QEvent::Timer:
            if (auto* timer = qobject_cast<QTimer*>(watched); timer && timer->interval() == 0)
                count(watched);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void count(QObject* receiver)
    {
        if (m_count++ == 0)
            m_receivers.clear();
        if (m_receivers.size() < 8)
            m_receivers.insert(QString::fromLatin1(receiver->metaObject()->className())
                               + (receiver->objectName().isEmpty() ? QString() : u'/' + receiver->objectName()));
    }

    int m_count = 0;
    QSet<QString> m_receivers;
};

QByteArray methodOf(const QNetworkReply* reply)
{
    switch (reply->operation()) {
    case QNetworkAccessManager::HeadOperation: return "HEAD";
    case QNetworkAccessManager::GetOperation: return "GET";
    case QNetworkAccessManager::PutOperation: return "PUT";
    case QNetworkAccessManager::PostOperation: return "POST";
    case QNetworkAccessManager::DeleteOperation: return "DELETE";
    default: return reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray().toUpper();
    }
}

QString openWork(const FakeServer& server, AppContext& context)
{
    QStringList open;
    if (const int due = server.answersDue())
        open << QStringLiteral("%1 answer(s) still being made by the server").arg(due);
    // A request under way is open unless the server holds its answer on purpose; each held
    // answer stands for one request (one whose client has gone counts for none).
    QList<QPair<QByteArray, QString>> held = server.heldRequests();
    QStringList underWay;
    for (QNetworkReply* r : running(&context.http())) {
        if (!held.removeOne(qMakePair(methodOf(r), r->url().path(QUrl::FullyDecoded))))
            underWay << QString::fromLatin1(methodOf(r)) + u' ' + r->url().path();
    }
    if (!underWay.isEmpty())
        open << QStringLiteral("request(s) under way: %1").arg(underWay.join(QStringLiteral(", ")));
    // A failed read waiting to be sent again is a request still to be answered.
    const QList<QTimer*> retries = context.http().findChildren<QTimer*>(QStringLiteral("retryBackOff"));
    if (const auto waiting = std::count_if(retries.cbegin(), retries.cend(), [](QTimer* t) { return t->isActive(); }))
        open << QStringLiteral("%1 request(s) waiting to be sent again").arg(waiting);
    if (const int threads = busyWorkers())
        open << QStringLiteral("%1 thread-pool task(s) running").arg(threads);
    return open.join(QStringLiteral("; "));
}

} // namespace

void holdWorker(int delta)
{
    g_heldWorkers = std::max(0, g_heldWorkers + delta);
}

int heldWorkers()
{
    return g_heldWorkers;
}

bool trySettle(const FakeServer& server, AppContext& context, int timeoutMs)
{
    FollowUps followUps;
    const QDeadlineTimer deadline(timeoutMs);
    int quietTurns = 0;
    QString open;
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const bool ranSomething = followUps.take() > 0;
        // Read after the turn: a reply that finished in it has had its follow-ups posted.
        open = openWork(server, context);
        if (!ranSomething && open.isEmpty()) {
            // Two turns in a row: anything posted by the first one's last handlers ran in the
            // second.
            if (++quietTurns >= 2)
                return true;
            continue;
        }
        quietTurns = 0;
        if (deadline.hasExpired())
            break;
        if (!ranSomething) // only waiting for the network or a worker thread
            server.waitForActivity(2);
    }
    if (open.isEmpty())
        open = QStringLiteral("queued calls or zero timers kept coming, to: ") + followUps.lastReceivers();
    qWarning().noquote() << QStringLiteral("settle: not settled after %1 ms: %2").arg(timeoutMs).arg(open);
    return false;
}

bool settle(const FakeServer& server, AppContext& context, int timeoutMs, std::source_location where)
{
    if (trySettle(server, context, timeoutMs))
        return true;
    QTest::qFail("the program did not settle (see the warning above)", where.file_name(), int(where.line()));
    return false;
}

void finishRequests(QObject* root, int timeoutMs)
{
    if (waitQuiet(root, timeoutMs))
        return;
    for (QNetworkReply* reply : running(root))
        reply->abort();
    waitQuiet(root, timeoutMs);
}

void finishRequests(AppContext& context, int timeoutMs)
{
    finishRequests(&context.http(), timeoutMs);
}

bool quiet(AppContext& context, int timeoutMs)
{
    return waitQuiet(&context.http(), timeoutMs);
}

int runningRequests(AppContext& context)
{
    return int(running(&context.http()).size());
}

} // namespace testsupport
