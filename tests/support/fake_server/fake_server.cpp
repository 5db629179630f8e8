#include "support/fake_server/fake_server.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

// Q_INIT_RESOURCE can't be used inside a namespace, so this stands outside the anonymous one
// below. Both readers of the certificate call it before they open the resource.
static void initFakeServerResources()
{
    Q_INIT_RESOURCE(fake_server);
}

namespace {

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first match wins where a name is repeated. An absent header and one with an empty value both
// give an empty result; hasHeaderIn() tells them apart.
QByteArray headerOf(const FakeHeaders& headers, const QByteArray& name)
{
    for (const auto& [n, v] : headers)
        if (sameName(n, name))
            return v;
    return {};
}

bool hasHeaderIn(const FakeHeaders& headers, const QByteArray& name)
{
    for (const auto& h : headers)
        if (sameName(h.first, name))
            return true;
    return false;
}

// An unlisted code still gets a word, so the status line keeps its three parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Incomplete means that nothing is taken from the socket and more bytes are awaited; Bad ends in a
// 400 and a closed connection.
enum class ParseResult { Incomplete, Complete, Bad };

// Parses one request from the start of data. consumed: its length in bytes; when incomplete,
// the length it will have once its body is in, where the head announces it (else 0).
ParseResult parseRequest(const QByteArray& data, FakeRequest& req, qsizetype& consumed, QByteArray& version)
{
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    // Without a blank line the head is still on its way, but only up to 1 MiB (1 << 20 bytes);
    // past that, waiting would let the buffer grow without end.
    if (headEnd < 0)
        return data.size() > (1 << 20) ? ParseResult::Bad : ParseResult::Incomplete;
    // Splitting at the line feed leaves the carriage return on each line; the trimmed() calls
    // below take it off.
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    // Method, target and version, with single spaces between them: a doubled space gives an empty
    // fourth part and the request is refused.
    if (first.size() != 3)
        return ParseResult::Bad;
    req.method = first[0];
    req.target = first[1];
    version = first[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Refuses both a line without a colon (-1) and one with an empty name (0).
        if (colon <= 0)
            return ParseResult::Bad;
        req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const qsizetype q = req.target.indexOf('?');
    // The target is cut at the question mark before it is decoded, so an encoded %3F stays in the
    // path. "/a%20b?x=1" gives the path "/a b" and the query x=1, which means routes have to be
    // written in decoded form.
    req.path = QUrl::fromPercentEncoding(q < 0 ? req.target : req.target.left(q));
    req.query = QUrlQuery(q < 0 ? QString() : QString::fromUtf8(req.target.mid(q + 1)));

    qsizetype pos = headEnd + 4;
    // Chunked framing takes precedence over a Content-Length. The whole length can't be known
    // ahead, so consumed is left alone on Incomplete and the caller parses again from the start
    // when more arrives.
    if (headerOf(req.headers, "Transfer-Encoding").toLower().contains("chunked")) {
        QByteArray body;
        for (;;) {
            const qsizetype lineEnd = data.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return ParseResult::Incomplete;
            bool ok = false;
            // The size is hexadecimal and whatever follows a semicolon is dropped: "1a;x=y" reads
            // as 26.
            const qsizetype size = data.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return ParseResult::Bad;
            pos = lineEnd + 2;
            if (size == 0) {
                // Trailer lines up to an empty line.
                for (;;) {
                    const qsizetype end = data.indexOf("\r\n", pos);
                    if (end < 0)
                        return ParseResult::Incomplete;
                    // A line end found right at pos means the line has no characters, which closes
                    // the trailer.
                    const bool empty = end == pos;
                    pos = end + 2;
                    if (empty)
                        break;
                }
                break;
            }
            // The 2 is the line end that follows the chunk's data; it has to be in as well before
            // pos can step over it.
            if (data.size() < pos + size + 2)
                return ParseResult::Incomplete;
            body += data.mid(pos, size);
            pos += size + 2;
        }
        req.body = body;
    } else {
        bool ok = true;
        const QByteArray lengthText = headerOf(req.headers, "Content-Length");
        // No Content-Length means no body, so ok starts out true and is only changed by a number
        // that fails to parse.
        const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
        if (!ok || length < 0)
            return ParseResult::Bad;
        if (data.size() < pos + length) {
            // Tells the caller how much to wait for: a head of 200 bytes with Content-Length 5000
            // gives 5200, and readRequest() does not parse again below that.
            consumed = pos + length;
            return ParseResult::Incomplete;
        }
        req.body = data.mid(pos, length);
        pos += length;
    }
    consumed = pos;
    return ParseResult::Complete;
}

// Each listed item must be there with exactly this decoded value. Further items in the query don't
// matter, and an empty match accepts every query.
bool queryMatches(const FakeQueryMatch& match, const QUrlQuery& query)
{
    for (const auto& [key, value] : match)
        if (!query.hasQueryItem(key) || query.queryItemValue(key, QUrl::FullyDecoded) != value)
            return false;
    return true;
}

bool pathMatches(const QString& pattern, const QString& path)
{
    if (pattern.endsWith(QLatin1Char('*')))
        return path.startsWith(QStringView(pattern).chopped(1));
    return pattern == path;
}

// One scripted rule. If handler is set it makes the answer; otherwise responses are given out in
// order.
struct Route {
    QByteArray method;
    QString path;
    FakeQueryMatch query;
    QList<FakeResponse> responses;
    // Index of the answer to give next; it stops at the last one, which is then repeated.
    qsizetype next = 0;
    FakeHandler handler;
};

// Hands out the bare descriptor in place of the QTcpSocket that QTcpServer would make, so that
// adopt() can choose between a plain and a TLS socket.
class Listener : public QTcpServer {
public:
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr fd) override { onIncoming(fd); }
};

} // namespace

// ---- state shared between the test thread and the server thread ----

struct FakeServer::Shared {
    // Guards the fields below, which both threads use. The clock is the exception: it is started
    // before the server thread exists and only read afterwards.
    mutable QMutex mutex;
    QWaitCondition changed;
    QElapsedTimer clock;
    QList<Route> routes;
    FakeHandler fallback;
    QList<FakeRequest> requests;
    // Connections accepted so far. It doesn't go down, and its new value becomes the id of the
    // connection just taken in, so ids start at 1.
    int connections = 0;
    int openConnections = 0; // HTTP ones, WebSocket upgrades not counted
    // Requests whose answer is not yet all written, by connection: what holds each (a gate
    // that may still be closed, or nothing ever), read when asked, so that an answer counts as
    // due from the moment its gate opens.
    struct Due {
        QByteArray method;
        QString path;
        std::shared_ptr<FakeGate> gate;
        bool forever = false;
        // Takes the gate's mutex while the caller holds Shared::mutex. Nothing may take the two in
        // the opposite order, or the threads could block each other.
        bool held() const { return forever || (gate && !gate->isOpen()); }
    };
    // Keyed by Conn::id. An entry exists exactly while that connection's due flag is set.
    QHash<int, Due> due;
    // Gets the subprotocols the client offers and returns a status: 101 accepts, anything else
    // refuses with that status. Unset, it accepts.
    std::function<int(const QStringList&)> webSocketCheck;
    QList<QStringList> webSocketOffers;
    QStringList webSocketTexts;
    int openWebSockets = 0;
    FakeRawWebSocket rawMode = FakeRawWebSocket::None;
    // Frames per socket; zero or less picks the default of the mode in upgradeRaw().
    int rawLimit = 0;
    qint64 rawFramesSent = 0;

    // Called with the mutex held, after the change it announces.
    void notify() { changed.wakeAll(); }
};

// ---- the server thread ----

class FakeServer::Worker : public QObject {
public:
    Worker(std::shared_ptr<Shared> shared, Options options) : m_shared(std::move(shared)), m_options(std::move(options))
    {
    }

    // Has to run on the server thread: the servers and sockets made here belong to the thread that
    // creates them, and its event loop serves them. Returns the port in use, or 0 if listening
    // fails.
    quint16 start()
    {
        if (m_options.tls) {
            initFakeServerResources();
            QFile cert(QStringLiteral(":/fake_server/tls/cert.pem"));
            QFile key(QStringLiteral(":/fake_server/tls/key.pem"));
            if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
                m_cert = QSslCertificate(cert.readAll(), QSsl::Pem);
                m_key = QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem);
            }
            // Only reported: the server goes on to listen even so.
            if (m_cert.isNull() || m_key.isNull())
                qWarning("FakeServer: test certificate missing");
        }
        // This server doesn't listen itself; upgrade() hands it sockets. Non-secure mode is right
        // for TLS too, as the QSslSocket it is given has already done the encryption.
        m_webSockets = new QWebSocketServer(QStringLiteral("FakeServer"), QWebSocketServer::NonSecureMode, this);
        connect(m_webSockets, &QWebSocketServer::newConnection, this, &Worker::takeWebSockets);
        m_listener = new Listener;
        m_listener->setParent(this);
        // Must be set before listen(): incomingConnection() calls it without a check, and calling
        // an empty std::function throws.
        m_listener->onIncoming = [this](qintptr fd) { adopt(fd); };
        if (!m_listener->listen(QHostAddress::LocalHost, m_options.port))
            return 0;
        // Kept so that setReachable(true) can come back on the same port.
        m_port = m_listener->serverPort();
        return m_port;
    }

    // Runs on the server thread while its event loop still turns, because sockets must be
    // destroyed on the thread they live in. The worker itself is deleted later, from the other
    // thread.
    void stop()
    {
        // With the map emptied and the signals cut first, the disconnected handler can't run for a
        // socket that is deleted right here.
        const auto raw = m_raw.keys();
        m_raw.clear();
        for (QTcpSocket* s : raw) {
            s->disconnect(this);
            s->abort();
            delete s;
        }
        for (QWebSocket* ws : std::as_const(m_openSockets))
            ws->abort();
        qDeleteAll(m_openSockets);
        m_openSockets.clear();
        // Works on a copy of the keys, as abort() can emit disconnected and forget() then takes
        // the socket out of the hash. Deleting the socket also cancels the deleteLater() that
        // forget() asked for.
        const auto sockets = m_connections.keys();
        for (QTcpSocket* s : sockets) {
            s->abort();
            delete s;
        }
        m_connections.clear();
        delete m_listener;
        m_listener = nullptr;
        delete m_webSockets;
        m_webSockets = nullptr;
    }

    // Going down closes the listener before the connections, so a client that reconnects at once
    // is refused. Coming back does nothing if the listener is still up.
    void setReachable(bool reachable)
    {
        if (!reachable) {
            m_listener->close();
            const QList<QWebSocket*> open = m_openSockets; // each abort removes its socket
            for (QWebSocket* ws : open)
                ws->abort();
            const auto sockets = m_connections.keys();
            for (QTcpSocket* s : sockets) {
                s->abort();
                // Mostly a second call, since abort() tends to get here through disconnected
                // already; forget() then finds nothing and returns.
                forget(s);
            }
        } else if (!m_listener->isListening() && !m_listener->listen(QHostAddress::LocalHost, m_port)) {
            // Another process may have taken the port while the listener was closed.
            qWarning("FakeServer: could not listen again on port %d", int(m_port));
        }
    }

    // Reaches the sockets taken in by takeWebSockets(); those in a raw mode are not in this list.
    void sendText(const QString& text)
    {
        for (QWebSocket* ws : std::as_const(m_openSockets))
            ws->sendTextMessage(text);
    }

    void closeWebSockets(int code, const QString& reason)
    {
        for (QWebSocket* ws : std::as_const(m_openSockets))
            ws->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
    }

private:
    // State of one connection while it speaks HTTP. Only the server thread touches it, so it needs
    // no lock.
    struct Conn {
        // Also the key in Shared::due and the value of FakeRequest::connection.
        int id = 0;
        bool busy = false; // an answer is being written (or delayed)
        // Nothing more is read from this connection. Set for answers that hang, raw answers and a
        // stalled upgrade, and not taken back.
        bool hung = false;
        bool due = false; // a request is in whose answer is not yet all written (Shared::due)
        qsizetype awaited = 0; // bytes the request under way needs in all, once its head is in
    };

    // Turns a descriptor into a socket, plain or TLS, and enters it in m_connections. All later
    // handlers look it up there, so leaving the map is what ends a connection for this class.
    void adopt(qintptr fd)
    {
        QTcpSocket* socket = nullptr;
        if (m_options.tls) {
            auto* ssl = new QSslSocket(this);
            if (!ssl->setSocketDescriptor(fd)) {
                delete ssl;
                return;
            }
            ssl->setLocalCertificate(m_cert);
            ssl->setPrivateKey(m_key);
            // No certificate is asked of the client.
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            // The handshake goes on in the background. readyRead is about decrypted bytes, so
            // readRequest() needs no case for TLS.
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(fd)) {
                delete socket;
                return;
            }
        }
        {
            QMutexLocker lock(&m_shared->mutex);
            // The count is raised first and then used: the first connection gets id 1.
            m_connections.insert(socket, Conn{++m_shared->connections});
            ++m_shared->openConnections;
        }
        // All three handlers have the worker as context, which lets upgrade() cut them together
        // with one disconnect(this).
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
            // An error on a socket that is still connected doesn't end it. If disconnected is
            // emitted as well, the second forget() does nothing.
            if (socket->state() != QAbstractSocket::ConnectedState)
                forget(socket);
        });
    }

    // Ends a connection exactly once, whichever of disconnected, an error or an abort comes first.
    // The pending answer is settled before the entry goes, or it would count as due for good.
    // deleteLater() is needed because this often runs inside a signal of the same socket.
    void forget(QTcpSocket* socket)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        settleAnswer(*it);
        m_connections.erase(it);
        closed();
        socket->deleteLater();
    }

    // The bookkeeping behind answersDue() and heldAnswers(), one request per connection.
    void beginAnswer(Conn& conn, const FakeRequest& req, std::shared_ptr<FakeGate> gate)
    {
        QMutexLocker lock(&m_shared->mutex);
        conn.due = true;
        m_shared->due.insert(conn.id, Shared::Due{req.method, req.path, std::move(gate), false});
        m_shared->notify();
    }
    // What holds the answer now: a gate (none: nothing), or nothing ever.
    void holdAnswer(QTcpSocket* socket, std::shared_ptr<FakeGate> gate, bool forever = false)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end() || !it->due)
            return;
        QMutexLocker lock(&m_shared->mutex);
        // The entry is there because due was true just above; without that check the operator
        // would insert an empty one.
        Shared::Due& due = m_shared->due[it->id];
        due.gate = std::move(gate);
        due.forever = forever;
        m_shared->notify();
    }
    void settleAnswer(Conn& conn)
    {
        if (!conn.due)
            return;
        QMutexLocker lock(&m_shared->mutex);
        m_shared->due.remove(conn.id);
        conn.due = false;
        m_shared->notify();
    }
    void settleAnswer(QTcpSocket* socket)
    {
        auto it = m_connections.find(socket);
        if (it != m_connections.end())
            settleAnswer(*it);
    }

    // To be called once per connection, right after it has left m_connections, so that the count
    // follows the map.
    void closed()
    {
        QMutexLocker lock(&m_shared->mutex);
        --m_shared->openConnections;
        m_shared->notify();
    }

    // Used for upgrade requests; ordinary ones are recorded in recordAndPick(), together with the
    // choice of their answer.
    void record(const FakeRequest& req)
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->requests.append(req);
        m_shared->notify();
    }

    // Runs on readyRead and again from finish(). While an answer is under way it returns at once
    // and leaves the bytes in the socket, so pipelined requests are answered one by one and in
    // order.
    void readRequest(QTcpSocket* socket)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end() || it->busy || it->hung)
            return;
        // A large body arrives in many pieces: it is looked at again once all of it is there,
        // not copied and parsed again for every piece.
        if (socket->bytesAvailable() < it->awaited)
            return;
        // Peeks rather than reads: an incomplete request must stay in the buffer, and so must a
        // handshake that QWebSocketServer is to read itself.
        const QByteArray data = socket->peek(socket->bytesAvailable());
        FakeRequest req;
        qsizetype consumed = 0;
        QByteArray version;
        const ParseResult parsed = parseRequest(data, req, consumed, version);
        if (parsed == ParseResult::Incomplete) {
            // Zero while the head is incomplete or the body is chunked; the next piece is then
            // looked at as soon as it comes.
            it->awaited = consumed;
            return;
        }
        it->awaited = 0;
        if (parsed == ParseResult::Bad) {
            // The rest is thrown away, as there is no telling where a next request would start.
            // disconnectFromHost() still sends the 400, which abort() would not.
            socket->readAll();
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        req.connection = it->id;
        req.receivedAtMs = m_shared->clock.elapsed();

        if (req.method == "GET" && req.path == m_options.webSocketPath
            && headerOf(req.headers, "Upgrade").toLower().contains("websocket")) {
            upgrade(socket, req, consumed);
            return;
        }
        // Takes exactly the parsed bytes; a request behind this one stays buffered for finish().
        socket->read(consumed);
        FakeResponse response = recordAndPick(req);
        const QByteArray connectionHeader = headerOf(req.headers, "Connection").toLower();
        // HTTP/1.0 closes unless the client asks for keep-alive, other versions stay open unless
        // it asks for close. A Connection: close among the answer's own headers forces it too.
        const bool close = connectionHeader.contains("close")
            || (version == "HTTP/1.0" && !connectionHeader.contains("keep-alive"))
            || headerOf(response.headers, "Connection").toLower().contains("close");
        // Must come before answer(), which can run right through finish() and clear it again
        // before returning.
        it->busy = true;
        beginAnswer(*it, req, response.gate);
        if (response.gate) {
            // The copy kept in the lambda has no gate: the gate stores the lambda, and with its
            // own pointer inside it would keep itself alive.
            FakeResponse released = response;
            released.gate.reset();
            // Released on this thread; by then the client may have gone with its connection.
            response.gate->whenOpen(this, [this, socket, released, close] {
                if (!m_connections.contains(socket))
                    return;
                // From here the answer counts as due and no longer as held. A delay set on it
                // starts now, not when the request came in.
                holdAnswer(socket, nullptr);
                answer(socket, released, close);
            });
        } else {
            answer(socket, response, close);
        }
    }

    void answer(QTcpSocket* socket, const FakeResponse& response, bool close)
    {
        if (response.delayMs > 0) {
            // The timer has the socket as context and dies with it. For a socket already forgotten
            // but not yet deleted, deliver() checks the map.
            QTimer::singleShot(response.delayMs, socket, [this, socket, response, close] {
                deliver(socket, response, close);
            });
        } else {
            deliver(socket, response, close);
        }
    }

    // A fixed answer is chosen in the same step that records the request: a test that sees the
    // request counted and then sets a new answer for the route must not change this one's.
    FakeResponse recordAndPick(const FakeRequest& req)
    {
        FakeHandler handler;
        {
            QMutexLocker lock(&m_shared->mutex);
            m_shared->requests.append(req);
            // Declared after the lock, so it runs before the unlock, on each way out of this
            // block.
            const auto notifyOnLeaving = qScopeGuard([this] { m_shared->notify(); });
            bool found = false;
            // Searches from the newest route back, so a later one overrides an earlier one that
            // matches the same request.
            for (qsizetype i = m_shared->routes.size() - 1; i >= 0; --i) {
                Route& r = m_shared->routes[i];
                if (!sameName(r.method, req.method) || !pathMatches(r.path, req.path) || !queryMatches(r.query, req.query))
                    continue;
                found = true;
                if (r.handler) {
                    // Copied out because it is called after the unlock, when clearRoutes() may
                    // already have removed the route.
                    handler = r.handler;
                    break;
                }
                // With answers A and B: the first request finds next at 0, gets A and moves it to
                // 1; the second gets B, and so does each one after it, because next stays at 1.
                FakeResponse chosen = r.responses.value(std::min(r.next, r.responses.size() - 1));
                if (r.next < r.responses.size() - 1)
                    ++r.next;
                return chosen;
            }
            if (!found)
                handler = m_shared->fallback;
        }
        if (!handler)
            return FakeResponse::empty(404);
        // A handler runs without the lock: it may read the recorded requests.
        try {
            return handler(req);
        } catch (const std::exception& e) {
            // Qt's event loop can't take an exception thrown through it, so it becomes a 500 that
            // carries the reason to the client.
            return FakeResponse::text(QByteArray("handler failed: ") + e.what(), 500);
        }
    }

    // Writes the status line and headers, and decides how the client finds the end of the body: by
    // chunks, by a Content-Length (12 for a body of 12 bytes) unless the answer brings its own,
    // or, for a stream without chunks, by the close of the connection.
    static QByteArray head(const FakeResponse& r, bool chunked, bool close)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
        for (const auto& [name, value] : r.headers)
            out += name + ": " + value + "\r\n";
        // These statuses have no body in HTTP, so they don't get a Content-Length either.
        const bool noBody = r.status == 204 || r.status == 304 || (r.status >= 100 && r.status < 200);
        if (chunked)
            out += "Transfer-Encoding: chunked\r\n";
        else if (!noBody && !hasHeaderIn(r.headers, "Content-Length") && !(r.kind == FakeResponse::Kind::Stream))
            out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        if (close && !hasHeaderIn(r.headers, "Connection"))
            out += "Connection: close\r\n";
        return out + "\r\n";
    }

    // Carries out the answer by its kind. The connection is looked up anew, since it may have gone
    // during a gate or a delay.
    void deliver(QTcpSocket* socket, const FakeResponse& r, bool close)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        switch (r.kind) {
        case FakeResponse::Kind::Drop:
            // abort() cuts the connection without a word of an answer; the forget() after it
            // covers the case that no signal did the same.
            socket->abort();
            forget(socket);
            return;
        case FakeResponse::Kind::Hang:
            // The busy flag stays set too. The connection remains open until the client leaves or
            // the server takes it down.
            it->hung = true;
            holdAnswer(socket, nullptr, true); // on purpose: never answered
            return;
        case FakeResponse::Kind::Answer:
            socket->write(head(r, false, close) + r.body);
            finish(socket, close);
            return;
        case FakeResponse::Kind::Stream: {
            // Without chunked framing only the close marks the end of the body, so the connection
            // can't be kept.
            const bool closeAtEnd = close || r.closeAfterStream;
            socket->write(head(r, !r.closeAfterStream, closeAtEnd));
            writeChunk(socket, r, 0, closeAtEnd);
            return;
        }
        case FakeResponse::Kind::Raw:
            deliverRaw(socket, r);
            return;
        }
    }

    // A raw answer: its bytes, then its piece for as long as the client reads (never faster
    // than it reads, so the server's own memory stays small).
    void deliverRaw(QTcpSocket* socket, const FakeResponse& r)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        it->hung = true; // nothing more is read from this connection
        // Goes out as it is: the body of a raw answer has to contain the status line and headers,
        // and head() is not used.
        socket->write(r.body);
        if (r.rawPiece.isEmpty()) {
            settleAnswer(*it);
            socket->disconnectFromHost();
            return;
        }
        holdAnswer(socket, nullptr, true); // on purpose: an answer without end
        const QByteArray piece = r.rawPiece;
        if (r.rawIntervalMs > 0) {
            // A child of the socket, so it stops when the socket is deleted.
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, piece] {
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write(piece);
            });
            timer->start(r.rawIntervalMs);
            return;
        }
        constexpr qint64 kBacklog = 256 * 1024;
        // Refills on each bytesWritten until 256 KiB are queued: with 64 KiB pieces and an empty
        // buffer it writes four and stops. A client that stops reading stops the writing.
        auto topUp = [socket, piece] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kBacklog)
                socket->write(piece);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
        topUp();
    }

    // Sends piece number index and then calls itself for the next, past the last one ending the
    // answer. Within a piece the gate comes first, then the pause, then the data. A gate or a
    // pause makes the rest continue from the event loop.
    void writeChunk(QTcpSocket* socket, const FakeResponse& r, qsizetype index, bool close)
    {
        if (!m_connections.contains(socket))
            return;
        if (index >= r.chunks.size()) {
            // The zero-sized chunk that ends a chunked body; a body ended by the close must not
            // contain it.
            if (!r.closeAfterStream)
                socket->write("0\r\n\r\n");
            finish(socket, close);
            return;
        }
        // Holds its own copy of the answer, as the caller's reference may be gone when a timer or
        // a gate runs this. In chunked framing 26 bytes go out as 1a, a line end, the data and a
        // line end.
        auto write = [this, socket, r, index, close] {
            if (!m_connections.contains(socket))
                return;
            const QByteArray& data = r.chunks[index].data;
            if (r.closeAfterStream)
                socket->write(data);
            else if (!data.isEmpty()) // an empty chunk would end the body
                socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
            // Pushes the piece out now, so it doesn't wait in the buffer to be sent together with
            // the next.
            socket->flush();
            writeChunk(socket, r, index + 1, close);
        };
        auto go = [socket, write, pauseMs = r.chunks[index].pauseMs] {
            if (pauseMs > 0)
                QTimer::singleShot(pauseMs, socket, write);
            else
                write();
        };
        if (r.chunks[index].gate) {
            // Counts the answer as held while this piece waits, though earlier pieces are already
            // out; the release below makes it due again.
            holdAnswer(socket, r.chunks[index].gate);
            r.chunks[index].gate->whenOpen(socket, [this, socket, go] {
                holdAnswer(socket, nullptr);
                go();
            });
        } else {
            go();
        }
    }

    void finish(QTcpSocket* socket, bool close)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        // Has to be cleared before the next request is looked at, or readRequest() would return at
        // once.
        it->busy = false;
        settleAnswer(*it);
        if (close) {
            socket->disconnectFromHost();
            return;
        }
        // readyRead isn't emitted again for bytes that are already buffered, so the next request
        // has to be fetched from here. The call is queued so that a row of pipelined requests
        // doesn't nest ever deeper.
        if (socket->bytesAvailable() > 0) // a pipelined request
            QMetaObject::invokeMethod(this, [this, socket] { readRequest(socket); }, Qt::QueuedConnection);
    }

    // Decides what becomes of a WebSocket handshake, in this order: refused by the check, left
    // hanging, answered by a raw mode, or passed to QWebSocketServer. The request is still unread
    // in the socket, and only the branches that answer it here read it.
    void upgrade(QTcpSocket* socket, const FakeRequest& req, qsizetype consumed)
    {
        record(req);
        QStringList offered;
        // The header may be repeated, and each may hold a list: "a, b" and then "c" give a, b, c.
        for (const auto& [name, value] : req.headers)
            if (sameName(name, "Sec-WebSocket-Protocol"))
                for (const QByteArray& p : value.split(','))
                    if (!p.trimmed().isEmpty())
                        offered << QString::fromUtf8(p.trimmed());
        std::function<int(const QStringList&)> check;
        {
            QMutexLocker lock(&m_shared->mutex);
            m_shared->webSocketOffers.append(offered);
            // Copied and called after the unlock, so the check may use FakeServer methods that
            // take the same mutex.
            check = m_shared->webSocketCheck;
            m_shared->notify();
        }
        const int status = check ? check(offered) : 101;
        if (status != 101) {
            socket->read(consumed);
            FakeResponse refusal = FakeResponse::empty(status);
            socket->write(head(refusal, false, true));
            socket->disconnectFromHost();
            return;
        }
        if (rawMode() == FakeRawWebSocket::StalledUpgrade) {
            if (auto it = m_connections.find(socket); it != m_connections.end())
                it->hung = true; // open, read no further, never answered
            return;
        }
        if (rawMode() != FakeRawWebSocket::None) {
            upgradeRaw(socket, req, consumed, offered);
            return;
        }
        // QWebSocketServer agrees only to subprotocols on its list, so the client's first offer is
        // put there before the handshake.
        if (!offered.isEmpty() && !m_webSockets->supportedSubprotocols().contains(offered.first()))
            m_webSockets->setSupportedSubprotocols(m_webSockets->supportedSubprotocols() << offered.first());
        // The WebSocket server reads the handshake itself: hand over the socket unread.
        if (m_connections.remove(socket))
            closed();
        // QWebSocketServer takes over the socket, so the handlers from adopt() are cut and the
        // worker gives it up as a child. It comes back as a QWebSocket in takeWebSockets().
        socket->disconnect(this);
        socket->setParent(nullptr);
        m_webSockets->handleConnection(socket);
    }

    // ---- raw WebSocket modes ----

    FakeRawWebSocket rawMode() const
    {
        QMutexLocker lock(&m_shared->mutex);
        return m_shared->rawMode;
    }

    // Mode and limit are fixed at the upgrade; a later setRawWebSocket() doesn't change a socket
    // already open. sent counts frames, not bytes.
    struct RawSocket {
        FakeRawWebSocket mode = FakeRawWebSocket::None;
        int limit = 0;
        int sent = 0;
    };

    // Builds one unmasked frame, as a server sends them. The first byte is the final flag and the
    // opcode, 0x81 for a whole text message. Then comes the length: 100 fits in one byte, 300
    // becomes 126, 0x01, 0x2c, and from 65536 on it is 127 and eight bytes, highest first.
    static QByteArray rawFrame(bool fin, int opcode, const QByteArray& payload)
    {
        QByteArray frame;
        frame.append(char((fin ? 0x80 : 0) | opcode));
        const quint64 n = quint64(payload.size());
        if (n < 126) {
            frame.append(char(n));
        } else if (n < 65536) {
            frame.append(char(126));
            frame.append(char(n >> 8)).append(char(n & 0xff));
        } else {
            frame.append(char(127));
            for (int shift = 56; shift >= 0; shift -= 8)
                frame.append(char((n >> shift) & 0xff));
        }
        return frame + payload;
    }

    // Answers the handshake by hand and keeps the TCP socket, so that pumpRaw() can write frames
    // of its own making.
    void upgradeRaw(QTcpSocket* socket, const FakeRequest& req, qsizetype consumed, const QStringList& offered)
    {
        socket->read(consumed);
        const QByteArray key = headerOf(req.headers, "Sec-WebSocket-Key").trimmed();
        // The reply that the WebSocket standard requires: the client's key with the fixed GUID
        // appended, hashed and in Base64. A client rejects the upgrade if it doesn't match.
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
        QByteArray head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: "
                          + accept + "\r\n";
        if (!offered.isEmpty())
            head += "Sec-WebSocket-Protocol: " + offered.first().toUtf8() + "\r\n";
        socket->write(head + "\r\n");
        if (m_connections.remove(socket))
            closed();
        // Must come before the connects below: they use the same context, and a later
        // disconnect(this) would take them away too.
        socket->disconnect(this);
        RawSocket raw;
        {
            QMutexLocker lock(&m_shared->mutex);
            raw.mode = m_shared->rawMode;
            // By default 512 fragments of 1 MiB, so half a gigabyte in one message, or 100000
            // frames in the other modes.
            raw.limit = m_shared->rawLimit > 0 ? m_shared->rawLimit
                                               : (raw.mode == FakeRawWebSocket::EndlessFragments ? 512 : 100000);
            ++m_shared->openWebSockets;
            m_shared->notify();
        }
        // Entered before the first pumpRaw(), which does nothing for a socket it can't find here.
        m_raw.insert(socket, raw);
        // Whatever the client says is its close: the connection ends. A ping flood and a
        // silent server read nothing at all, so the client's answers back up.
        if (raw.mode != FakeRawWebSocket::PingFlood && raw.mode != FakeRawWebSocket::Silent)
            connect(socket, &QTcpSocket::readyRead, this, [socket] { socket->abort(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // False when stop() has already emptied the map; the socket count thus goes down only
            // once.
            if (!m_raw.remove(socket))
                return;
            {
                QMutexLocker lock(&m_shared->mutex);
                --m_shared->openWebSockets;
                m_shared->notify();
            }
            socket->deleteLater();
        });
        // Each write that leaves makes room for more; the direct call below starts the cycle.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pumpRaw(socket); });
        pumpRaw(socket);
    }

    // Keeps a few megabytes queued: as fast as the client reads, never more in memory here.
    void pumpRaw(QTcpSocket* socket)
    {
        auto it = m_raw.find(socket);
        if (it == m_raw.end() || socket->state() != QAbstractSocket::ConnectedState)
            return;
        // Both are built on first use and then shared by all raw sockets.
        static const QByteArray fragment(1024 * 1024, 'a');
        static const QByteArray ping = rawFrame(true, 0x9, QByteArray(100, 'p'));
        if (it->mode == FakeRawWebSocket::Silent)
            return;
        qint64 written = 0;
        // Two bounds: the total number of frames for this socket, and 4 MiB waiting to be sent at
        // a time.
        while (it->sent < it->limit && socket->bytesToWrite() < 4 * 1024 * 1024) {
            if (it->mode == FakeRawWebSocket::PingFlood) {
                socket->write(ping);
            } else if (it->mode == FakeRawWebSocket::EndlessFragments) {
                // The first frame opens a text message and the others continue it, none with the
                // final flag, so the message never ends.
                socket->write(rawFrame(false, it->sent == 0 ? 0x1 : 0x0, fragment));
            } else {
                // Whole messages, with an order id that runs from 0 to 999 and starts over.
                socket->write(rawFrame(true, 0x1,
                                       "{\"event\":\"order_updated\",\"data\":{\"orderId\":"
                                           + QByteArray::number(it->sent % 1000) + "}}"));
            }
            ++it->sent;
            ++written;
        }
        // Added once per round, not per frame, so the lock is taken seldom. Waiting tests are not
        // woken by it.
        if (written) {
            QMutexLocker lock(&m_shared->mutex);
            m_shared->rawFramesSent += written;
        }
    }

    // Takes in the sockets whose handshake QWebSocketServer has finished. It loops because several
    // may be pending when the signal is handled, and makes each a child of the worker, which
    // deletes it itself.
    void takeWebSockets()
    {
        while (m_webSockets && m_webSockets->hasPendingConnections()) {
            QWebSocket* ws = m_webSockets->nextPendingConnection();
            ws->setParent(this);
            m_openSockets.append(ws);
            {
                QMutexLocker lock(&m_shared->mutex);
                ++m_shared->openWebSockets;
                m_shared->notify();
            }
            connect(ws, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
                QMutexLocker lock(&m_shared->mutex);
                m_shared->webSocketTexts.append(text);
                m_shared->notify();
            });
            connect(ws, &QWebSocket::disconnected, this, [this, ws] {
                // Guards against a socket already taken off the list, so it is counted off and
                // deleted once.
                if (!m_openSockets.removeOne(ws))
                    return;
                {
                    QMutexLocker lock(&m_shared->mutex);
                    --m_shared->openWebSockets;
                    m_shared->notify();
                }
                ws->deleteLater();
            });
        }
    }

    std::shared_ptr<Shared> m_shared;
    Options m_options;
    Listener* m_listener = nullptr;
    quint16 m_port = 0;
    QWebSocketServer* m_webSockets = nullptr;
    // A socket is in at most one of these: m_connections while it speaks HTTP, then m_raw or,
    // wrapped as a QWebSocket, m_openSockets.
    QList<QWebSocket*> m_openSockets;
    QHash<QTcpSocket*, RawSocket> m_raw;
    QHash<QTcpSocket*, Conn> m_connections;
    QSslCertificate m_cert;
    QSslKey m_key;
};

// ---- FakeRequest / FakeResponse ----

QByteArray FakeRequest::header(const QByteArray& name) const
{
    return headerOf(headers, name);
}

bool FakeRequest::hasHeader(const QByteArray& name) const
{
    return hasHeaderIn(headers, name);
}

// Looks for the first quoted filename within the first 600 bytes, where a multipart body has its
// part headers, so a large upload isn't converted to text. Empty if there is none.
QString FakeRequest::uploadFileName() const
{
    static const QRegularExpression re(QStringLiteral("filename=\"([^\"]*)\""));
    return re.match(QString::fromUtf8(body.left(600))).captured(1);
}

// Expects a multipart body with a single part: the file lies between the first blank line and the
// last line end that is followed by two dashes. In "H", blank line, "DATA", boundary, start is 5
// and end is 9, which gives the four bytes of DATA.
QByteArray FakeRequest::uploadFileBytes() const
{
    const qsizetype start = body.indexOf("\r\n\r\n") + 4;
    const qsizetype end = body.lastIndexOf("\r\n--");
    return body.mid(start, end - start);
}

FakeResponse FakeResponse::json(const QByteArray& body, int status)
{
    return bytes(body, "application/json; charset=utf-8", status);
}

FakeResponse FakeResponse::text(const QByteArray& body, int status, const QByteArray& contentType)
{
    return bytes(body, contentType, status);
}

FakeResponse FakeResponse::bytes(const QByteArray& body, const QByteArray& contentType, int status)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return r;
}

// Has no Content-Type; head() adds a Content-Length of 0 where the status allows a body.
FakeResponse FakeResponse::empty(int status)
{
    FakeResponse r;
    r.status = status;
    return r;
}

FakeResponse FakeResponse::drop()
{
    FakeResponse r;
    r.kind = Kind::Drop;
    return r;
}

FakeResponse FakeResponse::hang()
{
    FakeResponse r;
    r.kind = Kind::Hang;
    return r;
}

// The bytes must hold the complete head, since status and headers are not used for this kind. With
// an empty endlessPiece the connection closes after them. Otherwise the piece is repeated: one per
// interval, or as fast as the client reads if the interval is 0.
FakeResponse FakeResponse::raw(const QByteArray& bytes, const QByteArray& endlessPiece, int intervalMs)
{
    FakeResponse r;
    r.kind = Kind::Raw;
    r.body = bytes;
    r.rawPiece = endlessPiece;
    r.rawIntervalMs = intervalMs;
    return r;
}

// The spaces keep coming whatever length was declared. They are legal before a JSON value, so a
// parser finds nothing wrong with them.
FakeResponse FakeResponse::hugeContentLength(qint64 declaredLength)
{
    return raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(declaredLength)
                   + "\r\n\r\n",
               QByteArray(64 * 1024, ' '));
}

// Each piece is one complete chunk of 65536 spaces, size line "10000". The chunk of size zero that
// would end the body never comes.
FakeResponse FakeResponse::endlessChunked()
{
    const QByteArray data(64 * 1024, ' ');
    return raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
               QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
}

// One space per interval against a declared million bytes: at 100 ms each it would take more than
// a day, while the connection never falls silent for long.
FakeResponse FakeResponse::drip(int intervalMs)
{
    return raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n", " ", intervalMs);
}

FakeResponse FakeResponse::redirect(int status, const QByteArray& location)
{
    return empty(status).withHeader("Location", location);
}

FakeResponse FakeResponse::stream(QList<FakeChunk> chunks, const QByteArray& contentType, int status)
{
    FakeResponse r;
    r.kind = Kind::Stream;
    r.status = status;
    r.chunks = std::move(chunks);
    r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
    return r;
}

// Like the other with-methods this returns a changed copy, so one answer can serve as the base for
// several. The header is appended, not replaced: a name already there is sent twice.
FakeResponse FakeResponse::withHeader(const QByteArray& name, const QByteArray& value) const
{
    FakeResponse r = *this;
    r.headers.append(qMakePair(name, value));
    return r;
}

FakeResponse FakeResponse::withDelay(int ms) const
{
    FakeResponse r = *this;
    r.delayMs = ms;
    return r;
}

// The whole answer waits for this gate, head included; a gate on a chunk holds only the stream
// from that piece on.
FakeResponse FakeResponse::heldBy(std::shared_ptr<FakeGate> gate) const
{
    FakeResponse r = *this;
    r.gate = std::move(gate);
    return r;
}

// ---- FakeGate ----

void FakeGate::open()
{
    // The list is taken in the same locked step that sets m_open, so a whenOpen() on another
    // thread is either in it or sees the gate open. The releases are posted to their contexts
    // after the unlock and don't run inside open(). A second open() finds the list empty.
    QList<QPair<QPointer<QObject>, std::function<void()>>> waiting;
    {
        QMutexLocker lock(&m_mutex);
        m_open = true;
        waiting.swap(m_waiting);
    }
    for (auto& [context, release] : waiting)
        if (context)
            QMetaObject::invokeMethod(context.data(), std::move(release), Qt::QueuedConnection);
}

// Run from a context's destroyed signal. QPointers to that object are already null by then, which
// is how its entries are found.
void FakeGate::dropGone()
{
    QList<QPair<QPointer<QObject>, std::function<void()>>> gone;
    {
        QMutexLocker lock(&m_mutex);
        for (qsizetype i = 0; i < m_waiting.size();) {
            // takeAt() moves the next entry to i, so i advances only past an entry that stays.
            if (m_waiting[i].first)
                ++i;
            else
                gone.append(m_waiting.takeAt(i));
        }
    }
    // Released here, outside the lock: what they hold may be the last hold on other gates.
}

bool FakeGate::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

// Runs release through the context's event loop, never directly, even if the gate is already open.
// The gate must be owned by a shared_ptr, as weak_from_this() needs one.
void FakeGate::whenOpen(QObject* context, std::function<void()> release)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_open) {
            m_waiting.append(qMakePair(QPointer<QObject>(context), std::move(release)));
            // A release whose context goes first is dropped: it may hold this very gate (the
            // later pieces of a streamed answer do), and the two would keep each other for good.
            QObject::connect(context, &QObject::destroyed, [self = weak_from_this()] {
                // Held weakly, so this connection doesn't keep the gate alive for as long as the
                // context lives.
                if (const std::shared_ptr<FakeGate> gate = self.lock())
                    gate->dropGone();
            });
            return;
        }
    }
    QMetaObject::invokeMethod(context, std::move(release), Qt::QueuedConnection);
}

// ---- FakeServer ----

FakeServer::FakeServer() : FakeServer(Options{}) {}

FakeServer::FakeServer(Options options) : m_shared(std::make_shared<Shared>()), m_options(std::move(options))
{
    // Started before the thread, which reads it without a lock.
    m_shared->clock.start();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("FakeServer"));
    m_worker = new Worker(m_shared, m_options);
    // Moved before start() runs, so that everything start() creates belongs to the server thread.
    m_worker->moveToThread(m_thread);
    m_thread->start();
    quint16 port = 0;
    // Blocks until the server listens, so the port is known when the constructor returns; this
    // also makes the reference to the local variable valid.
    QMetaObject::invokeMethod(m_worker, [this, &port] { port = m_worker->start(); }, Qt::BlockingQueuedConnection);
    m_port = port;
    if (m_port == 0)
        qWarning("FakeServer: could not listen on 127.0.0.1");
}

FakeServer::~FakeServer()
{
    // The order matters: the sockets go while their thread still runs, then the thread ends, and
    // only then can the worker be deleted from here. Like every blocking call to the worker, this
    // would deadlock on the server thread.
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->stop(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

quint16 FakeServer::port() const
{
    return m_port;
}

// The numeric address is used because the listener is on IPv4 only, while "localhost" may resolve
// to IPv6 first.
QString FakeServer::origin() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_options.tls ? "https" : "http").arg(m_port);
}

QUrl FakeServer::url(const QString& pathAndQuery) const
{
    return QUrl(origin() + pathAndQuery);
}

QUrl FakeServer::webSocketUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_options.tls ? "wss" : "ws").arg(m_port).arg(m_options.webSocketPath));
}

// The same certificate that start() loads for TLS, or a null one if the resource can't be opened.
QSslCertificate FakeServer::certificate()
{
    initFakeServerResources();
    QFile f(QStringLiteral(":/fake_server/tls/cert.pem"));
    if (!f.open(QIODevice::ReadOnly))
        return QSslCertificate();
    return QSslCertificate(f.readAll(), QSsl::Pem);
}

void FakeServer::on(const QByteArray& method, const QString& path, FakeResponse response, FakeQueryMatch query)
{
    onSequence(method, path, {std::move(response)}, std::move(query));
}

void FakeServer::onSequence(const QByteArray& method, const QString& path, QList<FakeResponse> responses,
                            FakeQueryMatch query)
{
    // recordAndPick() takes the last index as size minus one, so a sequence must have at least one
    // answer.
    if (responses.isEmpty())
        responses.append(FakeResponse::empty(404));
    QMutexLocker lock(&m_shared->mutex);
    m_shared->routes.append(Route{method, path, std::move(query), std::move(responses), 0, {}});
}

// The handler runs on the server thread without the lock. Nothing else is served until it returns.
void FakeServer::onHandler(const QByteArray& method, const QString& path, FakeHandler handler, FakeQueryMatch query)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->routes.append(Route{method, path, std::move(query), {}, 0, std::move(handler)});
}

// Used only for requests that no route matches. An empty handler brings back the plain 404.
void FakeServer::setFallback(FakeHandler handler)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->fallback = std::move(handler);
}

// The fallback and the recorded requests stay.
void FakeServer::clearRoutes()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->routes.clear();
}

// Returns a copy made under the lock, so the caller can go through it while requests keep coming
// in.
QList<FakeRequest> FakeServer::requests() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->requests;
}

// The path may end in a star, as in a route, and the method's case doesn't matter. WebSocket
// handshakes are among the requests too.
QList<FakeRequest> FakeServer::requests(const QByteArray& method, const QString& path) const
{
    QList<FakeRequest> out;
    QMutexLocker lock(&m_shared->mutex);
    for (const FakeRequest& r : std::as_const(m_shared->requests))
        if (sameName(r.method, method) && pathMatches(path, r.path))
            out.append(r);
    return out;
}

int FakeServer::count(const QByteArray& method, const QString& path) const
{
    return int(requests(method, path).size());
}

// Every connection accepted so far, closed ones and later WebSockets included.
int FakeServer::connectionCount() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->connections;
}

int FakeServer::openConnections() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->openConnections;
}

// Answers the server is still working on by itself. With three requests under way, one behind a
// closed gate and one that hangs, this gives 1 and heldAnswers() gives 2.
int FakeServer::answersDue() const
{
    QMutexLocker lock(&m_shared->mutex);
    return int(std::count_if(m_shared->due.cbegin(), m_shared->due.cend(), [](const Shared::Due& d) { return !d.held(); }));
}

int FakeServer::heldAnswers() const
{
    return int(heldRequests().size());
}

QList<QPair<QByteArray, QString>> FakeServer::heldRequests() const
{
    QList<QPair<QByteArray, QString>> out;
    QMutexLocker lock(&m_shared->mutex);
    for (const Shared::Due& d : std::as_const(m_shared->due))
        if (d.held())
            out.append(qMakePair(d.method, d.path));
    return out;
}

// waitForRequests() and count() start again from zero after this; connection counts and WebSocket
// records stay.
void FakeServer::clearRequests()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->requests.clear();
}

// Runs the calling thread's events between checks, so a client living on that thread can make
// progress. The condition is tried at least once, even with a timeout of 0, and is called without
// the lock because it may take the mutex itself.
bool FakeServer::waitFor(const std::function<bool()>& condition, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        // Wake on the next recorded event, or soon, to run the caller's events again.
        QMutexLocker lock(&m_shared->mutex);
        // Something recorded between the check above and this wait wakes nobody; the 5 ms limit
        // keeps such a miss short.
        m_shared->changed.wait(&m_shared->mutex, QDeadlineTimer(5));
    }
}

// Returns at the next recorded event or after maxMs, without telling which. It runs no events of
// the caller, and what happened before the call doesn't count.
void FakeServer::waitForActivity(int maxMs) const
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->changed.wait(&m_shared->mutex, QDeadlineTimer(maxMs));
}

bool FakeServer::waitForRequests(int n, int timeoutMs) const
{
    return waitFor([this, n] { return requests().size() >= n; }, timeoutMs);
}

// The check runs on the server thread during the handshake, so what it captures must be usable
// there.
void FakeServer::setWebSocketCheck(std::function<int(const QStringList&)> check)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->webSocketCheck = std::move(check);
}

QList<QStringList> FakeServer::webSocketOffers() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->webSocketOffers;
}

int FakeServer::openWebSockets() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->openWebSockets;
}

bool FakeServer::waitForWebSockets(int n, int timeoutMs) const
{
    return waitFor([this, n] { return openWebSockets() >= n; }, timeoutMs);
}

QStringList FakeServer::webSocketTexts() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->webSocketTexts;
}

void FakeServer::sendText(const QString& text)
{
    // A handler (running on the server's thread) may push too.
    if (QThread::currentThread() == m_thread) {
        // A blocking queued call from a thread to itself would never return, hence the direct
        // call.
        m_worker->sendText(text);
        return;
    }
    QMetaObject::invokeMethod(m_worker, [this, text] { m_worker->sendText(text); }, Qt::BlockingQueuedConnection);
}

// Returns once the worker is done, so a connection tried afterwards meets the new state. It
// blocks, and so must not be called from a handler, which runs on the server thread.
void FakeServer::setReachable(bool reachable)
{
    QMetaObject::invokeMethod(m_worker, [this, reachable] { m_worker->setReachable(reachable); },
                              Qt::BlockingQueuedConnection);
}

void FakeServer::closeWebSockets(int code, const QString& reason)
{
    QMetaObject::invokeMethod(m_worker, [this, code, reason] { m_worker->closeWebSockets(code, reason); },
                              Qt::BlockingQueuedConnection);
}

// Takes effect at the next upgrade. The limit is in frames per socket.
void FakeServer::setRawWebSocket(FakeRawWebSocket mode, int limit)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->rawMode = mode;
    m_shared->rawLimit = limit;
}

// Summed over all raw sockets and counted when a frame is queued, so the client may not have read
// them all yet.
qint64 FakeServer::rawFramesSent() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->rawFramesSent;
}

quint16 FakeServer::closedPort()
{
#ifdef Q_OS_UNIX
    // Bound but never listening, and kept so for the whole run: a connect is refused, and no
    // other server (another test running beside this one) can be given the port meanwhile, as
    // it could be a port only probed and let go.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // A failure gives 0 and is remembered as well, since the lambda runs once per process.
        if (fd < 0)
            return quint16(0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port in addr is zero, so the kernel picks a free one and getsockname() tells which.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ::close(fd);
            return quint16(0);
        }
        return quint16(ntohs(addr.sin_port)); // fd stays open until the process ends
    }();
    return port;
#else
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
#endif
}

// ---- NeverAcceptingPort ----

NeverAcceptingPort::NeverAcceptingPort()
{
#ifdef Q_OS_UNIX
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // A backlog of 0 keeps the accept queue as short as the system allows, and nothing here calls
    // accept(). On a failure the object stays without a port.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listener, 0) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    // Fill the accept queue with connections of our own until one no longer completes: from
    // then on the kernel ignores new SYNs to this port.
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // On a non-blocking socket EINPROGRESS only says that the connect is under way; other
        // errors end the attempt.
        if (rc != 0 && errno != EINPROGRESS) {
            ::close(fd);
            return;
        }
        pollfd p{fd, POLLOUT, 0};
        // A failed connect makes the socket writable too, so SO_ERROR has to confirm success. No
        // result within 200 ms counts as not connected.
        const bool connected = rc == 0 || (::poll(&p, 1, 200) == 1 && [fd] {
                                   int err = 0;
                                   socklen_t l = sizeof err;
                                   return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &l) == 0 && err == 0;
                               }());
        if (!connected) {
            ::close(fd);
            // Only if an earlier connection did complete does this show a full queue, and not a
            // port that never worked. With i at 0 the port is not valid.
            m_valid = i > 0;
            return;
        }
        // Kept open until the destructor, so that they go on filling the queue.
        m_fillers.append(fd);
    }
#endif
}

// Closes what the constructor got, at whatever point it returned; m_listener is negative if no
// socket could be made.
NeverAcceptingPort::~NeverAcceptingPort()
{
#ifdef Q_OS_UNIX
    for (int fd : std::as_const(m_fillers))
        ::close(fd);
    if (m_listener >= 0)
        ::close(m_listener);
#endif
}

