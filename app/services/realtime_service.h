#pragma once
// The one WebSocket kept open while a user is signed in. The server pushes short events
// ({event, data}) that only say which cached data to fetch again; the client never sends
// anything on it. The token travels only as the subprotocol "token.<token>", never in the
// address; the service keeps no copy of it but asks the transport at each attempt.
//
// Reconnects after 1, 2, 4, 8, 16 s and then every 32 s, without limit, until stop(); a
// close with code 4001 (token rejected) stops every attempt until the next start(). A
// handshake that gets no answer within its deadline, and an open channel whose server stops
// answering pings, count as lost the same way.
#include "app_export.h"
#include "utils/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTimer;
#include <QWebSocket>

class APP_EXPORT RealtimeService : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const Json& data)>;

    // Close code by which the server rejects the token.
    static constexpr int kAuthFailedCloseCode = 4001;
    static constexpr int kMaxBackoffExponent = 5; // 32 units at most
    // An event is a few hundred bytes: a larger message or frame is no event and ends the
    // channel before it is held in memory.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    // More frames than this within one window come from no sane server: the channel is closed
    // and opened again after the usual back-off.
    static constexpr int kMaxFramesPerWindow = 200;
    static constexpr int kFrameWindowMs = 1000;
    // What Qt may hold of what the server sent before it is taken apart into frames: beyond
    // it, the rest waits in the system's buffers (a frame or message is 64 KiB at most).
    static constexpr qint64 kReadBufferBytes = 128 * 1024;
    // Qt answers each ping itself, with a pong of at least this many bytes (header and mask).
    static constexpr qint64 kSmallestAnswerBytes = 6;
    // Answers waiting to be sent beyond this: the server sends pings and never reads the
    // answers, which would otherwise pile up in memory.
    static constexpr qint64 kMaxUnsentBytes = 256 * 1024;
    // The upgrade must be answered within this; a silent proxy or server is left for a retry.
    static constexpr int kHandshakeDeadlineMs = 20000;
    // An open channel is pinged this often, and lost when the pong does not come in time.
    static constexpr int kPingIntervalMs = 30000;
    static constexpr int kPongDeadlineMs = 15000;

    // The signed-in user's credentials as the transport holds them now (empty: none).
    using CredentialSource = std::function<QString()>;

    explicit RealtimeService(CredentialSource credentials, QObject* parent = nullptr);
    ~RealtimeService() override;

    // The six events, in the order frames are matched against them.
    static const QStringList& events();

    // Whether the transport holds credentials a channel can be opened with.
    bool hasCredentials() const;
    // Connects for the sign-in numbered `session` unless already connected for it. A new
    // sign-in replaces an open channel (the old one may be revoked and closed with 4001 any
    // moment).
    void start(quint64 session);
    // Closes the channel and forgets the sign-in; nothing reconnects until start().
    void stop();
    // Back in the foreground: connect at once instead of waiting for the retry timer, and
    // give up an attempt whose handshake is still unanswered; an open channel is pinged now.
    void forceReconnect();

    // Given each event's data (a JSON object). An exception thrown here is swallowed.
    Callback onOrderUpdated;
    Callback onPartsUpdated;
    Callback onInspectionUpdated;
    Callback onMachineryUpdated;
    Callback onDispatchUpdated;
    Callback onDutyUpdated;

    // The address: ApiConfig::wsBase() + "/ws".
    static QString address();
    // Whether `name` may be sent as a WebSocket subprotocol (an HTTP token).
    static bool isValidSubprotocol(const QString& name);

    bool isEnabled() const { return m_enabled; }
    bool isAuthFailed() const { return m_authFailed; }
    bool hasChannel() const { return m_socket != nullptr; }
    bool isRetryPending() const;
    int attempts() const { return m_attempts; }

    // Tests: the length of one back-off unit (default 1000 ms).
    void setDelayUnitMs(int ms) { m_delayUnitMs = ms; }

Q_SIGNALS:
    // A connection attempt begins (`attempt` counts from 1 since the last handshake).
    void connecting(int attempt);
    void connected();
    // The channel was lost; `delayMs` is the wait before the next attempt, -1 for none.
    void disconnected(int closeCode, int delayMs);
    // The server sent frames faster than any event stream: the channel was closed.
    void flooded();

private:
    void connectNow();
    void onConnected(QWebSocket* socket);
    void onDisconnected(QWebSocket* socket);
    void onData(const QString& message);
    // Counts `frames` frames; true when the channel is flooding (and has been closed).
    bool floodCheck(int frames = 1);
    // Counts the pings Qt answered since the last look, by the answers it queued, and closes a
    // channel whose answers pile up unsent. True when the channel was closed.
    bool answersCheck();
    void sendPing();
    // Ends the channel without a word (a flood, a silent server) and schedules the next attempt.
    void abandon(const QString& why);
    void dropSocket();
    void cancelRetry();
    const Callback* callbackFor(const std::string& event) const;

    QPointer<QWebSocket> m_socket;
    QTimer* m_retryTimer;
    QTimer* m_handshakeTimer; // the upgrade's deadline
    QTimer* m_pingTimer;      // the next ping of an open channel
    QTimer* m_pongTimer;      // the pong's deadline
    // Bytes of the open channel: all Qt wrote so far, and ours of them (pings, the upgrade).
    qint64 m_written = 0;
    qint64 m_ownBytes = 0;
    qint64 m_answerBytesCounted = 0;
    int m_attempts = 0;
    bool m_enabled = false;
    bool m_authFailed = false;
    CredentialSource m_credentials;
    std::optional<quint64> m_session;
    int m_delayUnitMs = 1000;
    int m_maxFrames = kMaxFramesPerWindow;
    int m_frameWindowMs = kFrameWindowMs;
    qint64 m_windowStartMs = 0;
    int m_framesInWindow = 0;
    // Floods in a row: a flooding server keeps its back-off across handshakes.
    int m_floods = 0;
};
