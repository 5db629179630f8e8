#include "support/wait.h"

#include "services/app_context.h"
#include "services/http_client.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QTest>
#include <QThreadPool>
#include <algorithm>

namespace testsupport {

namespace {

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
        const bool busy = !running(root).isEmpty() || QThreadPool::globalInstance()->activeThreadCount() > 0;
        quiet = busy ? 0 : quiet + 1;
        return quiet >= 3;
    }, timeoutMs);
}

} // namespace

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
