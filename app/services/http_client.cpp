#include "services/http_client.h"

#include "settings/api_config.h"
#include "platform/secure_storage.h"
#include "services/api_response_parser.h"
#include "services/network_status.h"
#include "utils/json_read.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

namespace {

// How many unanswered posts keep their keys for a resend.
constexpr qsizetype kUnansweredKept = 64;

bool isGet(const QByteArray& method)
{
    return method.compare("GET", Qt::CaseInsensitive) == 0;
}

// How many times a file fetched from anywhere may move.
constexpr int kFileRedirects = 3;

// An answer this large is read on a worker: reading 16 MiB of small values into a document
// takes long enough to freeze the window.
constexpr qsizetype kReadOnWorkerFrom = 64 * 1024;

} // namespace

// Named, not anonymous: a coroutine frame holds it (GCC's -Wsubobject-linkage in a batch).
namespace http_client_detail {

// Watches one reply through its phases (connecting, sending, receiving), each with its own
// time-out, so every failure can be told apart; also the overall deadline, the answer's size
// limit, the caller's cancel and streamed data. The answer is taken out of the reply as it
// arrives (Qt's own buffer is kept small), so a limit holds however fast the server sends.
class ReplyWatch {
public:
    enum class Phase { Connecting, Sending, Receiving };

    ReplyWatch(QNetworkReply* reply, qint64 bodySize, const HttpTimeouts& timeouts, int deadlineMs, qint64 maxBytes,
               std::function<void(const QByteArray&)> onData, const CancelToken& cancel)
        : m_reply(reply), m_bodySize(bodySize), m_timeouts(timeouts), m_maxBytes(maxBytes), m_onData(std::move(onData))
    {
        limitQtBuffer();
        // A request with a body (a sign-in, any post) is handed to Qt's network thread one
        // event later, and a limit told before that never reaches the thread's reader: an
        // endless answer would then pile up in this thread's queue whenever it is busy. Told
        // again right behind that hand-over, in the same turn and before any answer can come,
        // it holds, however long this thread is busy afterwards.
        QMetaObject::invokeMethod(&m_context, [this] { limitQtBuffer(); }, Qt::QueuedConnection);
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
            fail(m_phase == Phase::Connecting ? TransportKind::ConnectionTimeout
                 : m_phase == Phase::Sending  ? TransportKind::SendTimeout
                                              : TransportKind::ReceiveTimeout);
        });
        m_deadline.setSingleShot(true);
        m_deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_deadline, &QTimer::timeout, &m_context, [this] { fail(TransportKind::Deadline); });
        if (deadlineMs > 0)
            m_deadline.start(deadlineMs);
        // The client may go (its replies with it) while this request waits: nothing may
        // touch the reply after that.
        QObject::connect(reply, &QObject::destroyed, &m_context, [this] {
            m_timer.stop();
            m_deadline.stop();
        });
        // Sending starts once the connection stands: a TLS handshake finished or the first
        // bytes went out (requestSent comes with the head, before the body). Receiving starts
        // once the whole body is out; the answer may then idle at most the receive time-out
        // between two pieces.
        QObject::connect(reply, &QNetworkReply::encrypted, &m_context, [this] { enter(Phase::Sending); });
        QObject::connect(reply, &QNetworkReply::requestSent, &m_context, [this] {
            enter(m_bodySize == 0 ? Phase::Receiving : Phase::Sending);
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, &m_context, [this](qint64 sent, qint64 total) {
            if (m_phase == Phase::Receiving || sent <= 0)
                return;
            if (total > 0 && sent >= total) {
                enter(Phase::Receiving);
                return;
            }
            m_phase = Phase::Sending;
            arm(); // progress: the send time-out counts from here
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, [this] {
            enter(Phase::Receiving);
            limitQtBuffer();
            // A declared length beyond the limit is refused before a byte of it is read.
            const QVariant length = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
            if (length.isValid() && length.toLongLong() > limit())
                fail(TransportKind::TooLarge);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, &m_context, [this] { take(); });
        QObject::connect(reply, &QNetworkReply::sslErrors, &m_context, [this] { m_certificateError = true; });
        QObject::connect(cancel.signal(), &CancelSignal::fired, &m_context, [this] {
            m_cancelled = true;
            // Cancelled from inside the data handler: aborting now would end the request (and
            // free this watch) under the handler's feet, so it ends right after it returns.
            if (m_delivering)
                QTimer::singleShot(0, &m_context, [this] { abortReply(); });
            else
                abortReply();
        });
        arm();
        if (cancel.isCancelled()) {
            m_cancelled = true;
            QTimer::singleShot(0, &m_context, [this] { abortReply(); });
        }
    }

    // Pieces go to the caller only under a status of 200-299 (or without HTTP status at all).
    static bool isStreamedStatus(const QNetworkReply* reply)
    {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return !status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299);
    }

    std::optional<TransportKind> timedOut() const { return m_timedOut; }
    bool cancelled() const { return m_cancelled; }
    bool certificateError() const { return m_certificateError; }
    void stop()
    {
        m_timer.stop();
        m_deadline.stop();
    }
    // What the reply still holds is taken too; the answer's body (a streamed one's refusal
    // included), empty for a streamed answer.
    QByteArray takeBody()
    {
        if (m_reply && m_reply->isOpen() && !m_timedOut)
            take();
        stop();
        return std::move(m_body);
    }

private:
    // What Qt may hold of an answer before it is taken out: its network thread stops reading
    // from the socket at this, so a flood waits in the kernel rather than in our memory.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;

    void limitQtBuffer()
    {
        if (m_reply)
            m_reply->setReadBufferSize(kReadBufferBytes);
    }

    qint64 limit() const
    {
        // A refusal that comes instead of the stream is an API answer, and kept in memory.
        if (m_onData && m_reply && !isStreamedStatus(m_reply))
            return m_maxBytes > 0 ? std::min(m_maxBytes, HttpLimits::apiAnswerBytes) : HttpLimits::apiAnswerBytes;
        if (m_maxBytes > 0)
            return m_maxBytes;
        return m_onData && m_reply && isStreamedStatus(m_reply) ? HttpLimits::streamedAnswerBytes
                                                                : HttpLimits::apiAnswerBytes;
    }

    void take()
    {
        if (!m_reply || m_timedOut)
            return;
        m_phase = Phase::Receiving;
        arm();
        const QByteArray piece = m_reply->readAll();
        m_received += piece.size();
        if (m_received > limit()) {
            fail(TransportKind::TooLarge);
            return;
        }
        // A refusal's body is not the stream the caller asked for: it is kept for the error
        // handling, and the caller never sees a piece of it.
        if (!m_onData || !isStreamedStatus(m_reply)) {
            m_body += piece;
            return;
        }
        if (m_cancelled || piece.isEmpty())
            return;
        m_delivering = true;
        m_onData(piece);
        m_delivering = false;
    }

    void fail(TransportKind kind)
    {
        if (m_timedOut)
            return;
        m_timedOut = kind;
        m_body.clear();
        stop();
        // From inside the data handler the reply ends right after it returns (see cancel).
        if (m_delivering)
            QTimer::singleShot(0, &m_context, [this] { abortReply(); });
        else
            abortReply();
    }

    void abortReply()
    {
        if (m_reply)
            m_reply->abort();
    }
    // Phases only move forward.
    void enter(Phase phase)
    {
        if (int(phase) <= int(m_phase))
            return;
        m_phase = phase;
        arm();
    }
    void arm()
    {
        const int ms = m_phase == Phase::Connecting ? m_timeouts.connectMs
            : m_phase == Phase::Sending             ? m_timeouts.sendMs
                                                    : m_timeouts.receiveMs;
        if (ms > 0)
            m_timer.start(ms);
        else
            m_timer.stop();
    }

    QPointer<QNetworkReply> m_reply;
    qint64 m_bodySize;
    HttpTimeouts m_timeouts;
    qint64 m_maxBytes;
    std::function<void(const QByteArray&)> m_onData;
    QByteArray m_body;
    qint64 m_received = 0;
    QObject m_context;
    QTimer m_timer;
    QTimer m_deadline;
    Phase m_phase = Phase::Connecting;
    std::optional<TransportKind> m_timedOut;
    bool m_cancelled = false;
    bool m_certificateError = false;
    bool m_delivering = false;
};

} // namespace http_client_detail

using http_client_detail::ReplyWatch;

namespace http_client_detail {

// What a worker made of an answer: the envelope, or that it was malformed.
struct ReadAnswer {
    ApiResponse response;
    std::optional<QString> malformed;
};

ReadAnswer readOnWorker(const QByteArray& body)
{
    ReadAnswer out;
    try {
        out.response = parseApiResponseBytes(body);
    } catch (const AppError& e) {
        out.malformed = e.message();
    }
    return out;
}

} // namespace http_client_detail

namespace {

TransportKind kindOfError(QNetworkReply::NetworkError error, bool certificateError)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return TransportKind::Cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return certificateError ? TransportKind::BadCertificate : TransportKind::Other;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return TransportKind::ConnectionTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return TransportKind::ConnectionError;
    default:
        return certificateError ? TransportKind::BadCertificate : TransportKind::Other;
    }
}

// Errors of the connection itself (as opposed to ones Qt derives from an HTTP status).
bool isConnectionLevel(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && int(error) < 200;
}

QByteArray multipartQuote(const QString& name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "");
    out.replace('\n', "");
    return out;
}

} // namespace

// ---- HttpConnection ----

struct HttpConnection::Attempt {
    bool ok = false;
    bool hasAnswer = false; // an HTTP status came back
    Answer answer;
    TransportKind kind = TransportKind::Other;
    QString detail; // the underlying error's own message
    QByteArray authorization; // the Authorization value it was sent with (empty: none)
};

QByteArray HttpConnection::Answer::header(const QByteArray& name) const
{
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

HttpConnection::HttpConnection(QString baseUrl, NetworkStatus* status, QObject* parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_status(status), m_manager(new QNetworkAccessManager(this))
{
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
    if (!m_status) // a connection used on its own still needs somewhere to report
        m_status = new NetworkStatus(this);
}

HttpConnection::~HttpConnection()
{
    // A request still waiting now is never resumed: deleting the replies says nothing to those
    // awaiting them, so they wait for good and hold their memory. Owners end their requests
    // with closeAll() while they are whole, before the connection goes.
    if (m_transmitting > 0)
        qWarning().noquote() << QStringLiteral("[HttpClient] 连接销毁时仍有 %1 个请求未结束").arg(m_transmitting);
}

void HttpConnection::closeAll()
{
    m_closed = true;
    const auto running = [this] {
        QList<QNetworkReply*> replies = m_manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
        replies.removeIf([](QNetworkReply* r) { return !r->isRunning(); });
        return replies;
    };
    const auto waitingRetries = [this] {
        QList<QTimer*> timers = findChildren<QTimer*>(QStringLiteral("retryBackOff"), Qt::FindDirectChildrenOnly);
        timers.removeIf([](QTimer* t) { return !t->isActive(); });
        return timers;
    };
    const auto settled = [&] { return running().isEmpty() && waitingRetries().isEmpty() && m_transmitting == 0; };
    // An aborted reply resumes its request through a queued call; a retry waiting for its turn
    // is let go at once and then ends unsent. The caller answered may send the next request,
    // which ends the same way. A few turns settle such chains.
    for (int turn = 0; turn < 20 && !settled(); ++turn) {
        for (QNetworkReply* reply : running())
            reply->abort();
        for (QTimer* timer : waitingRetries()) {
            QTimerEvent due(timer->timerId());
            QCoreApplication::sendEvent(timer, &due);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    if (settled())
        return;
    qWarning().noquote() << QStringLiteral("[HttpClient] %1 个请求在关闭时仍未结束").arg(m_transmitting);
}

QUrl HttpConnection::urlFor(const QString& path, const QueryParams& query) const
{
    QUrl url(path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")) ? path
                                                                                                       : m_baseUrl + path);
    if (!query.isEmpty()) {
        // Encoded by hand: QUrlQuery would leave "+" (read as a blank by servers) and other
        // delimiters in values as they are.
        QByteArray encoded = url.query(QUrl::FullyEncoded).toUtf8();
        for (const auto& [key, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

QByteArray HttpConnection::authorization() const
{
    return m_token && !m_token->isEmpty() ? "Bearer " + m_token->toUtf8() : QByteArray();
}

bool HttpConnection::isApiOrigin(const QUrl& url) const
{
    const QUrl api(m_baseUrl);
    const auto defaultPort = [](const QUrl& u) { return u.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80; };
    return url.isValid() && api.isValid() && url.scheme().compare(api.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(api.host(), Qt::CaseInsensitive) == 0
        && url.port(defaultPort(url)) == api.port(defaultPort(api));
}

void HttpConnection::setDiskCache(const QString& directory, qint64 maxBytes)
{
    auto* cache = new QNetworkDiskCache(m_manager);
    cache->setCacheDirectory(directory);
    cache->setMaximumCacheSize(maxBytes);
    m_manager->setCache(cache);
}

// How one request goes out: an API request (the token to the API's origin, no redirect), or a
// file fetched from anywhere (no token at all).
struct HttpConnection::Transmission {
    Transmission() = default;
    bool anonymous = false;
    bool preferCache = false;
    std::function<void(qint64, qint64)> onProgress;
};

QCoro::Task<HttpConnection::Attempt> HttpConnection::transmit(Request r, Transmission how)
{
    if (m_closed) {
        Attempt closed;
        closed.kind = TransportKind::Cancelled;
        co_return closed;
    }
    const QUrl url = urlFor(r.path, r.query);
    QNetworkRequest req(url);
    // HTTP/1.1 only: the phase signals the time-outs rely on are those of HTTP/1.1.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setTransferTimeout(0);
    // An API request follows no redirect: a 3xx comes back as it is and fails, so neither the
    // token nor a password is ever sent on to where it points. A file may move, a few times
    // (a loop is a failed file, not 50 requests), but never from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     how.anonymous ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    if (how.anonymous)
        req.setMaximumRedirectsAllowed(kFileRedirects);
    if (how.preferCache)
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    if (!r.contentType.isEmpty())
        req.setRawHeader("Content-Type", r.contentType);
    QByteArray authorizationValue;
    if (!how.anonymous && isApiOrigin(url))
        authorizationValue = r.authorization ? *r.authorization : authorization();
    if (!authorizationValue.isEmpty())
        req.setRawHeader("Authorization", authorizationValue);
    for (const auto& [name, value] : std::as_const(r.headers))
        req.setRawHeader(name, value);

    if (r.onAttempt)
        r.onAttempt();
    QNetworkReply* reply = (r.body.isEmpty() && isGet(r.method)) ? m_manager->get(req)
                                                                  : m_manager->sendCustomRequest(req, r.method, r.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* p) { p->deleteLater(); });
    const HttpTimeouts limits = r.timeouts.value_or(timeouts);
    ReplyWatch watch(reply, r.body.size(), limits, r.onData ? limits.streamedTotalMs : limits.totalMs, r.maxBytes,
                     r.onData, r.cancel);
    if (how.onProgress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [progress = how.onProgress](qint64 got, qint64 total) {
            progress(got, total > 0 ? total : -1);
        });
    if (!reply->isFinished()) {
        ++m_transmitting;
        co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
        --m_transmitting;
    }

    Attempt a;
    a.authorization = authorizationValue;
    a.answer.headers = reply->rawHeaderPairs();
    a.answer.body = watch.takeBody();
    a.detail = reply->errorString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (const auto kind = watch.timedOut()) {
        a.kind = *kind;
    } else if (watch.cancelled()) {
        a.kind = TransportKind::Cancelled;
    } else if (status.isValid() && !isConnectionLevel(reply->error())) {
        a.hasAnswer = true;
        a.answer.status = status.toInt();
        a.ok = a.answer.status >= 200 && a.answer.status <= 299;
        a.kind = TransportKind::BadResponse;
    } else if (reply->error() == QNetworkReply::NoError) {
        a.ok = true; // not HTTP (no status): nothing to judge
    } else {
        a.kind = kindOfError(reply->error(), watch.certificateError());
    }
    co_return a;
}

// The timer belongs to the connection: when the connection is destroyed during the wait, the
// timer goes with it and the waiting request is never resumed on freed memory.
QCoro::Task<void> HttpConnection::backOff(qint64 ms)
{
    QPointer<QTimer> timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("retryBackOff"));
    timer->setTimerType(Qt::PreciseTimer); // coarse timers may fire early, by 5 %
    timer->setSingleShot(true);
    timer->start(int(ms));
    co_await timer.data();
    delete timer.data(); // still there: it resumed us
}

QCoro::Task<HttpConnection::Answer> HttpConnection::send(Request request)
{
    return execute(std::move(request), 0);
}

QCoro::Task<HttpConnection::Answer> HttpConnection::execute(Request r, int retryAttempt)
{
    const Transmission api;
    Attempt a = co_await transmit(r, api);
    if (a.ok) {
        m_status->markSuccess();
        co_return std::move(a.answer);
    }

    const bool retryable = TransportError::isRetriedKind(a.kind) || (a.hasAnswer && a.answer.status >= 500);
    if (retryable && isGet(r.method) && retryAttempt < 2 && !r.cancel.isCancelled() && !m_closed) {
        const int next = retryAttempt + 1;
        co_await backOff(qint64(retryDelayUnitMs) * next * next);
        std::optional<Answer> retried;
        try {
            retried = co_await execute(r, next);
        } catch (const std::exception&) {
            // The first failure is the one reported.
        }
        if (retried) {
            m_status->markSuccess();
            co_return std::move(*retried);
        }
    }

    // A request ended by closeAll says nothing about the network.
    if (TransportError::isNetworkKind(a.kind) && !m_closed)
        m_status->markFailure();
    else if (a.hasAnswer && a.answer.status < 500)
        m_status->markSuccess();

    const int status = a.answer.status;
    // Followed by nobody: where it points may be anyone's.
    if (a.hasAnswer && status >= 300 && status <= 399)
        throw TransportError(TransportKind::BadResponse, QStringLiteral("服务器要求重定向(%1)，已拒绝").arg(status), status,
                             a.answer.body, a.answer.headers);
    const Json body = a.hasAnswer ? jr::tryParse(a.answer.body) : Json();
    // A refusal that carries the server's envelope is an ordinary answer for the caller.
    if (a.hasAnswer && status != 401 && body.is_object() && jr::has(body, "code"))
        co_return std::move(a.answer);

    // Only a refusal of the sign-in in use ends it: a late answer to a request sent under an
    // earlier sign-in says nothing about the one that followed.
    if (a.hasAnswer && status == 401 && r.path != QLatin1String("/auth/login") && onUnauthorized
        && a.authorization == authorization()) {
        // Runs on its own: the failing call does not wait for the sign-out it starts.
        QTimer::singleShot(0, this, [handler = onUnauthorized] { handler(); });
    }

    const std::optional<int> statusOrNone = a.hasAnswer ? std::optional<int>(status) : std::nullopt;
    const std::optional<QString> msg = body.is_object() ? parseStringMsg(jr::member(body, "msg")) : std::nullopt;
    QString message = msg ? *msg : TransportError::kindMessage(a.kind, statusOrNone, a.detail);
    throw TransportError(a.kind, std::move(message), statusOrNone, a.answer.body, a.answer.headers);
}

QCoro::Task<HttpConnection::Answer> HttpConnection::fetch(QString url, FetchOptions options)
{
    Request r;
    r.path = std::move(url);
    r.contentType.clear();
    r.timeouts = options.timeouts;
    r.maxBytes = options.maxBytes;
    r.cancel = options.cancel;
    Transmission how;
    how.anonymous = true;
    how.preferCache = options.preferCache;
    how.onProgress = options.onProgress;
    Attempt a = co_await transmit(std::move(r), how);
    if (a.ok)
        co_return std::move(a.answer);
    const std::optional<int> status = a.hasAnswer ? std::optional<int>(a.answer.status) : std::nullopt;
    throw TransportError(a.kind, TransportError::kindMessage(a.kind, status, a.detail), status, a.answer.body,
                         a.answer.headers);
}

// ---- HttpClient ----

// The answer's envelope, read as parseApiResponseBytes reads it. A request whose answer is
// still being read counts as on its way.
QCoro::Task<ApiResponse> HttpClient::readAnswer(QByteArray body)
{
    if (body.size() < kReadOnWorkerFrom)
        co_return parseApiResponseBytes(body);
    QPointer<HttpConnection> connection(m_connection);
    ++connection->m_transmitting;
    http_client_detail::ReadAnswer read =
        co_await QtConcurrent::run(http_client_detail::readOnWorker, std::move(body));
    if (connection)
        --connection->m_transmitting;
    if (read.malformed)
        throw FormatError(*read.malformed);
    co_return std::move(read.response);
}

HttpClient::HttpClient(Options options, NetworkStatus* status, SecureStorage* secureStorage, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_secureStorage(secureStorage)
{
    if (m_options.baseUrl.isEmpty())
        m_options.baseUrl = ApiConfig::apiBase();
    m_connection = new HttpConnection(m_options.baseUrl, status, this);
    m_connection->timeouts = m_options.timeouts;
    m_connection->retryDelayUnitMs = m_options.retryDelayUnitMs;
    const QUrl base(m_options.baseUrl);
    if (base.scheme().compare(u"https", Qt::CaseInsensitive) == 0)
        qInfo().noquote() << QStringLiteral("[HttpClient] 严格 TLS 校验已启用");
    else if (ApiConfig::isLoopbackHost(base.host()))
        qInfo().noquote() << QStringLiteral("[HttpClient] 使用明文 http 连接本机服务器，未使用 TLS");
    else
        qWarning().noquote() << QStringLiteral("[HttpClient] 使用明文 http 连接 %1，未使用 TLS：密码和登录凭据以明文传输")
                                    .arg(base.host());
}

HttpClient::~HttpClient() = default;

QCoro::Task<ApiResponse> HttpClient::get(QString path, QueryParams query, CancelToken cancel)
{
    HttpConnection::Request r;
    r.path = std::move(path);
    r.query = std::move(query);
    r.cancel = std::move(cancel);
    const HttpConnection::Answer answer = co_await m_connection->send(std::move(r));
    const ApiResponse response = co_await readAnswer(answer.body);
    co_return response;
}

QCoro::Task<QString> HttpClient::getText(QString path, QueryParams query, CancelToken cancel)
{
    HttpConnection::Request r;
    r.path = std::move(path);
    r.query = std::move(query);
    r.cancel = std::move(cancel);
    r.maxBytes = HttpLimits::downloadBytes;
    HttpTimeouts t = m_connection->timeouts;
    t.totalMs = t.streamedTotalMs;
    r.timeouts = t;
    const HttpConnection::Answer answer = co_await m_connection->send(std::move(r));
    if (answer.status != 0 && (answer.status < 200 || answer.status > 299))
        throw AppError(parseApiResponseBytes(answer.body).msgOr(QStringLiteral("下载失败(%1)").arg(answer.status)));
    // A refusal comes as the server's envelope (also with status 200): never save it as the file.
    if (const std::optional<ApiResponse> refusal = envelopeRefusal(answer.body))
        throw AppError(refusal->msgOr(QStringLiteral("下载失败(%1)").arg(refusal->code())));
    co_return QString::fromUtf8(answer.body);
}

QCoro::Task<ApiResponse> HttpClient::put(QString path, Json data, CancelToken cancel)
{
    const QByteArray authorization = m_connection->authorization();
    auto body = std::make_shared<Json>(std::move(data));
    const SignInStamp signIn(authorization);
    co_await resolveLocalMedia(body, signIn);
    HttpConnection::Request r;
    r.method = "PUT";
    r.path = std::move(path);
    r.authorization = authorization;
    if (!body->is_null())
        r.body = jr::dump(*body);
    r.cancel = std::move(cancel);
    const HttpConnection::Answer answer = co_await m_connection->send(std::move(r));
    const ApiResponse response = co_await readAnswer(answer.body);
    co_return response;
}

QCoro::Task<ApiResponse> HttpClient::del(QString path, CancelToken cancel)
{
    HttpConnection::Request r;
    r.method = "DELETE";
    r.path = std::move(path);
    r.cancel = std::move(cancel);
    const HttpConnection::Answer answer = co_await m_connection->send(std::move(r));
    const ApiResponse response = co_await readAnswer(answer.body);
    co_return response;
}

QCoro::Task<ApiResponse> HttpClient::uploadBytes(QByteArray bytes, QString filename)
{
    return upload(std::move(bytes), std::move(filename), std::nullopt);
}

QCoro::Task<ApiResponse> HttpClient::upload(QByteArray bytes, QString filename, std::optional<QByteArray> authorization)
{
    const QByteArray boundary = "----VardeloBoundary" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    QByteArray body;
    body.reserve(bytes.size() + 256);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + multipartQuote(filename) + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += bytes;
    body += "\r\n--" + boundary + "--\r\n";

    HttpConnection::Request r;
    r.method = "POST";
    r.path = QStringLiteral("/upload/single");
    r.body = std::move(body);
    r.contentType = "multipart/form-data; boundary=" + boundary;
    r.authorization = std::move(authorization);
    HttpTimeouts t = m_connection->timeouts;
    t.sendMs = m_options.uploadTimeoutMs;
    t.receiveMs = m_options.uploadTimeoutMs;
    t.totalMs = std::max(t.totalMs, 3 * m_options.uploadTimeoutMs);
    r.timeouts = t;
    const HttpConnection::Answer answer = co_await m_connection->send(std::move(r));
    const ApiResponse response = co_await readAnswer(answer.body);
    co_return response;
}

QCoro::Task<ApiResponse> HttpClient::post(QString path, Json data)
{
    return post(std::move(path), std::move(data), PostOptions());
}

QCoro::Task<ApiResponse> HttpClient::put(QString path, Json data)
{
    return put(std::move(path), std::move(data), CancelToken());
}

QCoro::Task<ApiResponse> HttpClient::post(QString path, Json data, PostOptions options)
{
    // A form's submission keeps its key over the user's resends (see SubmitAttempt).
    const std::shared_ptr<SubmitAttempt> attempt =
        options.idempotencyKey.isEmpty() ? SubmitAttemptScope::current() : nullptr;
    // The post and its photo uploads go out as the user who made it, and only that user's
    // queue keeps it, whoever signs in or out while it runs.
    const QByteArray authorization = m_connection->authorization();
    // Any other post is known by what it sends, so that the user's resend of one whose answer
    // never came goes under its key.
    QByteArray sent;
    if (options.idempotencyKey.isEmpty() && !attempt) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(path.toUtf8());
        hash.addData(QByteArrayView("\n"));
        hash.addData(authorization);
        hash.addData(QByteArrayView("\n"));
        hash.addData(jr::dump(data));
        sent = hash.result();
    }
    const QString key = !options.idempotencyKey.isEmpty() ? options.idempotencyKey
                        : attempt                         ? attempt->key
                                                          : m_unanswered.value(sent, newIdempotencyKey());
    if (attempt)
        attempt->posted = true;
    const std::optional<qint64> userId = m_offline ? m_offline->currentUserId() : std::nullopt;
    // Shared so that a failure can queue the body as far as it was resolved.
    auto body = std::make_shared<Json>(std::move(data));
    std::optional<TransportError> failure;
    try {
        const SignInStamp signIn(authorization);
        co_await resolveLocalMedia(body, signIn);
        HttpConnection::Request r;
        r.method = "POST";
        r.path = path;
        r.authorization = authorization;
        if (!body->is_null())
            r.body = jr::dump(*body);
        r.headers.append({QByteArray("Idempotency-Key"), key.toUtf8()});
        r.cancel = options.cancel;
        const HttpConnection::Answer answer = co_await m_connection->send(std::move(r));
        if (attempt)
            attempt->answered = true;
        settleUnanswered(sent, key, true);
        const ApiResponse response = co_await readAnswer(answer.body);
        co_return response;
    } catch (const TransportError& e) {
        if (attempt && !e.isNetwork())
            attempt->answered = true;
        settleUnanswered(sent, key, !e.isNetwork());
        failure = e;
    }

    if (options.queueOnFailure && failure->isNetwork() && isOfflineQueuedPath(path) && body->is_object() && m_offline) {
        if (userId) {
            const bool queued = co_await m_offline->enqueue(*body, key, path, *userId);
            if (queued && attempt)
                attempt->answered = true; // the queue resends it under the same key
            if (queued)
                settleUnanswered(sent, key, true);
            if (queued)
                co_return ApiResponse(202, ApiResponse::queuedText(), Json{{"queued", true}});
        }
    }
    throw *failure;
}

// Whether the server answered a post known by what it sent (or the queue took it over): its
// key is then done with; unanswered, a resend goes under it.
void HttpClient::settleUnanswered(const QByteArray& sent, const QString& key, bool answered)
{
    if (sent.isEmpty())
        return;
    if (answered) {
        m_unanswered.remove(sent);
        return;
    }
    if (m_unanswered.size() >= kUnansweredKept && !m_unanswered.contains(sent))
        m_unanswered.clear(); // a bound; forgetting only costs a resend its old key
    m_unanswered.insert(sent, key);
}

QCoro::Task<void> HttpClient::resolveLocalMedia(std::shared_ptr<Json> body, SignInStamp signIn)
{
    co_await resolveLocalMediaIn(body.get(), signIn.m_authorization);
}

QCoro::Task<void> HttpClient::resolveLocalMediaIn(Json* node, QByteArray authorization)
{
    // Depth first, one upload at a time, in document order; each reference is replaced as
    // soon as its upload is done.
    if (node->is_string()) {
        const QString text = jr::qstr(node->get_ref<const std::string&>());
        if (isLocalReference(text)) {
            const SignInStamp signIn(authorization);
            const QString url = co_await uploadLocal(text, signIn);
            *node = jr::utf8(url);
        }
    } else if (node->is_object() || node->is_array()) {
        for (auto it = node->begin(); it != node->end(); ++it)
            co_await resolveLocalMediaIn(&*it, authorization);
    }
}

QCoro::Task<QString> HttpClient::uploadLocal(QString reference, SignInStamp signIn)
{
    const QByteArray authorization = signIn.m_authorization;
    QPointer<HttpClient> self(this);
    std::optional<QByteArray> bytes;
    if (m_localMedia)
        bytes = co_await m_localMedia->read(reference);
    if (!self) // the client went while the file was read (on a worker)
        throw TransportError(TransportKind::Cancelled, TransportError::kindMessage(TransportKind::Cancelled));
    if (!bytes)
        throw LocalMediaLostError();
    const QString name = m_localMedia->fileName(reference);
    const ApiResponse res = co_await upload(*bytes, name, authorization);
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("照片上传失败")));
    QString url;
    if (res.data().is_object()) {
        const Json& d = res.data();
        url = jr::has(d, "url") ? jr::textForm(d["url"]) : (jr::has(d, "path") ? jr::textForm(d["path"]) : QString());
    } else if (res.hasData()) {
        url = jr::textForm(res.data());
    }
    if (url.isEmpty())
        throw AppError(QStringLiteral("照片上传返回格式异常"));
    co_return url;
}

QCoro::Task<void> HttpClient::initToken(QString token)
{
    m_connection->m_token = token;
    ++m_tokenChanges;
    bool stored = false;
    if (m_secureStorage && m_secureStorage->available())
        stored = co_await m_secureStorage->write(QString::fromLatin1(tokenKey), token);
    if (!stored)
        qInfo().noquote() << QStringLiteral("[HttpClient] 安全存储不可用，登录凭据仅保存在内存中");
}

QCoro::Task<std::optional<QString>> HttpClient::loadToken()
{
    std::optional<QString> stored;
    if (m_secureStorage && m_secureStorage->available())
        stored = co_await m_secureStorage->read(QString::fromLatin1(tokenKey));
    if (stored && !stored->isEmpty()) {
        m_connection->m_token = *stored;
        ++m_tokenChanges;
    }
    co_return m_connection->m_token;
}

QCoro::Task<void> HttpClient::clearToken()
{
    m_connection->m_token.reset();
    ++m_tokenChanges;
    // Tried even when the store said it was unavailable: that may have been a passing failure,
    // and a token left behind would sign the next start in.
    if (!m_secureStorage)
        co_return;
    bool removed = false;
    try {
        removed = co_await m_secureStorage->remove(QString::fromLatin1(tokenKey));
    } catch (const std::exception&) {
    }
    if (!removed && m_secureStorage->available())
        qWarning().noquote() << QStringLiteral("[HttpClient] 未能从安全存储中删除登录凭据");
}

#include "moc_http_client.cpp"
