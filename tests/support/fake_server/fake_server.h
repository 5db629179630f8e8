#pragma once
// A scripted HTTP/1.1 + WebSocket server on 127.0.0.1 for tests, running on its own thread so
// that a client which wrongly blocks its thread fails its test instead of deadlocking it.
// It knows no endpoint: each test scripts the routes it needs.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocketProtocol>

#include <functional>
#include <memory>

using FakeHeaders = QList<QPair<QByteArray, QByteArray>>;

// A WebSocket server that misbehaves on purpose: the handshake is answered by hand and frames
// go straight onto the connection, written as fast as the client takes them.
enum class FakeRawWebSocket {
    None,             // the well-behaved server
    EndlessFragments, // one text message that never ends, in 1 MiB fragments
    EventFlood,       // small valid "order_updated" events, one after the other
    PingFlood,        // 100-byte pings, one after the other; the client's answers are never read
    Silent,           // the upgrade is answered, then nothing: pings stay unanswered (unread)
    StalledUpgrade,   // the connection is taken, the upgrade request never answered
};

// One request as it arrived.
struct FakeRequest {
    QByteArray method;
    QString path;      // percent-decoded, without the query
    QByteArray target; // the request target as sent
    QUrlQuery query;
    FakeHeaders headers;
    QByteArray body;
    int connection = 0;      // serial number of the TCP connection it came on (1, 2, ...)
    qint64 receivedAtMs = 0; // since the server started

    // First value of a header, case-insensitive; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QString queryValue(const QString& key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
    // The file of a one-file multipart upload: its name and its bytes.
    QString uploadFileName() const;
    QByteArray uploadFileBytes() const;
};

class FakeGate;

// A piece of a streamed body, written after a pause; with a gate, not before the gate opens
// (then the pause), and the pieces after it wait for it too.
struct FakeChunk {
    QByteArray data;
    int pauseMs = 0;
    std::shared_ptr<FakeGate> gate;
};

// Holds back answers until the test opens it: a test that must look at a page while its
// request is on its way gives the answer `heldBy(gate)` and opens the gate when it has looked,
// instead of delaying the answer by a time it hopes is long enough. Opening is for good; an
// answer picked after that goes out at once. Safe to open from any thread.
class FakeGate : public std::enable_shared_from_this<FakeGate> {
public:
    static std::shared_ptr<FakeGate> create() { return std::make_shared<FakeGate>(); }
    void open();
    bool isOpen() const;
    // Runs `release` on `context`'s thread once the gate is open (at once when it is).
    void whenOpen(QObject* context, std::function<void()> release);

private:
    void dropGone();

    mutable QMutex m_mutex;
    bool m_open = false;
    QList<QPair<QPointer<QObject>, std::function<void()>>> m_waiting;
};

struct FakeResponse {
    enum class Kind {
        Answer, // status, headers, body
        Drop,   // close the connection without answering
        Hang,   // keep the connection open, never answer
        Stream, // chunked body written piece by piece (server-sent events)
        Raw,    // bytes written exactly as given (a hostile or broken server), see raw()
    };
    Kind kind = Kind::Answer;
    int status = 200;
    FakeHeaders headers;
    QByteArray body;
    int delayMs = 0; // before anything is written (or the drop)
    QList<FakeChunk> chunks;
    bool closeAfterStream = false; // end a stream by closing instead of the last empty chunk
    std::shared_ptr<FakeGate> gate; // when set, nothing is written before it opens (then delayMs)
    // Raw: after `body`, this piece again and again for as long as the client stays (none:
    // the connection closes after `body`), every rawIntervalMs or, at 0, as fast as it reads.
    QByteArray rawPiece;
    int rawIntervalMs = 0;

    static FakeResponse json(const QByteArray& body, int status = 200);
    static FakeResponse text(const QByteArray& body, int status = 200,
                             const QByteArray& contentType = "text/plain; charset=utf-8");
    static FakeResponse bytes(const QByteArray& body, const QByteArray& contentType, int status = 200);
    static FakeResponse empty(int status);
    static FakeResponse drop();
    static FakeResponse hang();
    static FakeResponse stream(QList<FakeChunk> chunks, const QByteArray& contentType = "text/event-stream",
                               int status = 200);
    // A hostile or broken server: `bytes` as they are (status line and headers included), then
    // `endlessPiece` for ever (see rawPiece).
    static FakeResponse raw(const QByteArray& bytes, const QByteArray& endlessPiece = {}, int intervalMs = 0);
    // An answer that declares `declaredLength` bytes and sends blanks for as long as it is read.
    static FakeResponse hugeContentLength(qint64 declaredLength);
    // A chunked answer that never ends: 64 KiB chunks as fast as they are read.
    static FakeResponse endlessChunked();
    // An answer that declares a large body and sends one byte of it every `intervalMs`.
    static FakeResponse drip(int intervalMs);
    // A redirect (302, 307, ...) to `location`.
    static FakeResponse redirect(int status, const QByteArray& location);
    FakeResponse withHeader(const QByteArray& name, const QByteArray& value) const;
    FakeResponse withDelay(int ms) const;
    FakeResponse heldBy(std::shared_ptr<FakeGate> gate) const;
};

// Dynamic answers (a demo backend keeping state). Called on the server's thread.
using FakeHandler = std::function<FakeResponse(const FakeRequest&)>;
// Query items a route demands (each must be present with this value; others may be there too).
using FakeQueryMatch = QList<QPair<QString, QString>>;

class FakeServer {
public:
    struct Options {
        bool tls = false; // HTTPS/WSS with the self-signed test certificate
        QString webSocketPath = QStringLiteral("/ws");
        quint16 port = 0; // 0: any free port
    };
    FakeServer();
    explicit FakeServer(Options options);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>" (https in TLS mode), no trailing slash.
    QString origin() const;
    QUrl url(const QString& pathAndQuery) const;
    // ws(s)://127.0.0.1:<port><webSocketPath>
    QUrl webSocketUrl() const;
    // The test certificate, so a test can make a client trust it.
    static QSslCertificate certificate();

    // Routes. A path ending in "*" matches every path with that prefix. When several routes
    // match, the one added last wins, so a test can override an earlier script.
    void on(const QByteArray& method, const QString& path, FakeResponse response, FakeQueryMatch query = {});
    // Answers in turn; the last one repeats.
    void onSequence(const QByteArray& method, const QString& path, QList<FakeResponse> responses,
                    FakeQueryMatch query = {});
    void onHandler(const QByteArray& method, const QString& path, FakeHandler handler, FakeQueryMatch query = {});
    // Every request no route matches (default: 404 with an empty body).
    void setFallback(FakeHandler handler);
    void clearRoutes();

    // Recorded requests (WebSocket handshakes included), oldest first.
    QList<FakeRequest> requests() const;
    QList<FakeRequest> requests(const QByteArray& method, const QString& path) const;
    int count(const QByteArray& method, const QString& path) const;
    int connectionCount() const; // TCP connections accepted so far
    // HTTP connections open now: a client that aborts a request in flight closes its own.
    int openConnections() const;
    void clearRequests();
    // Requests in whose answer is not yet all written: being made, delayed, streaming. One held
    // on purpose (by a gate still closed, a hang, a raw answer without end) counts apart, in
    // heldAnswers(). A test world settles on these (support/page_world.h).
    int answersDue() const;
    int heldAnswers() const;
    // The held ones: method and path (percent-decoded) of each.
    QList<QPair<QByteArray, QString>> heldRequests() const;
    // Runs the caller's event loop until the condition holds; false on time-out.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) const;
    bool waitForRequests(int n, int timeoutMs = 5000) const;
    // Blocks the caller (its events do not run) until the server records a request or answers
    // one, at most maxMs: a short pause for a loop that waits for the server.
    void waitForActivity(int maxMs) const;

    // WebSocket endpoint. The check sees the offered subprotocols and returns 101 to accept
    // (the first offered subprotocol is selected) or an HTTP status to refuse the upgrade.
    void setWebSocketCheck(std::function<int(const QStringList& offered)> check);
    QList<QStringList> webSocketOffers() const; // one entry per upgrade attempt
    int openWebSockets() const;
    bool waitForWebSockets(int n, int timeoutMs = 5000) const;
    QStringList webSocketTexts() const; // text frames received from clients
    void sendText(const QString& text); // to every open WebSocket
    // Any close code, the application's own (4000-4999) too: kept as a number, since Qt's
    // CloseCode names only the standard ones and holds no other value soundly.
    void closeWebSockets(int code, const QString& reason = {});
    // Upgrades from now on are served raw; `limit` caps the frames written on one connection
    // (0: 512 fragments, 100000 events or pings), after which it stays open and silent. A raw
    // connection ends when the client says anything (its close) or goes; a ping flood's and a
    // silent one's only when the client goes.
    void setRawWebSocket(FakeRawWebSocket mode, int limit = 0);
    qint64 rawFramesSent() const; // over all raw connections

    // Network down and up again: while unreachable nothing listens on the port (a connect is
    // refused) and every open connection is cut; reachable again listens on the same port.
    void setReachable(bool reachable);

    // A port nothing listens on: connecting is refused at once. It stays reserved for the
    // test process, so no server started meanwhile (by a test beside it) can take it.
    static quint16 closedPort();

    class Worker;
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    Worker* m_worker = nullptr;
    class QThread* m_thread = nullptr;
    Options m_options;
    quint16 m_port = 0;
};

// A listening socket on 127.0.0.1 whose accept queue is full and which never accepts: a new
// connection stays in the SYN stage, so a client's connect time-out can be tested on loopback.
// (Linux drops a SYN aimed at a listener whose accept queue is full.)
class NeverAcceptingPort {
public:
    NeverAcceptingPort();
    ~NeverAcceptingPort();
    NeverAcceptingPort(const NeverAcceptingPort&) = delete;
    NeverAcceptingPort& operator=(const NeverAcceptingPort&) = delete;
    // False where the queue could not be filled (then connects would succeed).
    bool isValid() const { return m_valid; }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
    bool m_valid = false;
};
