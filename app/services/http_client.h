#pragma once
// Every REST call goes through one HttpClient (held by the AppContext). It adds the sign-in
// token, retries failed reads, turns answers into ApiResponse and transport failures into
// TransportError with Chinese messages, keeps NetworkStatus up to date, reports an expired
// sign-in, uploads "local://" photos before a submission and hands submissions that fail for
// lack of network to the offline queue.
//
// It is also the program's only way to a server (photos, thumbnails and update checks take
// HttpConnection::fetch), so its rules hold for everything: each answer has a size limit and
// an overall deadline besides its idle time-outs, API requests follow no redirect, and the
// token goes to the API's own origin only.
#include "app_export.h"
#include "services/api_response.h"
#include "services/cancel_token.h"
#include "services/http_hooks.h"
#include "services/transport_error.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class NetworkStatus;
class QNetworkAccessManager;
class SecureStorage;

using QueryParams = QList<QPair<QString, QString>>;

struct HttpTimeouts {
    int connectMs = 20000; // until the connection stands (TLS handshake included)
    int sendMs = 45000;    // longest pause while the request is written
    int receiveMs = 45000; // longest wait for the answer or between two pieces of it
    // The whole request, however steadily its answer trickles in. A streamed answer (onData)
    // has streamedTotalMs instead.
    int totalMs = 120000;
    int streamedTotalMs = 1800000;
};

// The most an answer may bring; anything beyond is cut off as TransportKind::TooLarge.
struct HttpLimits {
    static constexpr qint64 apiAnswerBytes = 16LL * 1024 * 1024;
    static constexpr qint64 streamedAnswerBytes = 1024LL * 1024 * 1024; // handed on piece by piece
    static constexpr qint64 downloadBytes = 256LL * 1024 * 1024;        // a file or export kept whole
    static constexpr qint64 savedFileBytes = 2048LL * 1024 * 1024;      // a file streamed to disk
    static constexpr qint64 photoBytes = 40LL * 1024 * 1024;
};

// What fetch() needs besides the address. Build it as a named local before awaiting fetch.
struct FetchOptions {
    FetchOptions() = default;
    HttpTimeouts timeouts;
    qint64 maxBytes = HttpLimits::photoBytes;
    bool preferCache = false; // a copy in the connection's disk cache is as good as the server's
    std::function<void(qint64 received, qint64 total)> onProgress; // total -1 when unknown
    CancelToken cancel;
};

// The underlying connection: base URL, time-outs and hooks. Callers that need raw bytes or
// streamed answers (downloads, AI chat) use it directly.
class APP_EXPORT HttpConnection : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method = "GET";
        // Relative to the base URL and beginning with "/", or an absolute http(s) address.
        QString path;
        QueryParams query;
        QByteArray body;
        QByteArray contentType = "application/json";
        HttpHeaders headers;
        // Set: this Authorization value (empty: none) instead of the one of the current token.
        std::optional<QByteArray> authorization;
        std::optional<HttpTimeouts> timeouts; // none: the connection's
        // Streamed answers: each piece as it arrives (the answer's body then stays empty).
        // Only an answer with a status of 200-299 is streamed: any other keeps its body in the
        // answer or the failure, and the handler never sees a piece of it. Once `cancel` fires
        // no piece follows, even when it fires from inside the handler.
        std::function<void(const QByteArray&)> onData;
        // Called as each attempt goes out: a retried GET streams its answer again from the start.
        std::function<void()> onAttempt;
        CancelToken cancel;
        // 0: HttpLimits::apiAnswerBytes, or streamedAnswerBytes for a streamed answer.
        qint64 maxBytes = 0;
    };
    struct Answer {
        int status = 0;
        QByteArray body;
        HttpHeaders headers;
        QByteArray header(const QByteArray& name) const;
    };

    HttpConnection(QString baseUrl, NetworkStatus* status, QObject* parent = nullptr);
    ~HttpConnection() override;

    // One request with every hook: GETs retried (300 ms, 1200 ms), reachability reported,
    // answers with a status outside 200-299 returned when their body is an envelope with
    // a code (401 excepted), else thrown as TransportError.
    QCoro::Task<Answer> send(Request request);

    // A file from any address (photos, thumbnails, update checks): sent without the token,
    // whoever serves it, never retried, and telling nothing to the network status or the
    // sign-in. Redirects are followed unless they lead from https to http. Any failure, an
    // error status included, throws TransportError with the API's texts.
    QCoro::Task<Answer> fetch(QString url, FetchOptions options);

    // Keeps fetched files in `directory` (up to maxBytes) for requests that prefer a copy.
    void setDiskCache(const QString& directory, qint64 maxBytes);

    // For the program's end, and for an owner's destructor while the owner is still whole:
    // aborts every request still running and lets the work awaiting them go on at once (it
    // sees a cancellation), so nothing stays suspended on an answer that will never come.
    // Requests made afterwards end the same way without being sent. A connection destroyed
    // with requests waiting leaves them suspended for good (and says so in the log).
    void closeAll();

    const QString& baseUrl() const { return m_baseUrl; }
    QUrl urlFor(const QString& path, const QueryParams& query = {}) const;
    // Whether `url` has the API's scheme, host and port: the only place the token goes.
    bool isApiOrigin(const QUrl& url) const;

    HttpTimeouts timeouts;
    // A GET's n-th retry waits unit * n * n. A retry still waiting when the connection goes
    // never runs (as a request in flight ends with its reply).
    int retryDelayUnitMs = 300;
    std::function<void()> onUnauthorized;

    // Tests and the snapshot tool: how many requests are on their way now.
    int requestsInFlight() const { return m_transmitting; }

private:
    friend class HttpClient;
    // The Authorization value the token gives now; empty without a token.
    QByteArray authorization() const;

    struct Attempt;
    struct Transmission;
    QCoro::Task<Attempt> transmit(Request request, Transmission how);
    QCoro::Task<Answer> execute(Request request, int retryAttempt);
    QCoro::Task<void> backOff(qint64 ms);

    QString m_baseUrl;
    NetworkStatus* m_status;
    QNetworkAccessManager* m_manager;
    std::optional<QString> m_token; // only HttpClient sets it
    bool m_closed = false;
    int m_transmitting = 0; // requests between sending and their answer
};

// The sign-in a piece of work began under: its later requests go out as the same user, whoever
// signs in or out meanwhile. Only the transport reads what it holds.
class SignInStamp {
public:
    SignInStamp() = default; // none: requests go without a token

private:
    friend class HttpClient;
    explicit SignInStamp(QByteArray authorization) : m_authorization(std::move(authorization)) {}
    QByteArray m_authorization;
};

struct HttpClientOptions {
    QString baseUrl; // empty: ApiConfig::apiBase()
    HttpTimeouts timeouts;
    int uploadTimeoutMs = 600000; // send and receive, for uploads
    int retryDelayUnitMs = 300;
};

struct PostOptions {
    QString idempotencyKey;     // empty: a new key
    bool queueOnFailure = true; // the offline queue's own resend passes false
    CancelToken cancel;
};

class APP_EXPORT HttpClient : public QObject {
    Q_OBJECT
public:
    using Options = HttpClientOptions;

    HttpClient(Options options, NetworkStatus* status, SecureStorage* secureStorage, QObject* parent = nullptr);
    ~HttpClient() override;

    // The coroutines take no default arguments: GCC 12 destroys a class-type argument twice
    // when it is a temporary made inside a co_await expression (as a default argument is), so
    // plain overloads fill the defaults in.
    QCoro::Task<ApiResponse> get(QString path) { return get(std::move(path), QueryParams(), CancelToken()); }
    QCoro::Task<ApiResponse> get(QString path, QueryParams query)
    {
        return get(std::move(path), std::move(query), CancelToken());
    }
    QCoro::Task<ApiResponse> get(QString path, QueryParams query, CancelToken cancel);
    // Resolves "local://" references in data (uploading them one by one), then posts it with
    // an Idempotency-Key. A JSON null sends no body. Outside a form's attempt and without a key
    // of the caller's, a post the user repeats after an answer that never came (the same data
    // to the same place, signed in as the same user) goes under the unanswered post's key: a
    // resent approval or signature is one to the server.
    QCoro::Task<ApiResponse> post(QString path, Json data);
    QCoro::Task<ApiResponse> post(QString path, Json data, PostOptions options);
    // Resolves "local://" references as post does, then puts the data; both go out under the
    // sign-in current when the put started, as a post's do.
    QCoro::Task<ApiResponse> put(QString path, Json data);
    QCoro::Task<ApiResponse> put(QString path, Json data, CancelToken cancel);
    QCoro::Task<ApiResponse> del(QString path) { return del(std::move(path), CancelToken()); }
    QCoro::Task<ApiResponse> del(QString path, CancelToken cancel);
    // GET whose answer is returned as text without envelope parsing (CSV exports); an error
    // status or an envelope whose code is not 200 throws AppError with the server's msg. An
    // export's limits: HttpLimits::downloadBytes, and the streamed answers' overall deadline.
    QCoro::Task<QString> getText(QString path) { return getText(std::move(path), QueryParams(), CancelToken()); }
    QCoro::Task<QString> getText(QString path, QueryParams query)
    {
        return getText(std::move(path), std::move(query), CancelToken());
    }
    QCoro::Task<QString> getText(QString path, QueryParams query, CancelToken cancel);
    // POST "/upload/single", multipart field "file".
    QCoro::Task<ApiResponse> uploadBytes(QByteArray bytes, QString filename);

    static bool isNetworkFailure(const std::exception& error) { return ::isNetworkFailure(error); }
    HttpConnection& sharedConnection() { return *m_connection; }

    // The sign-in token, kept in secure storage under "jwt_token". The transport is its only
    // holder: everyone else reads it here, and only these calls change it.
    QCoro::Task<void> initToken(QString token);
    QCoro::Task<std::optional<QString>> loadToken();
    // Signing out: forgets the token and always asks the secure storage to remove it.
    QCoro::Task<void> clearToken();
    // Forgets the token for this run only; the stored one stays for the next start.
    void forgetToken()
    {
        m_connection->m_token.reset();
        ++m_tokenChanges;
    }
    const std::optional<QString>& token() const { return m_connection->m_token; }
    // Whether requests go out signed in (a token that is not empty).
    bool hasToken() const { return m_connection->m_token && !m_connection->m_token->isEmpty(); }
    // Counts every time the token was set or dropped: work that began at one count knows by
    // another that the sign-in changed under it, without holding the token itself.
    quint64 tokenChanges() const { return m_tokenChanges; }
    // What the realtime channel presents for the signed-in user, read at each of its
    // attempts (empty without a sign-in).
    QString channelCredentials() const { return hasToken() ? *m_connection->m_token : QString(); }
    SignInStamp currentSignIn() const { return SignInStamp(m_connection->authorization()); }
    static constexpr const char* tokenKey = "jwt_token";

    // Called (not awaited) when the server rejects the sign-in on any path but "/auth/login".
    void setOnUnauthorized(std::function<void()> handler) { m_connection->onUnauthorized = std::move(handler); }

    void setLocalMediaSource(LocalMediaSource* source) { m_localMedia = source; }
    void setOfflineSink(OfflineSubmissionSink* sink) { m_offline = sink; }

    // Every write's body passes through here (post, put, and so the offline queue's resends):
    // each "local://" reference anywhere in it is uploaded, depth first and one at a time in
    // document order, and replaced by the address the server gives. After a failure the body
    // holds what was resolved so far. A reference whose file is gone throws
    // LocalMediaLostError; a refused upload throws AppError with the server's msg. The uploads
    // carry `signIn` (the write's own, fixed when it started), so a sign-in change while they
    // run cannot send one user's photos as another.
    QCoro::Task<void> resolveLocalMedia(std::shared_ptr<Json> body, SignInStamp signIn);

    // One "local://" reference's kept bytes uploaded (as resolveLocalMedia does for each); the
    // address the server gives. For a reference inside a longer text, which the resolver
    // leaves alone (e.g. several photos joined with commas).
    QCoro::Task<QString> uploadLocal(QString reference, SignInStamp signIn);

    const Options& options() const { return m_options; }

private:
    QCoro::Task<ApiResponse> readAnswer(QByteArray body);
    QCoro::Task<ApiResponse> upload(QByteArray bytes, QString filename, std::optional<QByteArray> authorization);
    QCoro::Task<void> resolveLocalMediaIn(Json* node, QByteArray authorization);
    void settleUnanswered(const QByteArray& sent, const QString& key, bool answered);

    Options m_options;
    HttpConnection* m_connection;
    SecureStorage* m_secureStorage;
    LocalMediaSource* m_localMedia = nullptr;
    OfflineSubmissionSink* m_offline = nullptr;
    // Keys of posts that went out and got no answer, by what they sent (see post()).
    QHash<QByteArray, QString> m_unanswered;
    quint64 m_tokenChanges = 0;
};
