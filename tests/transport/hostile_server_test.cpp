// A server that misbehaves on purpose (a broken proxy, a misconfigured server, a man in the
// middle) through the real client: each answer ends in a clear failure, the process lives on,
// its memory stays bounded, and neither the token nor a password goes anywhere else.
#include "support/test_main.h"

#include "settings/api_config.h"
#include "services/app_context.h"
#include "services/http_client.h"
#include "services/network_status.h"
#include "services/photo_saver_io.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/peak_memory.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/media_thumbnail.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {

// The peak resident size so far, in MiB: it only grows, so a case that ballooned even for a
// moment shows.
qint64 peakResidentMiB()
{
    return testsupport::peakResidentBytes() / (1024 * 1024);
}

// What a case may add to the peak: the API limit is 16 MiB, a photo's 40 MiB; without limits
// these servers took the program to gigabytes within seconds.
// Under the address sanitizer freed memory waits in its quarantine (256 MiB by default) before
// it is used again, so the peak grows by that much more.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kGrowthLimitMiB = 160 + 256;
#else
constexpr qint64 kGrowthLimitMiB = 160;
#endif

struct Env {
    FakeServer& server;
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> ctx;

    Env(FakeServer& s, HttpTimeouts timeouts) : server(s)
    {
        AppContext::Options o;
        o.apiHost = server.origin();
        o.dataDir = dir.path();
        o.secureStorage = &platform.secureStorage;
        o.timeouts = timeouts;
        o.retryDelayUnitMs = 5;
        ctx = std::make_unique<AppContext>(o);
    }
    ~Env() { testsupport::finishRequests(*ctx); }
    HttpClient& http() { return ctx->http(); }
};

struct Failure {
    QString text;
    std::optional<TransportKind> kind;
};

template <typename T>
std::optional<Failure> failureOf(QCoro::Task<T> task)
{
    auto out = testsupport::outcomeOf(std::move(task));
    if (!out.error)
        return std::nullopt;
    Failure f{errorText(out.error), std::nullopt};
    try {
        std::rethrow_exception(out.error);
    } catch (const TransportError& e) {
        f.kind = e.kind();
    } catch (...) {
    }
    return f;
}

// An envelope whose items are one more than any document may hold (its three members
// included): a list of that many zeros, 2 MiB.
QByteArray manyItems(qsizetype items)
{
    QByteArray list = "[0";
    list.reserve(items * 2);
    for (qsizetype i = 4; i < items; ++i)
        list += ",0";
    return R"({"code":200,"msg":"ok","data":)" + list + "]}";
}

QByteArray deepSignIn(int depth)
{
    return R"({"code":200,"data":{"token":"t","user":)" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}}";
}

} // namespace

class HostileServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hostileAnswers_data();
    void hostileAnswers();
    void endlessPhotoIsCut();
    void endlessAnswerWhileTheWindowIsBusy_data();
    void endlessAnswerWhileTheWindowIsBusy();
    void fileFollowsFewRedirects_data();
    void fileFollowsFewRedirects();
    void tokenStaysWithTheApiOrigin();
    void plainHttpOnlyWhereSafe_data();
    void plainHttpOnlyWhereSafe();
    void signOutRemovesTheStoredTokenAfterAPassingFailure();

private:
    FakeServer server;
    FakeServer elsewhere; // another port: another origin
};

void HostileServerTest::initTestCase()
{
    // The network stack's own start-up is not what a case may add.
    server.on("GET", "/api/warm", FakeResponse::json(R"({"code":200,"data":[]})"));
    Env env(server, HttpTimeouts{});
    QVERIFY(!failureOf(env.http().get("/warm")));
}

void HostileServerTest::hostileAnswers_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind"); // -1: not a transport failure

    const QString tooLarge = QStringLiteral("服务器返回的数据过大");
    QTest::newRow("nested 100000 deep") << "deep" << QByteArray("POST") << QStringLiteral("数据格式错误") << -1;
    QTest::newRow("one item more than allowed") << "items" << QByteArray("GET") << QStringLiteral("数据格式错误") << -1;
    QTest::newRow("huge Content-Length") << "huge" << QByteArray("GET") << tooLarge << int(TransportKind::TooLarge);
    QTest::newRow("endless chunked answer") << "chunked" << QByteArray("GET") << tooLarge << int(TransportKind::TooLarge);
    QTest::newRow("drip past the deadline")
        << "drip" << QByteArray("GET") << QStringLiteral("服务器响应时间过长，请求已中止") << int(TransportKind::Deadline);
    QTest::newRow("302 to another origin")
        << "302" << QByteArray("GET") << QStringLiteral("服务器要求重定向(302)，已拒绝") << int(TransportKind::BadResponse);
    QTest::newRow("307 of the sign-in to another origin")
        << "307" << QByteArray("POST") << QStringLiteral("服务器要求重定向(307)，已拒绝") << int(TransportKind::BadResponse);
}

void HostileServerTest::hostileAnswers()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, method);
    QFETCH(QString, text);
    QFETCH(int, kind);

    server.clearRoutes();
    server.clearRequests();
    elsewhere.clearRequests();
    elsewhere.setFallback([](const FakeRequest&) { return FakeResponse::json(R"({"code":200,"data":{}})"); });
    const QByteArray away = elsewhere.url("/api/auth/login").toEncoded();
    const FakeResponse answer = mode == "deep"  ? FakeResponse::json(deepSignIn(100000))
        : mode == "items"                       ? FakeResponse::json(manyItems(jr::maxItems + 1))
        : mode == "huge"                        ? FakeResponse::hugeContentLength(2000000000)
        : mode == "chunked"                     ? FakeResponse::endlessChunked()
        : mode == "drip"                        ? FakeResponse::drip(20)
        : mode == "302"                         ? FakeResponse::redirect(302, away)
                                                : FakeResponse::redirect(307, away);
    server.on(method, "/api/auth/login", answer);

    // A drip never falls silent for the idle time-out; only the whole request's deadline ends it.
    HttpTimeouts timeouts;
    timeouts.receiveMs = 30000;
    timeouts.totalMs = mode == "drip" ? 300 : 60000;
    Env env(server, timeouts);
    QCoro::waitFor(env.http().initToken(QStringLiteral("secret-token")));

    const qint64 before = peakResidentMiB();
    const std::optional<Failure> failure =
        method == "GET" ? failureOf(env.http().get("/auth/login"))
                        : failureOf(env.http().post("/auth/login", Json{{"phone", "13800000007"}, {"password", "pw-123"}}));
    const qint64 grown = peakResidentMiB() - before;

    QVERIFY(failure);
    QCOMPARE(failure->text, text);
    QCOMPARE(failure->kind ? int(*failure->kind) : -1, kind);
    QVERIFY2(grown < kGrowthLimitMiB, qPrintable(QStringLiteral("peak grew by %1 MiB").arg(grown)));
    // Sent once: a cut answer is not fetched again.
    QCOMPARE(server.count(method, "/api/auth/login"), 1);
    // The other origin never hears of it: no token, no password.
    QCOMPARE(elsewhere.requests().size(), 0);
}

void HostileServerTest::endlessPhotoIsCut()
{
    server.clearRoutes();
    server.on("GET", "/uploads/endless.jpg", FakeResponse::endlessChunked());
    const QString url = server.origin() + "/uploads/endless.jpg";
    Env env(server, HttpTimeouts{});

    const qint64 before = peakResidentMiB();
    DesktopPhotoSaver saver(nullptr);
    const std::optional<Failure> saved = failureOf(saver.savePhoto(url));
    QVERIFY(saved);
    QCOMPARE(saved->text, QStringLiteral("服务器返回的数据过大"));

    MediaServices services;
    services.media = &env.ctx->media();
    MediaThumbnail tile(url, services);
    QTRY_COMPARE(tile.content(), MediaThumbnail::Content::BrokenImage);
    const qint64 grown = peakResidentMiB() - before;
    QVERIFY2(grown < kGrowthLimitMiB, qPrintable(QStringLiteral("peak grew by %1 MiB").arg(grown)));
    // A photo tells nothing about the API's reachability.
    QVERIFY(env.ctx->networkStatus().isOnline());
}

void HostileServerTest::endlessAnswerWhileTheWindowIsBusy_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("sign-in (a post)") << QByteArray("POST");
    QTest::newRow("list (a get)") << QByteArray("GET");
}

// The window's thread does other work for a while (drawing a long list, reading a document)
// and takes no events: meanwhile the endless answer must wait in the network, not pile up in
// memory on its way to the transport.
void HostileServerTest::endlessAnswerWhileTheWindowIsBusy()
{
    QFETCH(QByteArray, method);
    server.clearRoutes();
    server.clearRequests();
    server.on(method, "/api/auth/login", FakeResponse::endlessChunked());
    HttpTimeouts timeouts;
    timeouts.receiveMs = 60000;
    timeouts.totalMs = 120000;
    Env env(server, timeouts);

    const qint64 before = testsupport::residentBytes();
    QCoro::Task<ApiResponse> call = method == "GET"
        ? env.http().get("/auth/login")
        : env.http().post("/auth/login", Json{{"phone", "13800000007"}, {"password", "pw-123"}});
    QVERIFY(server.waitForRequests(1));
    // Work, not a wait: hashing 2 GiB keeps the thread from its events for a second or more.
    const QByteArray block(1024 * 1024, 'x');
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A fault shows as a failed check, not as a machine out of memory: the work stops once the
    // pile is past the limit.
    for (int i = 0; i < 2048; ++i) {
        hash.addData(block);
        if (i % 64 == 0 && testsupport::residentBytes() - before > 256 * 1024 * 1024)
            break;
    }
    QVERIFY(!hash.result().isEmpty());
    // What came meanwhile is still held now, before the thread takes its events.
    const qint64 grown = (testsupport::residentBytes() - before) / (1024 * 1024);
    const std::optional<Failure> failure = failureOf(std::move(call));

    QVERIFY(failure);
    QCOMPARE(failure->text, QStringLiteral("服务器返回的数据过大"));
    QVERIFY2(grown < 64, qPrintable(QStringLiteral("peak grew by %1 MiB while the window was busy").arg(grown)));
}

void HostileServerTest::fileFollowsFewRedirects_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("moved three times") << 3 << true;
    QTest::newRow("moved four times") << 4 << false;
    QTest::newRow("a loop") << -1 << false;
}

// A photo or file may have moved, a few times; a loop is a failed file after a few requests,
// not after the 50 Qt would follow.
void HostileServerTest::fileFollowsFewRedirects()
{
    QFETCH(int, hops);
    QFETCH(bool, fetched);
    server.clearRoutes();
    server.clearRequests();
    const int steps = hops < 0 ? 2 : hops;
    for (int i = 0; i < steps; ++i) {
        const QByteArray next = hops < 0 && i == steps - 1 ? QByteArray("/uploads/hop0.jpg")
                                                            : "/uploads/hop" + QByteArray::number(i + 1) + ".jpg";
        server.on("GET", QStringLiteral("/uploads/hop%1.jpg").arg(i), FakeResponse::redirect(302, server.url(QString::fromLatin1(next)).toEncoded()));
    }
    server.on("GET", QStringLiteral("/uploads/hop%1.jpg").arg(steps), FakeResponse::bytes("JPEG", "image/jpeg"));
    Env env(server, HttpTimeouts{});

    const auto outcome = testsupport::outcomeOf(
        env.http().sharedConnection().fetch(server.origin() + "/uploads/hop0.jpg", FetchOptions()));
    QCOMPARE(!outcome.error, fetched);
    if (fetched)
        QCOMPARE(outcome.value->body, QByteArray("JPEG"));
    // The first request and three more (Qt may send one twice on a fresh connection), not 50.
    QStringList paths;
    for (const FakeRequest& r : server.requests())
        paths << r.path;
    QVERIFY2(server.requests().size() < 10, qPrintable(paths.join(' ')));
}

void HostileServerTest::tokenStaysWithTheApiOrigin()
{
    server.clearRoutes();
    server.clearRequests();
    elsewhere.clearRequests();
    server.on("GET", "/api/mine", FakeResponse::json(R"({"code":200,"data":{}})"));
    server.on("GET", "/uploads/a.jpg", FakeResponse::bytes("jpeg", "image/jpeg"));
    elsewhere.setFallback([](const FakeRequest&) { return FakeResponse::json(R"({"code":200,"data":{}})"); });
    Env env(server, HttpTimeouts{});
    QCoro::waitFor(env.http().initToken(QStringLiteral("secret-token")));
    HttpConnection& connection = env.http().sharedConnection();

    QVERIFY(!failureOf(env.http().get("/mine")));
    QVERIFY(!failureOf(env.http().get(elsewhere.url("/api/theirs").toString())));
    const QString ownPhoto = server.origin() + "/uploads/a.jpg";
    QVERIFY(!failureOf(connection.fetch(ownPhoto, FetchOptions())));
    QVERIFY(!failureOf(connection.fetch(elsewhere.url("/b.jpg").toString(), FetchOptions())));

    QCOMPARE(server.requests("GET", "/api/mine").value(0).header("Authorization"), QByteArray("Bearer secret-token"));
    // Photos go without it, even from the API's own host.
    QVERIFY(!server.requests("GET", "/uploads/a.jpg").value(0).hasHeader("Authorization"));
    QCOMPARE(elsewhere.requests().size(), 2);
    for (const FakeRequest& r : elsewhere.requests())
        QVERIFY2(!r.hasHeader("Authorization"), qPrintable(r.path));
}

void HostileServerTest::plainHttpOnlyWhereSafe_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("resolved");
    const QString fallback = QString::fromLatin1(ApiConfig::defaultHost);
    QTest::newRow("https anywhere") << "https://dispatch.example.com" << false << "https://dispatch.example.com";
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080" << false << "http://127.0.0.1:8080";
    QTest::newRow("http to localhost") << "http://localhost:8080" << false << "http://localhost:8080";
    QTest::newRow("http to ::1") << "http://[::1]:8080" << false << "http://[::1]:8080";
    QTest::newRow("http elsewhere refused") << "http://dispatch.example.com" << false << fallback;
    QTest::newRow("http to a look-alike refused") << "http://127.0.0.1.example.com" << false << fallback;
    QTest::newRow("http elsewhere by the setting") << "http://dispatch.example.com" << true << "http://dispatch.example.com";
}

void HostileServerTest::plainHttpOnlyWhereSafe()
{
    QFETCH(QString, host);
    QFETCH(bool, allowed);
    QFETCH(QString, resolved);
    qputenv("VARDELO_API_HOST", host.toUtf8());
    if (allowed)
        qputenv(ApiConfig::allowInsecureHttpVariable, "1");
    else
        qunsetenv(ApiConfig::allowInsecureHttpVariable);
    const QString got = ApiConfig::resolveHost();
    qunsetenv("VARDELO_API_HOST");
    qunsetenv(ApiConfig::allowInsecureHttpVariable);
    QCOMPARE(got, resolved);
}

void HostileServerTest::signOutRemovesTheStoredTokenAfterAPassingFailure()
{
    Env env(server, HttpTimeouts{});
    QCoro::waitFor(env.http().initToken(QStringLiteral("stored")));
    QVERIFY(env.platform.secureStorage.values.contains(HttpClient::tokenKey));
    // The keyring said it was unavailable a moment ago; removing may still work.
    env.platform.secureStorage.isAvailable = false;
    QCoro::waitFor(env.http().clearToken());
    QVERIFY(!env.http().token());
    QVERIFY(!env.platform.secureStorage.values.contains(HttpClient::tokenKey));
}

VARDELO_TEST_MAIN(HostileServerTest)
#include "hostile_server_test.moc"
