/*
 * Signs in and out through a World, a test setup with a fake server, and checks what is left
 * behind: the AuthState fields, the token in the HTTP client and in storage, the push calls and
 * the user-scoped queries. A test first registers the server's answers, then calls start() and
 * runs each sign-in or sign-out to its end with QCoro::waitFor. Scoped queries report through
 * w.fetchLog, which tests poll with waitUntil before comparing. Each test builds its own World, so
 * nothing carries over between tests or table rows. The userinfo test needs no start or sign-in
 * and calls AuthService directly.
 */
#include "support/test_main.h"

#include "auth/auth_helpers.h"
#include "services/auth_service.h"
#include "utils/json_read.h"

#include <QSet>
#include <nlohmann/json.hpp>

using namespace authtest;

namespace {

// The user's name, "none", or the failure's message. (waitFor would not end on a failure.)
QCoro::Task<QString> userInfoOutcome(AuthService* service)
{
    // A failure inside getUserInfo is thrown again at the co_await, so the await has to stand
    // inside the try block. Only AppError becomes a text; an exception outside that type would
    // still leave the task failed.
    try {
        const std::optional<User> user = co_await service->getUserInfo();
        // An empty optional is an answer and not a failure: the server refused the token. It
        // becomes "none", so no row should use that as a user's name.
        co_return user ? user->name : QStringLiteral("none");
    } catch (const AppError& e) {
        co_return e.message();
    }
}

} // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name with "_data"
// to fill its table. Renaming one of a pair without the other leaves QFETCH without its columns.
class SignInTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loginSignsInAndStoresToken();
    void loginResetsUserScopedInOrder();
    void refusedLoginShowsMessage_data();
    void refusedLoginShowsMessage();
    void refusedLoginKeepsSignedInUser();
    void everySignInAndSignOutHasItsOwnNumber();
    void pushBinding_data();
    void pushBinding();
    void logoutClearsEverything();
    void signOutAndInAsAnotherUser();
    void expireSessionLeavesError();
    void clearErrorOnlyClearsError();
    void withoutSecureStorageTokenStaysInMemory();
    void userInfoAnswers_data();
    void userInfoAnswers();
};

void SignInTest::loginSignsInAndStoresToken()
{
    World w;
    // The second binding sends its id as 2.0 and must read as 2, and only that one has a
    // vehicle_type. The department object is an extra key that must not disturb reading.
    w.server.on("POST", w.route("/auth/login"),
                FakeResponse::json(loginBody("tok-1", driverJson,
                                             R"(, "department": {"id": 2}, "bindings": [
                                                 {"id": 1, "vehicle_id": 11, "plate_number": "晋A1"},
                                                 {"id": 2.0, "vehicle_id": 12, "plate_number": "晋A2",
                                                  "vehicle_type": "挖掘机"}])")));
    QVERIFY(w.start());
    QCOMPARE(w.server.requests().size(), 0); // nothing stored: no request at start

    QCoro::waitFor(w.auth().login("13800000007", "secret"));
    const AuthState& s = w.auth().state();
    QVERIFY(s.isLoggedIn);
    QVERIFY(!s.isLoading);
    QVERIFY(!s.error);
    QCOMPARE(s.user->name, QString("张师傅"));
    QCOMPARE(w.http().token(), std::optional<QString>("tok-1"));
    QCOMPARE(s.bindings.size(), 2);
    QCOMPARE(s.bindings[1].id, 2);
    QCOMPARE(s.bindings[1].vehicleType, std::optional<QString>("挖掘机"));
    QCOMPARE(w.storedToken(), std::optional<QString>("tok-1"));
    QCOMPARE(w.http().token(), std::optional<QString>("tok-1"));

    const QList<FakeRequest> sent = w.server.requests("POST", w.route("/auth/login"));
    QCOMPARE(sent.size(), 1);
    // The body is compared as whole text, so a renamed, added or reordered key fails here.
    QCOMPARE(QString::fromUtf8(sent[0].body),
             QString(R"({"phone":"13800000007","password":"secret","device_type":"pc"})"));
    QVERIFY(sent[0].hasHeader("Idempotency-Key"));
    // No token is held before the first sign-in, so there is nothing to send as authorization.
    QVERIFY(!sent[0].hasHeader("Authorization"));
}

void SignInTest::loginResetsUserScopedInOrder()
{
    World w;
    w.server.on("POST", w.route("/auth/login"), FakeResponse::json(loginBody("t", driverJson)));
    QVERIFY(w.start());
    w.watchScoped();
    // The first three entries come from the queries starting while signed out. They must be in
    // before the log is cleared, or a late one would count as a restart after the sign-in.
    QVERIFY(w.waitUntil([&] { return w.fetchLog.size() == 3; }));
    // Any tab but 0 will do: the check at the end expects 0 and would prove nothing if the tab had
    // never moved.
    w.store->set(shellTabProvider, 3);
    w.fetchLog.clear();

    QCoro::waitFor(w.auth().login("13800000007", "pw"));
    QVERIFY(w.waitUntil([&] { return w.fetchLog.size() == 3; }));
    // Every user-scoped query starts afresh, in registration order, and sees the new user.
    QCOMPARE(w.fetchLog, (QStringList{"A:张师傅", "B:张师傅", "C:张师傅"}));
    QCOMPARE(w.store->read(shellTabProvider), 0);
}

// A refusal leaves the user signed out with the text the sign-in page shows.
void SignInTest::refusedLoginShowsMessage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    // The HTTP status is 200 here and in the next rows; the refusal lies in the envelope, either
    // in its code or in the lack of data.
    QTest::newRow("envelope refusal") << 200 << QByteArray(R"({"code": 400, "msg": "密码错误"})")
                                      << "密码错误";
    QTest::newRow("refusal without msg") << 200 << QByteArray(R"({"code": 403})") << "登录失败";
    // An empty msg counts as none, so the fallback text shows. Code 200 alone does not sign in:
    // without data the answer is a refusal.
    QTest::newRow("200 without data") << 200 << QByteArray(R"({"code": 200, "msg": ""})")
                                      << "登录失败";
    QTest::newRow("200 with null data and msg")
        << 200 << QByteArray(R"({"code": 200, "msg": "账号待审核", "data": null})") << "账号待审核";
    QTest::newRow("400 envelope") << 400 << QByteArray(R"({"code": 400, "msg": "手机号未注册"})")
                                  << "手机号未注册";
    // With no body there is no envelope to take a msg from, so the text is built from the HTTP
    // status, here 401.
    QTest::newRow("401 without body") << 401 << QByteArray() << "服务器响应异常(401)";
    QTest::newRow("401 with msg") << 401 << QByteArray(R"({"code": 401, "msg": "账号已停用"})")
                                  << "账号已停用";
    // From here on the envelope is a success but its content cannot be read. The whole sign-in
    // must fail, and the token "t" that came with the bad user or binding must not be kept.
    QTest::newRow("user id as text")
        << 200 << loginBody("t", R"({"id": "7", "role": "driver"})") << "数据格式错误: 字段 id 应为整数";
    QTest::newRow("binding without plate")
        << 200 << loginBody("t", driverJson, R"(, "bindings": [{"id": 1, "vehicle_id": 2}])")
        << "数据格式错误: 缺少字段 plate_number";
    QTest::newRow("token missing")
        << 200 << QByteArray(R"({"code": 200, "data": {"user": {"id": 1}}})")
        << "数据格式错误: 缺少字段 token";
}

void SignInTest::refusedLoginShowsMessage()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    World w;
    // An empty body column means a response without a body, which FakeResponse::empty builds from
    // the status alone.
    w.server.on("POST", w.route("/auth/login"),
                body.isEmpty() ? FakeResponse::empty(status) : FakeResponse::json(body, status));
    bool unauthorizedCalled = false;
    // This callback stands for the handling of an expired sign-in. The 401 rows must not reach it,
    // since nobody was signed in whose session could end.
    w.http().setOnUnauthorized([&] { unauthorizedCalled = true; });
    QVERIFY(w.start());

    QCoro::waitFor(w.auth().login("138", "pw"));
    const AuthState& s = w.auth().state();
    QCOMPARE(s.error, std::optional<QString>(error));
    QVERIFY(!s.isLoading);
    QVERIFY(!s.isLoggedIn);
    QVERIFY(!s.user);
    QVERIFY(!w.storedToken());
    QVERIFY(!w.http().token());
    // Push is bound only after a sign-in has succeeded, so a refusal makes no push call, not even
    // "resume".
    QVERIFY(w.push.calls.isEmpty());
    QVERIFY(!unauthorizedCalled); // a refused sign-in is no expired one
}

void SignInTest::refusedLoginKeepsSignedInUser()
{
    // The other fields keep their values when a sign-in fails.
    World w;
    // The answers are used in order: the first sign-in succeeds with token "t1", the second is
    // refused.
    w.server.onSequence("POST", w.route("/auth/login"),
                        {FakeResponse::json(loginBody("t1", driverJson)),
                         FakeResponse::json(R"({"code": 400, "msg": "密码错误"})")});
    QVERIFY(w.start());
    QCoro::waitFor(w.auth().login("13800000007", "pw"));
    QCoro::waitFor(w.auth().login("13800000007", "bad"));
    const AuthState& s = w.auth().state();
    QVERIFY(s.isLoggedIn);
    QCOMPARE(s.user->id, 7);
    // The refused attempt must leave the first token in use, or the user would look signed in
    // while requests went out without it.
    QCOMPARE(w.http().token(), std::optional<QString>("t1"));
    QCOMPARE(s.error, std::optional<QString>("密码错误"));
}

// Followers of the state tell a new sign-in by its number, also the same user's with the same
// token after a sign-out; a refused sign-in and a cleared error keep the number.
void SignInTest::everySignInAndSignOutHasItsOwnNumber()
{
    World w;
    // Both successful answers carry the same user and token, so a number derived from either would
    // repeat and fail the test.
    w.server.onSequence("POST", w.route("/auth/login"),
                        {FakeResponse::json(loginBody("same", driverJson)), FakeResponse::json(loginBody("same", driverJson)),
                         FakeResponse::json(R"({"code": 400, "msg": "密码错误"})")});
    QVERIFY(w.start());
    QList<quint64> numbers{w.auth().state().session};
    QCoro::waitFor(w.auth().login("13800000007", "pw"));
    numbers << w.auth().state().session;
    QCoro::waitFor(w.auth().logout());
    numbers << w.auth().state().session;
    QCoro::waitFor(w.auth().login("13800000007", "pw"));
    numbers << w.auth().state().session;
    // The set drops duplicates, so equal sizes mean that all four numbers differ: at start, after
    // sign-in, after sign-out and after the second sign-in.
    QCOMPARE(QSet<quint64>(numbers.cbegin(), numbers.cend()).size(), numbers.size());

    QCoro::waitFor(w.auth().login("13800000007", "bad"));
    QCOMPARE(w.auth().state().error, std::optional<QString>("密码错误"));
    QCOMPARE(w.auth().state().session, numbers.last());
    w.auth().clearError();
    QCOMPARE(w.auth().state().session, numbers.last());
}

void SignInTest::pushBinding_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QStringList>("calls");
    // The alias is the phone as it stands, and the tag is "role_" plus the role code, so "driver"
    // gives "role_driver". An absent and an empty value both skip their call, while "resume" comes
    // first in every row.
    QTest::newRow("driver") << driverJson
                            << QStringList{"resume", "setAlias:13800000007", "addTags:role_driver"};
    QTest::newRow("no phone") << QByteArray(R"({"id": 1, "role": "ops"})")
                              << QStringList{"resume", "addTags:role_ops"};
    QTest::newRow("empty phone, no role") << QByteArray(R"({"id": 1, "phone": ""})")
                                          << QStringList{"resume"};
    QTest::newRow("phone, empty role") << QByteArray(R"({"id": 1, "phone": "139", "role": ""})")
                                       << QStringList{"resume", "setAlias:139"};
}

void SignInTest::pushBinding()
{
    QFETCH(QByteArray, user);
    QFETCH(QStringList, calls);
    World w;
    w.server.on("POST", w.route("/auth/login"), FakeResponse::json(loginBody("t", user)));
    QVERIFY(w.start());
    // The typed phone "x" does not matter to the fake server. The expected alias comes from the
    // phone in the answer's user, so an alias taken from the input would fail.
    QCoro::waitFor(w.auth().login("x", "y"));
    QVERIFY(w.auth().state().isLoggedIn);
    QCOMPARE(w.push.calls, calls);
}

void SignInTest::logoutClearsEverything()
{
    World w;
    w.server.on("POST", w.route("/auth/login"), FakeResponse::json(loginBody("t", driverJson)));
    QVERIFY(w.start());
    QCoro::waitFor(w.auth().login("13800000007", "pw"));
    w.watchScoped();
    QVERIFY(w.waitUntil([&] { return w.fetchLog.size() == 3; }));
    w.store->set(shellTabProvider, 2);
    // Both logs are emptied after the sign-in, so what they hold later was caused by the sign-out
    // alone.
    w.fetchLog.clear();
    w.push.calls.clear();
    const int requestsBefore = w.server.requests().size();

    QCoro::waitFor(w.auth().logout());
    const AuthState& s = w.auth().state();
    QVERIFY(!s.isLoggedIn && !s.isLoading && !s.user && !s.error);
    QVERIFY(s.bindings.isEmpty());
    QVERIFY(!w.storedToken());
    QVERIFY(!w.http().token());
    // The order is part of the check: tags and alias are removed before push is stopped.
    QCOMPARE(w.push.calls, (QStringList{"cleanTags", "deleteAlias", "stop"}));
    QCOMPARE(w.store->read(shellTabProvider), 0);
    QVERIFY(w.waitUntil([&] { return w.fetchLog.size() == 3; }));
    // "-" stands for no user. The watched queries run again at sign-out too, so a page that stays
    // open does not keep the last user's data.
    QCOMPARE(w.fetchLog, (QStringList{"A:-", "B:-", "C:-"}));
    QCOMPARE(w.server.requests().size(), requestsBefore); // no server call at sign-out
}

void SignInTest::signOutAndInAsAnotherUser()
{
    World w;
    // The answer depends on the phone in the request body: the driver's number gets token "t-d",
    // any other gets the dispatcher and "t-x".
    w.server.onHandler("POST", w.route("/auth/login"), [](const FakeRequest& r) {
        const bool driver = r.body.contains("13800000007");
        return FakeResponse::json(loginBody(driver ? "t-d" : "t-x", driver ? driverJson : dispatcherJson));
    });
    QVERIFY(w.start());
    QCoro::waitFor(w.auth().login("13800000007", "pw"));
    w.watchScoped();
    QVERIFY(w.waitUntil([&] { return w.fetchLog.size() == 3; }));
    w.store->set(shellTabProvider, 1);

    QCoro::waitFor(w.auth().logout());
    QCoro::waitFor(w.auth().login("13900000009", "pw"));
    // Nine entries are three from the first watch, three from the sign-out and three from the
    // second sign-in. mid(6) skips the first six and leaves those of the new user.
    QVERIFY(w.waitUntil([&] { return w.fetchLog.size() == 9; }));
    QCOMPARE(w.fetchLog.mid(6), (QStringList{"A:李调度", "B:李调度", "C:李调度"}));
    QCOMPARE(w.store->read(*w.scopedB).value(), QString("B:李调度"));
    QCOMPARE(w.store->read(shellTabProvider), 0);
    QCOMPARE(w.storedToken(), std::optional<QString>("t-x"));
}

void SignInTest::expireSessionLeavesError()
{
    World w;
    w.server.on("POST", w.route("/auth/login"), FakeResponse::json(loginBody("t", driverJson)));
    QVERIFY(w.start());
    QCoro::waitFor(w.auth().login("13800000007", "pw"));
    w.push.calls.clear();

    // Expiry clears the same things as a sign-out, with the same push calls, but leaves an error
    // that tells the user why the sign-in page is back.
    QCoro::waitFor(w.auth().expireSession());
    const AuthState& s = w.auth().state();
    QVERIFY(!s.isLoggedIn);
    QVERIFY(!s.isLoading);
    QVERIFY(!s.user);
    QCOMPARE(s.error, std::optional<QString>("登录已过期，请重新登录"));
    QVERIFY(!w.storedToken());
    QCOMPARE(w.push.calls, (QStringList{"cleanTags", "deleteAlias", "stop"}));
}

void SignInTest::clearErrorOnlyClearsError()
{
    World w;
    w.server.on("POST", w.route("/auth/login"), FakeResponse::json(R"({"code": 400, "msg": "密码错误"})"));
    QVERIFY(w.start());
    QCoro::waitFor(w.auth().login("1", "2"));
    // Makes sure there is an error to clear; without it the checks below would also pass if the
    // sign-in had set none.
    QVERIFY(w.auth().state().error);
    w.auth().clearError();
    const AuthState& s = w.auth().state();
    QVERIFY(!s.error);
    QVERIFY(!s.isLoading && !s.isLoggedIn);
}

void SignInTest::withoutSecureStorageTokenStaysInMemory()
{
    World w(std::nullopt, /*secureStorage=*/false);
    w.server.on("POST", w.route("/auth/login"), FakeResponse::json(loginBody("mem-only", driverJson)));
    QVERIFY(w.start());
    // Has to come before the sign-in that logs the message. Qt Test also fails the test if the
    // message never appears, so this line checks that the missing storage is reported.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("安全存储不可用"));
    QCoro::waitFor(w.auth().login("13800000007", "pw"));
    QVERIFY(w.auth().state().isLoggedIn);
    QCOMPARE(w.http().token(), std::optional<QString>("mem-only"));
    // Nothing may be written to the storage when it is unavailable; the token lives in the HTTP
    // client alone.
    QVERIFY(w.platform.secureStorage.values.isEmpty());

    // The token is sent while signed in, and gone after sign-out.
    w.server.on("GET", w.route("/ping"), FakeResponse::json(R"({"code": 200})"));
    QCoro::waitFor(w.http().get("/ping"));
    QCOMPARE(w.server.requests("GET", w.route("/ping"))[0].header("Authorization"),
             QByteArray("Bearer mem-only"));
    QCoro::waitFor(w.auth().logout());
    QVERIFY(!w.http().token());
}

// getUserInfo: a user, none for a refusal of the token in the envelope, a failure otherwise.
void SignInTest::userInfoAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // user name, "none" or the failure's message
    QTest::newRow("user") << 200 << userBody(driverJson) << "张师傅";
    // Envelope code 202 counts as success just as 200 does.
    QTest::newRow("202 user") << 200 << QByteArray(R"({"code": 202, "data": {"id": 1, "name": "乙"}})")
                              << "乙";
    // A code of 401 or 403 in the envelope gives "none", whether the HTTP status is 200, as here,
    // or 403 as below. The "HTTP 401" row has no code in its body, so it is a failure that shows
    // its msg.
    QTest::newRow("refused") << 200 << QByteArray(R"({"code": 401, "msg": "token无效"})") << "none";
    QTest::newRow("no data") << 200 << QByteArray(R"({"code": 200})") << "数据格式错误: 缺少字段 data";
    QTest::newRow("server trouble") << 500 << QByteArray(R"({"code": 500, "msg": "服务器繁忙"})") << "服务器繁忙";
    // Code 1001 is neither success nor a refused token, and there is no msg, so the fallback text
    // carries the code.
    QTest::newRow("trouble in a 200") << 200 << QByteArray(R"({"code": 1001})") << "获取用户信息失败(1001)";
    QTest::newRow("HTTP 401") << 401 << QByteArray(R"({"msg": "未登录"})") << "未登录";
    QTest::newRow("HTTP 403 envelope") << 403 << QByteArray(R"({"code": 403})") << "none";
    QTest::newRow("bad user") << 200 << userBody(R"({"name": "无id"})") << "数据格式错误: 缺少字段 id";
}

void SignInTest::userInfoAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    World w;
    w.server.on("GET", w.route("/auth/userinfo"), FakeResponse::json(body, status));
    // The service works on the World's HTTP client, so w has to be declared first and outlive it.
    AuthService service(w.http());
    QCOMPARE(QCoro::waitFor(userInfoOutcome(&service)), expected);
}

VARDELO_TEST_MAIN(SignInTest)
#include "sign_in_test.moc"
