/*
 * Drives the HTTP client over loopback connections and compares what the caller gets with what the
 * server recorded. Most cases build an Env, which ties a context and its client to a scripted
 * server, start a request and let run() turn its value or exception into an Outcome to assert on;
 * capture() is used instead where the test must act while a request is still out. Two rules run
 * through the expectations: a failing GET is tried up to three times with growing waits, while a
 * write goes out once, and a failure after an HTTP answer is not a network failure.
 */
#include "support/test_main.h"

#include "settings/api_config.h"
#include "services/app_context.h"
#include "services/http_client.h"
#include "services/network_status.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/leaks.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <nlohmann/json.hpp>

namespace {

// The shared outcome, with the failure unpacked for the assertions here.
template <typename T>
struct Outcome {
    // Filled when the task returned. On an exception error is filled instead, and transport too if
    // it was a TransportError, so error without transport means some other exception.
    std::optional<T> value;
    std::optional<TransportError> transport;
    std::optional<QString> error; // message of any failure
};

// Waits for the task and unpacks a failure into fields, so a test can compare them without
// catching anything itself.
template <typename T>
Outcome<T> run(QCoro::Task<T> task)
{
    auto raw = testsupport::outcomeOf(std::move(task));
    Outcome<T> out{std::move(raw.value), std::nullopt, std::nullopt};
    if (raw.error) {
        out.error = errorText(raw.error);
        try {
            // An exception_ptr can be looked into only by throwing it again. Other types are
            // swallowed here because their text is already in error.
            std::rethrow_exception(raw.error);
        } catch (const TransportError& e) {
            out.transport = e;
        } catch (...) {
        }
    }
    return out;
}

// A context talking to the fake server, with short time-outs and fast retries.
struct Env {
    // The server is borrowed and has to outlive this object.
    FakeServer& server;
    QTemporaryDir dir;
    FakePlatform platform;
    // Declared last so that it is destroyed first, while the storage and the folder handed to it
    // still exist.
    std::unique_ptr<AppContext> ctx;

    // The time-outs are for connecting, sending and receiving, in this order. The retry waits are
    // one and four units: 5 and 20 ms by default here, 300 and 1200 ms with a unit of 300.
    explicit Env(FakeServer& s, int retryUnitMs = 5, HttpTimeouts timeouts = {10000, 10000, 10000})
        : server(s)
    {
        AppContext::Options o;
        o.apiHost = server.origin();
        o.dataDir = dir.path();
        o.secureStorage = &platform.secureStorage;
        o.timeouts = timeouts;
        o.retryDelayUnitMs = retryUnitMs;
        ctx = std::make_unique<AppContext>(o);
    }
    HttpClient& http() { return ctx->http(); }
};

// Offline queue stand-in.
class FakeSink : public OfflineSubmissionSink {
public:
    // Empty while nobody is signed in.
    std::optional<qint64> userId;
    // false plays a full queue: the offer is refused and nothing is kept.
    bool accept = true;
    struct Entry {
        Json data;
        QString key, path;
        qint64 userId;
    };
    QList<Entry> entries;
    std::optional<qint64> currentUserId() const override { return userId; }
    QCoro::Task<bool> enqueue(Json data, QString key, QString path, qint64 uid) override
    {
        if (accept)
            entries.append({data, key, path, uid});
        co_return accept;
    }
};

class FakeMedia : public LocalMediaSource {
public:
    QHash<QString, QByteArray> files; // reference -> bytes
    QCoro::Task<std::optional<QByteArray>> read(QString reference) override
    {
        // An unknown reference plays a photo that has vanished from the device.
        if (!files.contains(reference))
            co_return std::nullopt;
        co_return files.value(reference);
    }
    QString fileName(const QString& reference) const override { return reference.mid(8); }
};

// Shared by the refused and the dropped row: the client reports both alike.
const QString kConnectionError = QStringLiteral("无法连接服务器，请检查网络或服务器状态");

} // namespace

class HttpClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void getParsesEnvelopeAndSendsQuery();
    void failureKinds_data();
    void failureKinds();
    void connectTimeoutIsRetriedWithBackoffAndMarksOffline();
    void retryWaitingWhenTheClientGoesNeverRuns();
    void receiveTimeoutRetriesAreSpaced();
    void sendTimeoutWhenTheServerStopsReading();
    void serverErrorWithEnvelopeIsSentThreeTimesThenReturned();
    void postIsNeverRetried();
    void refusalsWithAndWithoutEnvelope_data();
    void refusalsWithAndWithoutEnvelope();
    void unauthorizedHook_data();
    void unauthorizedHook();
    void onlineFollowsOutcomes();
    void idempotencyKeys();
    void unansweredPostResentUnderItsKey();
    void offlineFallback_data();
    void offlineFallback();
    void localReferencesUploadedDepthFirst_data();
    void localReferencesUploadedDepthFirst();
    void localReferenceFailures_data();
    void localReferenceFailures();
    void tokenStoredAndSent();
    void uploadSendsMultipartFile();
    void getText_data();
    void getText();
    void cancelledRequestIsNotRetried();
    void closeAllEndsRunningRequestsAtOnce();
};

void HttpClientTest::getParsesEnvelopeAndSendsQuery()
{
    FakeServer server;
    // 500.0 has to stay a real number on the way through, as checked below.
    server.on("GET", "/api/orders", FakeResponse::json(R"({"code":200,"msg":"ok","data":{"total":500.0}})"));
    Env env(server);
    // The keyword contains characters with a meaning in a query: unescaped, the & would end the
    // value and the + could be read as a blank.
    auto out = run(env.http().get("/orders", {{"keyword", "a+b&c=d 中"}, {"page", "1"}}));
    QVERIFY(out.value);
    QCOMPARE(out.value->code(), 200);
    QCOMPARE(out.value->msg(), std::optional<QString>("ok"));
    QVERIFY(out.value->data()["total"].is_number_float());
    const FakeRequest req = server.requests().value(0);
    QCOMPARE(req.queryValue("keyword"), QString("a+b&c=d 中"));
    QCOMPARE(req.queryValue("page"), QString("1"));
    QCOMPARE(req.header("Content-Type"), QByteArray("application/json"));
    // Nobody has signed in, so there is no token to send.
    QVERIFY(!req.hasHeader("Authorization"));
}

void HttpClientTest::failureKinds_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << "refused" << int(TransportKind::ConnectionError) << kConnectionError;
    QTest::newRow("dropped") << "drop" << int(TransportKind::ConnectionError) << kConnectionError;
    QTest::newRow("connect time-out") << "never" << int(TransportKind::ConnectionTimeout)
                                      << QStringLiteral("连接超时，请检查网络");
    QTest::newRow("receive time-out") << "hang" << int(TransportKind::ReceiveTimeout)
                                      << QStringLiteral("服务器响应超时，请重试");
    QTest::newRow("self-signed certificate") << "tls" << int(TransportKind::BadCertificate)
                                             << QStringLiteral("SSL证书验证失败");
    // The one row with an answer from the server, hence the one that is not a network failure.
    QTest::newRow("html 502") << "502" << int(TransportKind::BadResponse) << QStringLiteral("服务器响应异常(502)");
}

void HttpClientTest::failureKinds()
{
    QFETCH(QString, setup);
    QFETCH(int, kind);
    QFETCH(QString, message);
    FakeServer server(FakeServer::Options{.tls = setup == "tls"});
    // A later route wins where its query matches, so this one serves just the drop setup.
    server.on("POST", "/api/x", FakeResponse::drop());
    server.on("POST", "/api/x", FakeResponse::hang(), {{"m", "hang"}});
    server.on("POST", "/api/x", FakeResponse::text("<html>bad gateway</html>", 502), {{"m", "502"}});
    // A client that skipped the certificate check would get a value here and fail the case.
    server.on("POST", "/api/x", FakeResponse::json(R"({"code":200})"), {{"m", "tls"}});
    NeverAcceptingPort never;
    QString host = server.origin();
    if (setup == "refused")
        host = QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort());
    if (setup == "never") {
        QVERIFY(never.isValid());
        host = QStringLiteral("http://127.0.0.1:%1").arg(never.port());
    }
    // Short time-outs only where they are the point, so a loaded machine does not trip them.
    const HttpTimeouts timeouts{setup == "never" ? 300 : 10000, 10000, setup == "hang" ? 300 : 10000};
    Env env(server);
    // A client of its own, since host and time-outs change by row. It borrows the context's
    // network status and gets no secure storage.
    HttpClient client({.baseUrl = host + "/api", .timeouts = timeouts}, &env.ctx->networkStatus(), nullptr);
    // POST: not retried, so each case shows one attempt's failure.
    auto out = run(client.post("/x?m=" + setup, Json::object()));
    QVERIFY(out.transport);
    QCOMPARE(int(out.transport->kind()), kind);
    QCOMPARE(out.transport->message(), message);
    QCOMPARE(out.transport->isNetwork(), kind != int(TransportKind::BadResponse));
    // The exception and the static helper must agree, as callers may use either.
    QCOMPARE(HttpClient::isNetworkFailure(*out.transport), out.transport->isNetwork());
}

void HttpClientTest::connectTimeoutIsRetriedWithBackoffAndMarksOffline()
{
    NeverAcceptingPort never;
    QVERIFY(never.isValid());
    NetworkStatus status;
    HttpClient client({.baseUrl = QStringLiteral("http://127.0.0.1:%1/api").arg(never.port()),
                       .timeouts = {100, 1000, 1000}},
                      &status, nullptr);
    QElapsedTimer t;
    t.start();
    auto out = run(client.get("/x"));
    // In theory 3 x 100 + 300 + 1200 = 1800 ms; 50 ms are allowed for early timers, and the upper
    // limit leaves room for a slow machine.
    const qint64 elapsed = t.elapsed();
    QVERIFY(out.transport);
    QCOMPARE(out.transport->message(), QStringLiteral("连接超时，请检查网络"));
    // Three attempts of 100 ms plus waits of 300 and 1200 ms.
    QVERIFY2(elapsed >= 1750 && elapsed < 4000, qPrintable(QString::number(elapsed)));
    QVERIFY(!status.isOnline());
}

void HttpClientTest::retryWaitingWhenTheClientGoesNeverRuns()
{
    const testsupport::AbandonedOnPurpose abandoned; // `request` never resumes
    FakeServer server;
    server.on("GET", "/api/busy", FakeResponse::text("down", 503));
    server.on("GET", "/api/other", FakeResponse::text("down", 503));
    const int unitMs = 200;
    // Held by pointer so that the client can be destroyed while its request is still waiting.
    auto env = std::make_unique<Env>(server, unitMs);
    auto request = testsupport::capture(env->http().get("/busy"));
    // An answer came back and the retry waits in its back-off.
    HttpConnection& connection = env->http().sharedConnection();
    // The named timer is a child of the connection while a retry is pending, so finding it proves
    // that the first attempt has failed.
    QTRY_VERIFY(connection.findChild<QTimer*>(QStringLiteral("retryBackOff")));
    QPointer<QTimer> backOff = connection.findChild<QTimer*>(QStringLiteral("retryBackOff"));
    // Taken before the client goes: a later increase could come only from its retry.
    const int sent = server.count("GET", "/api/busy");

    // Destroying the context destroys the connection and with it the timer, its child.
    env.reset();
    QVERIFY(backOff.isNull()); // nothing is left that could wake the waiting retry

    // A client started afterwards with the same back-off: once its retry has gone out, the
    // first client's retry would have been due as well.
    Env witness(server, unitMs);
    auto other = testsupport::capture(witness.http().get("/other"));
    QTRY_COMPARE(server.count("GET", "/api/other"), 2);
    QCOMPARE(server.count("GET", "/api/busy"), sent);
    QVERIFY(!request.isReady()); // and its caller is never resumed
}

void HttpClientTest::receiveTimeoutRetriesAreSpaced()
{
    FakeServer server;
    server.on("GET", "/api/slow", FakeResponse::hang());
    // The first number is the back-off unit, the last the receive time-out, so attempts start
    // about 400 and then 1300 ms apart.
    Env env(server, 300, {10000, 10000, 100});
    auto out = run(env.http().get("/slow"));
    QVERIFY(out.transport);
    QCOMPARE(out.transport->kind(), TransportKind::ReceiveTimeout);
    const auto reqs = server.requests("GET", "/api/slow");
    QCOMPARE(reqs.size(), 3);
    const qint64 gap1 = reqs[1].receivedAtMs - reqs[0].receivedAtMs; // 100 time-out + 300
    const qint64 gap2 = reqs[2].receivedAtMs - reqs[1].receivedAtMs; // 100 time-out + 1200
    // 30 ms of slack below 400 and 1300. The two ranges do not overlap, so equal waits would fail
    // one of them.
    QVERIFY2(gap1 >= 370 && gap1 < 900, qPrintable(QString::number(gap1)));
    QVERIFY2(gap2 >= 1270 && gap2 < 2200, qPrintable(QString::number(gap2)));
}

void HttpClientTest::sendTimeoutWhenTheServerStopsReading()
{
    // A listener that accepts and then reads nothing: once the socket buffers are full the
    // upload stalls.
    QTcpServer stalled;
    // Port 0 lets the system choose a free one.
    QVERIFY(stalled.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    connect(&stalled, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* s = stalled.nextPendingConnection()) {
            // By default a QTcpSocket keeps reading into its own buffer without limit. One byte
            // stops that, so the system's buffers fill and the sender stalls.
            s->setReadBufferSize(1);
            held << s;
        }
    });
    NetworkStatus status;
    HttpClient client({.baseUrl = QStringLiteral("http://127.0.0.1:%1/api").arg(stalled.serverPort()),
                       .timeouts = {10000, 300, 10000}},
                      &status, nullptr);
    // 16 << 20 is 16 MiB, more than the socket buffers usually hold. A PUT is not retried, so one
    // send time-out of 300 ms ends the request.
    auto out = run(client.put("/big", Json{{"blob", std::string(16 << 20, 'x')}}));
    QVERIFY(out.transport);
    QCOMPARE(out.transport->kind(), TransportKind::SendTimeout);
    QCOMPARE(out.transport->message(), QStringLiteral("发送超时，请检查网络"));
    // A send time-out counts as a network failure, so the status goes offline.
    QVERIFY(!status.isOnline());
}

void HttpClientTest::serverErrorWithEnvelopeIsSentThreeTimesThenReturned()
{
    FakeServer server;
    server.on("GET", "/api/busy", FakeResponse::json(R"({"code":503,"msg":"维护中"})", 503));
    Env env(server);
    auto out = run(env.http().get("/busy"));
    // With an envelope the answer is returned as a value, although the status is 503.
    QVERIFY(out.value);
    QCOMPARE(out.value->code(), 503);
    QCOMPARE(out.value->msg(), std::optional<QString>("维护中"));
    QCOMPARE(server.count("GET", "/api/busy"), 3);

    // Without an envelope the first failure is reported after the same three attempts.
    server.on("GET", "/api/broken", FakeResponse::text("oops", 500));
    auto broken = run(env.http().get("/broken"));
    QVERIFY(broken.transport);
    QCOMPARE(broken.transport->message(), QStringLiteral("服务器响应异常(500)"));
    QCOMPARE(server.count("GET", "/api/broken"), 3);
}

void HttpClientTest::postIsNeverRetried()
{
    FakeServer server;
    server.on("POST", "/api/repair/report", FakeResponse::text("boom", 500));
    server.on("PUT", "/api/a", FakeResponse::text("boom", 503));
    server.on("DELETE", "/api/a", FakeResponse::text("boom", 503));
    Env env(server);
    auto out = run(env.http().post("/repair/report", Json{{"desc", "x"}}));
    QVERIFY(out.transport);
    QCOMPARE(out.transport->status(), std::optional<int>(500));
    // A set, so that copies of one submission count as one if they carry the same key.
    QSet<QByteArray> keys;
    for (const auto& r : server.requests("POST", "/api/repair/report"))
        keys.insert(r.header("Idempotency-Key"));
    QCOMPARE(keys.size(), 1);
    QCOMPARE(server.count("POST", "/api/repair/report"), 1);
    // A 503 would have a GET tried again; these two must stop after one attempt.
    QVERIFY(run(env.http().put("/a", Json{{"a", 1}})).transport);
    QVERIFY(run(env.http().del("/a")).transport);
    QCOMPARE(server.count("PUT", "/api/a"), 1);
    QCOMPARE(server.count("DELETE", "/api/a"), 1);
}

// An approval the user sends again after its answer was lost is the same approval to the
// server; once answered, the same press is a new one.
void HttpClientTest::unansweredPostResentUnderItsKey()
{
    FakeServer server;
    server.on("POST", "/api/approve", FakeResponse::drop());
    Env env(server);
    const auto keyOf = [&](const Json& body) {
        // Compared afterwards so that an attempt that did not reach the server gives an empty key
        // and not the one of an earlier request.
        const qsizetype before = server.requests("POST", "/api/approve").size();
        run(env.http().post("/approve", body));
        const auto reqs = server.requests("POST", "/api/approve");
        return reqs.size() > before ? reqs.last().header("Idempotency-Key") : QByteArray();
    };
    const QByteArray lost = keyOf(Json{{"id", 7}, {"ok", true}});
    QVERIFY(!lost.isEmpty());
    // Same data, still unanswered: the server can recognise it as the submission it may already
    // have carried out.
    QCOMPARE(keyOf(Json{{"id", 7}, {"ok", true}}), lost);
    const QByteArray other = keyOf(Json{{"id", 7}, {"ok", false}}); // another decision
    QVERIFY(other != lost);
    server.on("POST", "/api/approve", FakeResponse::json(R"({"code":200})"));
    // This send gets the first answer and still goes out under the old key. The answer settles the
    // key, so the next identical press gets a new one.
    QCOMPARE(keyOf(Json{{"id", 7}, {"ok", true}}), lost);
    const QByteArray again = keyOf(Json{{"id", 7}, {"ok", true}});
    QVERIFY(again != lost);
    QCOMPARE(keyOf(Json{{"id", 7}, {"ok", false}}), other); // still unanswered until now
    QVERIFY(keyOf(Json{{"id", 7}, {"ok", false}}) != other);
    // Signed in as someone else, the same data is another user's submission.
    server.on("POST", "/api/approve", FakeResponse::drop());
    QCoro::waitFor(env.http().initToken(QStringLiteral("first")));
    const QByteArray mine = keyOf(Json{{"id", 8}});
    QCoro::waitFor(env.http().initToken(QStringLiteral("second")));
    QVERIFY(keyOf(Json{{"id", 8}}) != mine);
}

void HttpClientTest::refusalsWithAndWithoutEnvelope_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");       // -2: a failure is expected
    QTest::addColumn<QString>("message"); // msg of the answer, or the failure's message
    QTest::newRow("400 envelope") << 400 << QByteArray(R"({"code":4001,"msg":"参数错误"})") << 4001 << "参数错误";
    // Zero is a valid code, so the envelope must be recognised by presence and type, not by a
    // non-zero value.
    QTest::newRow("400 envelope, code 0") << 400 << QByteArray(R"({"code":0})") << 0 << "";
    QTest::newRow("400 html") << 400 << QByteArray("<html>400</html>") << -2 << "服务器响应异常(400)";
    // A null code makes it no envelope, yet its msg is still used as the text of the failure.
    QTest::newRow("400 null code") << 400 << QByteArray(R"({"code":null,"msg":"坏"})") << -2 << "坏";
    QTest::newRow("404 empty") << 404 << QByteArray() << -2 << "服务器响应异常(404)";
    QTest::newRow("409 envelope") << 409 << QByteArray(R"({"code":409,"msg":"重复提交"})") << 409 << "重复提交";
    // With a success status an unreadable body is no failure: it comes back as a value with code
    // -1.
    QTest::newRow("200 html") << 200 << QByteArray("<html/>") << -1 << "";
    QTest::newRow("200 list") << 200 << QByteArray("[1,2]") << -1 << "";
}

void HttpClientTest::refusalsWithAndWithoutEnvelope()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QString, message);
    FakeServer server;
    // Sent as JSON in each row, even the HTML ones, so the body has to decide and not its declared
    // type.
    server.on("POST", "/api/x", FakeResponse::bytes(body, "application/json", status));
    Env env(server);
    auto out = run(env.http().post("/x", Json::object()));
    if (code == -2) {
        QVERIFY(out.transport);
        QCOMPARE(out.transport->kind(), TransportKind::BadResponse);
        QCOMPARE(out.transport->message(), message);
        QCOMPARE(out.transport->status(), std::optional<int>(status));
        // The raw body stays available on the failure.
        QCOMPARE(out.transport->body(), body);
    } else {
        QVERIFY(out.value);
        QCOMPARE(out.value->code(), code);
        QCOMPARE(out.value->msg().value_or(QString()), message);
    }
}

void HttpClientTest::unauthorizedHook_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("signInChanges"); // another sign-in while the request is out
    QTest::addColumn<bool>("called");
    QTest::addColumn<QString>("message");
    // On the login path a 401 means wrong credentials, not a sign-in that has run out, so the hook
    // stays silent.
    QTest::newRow("login with msg") << "/auth/login" << QByteArray(R"({"code":401,"msg":"密码错误"})") << false
                                    << false << "密码错误";
    QTest::newRow("login without msg") << "/auth/login" << QByteArray("") << false << false << "服务器响应异常(401)";
    QTest::newRow("elsewhere with envelope") << "/orders" << QByteArray(R"({"code":401,"msg":"登录已过期"})")
                                             << false << true << "登录已过期";
    QTest::newRow("elsewhere bare") << "/orders" << QByteArray() << false << true << "服务器响应异常(401)";
    // The refusal concerns the first token. Calling the hook would act on the second sign-in,
    // which the server has not refused.
    QTest::newRow("sent under the previous sign-in") << "/orders" << QByteArray() << true << false
                                                     << "服务器响应异常(401)";
}

void HttpClientTest::unauthorizedHook()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, signInChanges);
    QFETCH(bool, called);
    QFETCH(QString, message);
    FakeServer server;
    server.on("POST", "/api" + path, FakeResponse::json(body, 401));
    Env env(server);
    QCoro::waitFor(env.http().initToken(QStringLiteral("first")));
    int calls = 0;
    env.http().setOnUnauthorized([&] { ++calls; });
    // Starts at once under the first token; the coroutine runs up to its first wait before post()
    // returns.
    auto request = env.http().post(path, Json::object());
    if (signInChanges)
        QCoro::waitFor(env.http().initToken(QStringLiteral("second")));
    auto out = run(std::move(request));
    // A 401 is always a failure, even with an envelope.
    QVERIFY(out.transport);
    QCOMPARE(out.transport->message(), message);
    QCOMPARE(calls, 0); // not awaited: it runs on its own, right after
    // One pass of the event loop is enough for the postponed hook to run.
    QCoreApplication::processEvents();
    QCOMPARE(calls, called ? 1 : 0);
}

void HttpClientTest::onlineFollowsOutcomes()
{
    FakeServer server;
    server.on("POST", "/api/drop", FakeResponse::drop());
    server.on("POST", "/api/ok", FakeResponse::json(R"({"code":200})"));
    server.on("POST", "/api/bad", FakeResponse::text("no", 400));
    server.on("POST", "/api/down", FakeResponse::text("no", 502));
    Env env(server);
    NetworkStatus& status = env.ctx->networkStatus();
    // Counts changes of the status, not the outcomes reported to it.
    QSignalSpy changes(&status, &NetworkStatus::onlineChanged);
    QVERIFY(status.isOnline());
    run(env.http().post("/ok", Json::object()));
    QCOMPARE(changes.size(), 0); // no real change, nobody told
    run(env.http().post("/drop", Json::object()));
    QVERIFY(!status.isOnline());
    run(env.http().post("/down", Json::object())); // 5xx leaves it
    QVERIFY(!status.isOnline());
    run(env.http().post("/bad", Json::object())); // an answer below 500: reachable
    QVERIFY(status.isOnline());
    // The second drop finds the status already offline and must not signal.
    run(env.http().post("/drop", Json::object()));
    run(env.http().post("/drop", Json::object()));
    run(env.http().post("/ok", Json::object()));
    QVERIFY(status.isOnline());
    // Offline by /drop, online by /bad, offline by the first of the two drops, online by /ok:
    // four.
    QCOMPARE(changes.size(), 4);
    QCOMPARE(changes.at(0).at(0).toBool(), false);
    QCOMPARE(changes.at(3).at(0).toBool(), true);
}

void HttpClientTest::idempotencyKeys()
{
    FakeServer server;
    server.on("POST", "/api/x", FakeResponse::json(R"({"code":200})"));
    Env env(server);
    run(env.http().post("/x", Json::object()));
    run(env.http().post("/x", Json::object()));
    run(env.http().post("/x", Json::object(), {.idempotencyKey = "mine-1"}));
    const auto reqs = server.requests("POST", "/api/x");
    QCOMPARE(reqs.size(), 3);
    // Sixteen digits of microseconds since the epoch, a dash, and a number below 2147483647, which
    // has ten digits at most.
    static const QRegularExpression format(QStringLiteral("^(\\d{16})-(\\d{1,10})$"));
    for (int i = 0; i < 2; ++i) {
        const auto m = format.match(QString::fromLatin1(reqs[i].header("Idempotency-Key")));
        QVERIFY2(m.hasMatch(), reqs[i].header("Idempotency-Key").constData());
        const qint64 micros = m.captured(1).toLongLong();
        // Divided by 1000 to compare with milliseconds; a minute of tolerance.
        QVERIFY(qAbs(micros / 1000 - QDateTime::currentMSecsSinceEpoch()) < 60000);
        QVERIFY(m.captured(2).toLongLong() < 2147483647LL);
    }
    // The bodies are equal, but the first post was answered, so the second is a new submission.
    QVERIFY(reqs[0].header("Idempotency-Key") != reqs[1].header("Idempotency-Key"));
    QCOMPARE(reqs[2].header("Idempotency-Key"), QByteArray("mine-1"));
    // Other verbs carry none.
    server.on("PUT", "/api/x", FakeResponse::json(R"({"code":200})"));
    run(env.http().put("/x", Json::object()));
    QVERIFY(!server.requests("PUT", "/api/x").value(0).hasHeader("Idempotency-Key"));
}

// The first two rows meet all conditions for queueing; the later ones break one condition each.
void HttpClientTest::offlineFallback_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("listBody");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("queueOnFailure");
    QTest::addColumn<bool>("sinkAccepts");
    QTest::addColumn<bool>("serverAnswers500");
    QTest::addColumn<bool>("queued");
    QTest::newRow("queued") << "/repair/report" << false << true << true << true << false << true;
    QTest::newRow("hazard queued") << "/hazards/report" << false << true << true << true << false << true;
    QTest::newRow("resend passes false") << "/repair/report" << false << true << false << true << false << false;
    QTest::newRow("path outside") << "/repair/quote" << false << true << true << true << false << false;
    QTest::newRow("list body") << "/repair/report" << true << true << true << true << false << false;
    QTest::newRow("nobody signed in") << "/repair/report" << false << false << true << true << false << false;
    QTest::newRow("queue full") << "/repair/report" << false << true << true << false << false << false;
    QTest::newRow("server error is not network") << "/repair/report" << false << true << true << true << true << false;
}

void HttpClientTest::offlineFallback()
{
    QFETCH(QString, path);
    QFETCH(bool, listBody);
    QFETCH(bool, signedIn);
    QFETCH(bool, queueOnFailure);
    QFETCH(bool, sinkAccepts);
    QFETCH(bool, serverAnswers500);
    QFETCH(bool, queued);
    FakeServer server;
    // The star covers whichever path the row uses.
    server.on("POST", "/api*", serverAnswers500 ? FakeResponse::text("x", 500) : FakeResponse::drop());
    Env env(server);
    FakeSink sink;
    sink.accept = sinkAccepts;
    if (signedIn)
        sink.userId = 42;
    env.http().setOfflineSink(&sink);
    const Json body = listBody ? Json::array({1, 2}) : Json{{"desc", "刹车异响"}};
    // A key of the test's own, so the queued entry can be checked to keep it for its later
    // sending.
    auto out = run(env.http().post(path, body, {.idempotencyKey = "k-1", .queueOnFailure = queueOnFailure}));
    if (queued) {
        QVERIFY(out.value);
        // Made up by the client: the server dropped the request and sent no status.
        QCOMPARE(out.value->code(), 202);
        QCOMPARE(out.value->msg(), std::optional<QString>("已离线保存，联网后自动补传"));
        QVERIFY(out.value->isQueued());
        QCOMPARE(sink.entries.size(), 1);
        QCOMPARE(sink.entries[0].key, QString("k-1"));
        QCOMPARE(sink.entries[0].path, path);
        QCOMPARE(sink.entries[0].userId, 42);
        QVERIFY(sink.entries[0].data == body);
    } else {
        // Whatever kept the request out of the queue, the caller gets the original failure.
        QVERIFY(out.transport);
        if (sinkAccepts)
            QCOMPARE(sink.entries.size(), 0);
    }
}

void HttpClientTest::localReferencesUploadedDepthFirst_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("post") << QByteArray("POST");
    QTest::newRow("put") << QByteArray("PUT");
}

void HttpClientTest::localReferencesUploadedDepthFirst()
{
    QFETCH(QByteArray, method);
    FakeServer server;
    auto uploads = std::make_shared<int>(0);
    // Answers in the three shapes the client has to accept: an object with url, an object with
    // path under code 202, and a bare number.
    server.onHandler("POST", "/api/upload/single", [uploads](const FakeRequest&) {
        ++*uploads;
        if (*uploads == 1)
            return FakeResponse::json(R"({"code":200,"data":{"url":"/uploads/a.jpg"}})");
        if (*uploads == 2)
            return FakeResponse::json(R"({"code":202,"data":{"path":"b.png"}})");
        return FakeResponse::json(R"({"code":200,"data":12345})");
    });
    server.on(method, "/api/repair/report", FakeResponse::json(R"({"code":200})"));
    Env env(server);
    FakeMedia media;
    media.files["local://1_a.jpg"] = "AAA";
    media.files["local://2_b.png"] = "BBB";
    media.files["local://3_c.jpg"] = "CCC";
    env.http().setLocalMediaSource(&media);
    // The note contains local without the ://, and n is no text; both must arrive unchanged.
    const Json body = Json::parse(R"({"photos":["local://1_a.jpg",{"sig":"local://2_b.png"}],
                                     "note":"local","x":{"y":["local://3_c.jpg"]},"n":3})");
    auto out = run(method == "PUT" ? env.http().put("/repair/report", body) : env.http().post("/repair/report", body));
    QVERIFY(out.value);
    const auto reqs = server.requests();
    // Three uploads and the write.
    QCOMPARE(reqs.size(), 4);
    // One at a time, in document order, before the write.
    QVERIFY(reqs[0].body.contains("filename=\"1_a.jpg\"") && reqs[0].body.contains("AAA"));
    QVERIFY(reqs[1].body.contains("filename=\"2_b.png\"") && reqs[1].body.contains("BBB"));
    QVERIFY(reqs[2].body.contains("filename=\"3_c.jpg\""));
    QCOMPARE(reqs[3].method, method);
    QCOMPARE(reqs[3].path, QString("/api/repair/report"));
    const Json sent = Json::parse(reqs[3].body.toStdString());
    // Compared as text, which also fixes the key order photos, note, x, n; a JSON type that sorts
    // its keys would fail. The number 12345 has become text.
    QCOMPARE(QByteArray::fromStdString(sent.dump()),
             QByteArray(R"({"photos":["/uploads/a.jpg",{"sig":"b.png"}],"note":"local","x":{"y":["12345"]},"n":3})"));
}

void HttpClientTest::localReferenceFailures_data()
{
    QTest::addColumn<QByteArray>("uploadAnswer");
    QTest::addColumn<int>("uploadStatus");
    QTest::addColumn<bool>("fileGone");
    QTest::addColumn<QString>("message");
    // The lookup fails before any upload, which is why no upload is counted for this row.
    QTest::newRow("file gone") << QByteArray() << 200 << true << "本地照片已丢失，请重新选择";
    QTest::newRow("empty url") << QByteArray(R"({"code":200,"data":{"url":""}})") << 200 << false
                               << "照片上传返回格式异常";
    QTest::newRow("no data") << QByteArray(R"({"code":200})") << 200 << false << "照片上传返回格式异常";
    // The status is 200, so the refusal has to be read from the code in the body.
    QTest::newRow("refused with msg") << QByteArray(R"({"code":500,"msg":"文件过大"})") << 200 << false << "文件过大";
    QTest::newRow("refused bare") << QByteArray(R"({"code":413})") << 413 << false << "照片上传失败";
}

void HttpClientTest::localReferenceFailures()
{
    QFETCH(QByteArray, uploadAnswer);
    QFETCH(int, uploadStatus);
    QFETCH(bool, fileGone);
    QFETCH(QString, message);
    FakeServer server;
    server.on("POST", "/api/upload/single", FakeResponse::json(uploadAnswer, uploadStatus));
    server.on("POST", "/api/repair/report", FakeResponse::json(R"({"code":200})"));
    Env env(server);
    FakeSink sink;
    // Signed in, accepting sink and a path that can be queued: the sink stays empty only because a
    // failed upload is not queued.
    sink.userId = 7;
    env.http().setOfflineSink(&sink);
    FakeMedia media;
    if (!fileGone)
        media.files["local://p.jpg"] = "P";
    env.http().setLocalMediaSource(&media);
    // The inner braces give an array with one text.
    auto out = run(env.http().post("/repair/report", Json{{"photos", {"local://p.jpg"}}}));
    QVERIFY(!out.value);
    QVERIFY(!out.transport); // a plain error, never queued
    QCOMPARE(out.error.value_or(QString()), message);
    // The write waits for its uploads, so it is not sent when one fails.
    QCOMPARE(server.count("POST", "/api/repair/report"), 0);
    QCOMPARE(sink.entries.size(), 0);
    QCOMPARE(server.count("POST", "/api/upload/single"), fileGone ? 0 : 1);
}

void HttpClientTest::tokenStoredAndSent()
{
    FakeServer server;
    server.on("GET", "/api/me", FakeResponse::json(R"({"code":200})"));
    Env env(server);
    HttpClient& http = env.http();
    // The outer optional says that the task succeeded, the inner one holds the token, here none.
    QCOMPARE(run(http.loadToken()).value.value(), std::optional<QString>()); // nothing stored
    QCoro::waitFor(http.initToken("abc.def"));
    QCOMPARE(env.platform.secureStorage.values.value("jwt_token"), QString("abc.def"));
    run(http.get("/me"));
    QCOMPARE(server.requests().last().header("Authorization"), QByteArray("Bearer abc.def"));

    // A fresh client reads the stored token back.
    HttpClient second({.baseUrl = server.origin() + "/api"}, &env.ctx->networkStatus(), &env.platform.secureStorage);
    // The second client was not given a token, so it can have come only from the storage.
    QCOMPARE(run(second.loadToken()).value.value(), std::optional<QString>("abc.def"));

    QCoro::waitFor(http.clearToken());
    QVERIFY(!http.token());
    QVERIFY(!env.platform.secureStorage.values.contains("jwt_token"));
    run(http.get("/me"));
    QVERIFY(!server.requests().last().hasHeader("Authorization"));

    // Without a secure store the token lives in memory only.
    env.platform.secureStorage.isAvailable = false;
    QCoro::waitFor(http.initToken("mem"));
    QCOMPARE(http.token(), std::optional<QString>("mem"));
    QVERIFY(env.platform.secureStorage.values.isEmpty());
    // With no store to ask, loading keeps the token in memory instead of clearing it.
    QCOMPARE(run(http.loadToken()).value.value(), std::optional<QString>("mem"));
}

void HttpClientTest::uploadSendsMultipartFile()
{
    FakeServer server;
    server.on("POST", "/api/upload/single", FakeResponse::json(R"({"code":200,"data":{"url":"u"}})"));
    Env env(server);
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The line break and dashes look like the start of a boundary and must pass
    // unchanged.
    const QByteArray bytes("\x00\xff\r\n--binary", 12);
    auto out = run(env.http().uploadBytes(bytes, "照片\"1\".jpg"));
    QVERIFY(out.value);
    const FakeRequest req = server.requests().value(0);
    const QByteArray type = req.header("Content-Type");
    QVERIFY(type.startsWith("multipart/form-data; boundary="));
    const QByteArray boundary = type.mid(type.indexOf('=') + 1);
    QVERIFY(req.body.startsWith("--" + boundary + "\r\n"));
    // Quotes would end the file name early, so they are sent as %22.
    QVERIFY(req.body.contains("name=\"file\"; filename=\"" + QString("照片%221%22.jpg").toUtf8() + "\""));
    // An empty line, the bytes as they are, then the boundary closed by two more dashes: nothing
    // follows the single part.
    QVERIFY(req.body.contains("\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n"));
    // Uploads are POST requests too, but carry no key.
    QVERIFY(!req.hasHeader("Idempotency-Key"));
}

void HttpClientTest::getText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");  // the answer, when it is the file
    QTest::addColumn<QString>("error"); // the error's text, when it is not

    const QByteArray csv = "单号,状态\n1,\"待处理\"\n";
    QTest::newRow("csv") << csv << 200 << QString::fromUtf8(csv) << QString();
    QTest::newRow("refused with status") << QByteArray(R"({"code":403,"msg":"无权限"})") << 403 << QString()
                                         << QStringLiteral("无权限");
    // The leading blanks rule out a test of the first byte alone, and the status 200 says nothing
    // about the refusal.
    QTest::newRow("refused in a 200") << QByteArray(R"(  {"code":500,"msg":"导出失败，请稍后再试"})") << 200
                                      << QString() << QStringLiteral("导出失败，请稍后再试");
    QTest::newRow("refused without msg") << QByteArray(R"({"code":404})") << 404 << QString()
                                         << QStringLiteral("下载失败(404)");
    // JSON without a code is an ordinary file, not a refusal.
    QTest::newRow("json file") << QByteArray(R"({"rows":[1]})") << 200 << QStringLiteral(R"({"rows":[1]})")
                               << QString();
}

void HttpClientTest::getText()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, error);
    FakeServer server;
    // Declared as CSV in each row, so just the body and the status can tell a refusal from a file.
    server.on("GET", "/api/export", FakeResponse::text(body, status, "text/csv"));
    Env env(server);
    const auto out = run(env.http().getText("/export"));
    if (error.isEmpty()) {
        QCOMPARE(out.value, std::optional<QString>(text));
    } else {
        QVERIFY(!out.value);
        QCOMPARE(out.error, std::optional<QString>(error));
    }
}

void HttpClientTest::cancelledRequestIsNotRetried()
{
    FakeServer server;
    // Copies share one state: the copy in the handler cancels the request that was given the
    // original.
    CancelToken cancel;
    // Cancelled by its owner once the server holds the request.
    server.onHandler("GET", "/api/slow", [cancel](const FakeRequest&) {
        // Queued, so the cancel happens after the handler has returned and the server holds the
        // request unanswered.
        QMetaObject::invokeMethod(qApp, [cancel] { cancel.cancel(); }, Qt::QueuedConnection);
        return FakeResponse::hang();
    });
    Env env(server);
    auto out = run(env.http().get("/slow", {}, cancel));
    QVERIFY(out.transport);
    QCOMPARE(out.transport->kind(), TransportKind::Cancelled);
    QCOMPARE(out.transport->message(), QStringLiteral("请求已取消"));
    // A GET that failed otherwise would be tried up to three times.
    QCOMPARE(server.count("GET", "/api/slow"), 1);
    // Giving up a request says nothing about the network.
    QVERIFY(env.ctx->networkStatus().isOnline());
}

void HttpClientTest::closeAllEndsRunningRequestsAtOnce()
{
    FakeServer server;
    server.on("GET", "/api/slow", FakeResponse::hang());
    server.on("POST", "/api/save", FakeResponse::hang());
    Env env(server);
    auto get = testsupport::capture(env.http().get("/slow"));
    auto post = testsupport::capture(env.http().post("/save", Json{{"a", 1}}));
    // closeAll() must meet requests that are under way, so both have to reach the server first.
    QTRY_COMPARE(server.count("GET", "/api/slow") + server.count("POST", "/api/save"), 2);

    env.http().sharedConnection().closeAll();
    // Both callers went on before closeAll returned: no event loop runs after it.
    QVERIFY(get.isReady());
    QVERIFY(post.isReady());
    // Both tasks are done, so this merely takes out their results.
    const auto gotten = QCoro::waitFor(std::move(get));
    const auto posted = QCoro::waitFor(std::move(post));
    for (const auto& error : {gotten.error, posted.error}) {
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const TransportError& e) {
            QCOMPARE(e.kind(), TransportKind::Cancelled);
        }
    }
    QVERIFY(env.ctx->networkStatus().isOnline()); // an ending program is not an outage

    // Later requests end the same way, without reaching the server or being retried.
    const auto later = run(env.http().get("/slow"));
    QVERIFY(later.transport);
    QCOMPARE(later.transport->kind(), TransportKind::Cancelled);
    // Still the one from before closeAll().
    QCOMPARE(server.count("GET", "/api/slow"), 1);

    // A read waiting to be tried again ends at once with its first failure, unsent.
    FakeServer other;
    // {} has no code and so is no envelope: the failure is reported as the 503 itself.
    other.on("GET", "/api/busy", FakeResponse::json("{}", 503));
    // A unit of a minute, so the retry cannot come due by itself during the test.
    Env waiting(other, 60000);
    auto busy = testsupport::capture(waiting.http().get("/busy"));
    QTRY_VERIFY(waiting.http().sharedConnection().findChild<QTimer*>(QStringLiteral("retryBackOff")));
    waiting.http().sharedConnection().closeAll();
    QVERIFY(busy.isReady());
    const auto failed = QCoro::waitFor(std::move(busy));
    QVERIFY(failed.error);
    QCOMPARE(errorText(failed.error), QStringLiteral("服务器响应异常(503)"));
    // The retry was given up, not moved forward.
    QCOMPARE(other.count("GET", "/api/busy"), 1);
}

VARDELO_TEST_MAIN(HttpClientTest)
#include "http_client_test.moc"
