/*
 * Checks what the automatic sign-in does with a stored token: sign in, delete it when the server
 * refuses it, keep it and try again when no usable answer comes, or keep it without trying again.
 * Each test sets the server's answer before start(), because start() waits for the first attempt
 * to settle. The retry tests move the set clock with Clock::advance, so the interval passes
 * without real waiting. State, storage, the HTTP client's token and the pending retry are checked
 * separately, since a kept token must not count as being signed in.
 */
#include "support/test_main.h"

#include "auth/auth_helpers.h"
#include "core/clock.h"
#include "services/network_status.h"

#include <atomic>

using namespace authtest;

namespace {

// A server that can be switched off: while down it drops every connection unanswered.
struct Switchable {
    // Shared with the handler, so a test can flip it after install() and the handler can outlive
    // this object. Tests declare the World first, so its server is destroyed after the Switchable.
    // It starts as down.
    std::shared_ptr<std::atomic<bool>> up = std::make_shared<std::atomic<bool>>(false);
    void install(World& w, FakeResponse whenUp)
    {
        // A copy of the pointer is captured rather than this, which would dangle once the
        // Switchable is gone.
        auto flag = up;
        w.server.onHandler("GET", w.route("/auth/userinfo"), [flag, whenUp](const FakeRequest&) {
            return flag->load() ? whenUp : FakeResponse::drop();
        });
    }
};

} // namespace

class AutoSignInTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(8, 0))); }
    void cleanup() { Clock::reset(); }

    void noStoredTokenSignsOutWithoutRequest();
    void validTokenSignsIn();
    void refusedTokenIsDeleted_data();
    void refusedTokenIsDeleted();
    void unreachableServerKeepsToken_data();
    void unreachableServerKeepsToken();
    void unreadableUserKeepsTokenForNextStart();
    void retriesWhenNetworkReturns();
    void retriesOnItsOwnEvery15s();
    void retryStopsWhenServerRefuses();
    void retryStopsAfterSignInByHand();
};

void AutoSignInTest::noStoredTokenSignsOutWithoutRequest()
{
    const AuthState starting = AuthState::starting();
    // Before the first check ends the state is neither signed in nor settled. isLoading alone
    // tells it from signed out, and start() waits on that flag.
    QVERIFY(starting.isLoading && !starting.isLoggedIn && !starting.user);
    World w;
    QVERIFY(w.start());
    const AuthState& s = w.auth().state();
    QVERIFY(!s.isLoggedIn && !s.user && !s.error);
    QCOMPARE(w.server.requests().size(), 0);
    QVERIFY(!w.auth().isTokenRetryPending());
}

void AutoSignInTest::validTokenSignsIn()
{
    World w("stored-1");
    w.server.on("GET", w.route("/auth/userinfo"), FakeResponse::json(userBody(driverJson)));
    // The scoped fetches read authProvider, so the sign-in is under way before start() is called,
    // which then just waits for it. The three logged fetches and tab 2 are what the sign-in must
    // leave untouched.
    w.watchScoped();
    QVERIFY(w.waitUntil([&] { return w.fetchLog.size() == 3; }));
    w.store->set(shellTabProvider, 2);
    QVERIFY(w.start());

    const AuthState& s = w.auth().state();
    QVERIFY(s.isLoggedIn);
    QCOMPARE(s.user->name, QString("张师傅"));
    QCOMPARE(w.http().token(), std::optional<QString>("stored-1"));
    QVERIFY(s.bindings.isEmpty());
    QVERIFY(!s.error);
    const QList<FakeRequest> sent = w.server.requests("GET", w.route("/auth/userinfo"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer stored-1"));
    QCOMPARE(w.http().token(), std::optional<QString>("stored-1"));
    // The order counts: resume first, then the phone as alias, then the role with "role_" in
    // front.
    QCOMPARE(w.push.calls, (QStringList{"resume", "setAlias:13800000007", "addTags:role_driver"}));
    // Signing in from the stored token at start resets nothing.
    QCoreApplication::processEvents();
    // The pass through the event loop gives a queued refetch its chance to run. A fourth entry
    // would mean the sign-in had restarted the queries.
    QCOMPARE(w.fetchLog.size(), 3);
    QCOMPARE(w.store->read(shellTabProvider), 2);
}

void AutoSignInTest::refusedTokenIsDeleted_data()
{
    // A refusal may come in the HTTP status, in the envelope's code or in both. The first row has
    // no code at all, and the third is HTTP 200 with code 401, yet each must delete the token.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("HTTP 401") << 401 << QByteArray(R"({"msg": "token过期"})");
    QTest::newRow("HTTP 401 envelope") << 401 << QByteArray(R"({"code": 401, "msg": "token过期"})");
    QTest::newRow("envelope 401") << 200 << QByteArray(R"({"code": 401, "msg": "token无效"})");
    QTest::newRow("envelope 403") << 403 << QByteArray(R"({"code": 403, "msg": "无权限"})");
}

void AutoSignInTest::refusedTokenIsDeleted()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    World w("old");
    w.server.on("GET", w.route("/auth/userinfo"), FakeResponse::json(body, status));
    QVERIFY(w.start());
    const AuthState& s = w.auth().state();
    QVERIFY(!s.isLoggedIn);
    QVERIFY(!s.error); // the automatic sign-in never shows an error
    QVERIFY(!w.storedToken());
    QVERIFY(!w.http().token());
    QVERIFY(!w.auth().isTokenRetryPending());
    QVERIFY(w.push.calls.isEmpty());
}

// No answer, or a server error however it is worded: the stored sign-in survives, nothing
// carries it meanwhile.
void AutoSignInTest::unreachableServerKeepsToken_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::newRow("connection dropped") << FakeResponse::drop();
    QTest::newRow("503") << FakeResponse::text("<html>busy</html>", 503);
    QTest::newRow("500 envelope-less") << FakeResponse::text("<html>busy</html>", 500);
    QTest::newRow("500 envelope") << FakeResponse::json(R"({"code": 500, "msg": "服务器繁忙"})", 500);
    QTest::newRow("200 carrying 500") << FakeResponse::json(R"({"code": 500, "msg": "服务器繁忙"})", 200);
    // HTTP 200 with code 1001 is neither a success nor a refusal, so it is handled like a server
    // that can't be reached and a retry stays pending.
    QTest::newRow("other code") << FakeResponse::json(R"({"code": 1001, "msg": "系统维护"})", 200);
}

void AutoSignInTest::unreachableServerKeepsToken()
{
    QFETCH(FakeResponse, answer);
    World w("keep-me");
    w.server.on("GET", w.route("/auth/userinfo"), answer);
    QVERIFY(w.start());
    const AuthState& s = w.auth().state();
    QVERIFY(!s.isLoggedIn);
    QVERIFY(!s.error);
    QCOMPARE(w.storedToken(), std::optional<QString>("keep-me"));
    QVERIFY(!w.http().token());
    QVERIFY(w.auth().isTokenRetryPending());

    // A request made while signed out does not carry the kept token.
    w.server.on("GET", w.route("/public"), FakeResponse::json(R"({"code": 200})"));
    // waitFor runs the event loop until the request has finished, so the recorded request is there
    // to be indexed on the next line.
    QCoro::waitFor(w.http().get("/public"));
    QVERIFY(!w.server.requests("GET", w.route("/public"))[0].hasHeader("Authorization"));
}

void AutoSignInTest::unreadableUserKeepsTokenForNextStart()
{
    // The server answered but not with a user we can read: no refusal, so the token stays,
    // but asking again every 15 s would not help.
    World w("keep-me");
    // The envelope reports success, but the id is text where driverJson has a number, and the
    // other fields are absent.
    w.server.on("GET", w.route("/auth/userinfo"), FakeResponse::json(userBody(R"({"id": "7"})")));
    // This must come before start(), which triggers the warning. It is also a check, as Qt Test
    // fails the test if no matching message appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("自动登录"));
    QVERIFY(w.start());
    QVERIFY(!w.auth().state().isLoggedIn);
    QVERIFY(!w.auth().state().error);
    QCOMPARE(w.storedToken(), std::optional<QString>("keep-me"));
    QVERIFY(!w.http().token());
    QVERIFY(!w.auth().isTokenRetryPending());
}

void AutoSignInTest::retriesWhenNetworkReturns()
{
    World w("keep-me");
    Switchable server;
    server.install(w, FakeResponse::json(userBody(driverJson)));
    w.watchScoped();
    QVERIFY(w.start());
    QVERIFY(w.auth().isTokenRetryPending());
    // The dropped connection has marked the network offline, so the markSuccess() below is a real
    // change from offline to online.
    QVERIFY(!w.network().isOnline());
    // The count is read rather than assumed to be 1, and later checks compare against it.
    const int attempts = w.server.count("GET", w.route("/auth/userinfo"));
    server.up->store(true);

    // The network returning right after an attempt does not bring the next one forward.
    QVERIFY(!w.auth().isCheckingToken());
    w.network().markSuccess();
    QVERIFY(!w.auth().isCheckingToken());

    Clock::advance(AuthNotifier::kTokenRetryIntervalMs - 1);
    // The network has been online since the last markSuccess(), so it must fail first for the next
    // success to be a return. One millisecond short of the interval, that return still starts
    // nothing.
    w.network().markFailure();
    w.network().markSuccess();
    QVERIFY(!w.auth().isCheckingToken());

    // The clock now stands exactly one interval after the attempt, which already counts as due.
    Clock::advance(1);
    w.network().markFailure();
    // Cleared just before the sign-in, so the log checked at the end holds only fetches made from
    // here on.
    w.fetchLog.clear();
    w.network().markSuccess();
    // No event loop has run since markSuccess(), so the attempt must have begun inside that call.
    QVERIFY(w.auth().isCheckingToken());
    QVERIFY(w.waitUntil([&] { return w.auth().state().isLoggedIn; }));
    QCOMPARE(w.server.count("GET", w.route("/auth/userinfo")), attempts + 1);
    QCOMPARE(w.server.requests("GET", w.route("/auth/userinfo")).last().header("Authorization"),
             QByteArray("Bearer keep-me"));
    QCOMPARE(w.http().token(), std::optional<QString>("keep-me"));
    QVERIFY(!w.auth().isTokenRetryPending());
    QCOMPARE(w.push.calls, (QStringList{"resume", "setAlias:13800000007", "addTags:role_driver"}));
    // Signing in over the sign-in page starts the user's queries afresh.
    QVERIFY(w.waitUntil([&] { return w.fetchLog.size() == 3; }));
    QCOMPARE(w.fetchLog, (QStringList{"A:张师傅", "B:张师傅", "C:张师傅"}));
}

void AutoSignInTest::retriesOnItsOwnEvery15s()
{
    World w("keep-me");
    Switchable server;
    server.install(w, FakeResponse::json(userBody(driverJson)));
    QVERIFY(w.start());
    // The network isn't touched in this test, so only the notifier's own tick can notice that the
    // interval has passed. A 5 ms tick makes it look soon after the clock is advanced.
    w.auth().setRetryTickMs(5);
    const int attempts = w.server.count("GET", w.route("/auth/userinfo"));

    // Still down after 15 s: one more attempt, then it waits again.
    Clock::advance(AuthNotifier::kTokenRetryIntervalMs);
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", w.route("/auth/userinfo")) > attempts; }));
    // The server counts the request before the client has dealt with the outcome. Without this
    // second wait the checks below could run in the middle of the attempt.
    QVERIFY(w.waitUntil([&] { return !w.auth().isCheckingToken(); }));
    QVERIFY(w.auth().isTokenRetryPending());
    QCOMPARE(w.storedToken(), std::optional<QString>("keep-me"));
    QVERIFY(!w.auth().state().isLoggedIn);

    server.up->store(true);
    // The failed attempt began a new interval, so the clock has to move a full interval again.
    Clock::advance(AuthNotifier::kTokenRetryIntervalMs);
    QVERIFY(w.waitUntil([&] { return w.auth().state().isLoggedIn; }));
    QVERIFY(!w.auth().isTokenRetryPending());
}

// The first attempt meets a dropped connection and leaves a retry pending, and the retry then gets
// a 401. A refusal must count the same on a retry as at start: the token goes, the retrying ends
// and no error is shown.
void AutoSignInTest::retryStopsWhenServerRefuses()
{
    World w("keep-me");
    Switchable server;
    server.install(w, FakeResponse::json(R"({"msg": "token过期"})", 401));
    QVERIFY(w.start());
    QVERIFY(w.auth().isTokenRetryPending());
    w.auth().setRetryTickMs(5);
    server.up->store(true);
    Clock::advance(AuthNotifier::kTokenRetryIntervalMs);
    QVERIFY(w.waitUntil([&] { return !w.auth().isTokenRetryPending(); }));
    QVERIFY(!w.storedToken());
    QVERIFY(!w.auth().state().isLoggedIn);
    QVERIFY(!w.auth().state().error);
}

void AutoSignInTest::retryStopsAfterSignInByHand()
{
    World w("keep-me");
    Switchable server;
    server.install(w, FakeResponse::json(userBody(driverJson)));
    // Only the userinfo route is down, so signing in by hand works while the retry for the old
    // token is still pending.
    w.server.on("POST", w.route("/auth/login"), FakeResponse::json(loginBody("fresh", dispatcherJson)));
    QVERIFY(w.start());
    QVERIFY(w.auth().isTokenRetryPending());

    QCoro::waitFor(w.auth().login("13900000009", "pw"));
    QVERIFY(w.auth().state().isLoggedIn);
    QVERIFY(!w.auth().isTokenRetryPending());
    const int attempts = w.server.count("GET", w.route("/auth/userinfo"));
    server.up->store(true);
    // A full interval and a return of the network would start an attempt if a retry were still
    // pending, as retriesWhenNetworkReturns shows. The server is up as well, so such an attempt
    // would succeed and bring in the driver.
    Clock::advance(AuthNotifier::kTokenRetryIntervalMs);
    w.network().markFailure();
    w.network().markSuccess();
    QVERIFY(!w.auth().isCheckingToken());
    QCOMPARE(w.server.count("GET", w.route("/auth/userinfo")), attempts);
    // The login answers with the dispatcher and the old token with the driver, so the name shows
    // which sign-in won. Storage must likewise hold "fresh" in place of "keep-me".
    QCOMPARE(w.auth().state().user->name, QString("李调度"));
    QCOMPARE(w.storedToken(), std::optional<QString>("fresh"));
}

VARDELO_TEST_MAIN(AutoSignInTest)
#include "auto_sign_in_test.moc"
