#include "services/realtime_service.h"

#include "settings/api_config.h"
#include "services/realtime_frame.h"

#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>
#include <QtDebug>
#include <algorithm>
#include <nlohmann/json.hpp>

RealtimeService::RealtimeService(CredentialSource credentials, QObject* parent)
    : QObject(parent), m_retryTimer(new QTimer(this)), m_handshakeTimer(new QTimer(this)), m_pingTimer(new QTimer(this)),
      m_pongTimer(new QTimer(this)), m_credentials(std::move(credentials))
{
    m_retryTimer->setObjectName(QStringLiteral("realtimeRetry"));
    m_retryTimer->setSingleShot(true);
    // A coarse timer may fire 5 % early; the schedule is a promise to the server.
    m_retryTimer->setTimerType(Qt::PreciseTimer);
    connect(m_retryTimer, &QTimer::timeout, this, &RealtimeService::connectNow);

    m_handshakeTimer->setObjectName(QStringLiteral("realtimeHandshakeDeadline"));
    m_handshakeTimer->setSingleShot(true);
    m_handshakeTimer->setInterval(kHandshakeDeadlineMs);
    connect(m_handshakeTimer, &QTimer::timeout, this, [this] {
        if (m_socket)
            abandon(QStringLiteral("[Realtime] 握手 %1 秒未获应答，稍后重试").arg(kHandshakeDeadlineMs / 1000));
    });
    m_pingTimer->setObjectName(QStringLiteral("realtimePing"));
    m_pingTimer->setInterval(kPingIntervalMs);
    connect(m_pingTimer, &QTimer::timeout, this, &RealtimeService::sendPing);
    m_pongTimer->setObjectName(QStringLiteral("realtimePongDeadline"));
    m_pongTimer->setSingleShot(true);
    m_pongTimer->setInterval(kPongDeadlineMs);
    connect(m_pongTimer, &QTimer::timeout, this, [this] {
        if (m_socket)
            abandon(QStringLiteral("[Realtime] 服务器 %1 秒未响应心跳，重新连接").arg(kPongDeadlineMs / 1000));
    });
}

RealtimeService::~RealtimeService()
{
    dropSocket();
}

const QStringList& RealtimeService::events()
{
    static const QStringList names{
        QStringLiteral("order_updated"),      QStringLiteral("parts_updated"),
        QStringLiteral("inspection_updated"), QStringLiteral("machinery_updated"),
        QStringLiteral("dispatch_updated"),   QStringLiteral("duty_updated"),
    };
    return names;
}

QString RealtimeService::address()
{
    return ApiConfig::wsBase() + QStringLiteral("/ws");
}

bool RealtimeService::isValidSubprotocol(const QString& name)
{
    if (name.isEmpty())
        return false;
    // HTTP token characters: visible ASCII without separators.
    static const QString separators = QStringLiteral("()<>@,;:\\\"/[]?={}");
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (u <= 0x20 || u >= 0x7f || separators.contains(c))
            return false;
    }
    return true;
}

bool RealtimeService::isRetryPending() const
{
    return m_retryTimer->isActive();
}

bool RealtimeService::hasCredentials() const
{
    return m_credentials && !m_credentials().isEmpty();
}

void RealtimeService::start(quint64 session)
{
    if (session == m_session && m_socket)
        return;
    if (session != m_session && m_socket)
        dropSocket();
    m_session = session;
    m_authFailed = false;
    m_enabled = true;
    m_floods = 0;
    cancelRetry();
    connectNow();
}

void RealtimeService::stop()
{
    m_enabled = false;
    m_authFailed = false;
    m_attempts = 0;
    m_floods = 0;
    cancelRetry();
    dropSocket();
    m_session.reset();
}

void RealtimeService::forceReconnect()
{
    if (!m_enabled || m_authFailed)
        return;
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        // Open as far as we know: whether it still is, the pong tells.
        if (!m_pongTimer->isActive())
            sendPing();
        return;
    }
    if (m_socket) {
        // An attempt still under way may be stalled behind a proxy: a fresh one replaces it.
        m_handshakeTimer->stop();
        dropSocket();
    }
    cancelRetry();
    connectNow();
}

void RealtimeService::connectNow()
{
    if (!m_enabled || m_authFailed || m_socket)
        return;
    qInfo().noquote() << QStringLiteral("[Realtime] 连接 %1/ws (第%2次尝试)").arg(ApiConfig::wsBase()).arg(m_attempts + 1);
    Q_EMIT connecting(m_attempts + 1);

    const QString token = m_credentials ? m_credentials() : QString();
    // Signed out under the channel (the sign-out reaches it a moment later): nothing to offer.
    if (token.isEmpty()) {
        qWarning().noquote() << QStringLiteral("[Realtime] 当前没有登录凭据，无法连接");
        onDisconnected(nullptr);
        return;
    }
    const QString subprotocol = QStringLiteral("token.") + token;
    // Qt would silently leave out a subprotocol it finds malformed and connect without the
    // token; a failed attempt says what is wrong instead.
    if (!isValidSubprotocol(subprotocol)) {
        qWarning().noquote() << QStringLiteral("[Realtime] 令牌含有子协议不允许的字符，无法连接");
        onDisconnected(nullptr);
        return;
    }

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Qt closes the channel (1009) on a larger frame or message instead of gathering it.
    socket->setMaxAllowedIncomingFrameSize(quint64(kMaxMessageBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxMessageBytes));
    // Taken in a piece at a time, so a flood is counted (and cut) before much of it is held.
    socket->setReadBufferSize(kReadBufferBytes);
    m_socket = socket;
    m_written = 0;
    connect(socket, &QWebSocket::connected, this, [this, socket] { onConnected(socket); });
    connect(socket, &QWebSocket::bytesWritten, this, [this, socket](qint64 bytes) {
        if (socket != m_socket)
            return;
        m_written += bytes;
        answersCheck();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& message) {
        if (socket == m_socket && !floodCheck())
            onData(message);
    });
    // Binary messages and pings are no events, but they cost the same to take in.
    connect(socket, &QWebSocket::binaryFrameReceived, this, [this, socket] {
        if (socket == m_socket)
            floodCheck();
    });
    connect(socket, &QWebSocket::pong, this, [this, socket] {
        if (socket != m_socket || floodCheck())
            return;
        m_pongTimer->stop();
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
    // An error is usually followed by disconnected(), which carries the close code; the
    // deferred look covers the cases where no disconnected() comes.
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
        QTimer::singleShot(0, this, [this, guard = QPointer<QWebSocket>(socket)] {
            if (guard)
                onDisconnected(guard);
        });
    });

    QWebSocketHandshakeOptions options;
    options.setSubprotocols({subprotocol});
    socket->open(QNetworkRequest(QUrl(address())), options);
    m_handshakeTimer->start();
}

void RealtimeService::onConnected(QWebSocket* socket)
{
    if (socket != m_socket)
        return;
    m_handshakeTimer->stop();
    m_attempts = m_floods;
    m_framesInWindow = 0;
    // What went out so far was the upgrade: from here on Qt writes only our pings and its
    // answers to the server's.
    m_ownBytes = m_written + socket->bytesToWrite();
    m_answerBytesCounted = 0;
    // Qt takes pings apart and answers them inside the socket, without a signal: the only
    // sign of one is that its connection was read. Looked at after each read.
    if (auto* connection = socket->findChild<QAbstractSocket*>()) {
        connect(connection, &QIODevice::readyRead, this, [this, socket] {
            if (socket == m_socket)
                answersCheck();
        });
    }
    m_pingTimer->start();
    Q_EMIT connected();
}

bool RealtimeService::answersCheck()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const qint64 unsent = m_socket->bytesToWrite();
    const qint64 answers = m_written + unsent - m_ownBytes;
    const qint64 fresh = answers - m_answerBytesCounted;
    m_answerBytesCounted = answers;
    // The server does not take what it makes us answer: the same as a flood.
    if (unsent > kMaxUnsentBytes)
        return floodCheck(m_maxFrames + 1);
    // Each answer is at least the smallest pong: as many pings at most were answered.
    return fresh > 0 && floodCheck(int(std::min<qint64>(fresh / kSmallestAnswerBytes + 1, m_maxFrames + 1)));
}

void RealtimeService::sendPing()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Masked and empty: two bytes of header and four of mask go out.
    m_ownBytes += kSmallestAnswerBytes;
    m_socket->ping();
    m_pongTimer->start();
}

void RealtimeService::abandon(const QString& why)
{
    qWarning().noquote() << why;
    m_handshakeTimer->stop();
    m_pingTimer->stop();
    m_pongTimer->stop();
    // Cut at once, not closed politely: a flooding or silent server would not answer a close.
    QWebSocket* socket = m_socket;
    m_socket = nullptr;
    if (socket) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    onDisconnected(nullptr);
}

bool RealtimeService::floodCheck(int frames)
{
    const qint64 now = QDeadlineTimer::current().deadline();
    if (m_framesInWindow == 0 || now - m_windowStartMs >= m_frameWindowMs) {
        m_windowStartMs = now;
        m_framesInWindow = 0;
    }
    m_framesInWindow += frames;
    if (m_framesInWindow <= m_maxFrames)
        return false;
    ++m_floods;
    Q_EMIT flooded();
    // The usual back-off follows, longer with each flood in a row.
    abandon(QStringLiteral("[Realtime] 服务器推送过于频繁（%1 毫秒内超过 %2 条），断开后重连")
                .arg(m_frameWindowMs)
                .arg(m_maxFrames));
    return true;
}

void RealtimeService::onDisconnected(QWebSocket* socket)
{
    // A channel that is no longer the current one (replaced, stopped, already handled).
    if (socket && socket != m_socket)
        return;
    int closeCode = -1;
    if (socket) {
        closeCode = int(socket->closeCode());
        dropSocket();
        if (closeCode == int(QWebSocketProtocol::CloseCodeTooMuchData)) {
            // We refused an oversized message: as with a flood, the wait grows each time.
            qWarning().noquote() << QStringLiteral("[Realtime] 服务器推送的消息过大，已断开");
            ++m_floods;
        } else {
            m_floods = 0; // lost for another reason
        }
    }

    if (closeCode == kAuthFailedCloseCode) {
        m_authFailed = true;
        cancelRetry();
        qInfo().noquote() << QStringLiteral("[Realtime] 鉴权失败(4001)，停止重连，等待重新登录");
        Q_EMIT disconnected(closeCode, -1);
        return;
    }
    if (!m_enabled) {
        Q_EMIT disconnected(closeCode, -1);
        return;
    }
    const int delayMs = (1 << qMin(m_attempts, kMaxBackoffExponent)) * m_delayUnitMs;
    ++m_attempts;
    cancelRetry();
    m_retryTimer->start(delayMs);
    Q_EMIT disconnected(closeCode, delayMs);
}

const RealtimeService::Callback* RealtimeService::callbackFor(const std::string& event) const
{
    static const std::string names[] = {"order_updated",     "parts_updated",    "inspection_updated",
                                        "machinery_updated", "dispatch_updated", "duty_updated"};
    const Callback* callbacks[] = {&onOrderUpdated,     &onPartsUpdated,    &onInspectionUpdated,
                                   &onMachineryUpdated, &onDispatchUpdated, &onDutyUpdated};
    for (int i = 0; i < 6; ++i) {
        if (names[i] == event)
            return callbacks[i];
    }
    return nullptr;
}

void RealtimeService::onData(const QString& message)
{
    // Nothing in a frame may close the channel or reach the event loop: whatever cannot be
    // handled is dropped without a word.
    const std::optional<RealtimeFrame> frame = decodeRealtimeFrame(message);
    if (!frame)
        return;
    const Callback* callback = callbackFor(frame->event);
    if (!callback || !*callback)
        return;
    try {
        // A copy: the callback may replace itself.
        const Callback call = *callback;
        call(frame->data);
    } catch (...) {
    }
}

void RealtimeService::dropSocket()
{
    m_handshakeTimer->stop();
    m_pingTimer->stop();
    m_pongTimer->stop();
    if (!m_socket)
        return;
    QWebSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        // A proper close, so the server knows at once; the socket goes when the close is done.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(5000, socket, &QObject::deleteLater);
        socket->close();
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void RealtimeService::cancelRetry()
{
    m_retryTimer->stop();
}

#include "moc_realtime_service.cpp"
