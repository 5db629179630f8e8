// The camera section in the app's route table: its entries in order, their place right after
// the core routes, and every camera path open to each signed-in demo role and closed to the
// signed-out user.
#include "app/app_helpers.h"
#include "navigation/guards.h"
#include "program/routes.h"
#include "support/test_main.h"

using namespace apptest;
using namespace Qt::StringLiterals;

namespace {

// The order counts: isCameraShell compares the shell's children with this whole list, so a branch
// added, dropped or moved in the route table needs the same change here.
const QStringList kBranches{u"/camera"_s, u"/camera/photos"_s, u"/camera/collage"_s, u"/camera/edit"_s};
const QStringList kFullScreen{u"/camera/appearance"_s, u"/camera/storage"_s, u"/camera/scan/review"_s,
                              u"/camera/scan/table"_s, u"/camera/about"_s, u"/capture"_s};
const QStringList kDemoRoles{u"driver"_s, u"repair_shop"_s, u"dispatcher"_s, u"leader"_s, u"dept_leader"_s,
                             u"admin"_s, u"ops"_s, u"safety_officer"_s, u"applicant"_s, u"external_repair"_s};

QStringList patternsOf(const QList<RouteDef>& routes)
{
    QStringList patterns;
    for (const RouteDef& r : routes)
        patterns << r.pattern;
    return patterns;
}

bool isCameraShell(const RouteDef& route)
{
    return route.branchShellBuilder && patternsOf(route.children) == kBranches;
}

} // namespace

class CameraRouteTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entriesInOrder()
    {
        const QList<RouteDef> routes = cameraRoutes();
        // One shell plus the six paths of kFullScreen. QCOMPARE leaves the slot on a mismatch, so
        // routes[0] below is not reached when the list is empty.
        QCOMPARE(routes.size(), 7);
        QVERIFY(isCameraShell(routes[0]));
        for (const RouteDef& branch : routes[0].children)
            QVERIFY2(branch.build && !branch.branchShellBuilder, qPrintable(branch.pattern));
        QCOMPARE(patternsOf(routes.mid(1)), kFullScreen);
        for (const RouteDef& route : routes.mid(1))
            QVERIFY2(route.build && route.children.isEmpty(), qPrintable(route.pattern));
    }

    void sectionFollowsTheCoreRoutes()
    {
        const QList<RouteDef> routes = appRoutes();
        const QStringList patterns = patternsOf(routes);
        // indexOf gives -1 for a path that is not listed, so the maximum stays -1 when none of the
        // three is found. Otherwise it is the place of the last one, whatever their order among
        // themselves.
        qsizetype lastCore = -1;
        for (const QString& core : {u"/login"_s, u"/home"_s, u"/profile"_s})
            lastCore = std::max(lastCore, patterns.indexOf(core));
        QVERIFY(lastCore >= 0);
        // The camera section takes seven places, lastCore + 1 to lastCore + 7. With lastCore at 2
        // the list needs at least ten entries, and the index below then stays inside it.
        QVERIFY(routes.size() > lastCore + 7);
        QVERIFY(isCameraShell(routes[lastCore + 1]));
        QCOMPARE(patterns.mid(lastCore + 2, kFullScreen.size()), kFullScreen);
        // Listed once: nothing later shadows or repeats a camera path.
        int shells = 0;
        for (const RouteDef& r : routes)
            shells += isCameraShell(r) ? 1 : 0;
        QCOMPARE(shells, 1);
        for (const QString& path : kFullScreen)
            QCOMPARE(patterns.count(path), 1);
    }

    void everyRoleOpensEveryCameraPath()
    {
        FakeSignIn signIn;
        for (const QString& role : kDemoRoles) {
            signIn.signInAs(role);
            for (const QString& path : kBranches + kFullScreen) {
                // An empty optional means the path opens without a redirect. Ten roles by ten
                // paths make a hundred checks, so the message names the role, the path and where
                // it led.
                const std::optional<QString> to = appRedirect(signIn.state, path, roleRouteGuard);
                QVERIFY2(!to, qPrintable(role + u' ' + path + u" → "_s + to.value_or(QString())));
            }
        }
    }

    void signedOutLandsOnLogin()
    {
        // No signInAs here: the fresh state stands for the signed-out user.
        FakeSignIn signIn;
        for (const QString& path : kBranches + kFullScreen)
            QCOMPARE(appRedirect(signIn.state, path, roleRouteGuard), std::optional<QString>(u"/login"_s));
    }
};

VARDELO_TEST_MAIN(CameraRouteTableTest)
#include "camera_route_table_test.moc"
