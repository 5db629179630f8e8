// The role guard: for every role (and an empty or unknown one) and every guarded path, the
// page opens or the user lands on the rule's target; unguarded paths open for everybody. The
// expected open roles are listed per path as the product describes them, not derived from the
// guard's rules.
#include "program/app.h"
#include "navigation/guards.h"
#include "program/routes.h"
#include "state/store.h"
#include "support/test_main.h"

#include <QLabel>
#include <QSet>

namespace {

// The first ten are the known roles. The last three are an empty one, one that differs from
// "admin" in case, and an unknown one. allBut() relies on this split, so a new known role goes
// before the empty entry and the 10 there has to grow with it.
const QStringList kRoles{
    QStringLiteral("driver"),      QStringLiteral("repair_shop"),    QStringLiteral("leader"),
    QStringLiteral("admin"),       QStringLiteral("dept_leader"),    QStringLiteral("ops"),
    QStringLiteral("safety_officer"), QStringLiteral("dispatcher"), QStringLiteral("applicant"),
    QStringLiteral("external_repair"), QString(), QStringLiteral("Admin"), QStringLiteral("guest"),
};

const QString kHome = QStringLiteral("/home");

// Filled by position, with the target last so that most rows can leave it out and get /home. Roles
// are listed as those that open the paths; any role in kRoles that is not listed is expected to be
// redirected.
struct Case {
    QStringList paths;
    QStringList open; // the roles that open the paths; everybody else lands on `target`
    QString target = QStringLiteral("/home");
};

// Starts from the ten known roles only, so the empty, wrongly cased and unknown ones stay shut out
// without being named. Excluding repair_shop and external_repair, for example, leaves eight roles.
QStringList allBut(const QStringList& excluded)
{
    QStringList out;
    for (const QString& r : kRoles.mid(0, 10))
        if (!excluded.contains(r))
            out << r;
    return out;
}

// Decodes as UTF-8 because some paths carry a plate number with a Chinese character.
QStringList s(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

// Some neighbouring paths have different rules on purpose. /admin/quiz opens for everybody but
// /admin/quiz/edit/1 does not, and /inspection/attendance-report admits a leader whom
// /inspection/attendance turns away. /administration is expected to follow /admin although it is a
// different word. Admin is not always let in either: the requisition paths open for drivers alone,
// and /safety/assessment/pending for dept_leader and ops. Two rows send the user to a nearby page
// instead of /home.
QList<Case> guardedCases()
{
    return {
        {s({"/repair/report", "/repair/my-orders"}), allBut(s({"repair_shop", "external_repair"}))},
        {s({"/repair/pending-accept", "/repair/shop-orders", "/repair/submit-quote/7", "/repair/update-progress/7",
            "/repair/submit-quote"}),
         s({"repair_shop", "admin", "ops", "dept_leader"})},
        {s({"/repair/pending-approval"}), s({"leader", "admin", "ops"})},
        {s({"/repair/pending-dept-approval"}), s({"admin", "ops", "dept_leader"})},
        {s({"/repair/all-orders"}), s({"leader", "dispatcher", "admin", "ops", "dept_leader"})},
        {s({"/external-repair/report", "/external-repair/my-requests", "/external-repair/home"}),
         s({"external_repair", "applicant", "driver", "admin", "ops", "dept_leader"})},
        {s({"/external-repair/pending-accept", "/external-repair/shop-orders"}),
         s({"repair_shop", "admin", "ops", "dept_leader"})},
        {s({"/external-repair/pending-approval"}),
         s({"external_repair", "applicant", "driver", "leader", "admin", "ops", "dept_leader"})},
        {s({"/external-repair/all-orders"}), s({"leader", "admin", "ops", "dept_leader"})},
        {s({"/hazard/list"}), s({"safety_officer", "leader", "admin", "ops", "dept_leader"})},
        {s({"/hazard/report"}), s({"safety_officer", "leader", "dispatcher", "admin", "ops", "dept_leader"})},
        {s({"/safety/assessment/list", "/safety/assessment/issue", "/safety/assessment/edit/4"}),
         s({"safety_officer", "admin", "ops", "dept_leader"})},
        {s({"/safety/assessment/pending"}), s({"dept_leader", "ops"})},
        {s({"/vehicle-archive/add", "/vehicle-archive/edit/矿A12345"}), s({"dispatcher", "admin", "ops", "dept_leader"}),
         QStringLiteral("/vehicle-archive/list")},
        {s({"/inspection/parts/requisition", "/inspection/parts/requisition/7"}), s({"driver"})},
        {s({"/inspection/mid-check", "/inspection/morning-check", "/inspection/evening-check",
            "/inspection/my-records", "/inspection/attendance"}),
         s({"driver", "admin", "ops", "dept_leader"})},
        {s({"/inspection/all-records", "/inspection/today-summary", "/inspection/work-hours",
            "/inspection/vehicle-work-stats", "/inspection/parts/management", "/inspection/parking-overview",
            "/inspection/vehicle-records/9", "/inspection/machine-telemetry/9"}),
         s({"leader", "dispatcher", "driver", "admin", "ops", "dept_leader"})},
        {s({"/inspection/attendance-report"}),
         s({"leader", "dispatcher", "driver", "safety_officer", "admin", "ops", "dept_leader"})},
        {s({"/machinery/apply", "/machinery/my-applications", "/machinery/cost-stats"}),
         s({"applicant", "admin", "ops", "dept_leader"})},
        {s({"/repair/dispatcher-pending"}), s({"dispatcher", "admin", "ops", "dept_leader"})},
        {s({"/weather/zones", "/weather/thresholds"}), s({"admin", "ops", "dept_leader"}), QStringLiteral("/weather")},
        {s({"/machinery/kanban", "/machinery/pending", "/machinery/all", "/machinery/dispatched",
            "/machinery/assign/3"}),
         s({"dispatcher", "leader", "admin", "ops", "dept_leader"})},
        {s({"/machinery/driver-tasks"}), s({"driver", "admin", "ops", "dept_leader"})},
        {s({"/ledger", "/ledger/budget/2"}), s({"leader", "dispatcher", "driver", "admin", "ops", "dept_leader"})},
        {s({"/digital-staff", "/digital-staff/reports"}), s({"leader", "driver", "admin", "ops", "dept_leader"})},
        {s({"/admin/quiz"}), kRoles},
        {s({"/admin/shops"}), s({"leader", "admin", "ops", "dept_leader"})},
        {s({"/admin/export", "/admin/backup", "/admin/config"}),
         s({"leader", "dispatcher", "admin", "ops", "dept_leader"})},
        {s({"/admin/users", "/admin", "/admin/quiz/edit/1", "/administration"}), s({"admin", "ops", "dept_leader"})},
        {s({"/photos", "/photos/history"}), s({"leader", "dispatcher", "safety_officer", "admin", "ops", "dept_leader"})},
        {s({"/suggestions"}), s({"leader", "admin", "ops", "dept_leader"})},
        {s({"/duty/schedule"}), s({"dispatcher", "admin", "ops", "dept_leader"})},
        {s({"/inspection/vehicle-locations"}), s({"leader", "dispatcher", "admin", "ops", "dept_leader"})},
        {s({"/inspection/attendance/overtime"}), s({"driver", "admin", "ops", "dept_leader"})},
        {s({"/inspection/detail/5"}), s({"leader", "dispatcher", "driver", "admin", "ops", "dept_leader"})},
        {s({"/repair/detail/3"}), s({"leader", "dispatcher", "driver", "repair_shop", "admin", "ops", "dept_leader"})},
        {s({"/repair/trial-accept/3"}), s({"driver", "admin", "ops", "dept_leader"})},
        {s({"/external-repair/detail/3"}), allBut(s({"safety_officer"}))},
        {s({"/machinery/detail/3"}), s({"leader", "dispatcher", "driver", "applicant", "admin", "ops", "dept_leader"})},
        {s({"/machinery/dispatch-export", "/machinery/assigned-history"}),
         s({"leader", "dispatcher", "admin", "ops", "dept_leader"})},
        {s({"/dev/realtime"}), s({"admin", "ops", "dept_leader"})},
    };
}

// Several entries are near misses of guarded paths: /repair/reports against /repair/report,
// /repair/pending-approval-old against /repair/pending-approval, and the bare /dev and /repair
// above guarded pages. They catch a rule that matches too much. The two special targets,
// /vehicle-archive/list and /weather, are listed as well, and must stay open or a redirect would
// lead to another redirect.
const QStringList kUnguarded = s({
    "/home", "/profile", "/quiz/daily", "/quiz/practice", "/quiz/wrong", "/quiz/leaderboard", "/rating/mine",
    "/notifications", "/hazard/detail/4", "/safety/assessment/detail/4", "/inspection/staff-checkin",
    "/inspection/parts", "/vehicle-archive/list", "/vehicle-archive/detail/矿A12345", "/weather",
    "/weather/zone/2/北坑", "/weather/warnings", "/weather/warning/8", "/duty/report", "/duty/on",
    "/duty/board", "/duty/views", "/tasks/board", "/dispatch/workspace", "/dispatch/report",
    "/machinery/public-apply", "/ai-chat", "/camera", "/repair/pending-approval-old", "/repair/reports",
    "/dev", "/repair",
});

// Gives the user an id and a role and leaves the other fields at their defaults; between the rows
// only the role differs.
User userWith(const QString& role)
{
    User u;
    u.id = 1;
    u.role = role;
    return u;
}

// An empty role would leave the row's name starting with a blank, which is hard to spot in a
// failure report.
QString roleName(const QString& role) { return role.isEmpty() ? QStringLiteral("<empty>") : role; }

} // namespace

class GuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void guardedPaths_data();
    void guardedPaths();
    void unguardedPathsOpenForEveryRole_data();
    void unguardedPathsOpenForEveryRole();
    void checks_data();
    void checks();
    void redirectOfTheRootUsesTheGuard();
};

// Builds one row for each pair of path and role, so a single path yields 13 rows. For
// /inspection/parts/requisition/7 the driver's row expects an empty string, and the twelve others,
// admin included, expect /home.
void GuardTest::guardedPaths_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // empty: opens
    for (const Case& c : guardedCases()) {
        for (const QString& path : c.paths) {
            for (const QString& role : kRoles) {
                // The comparison is case sensitive, so "Admin" counts as open only where the whole
                // of kRoles is listed.
                const bool opens = c.open.contains(role);
                // Role and path are passed as arguments and not built into the format string, so a
                // percent sign in a path could not be taken for a placeholder.
                QTest::addRow("%s %s", qPrintable(roleName(role)), qPrintable(path))
                    << role << path << (opens ? QString() : c.target);
            }
        }
    }
}

void GuardTest::guardedPaths()
{
    QFETCH(QString, role);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const std::optional<QString> target = roleRouteGuard(userWith(role), path);
    // The guard answers with no value when the page opens. This is turned into an empty string to
    // match the column, which works because no expected target is empty.
    QCOMPARE(target.value_or(QString()), expected);
    // A target is a page the same user opens, so a redirect ends after one more run.
    if (target)
        QVERIFY(!roleRouteGuard(userWith(role), *target));
}

// Crosses every path in kUnguarded with every role in kRoles, the empty and unknown ones included:
// a path without a rule must not depend on the role at all.
void GuardTest::unguardedPathsOpenForEveryRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("path");
    for (const QString& path : kUnguarded)
        for (const QString& role : kRoles)
            QTest::addRow("%s %s", qPrintable(roleName(role)), qPrintable(path)) << role << path;
}

void GuardTest::unguardedPathsOpenForEveryRole()
{
    QFETCH(QString, role);
    QFETCH(QString, path);
    // Compared with nullopt itself, so a guard that returned an empty target instead of none would
    // fail here, although guardedPaths() would let it through.
    QCOMPARE(roleRouteGuard(userWith(role), path), std::nullopt);
}

// admin, ops and dept_leader pass the checks whatever roles are asked for, which is why they are
// true even for an empty list. Other roles must be named: leader fails the driver check and passes
// the second one, while dispatcher passes none.
void GuardTest::checks_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("access");   // hasRoleAccess(role, "driver")
    QTest::addColumn<bool>("anyOf");    // hasAnyRole(role, {"leader", "applicant"})
    QTest::addColumn<bool>("anyOfNone"); // hasAnyRole(role, {})
    QTest::newRow("driver") << u"driver"_qs << true << false << false;
    QTest::newRow("leader") << u"leader"_qs << false << true << false;
    QTest::newRow("applicant") << u"applicant"_qs << false << true << false;
    QTest::newRow("admin") << u"admin"_qs << true << true << true;
    QTest::newRow("ops") << u"ops"_qs << true << true << true;
    QTest::newRow("dept_leader") << u"dept_leader"_qs << true << true << true;
    QTest::newRow("dispatcher") << u"dispatcher"_qs << false << false << false;
    // Role names are compared exactly. "Driver" is not "driver", and "ADMIN" does not get the
    // special treatment of "admin".
    QTest::newRow("case differs") << u"Driver"_qs << false << false << false;
    QTest::newRow("ADMIN") << u"ADMIN"_qs << false << false << false;
    QTest::newRow("empty") << QString() << false << false << false;
}

void GuardTest::checks()
{
    QFETCH(QString, role);
    QFETCH(bool, access);
    QFETCH(bool, anyOf);
    QFETCH(bool, anyOfNone);
    QCOMPARE(hasRoleAccess(role, QStringLiteral("driver")), access);
    QCOMPARE(hasAnyRole(role, {QStringLiteral("leader"), QStringLiteral("applicant")}), anyOf);
    // With nothing in the list there is no name to match, so only the three roles that pass
    // everywhere can get a true result.
    QCOMPARE(hasAnyRole(role, {}), anyOfNone);
    QCOMPARE(hasAnyRole(QString(), {QString()}), true); // an empty list entry matches only itself
}

// Runs the rule through a whole app and its router, where the other tests call the guard directly.
// A driver is used because the role is turned away from the archive's edit page but may open a
// repair order, so one user shows both outcomes.
void GuardTest::redirectOfTheRootUsesTheGuard()
{
    SignInSnapshot signedIn;
    signedIn.isLoggedIn = true;
    signedIn.user = userWith(QStringLiteral("driver"));
    Store store;
    SignInAccess access;
    // The lambda keeps its own copy of the snapshot, so later changes to the local variable would
    // not reach the app.
    access.read = [signedIn] { return signedIn; };
    // Set before the app is created, so that the router's first decision already finds a signed-in
    // user and starts at /home, not at /login.
    store.set(signInAccessProvider, access);

    // The inner lambda keeps only the pointer to the text. That is enough for the string literals
    // used here, which live as long as the program; a temporary buffer would not do.
    auto page = [](const char* text) {
        return [text](const PageContext&) -> QWidget* { return new QLabel(QString::fromUtf8(text)); };
    };
    VardeloAppOptions options;
    // Labels stand in for the pages, since only the location is checked. The redirect's target
    // needs a route of its own here, just like the page that is refused.
    options.routes = {
        RouteDef::page(QStringLiteral("/login"), page("login")),
        RouteDef::page(QStringLiteral("/home"), page("home")),
        RouteDef::page(QStringLiteral("/vehicle-archive/list"), page("list")),
        RouteDef::page(QStringLiteral("/vehicle-archive/edit/:plate"), page("edit")),
        RouteDef::page(QStringLiteral("/repair/detail/:orderId"), page("detail")),
    };
    VardeloApp app(store, options);
    Router* router = app.router();
    QCOMPARE(router->location(), kHome);
    // Resolving answers where a location would lead without going there. The query of the refused
    // address is not carried over to the target.
    QCOMPARE(router->resolveLocation(QStringLiteral("/vehicle-archive/edit/A1?from=list")),
             QStringLiteral("/vehicle-archive/list"));
    router->push(QStringLiteral("/vehicle-archive/edit/A1"));
    // The router ends up on the target itself, so the refused edit address does not remain as the
    // current location.
    QCOMPARE(router->location(), QStringLiteral("/vehicle-archive/list"));
    // The counterpart to the redirect: a driver may open this page, so the location stays exactly
    // as it was pushed, with the order number in it.
    router->push(QStringLiteral("/repair/detail/3"));
    QCOMPARE(router->location(), QStringLiteral("/repair/detail/3"));
}

VARDELO_TEST_MAIN(GuardTest)
#include "guard_test.moc"
