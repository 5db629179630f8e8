// The root's router follows the real sign-in state: sign-in on "/login" lands on "/home",
// sign-out and a refused token (401) return to "/login".
#include "program/app.h"
#include "auth/auth_helpers.h"
#include "support/test_main.h"

#include <QLabel>

using namespace authtest;

class RootRedirectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routerFollowsSignIn();
};

void RootRedirectTest::routerFollowsSignIn()
{
    World w;
    QVERIFY(w.start());
    w.server.on("POST", w.route("/auth/login"), FakeResponse::json(loginBody("t", driverJson)));
    VardeloApp root(*w.store);
    Router* router = root.router();
    QCOMPARE(router->location(), QStringLiteral("/login"));

    QCoro::waitFor(w.auth().login("13800000007", "pw"));
    QTRY_COMPARE(router->location(), QStringLiteral("/home"));
    QCOMPARE(router->currentPage()->findChild<QLabel*>(QStringLiteral("homeWelcome"))->text(),
             QStringLiteral("欢迎您 驾驶员：张师傅"));

    router->push(QStringLiteral("/somewhere/private"));
    QCoro::waitFor(w.auth().logout());
    QTRY_COMPARE(router->pageLocations(), QStringList{"/login"});

    // A refused sign-in while signed in: the session ends and the sign-in page shows.
    QCoro::waitFor(w.auth().login("13800000007", "pw"));
    QTRY_COMPARE(router->location(), QStringLiteral("/home"));
    QCoro::waitFor(handleExpiredSignIn(w.store->read(signInAccessProvider), router));
    QCOMPARE(router->location(), QStringLiteral("/login"));
    QVERIFY(!w.auth().state().isLoggedIn);
    QCOMPARE(w.auth().state().error.value_or(QString()), QStringLiteral("登录已过期，请重新登录"));
}

VARDELO_TEST_MAIN(RootRedirectTest)
#include "root_redirect_test.moc"
