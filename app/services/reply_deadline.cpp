/*
 * Runs two single-shot timers against one network reply: the connect limit starts at once, and the
 * first sign of progress replaces it with the receive limit.
 */
#include "services/reply_deadline.h"

#include <QNetworkReply>
#include <QPointer>

ReplyDeadline::ReplyDeadline(QNetworkReply* reply, int connectMs, int receiveMs) : m_receiveMs(receiveMs)
{
    m_connect.setSingleShot(true);
    m_receive.setSingleShot(true);
    QPointer<QNetworkReply> guarded(reply);
    // Records the cause before aborting, because abort() emits finished() and whoever waits on it
    // may read expired() straight away. The QPointer covers a reply deleted earlier.
    auto expire = [this, guarded](Expired which) {
        m_expired = which;
        if (guarded)
            guarded->abort();
    };
    QObject::connect(&m_connect, &QTimer::timeout, &m_context, [expire] { expire(Expired::Connect); });
    QObject::connect(&m_receive, &QTimer::timeout, &m_context, [expire] { expire(Expired::Receive); });
    // Connected once the request is out; from then on the receive limit runs, restarted by
    // every piece of the answer.
    QObject::connect(reply, &QNetworkReply::requestSent, &m_context, [this] { receiving(); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, [this] { receiving(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &m_context, [this] { receiving(); });
    m_connect.start(connectMs);
}

// Restarting resets the full limit, so it bounds each silence, not the whole download.
void ReplyDeadline::receiving()
{
    m_connect.stop();
    m_receive.start(m_receiveMs);
}

void ReplyDeadline::stop()
{
    m_connect.stop();
    m_receive.stop();
}
