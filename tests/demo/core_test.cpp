// The demo backend's core (accounts, who may call what) and the session the snapshot tool
// drives: every role's account signs in and lands on its home, a click opens what it opens,
// a palette is applied as the picker applies it.
#include "demo_server/demo_backend.h"
#include "demo_server/demo_core.h"
#include "session_helpers.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"

#include "theme/color_constants.h"
#include "navigation/router.h"

#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <memory>

namespace {

// What one request got back. The status stays 0 when no HTTP response arrived, which matches no
// expected status.
struct Answer {
    int status = 0;
    DJson body;
};

// Sends one request and blocks until it finishes or five seconds pass, so the tests can read as
// straight-line code. It reports no failure itself: callers find it in the status and body.
Answer call(FakeServer& server, const QByteArray& method, const QString& path, const QString& token = {},
            const QByteArray& body = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(server.url(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // An empty token sends no Authorization header at all, which is how the "nobody" rows differ
    // from the stale-token ones.
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    QSignalSpy done(reply, &QNetworkReply::finished);
    // Runs the event loop while waiting, and the spy is connected before that, so the finished
    // signal cannot be missed.
    done.wait(5000);
    Answer out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // With exceptions off, an empty or malformed body becomes a discarded value rather than a
    // throw; routeAccess then fails on its is_object() check.
    out.body = DJson::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    return out;
}

} // namespace

// The session tests share m_session and each signs in as it needs or, for palettes, sets its own
// state. routeAccess leaves it alone and builds a separate server and backend for every row.
class DemoCoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void routeAccess_data();
    void routeAccess();
    void everyRoleSignsInToHome_data();
    void everyRoleSignsInToHome();
    void clickOpensDialog();
    void paletteByKind();

private:
    QTemporaryDir m_home;
    FakePlatform m_platform;
    std::unique_ptr<DemoSession> m_session;
};

void DemoCoreTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_session = startDemoSession(m_home, m_platform);
    QVERIFY(m_session);
}

void DemoCoreTest::routeAccess_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("token"); // "valid": a signed-in driver's, "" none, else sent as is
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("caller"); // what the handler saw; "-" when it was not called

    QTest::newRow("public, nobody") << "/api/check/public" << "" << 200 << "nobody";
    QTest::newRow("public, signed in") << "/api/check/public" << "valid" << 200 << "driver";
    // On a public route a stale token counts as no token: the handler still runs, with a null
    // user. The same token on a protected route is refused before the handler.
    QTest::newRow("public, stale token") << "/api/check/public" << "0badc0de" << 200 << "nobody";
    QTest::newRow("protected, nobody") << "/api/check/protected" << "" << 401 << "-";
    QTest::newRow("protected, stale token") << "/api/check/protected" << "0badc0de" << 401 << "-";
    QTest::newRow("protected, signed in") << "/api/check/protected" << "valid" << 200 << "driver";
    // An unknown path answers 401 to a caller who is not signed in, just as a protected one does;
    // only a signed-in caller gets 200, with no object as data.
    QTest::newRow("unscripted, nobody") << "/api/check/nothing-here" << "" << 401 << "-";
    QTest::newRow("unscripted, signed in") << "/api/check/nothing-here" << "valid" << 200 << "-";
}

void DemoCoreTest::routeAccess()
{
    QFETCH(QString, path);
    QFETCH(QString, token);
    QFETCH(int, status);
    QFETCH(QString, caller);
    FakeServer server;
    DemoBackend backend(server, testsupport::fixturePath(QStringLiteral("demo")));
    // Takes a pointer so that one helper serves both kinds of route: a public handler may get
    // null, a protected one gets a reference to a user.
    const auto whoCalled = [](const DJson* user) {
        return demo::envelope(DJson{{"caller", user ? demo::text(*user, "role").toStdString() : "nobody"}});
    };
    // Routes are registered without the "/api" prefix that the requests carry: "/check/public"
    // here answers "/api/check/public".
    backend.core().publicRoute("GET", QStringLiteral("/check/public"),
                               [whoCalled](const DJson* user, const FakeRequest&) { return whoCalled(user); });
    backend.core().route("GET", QStringLiteral("/check/protected"),
                         [whoCalled](const DJson& user, const FakeRequest&) { return whoCalled(&user); });

    // Swaps the "valid" marker for a real token from the backend's own login. An empty token must
    // stop the row here, or the request below would go out as a signed-out one.
    if (token == u"valid") {
        const Answer login = call(server, "POST", QStringLiteral("/api/auth/login"), {},
                                  R"({"phone":"13800000001","password":"demo123","device_type":"pc"})");
        QCOMPARE(login.status, 200);
        token = QString::fromStdString(login.body["data"].value("token", ""));
        QVERIFY(!token.isEmpty());
    }
    const Answer answer = call(server, "GET", path, token);
    QCOMPARE(answer.status, status);
    QVERIFY(answer.body.is_object());
    // The body repeats the HTTP status in its "code" field, for refusals as well as successes; a
    // missing code reads as 0 and fails.
    QCOMPARE(answer.body.value("code", 0), status);
    const DJson& data = answer.body["data"];
    QCOMPARE(data.is_object() ? QString::fromStdString(data.value("caller", "")) : QStringLiteral("-"), caller);
}

void DemoCoreTest::everyRoleSignsInToHome_data()
{
    // The phones are fixed: later features and the README name them.
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("role");
    const char* roles[] = {"driver", "repair_shop", "dispatcher",     "leader",    "dept_leader",     "admin",
                           "ops",    "safety_officer", "applicant", "external_repair", "driver"};
    for (int i = 0; i < 11; ++i) {
        // The last two digits are the row number from one, zero-padded: i = 0 gives 13800000001
        // and i = 10 gives 13800000011, the second driver, whose row needs a name of its own.
        const QString phone = QStringLiteral("138000000%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        QTest::newRow(i == 10 ? "second driver" : roles[i]) << phone << QString::fromLatin1(roles[i]);
    }
}

void DemoCoreTest::everyRoleSignsInToHome()
{
    QFETCH(QString, phone);
    QFETCH(QString, role);
    // No sign-out happens between rows, so each sign-in must also replace the account before it.
    m_session->signIn(phone, QStringLiteral("demo123"));
    QCOMPARE(m_session->signedInRole(), role);
    QCOMPARE(m_session->router().location(), QStringLiteral("/home"));
}

void DemoCoreTest::clickOpensDialog()
{
    DemoSession& s = *m_session;
    s.signInAs(QStringLiteral("leader"));
    QVERIFY(s.open(QStringLiteral("/repair/pending-approval")));
    // Checks visibility, not existence, so a dialog that is present but hidden counts as closed.
    const auto dialogShown = [&s] {
        for (QWidget* w : s.window().findChildren<QWidget*>(QStringLiteral("reasonDialog")))
            if (w->isVisible())
                return true;
        return false;
    };
    QVERIFY(!dialogShown());
    // A click on a name that matches nothing must return false; otherwise the true result on the
    // next line would prove little.
    QVERIFY(!s.click(QStringLiteral("noSuchControl")));
    QVERIFY(s.click(QStringLiteral("approvalReject")));
    QVERIFY(dialogShown());
    // The next page replaces the dialog with the stack.
    QVERIFY(s.open(QStringLiteral("/home")));
    QVERIFY(!dialogShown());
}

void DemoCoreTest::paletteByKind()
{
    DemoSession& s = *m_session;
    s.setPalette(QStringLiteral("light"));
    QVERIFY(AppColors::active().isLight());
    s.setPalette(QStringLiteral("dark_copper"));
    QCOMPARE(AppColors::active().id, QStringLiteral("dark_copper"));
    // Asked for while dark_copper is active, so the check shows that the plain kind selects
    // dark_gold rather than keeping whichever dark palette is in use.
    s.setPalette(QStringLiteral("dark"));
    QCOMPARE(AppColors::active().id, QStringLiteral("dark_gold"));
    // An unknown name must throw and leave the active palette as it was, which the next line
    // confirms.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, s.setPalette(QStringLiteral("sepia")));
    QCOMPARE(AppColors::active().id, QStringLiteral("dark_gold"));
}

VARDELO_TEST_MAIN(DemoCoreTest)
#include "core_test.moc"
