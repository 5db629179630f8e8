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
#include <nlohmann/json.hpp>

RealtimeService::RealtimeService(QObject* parent)
    : QObject(parent), m_retryTimer(new QTimer(this))
{
    m_retryTimer->setSingleShot(true);
    // A coarse timer may fire 5 % early; the schedule is a promise to the server.
    m_retryTimer->setTimerType(Qt::PreciseTimer);
    connect(m_retryTimer, &QTimer::timeout, this, &RealtimeService::connectNow);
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

void RealtimeService::start(const QString& token)
{
    if (token == m_token && m_socket)
        return;
    if (token != m_token && m_socket)
        dropSocket();
    m_token = token;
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
    m_token.clear();
}

void RealtimeService::forceReconnect()
{
    if (!m_enabled || m_authFailed || m_socket)
        return;
    cancelRetry();
    connectNow();
}

void RealtimeService::connectNow()
{
    if (!m_enabled || m_authFailed || m_socket)
        return;
    qInfo().noquote() << QStringLiteral("[Realtime] 连接 %1/ws (第%2次尝试)").arg(ApiConfig::wsBase()).arg(m_attempts + 1);
    Q_EMIT connecting(m_attempts + 1);

    const QString subprotocol = QStringLiteral("token.") + m_token;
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
    m_socket = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket != m_socket)
            return;
        m_attempts = m_floods;
        m_framesInWindow = 0;
        Q_EMIT connected();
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
        if (socket == m_socket)
            floodCheck();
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
}

bool RealtimeService::floodCheck()
{
    const qint64 now = QDeadlineTimer::current().deadline();
    if (m_framesInWindow == 0 || now - m_windowStartMs >= m_frameWindowMs) {
        m_windowStartMs = now;
        m_framesInWindow = 0;
    }
    if (++m_framesInWindow <= m_maxFrames)
        return false;
    qWarning().noquote() << QStringLiteral("[Realtime] 服务器推送过于频繁（%1 毫秒内超过 %2 条），断开后重连")
                                .arg(m_frameWindowMs)
                                .arg(m_maxFrames);
    ++m_floods;
    Q_EMIT flooded();
    // Cut at once, not closed politely: a flooding server would go on while the close is
    // under way. The usual back-off follows.
    QWebSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    onDisconnected(nullptr);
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
