#pragma once

#include "app_export.h"

#include <QObject>
#include <QTimer>

class QNetworkReply;

// Two limits for a plain download: how long the connection may take to stand, and how long
// the answer may then idle between two pieces. Aborts the reply when one runs out and
// remembers which one it was. Lives on the stack of the coroutine that awaits the reply.
class APP_EXPORT ReplyDeadline {
public:
    enum class Expired { None, Connect, Receive };

    ReplyDeadline(QNetworkReply* reply, int connectMs, int receiveMs);
    ReplyDeadline(const ReplyDeadline&) = delete;
    ReplyDeadline& operator=(const ReplyDeadline&) = delete;

    Expired expired() const { return m_expired; }
    void stop();

private:
    void receiving();

    QObject m_context;
    QTimer m_connect;
    QTimer m_receive;
    int m_receiveMs;
    Expired m_expired = Expired::None;
};
