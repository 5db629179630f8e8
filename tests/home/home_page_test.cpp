// The home page: greeting, unread badge, the dashboard by role under its refresh key, the
// refresh, the buttons in its bar and the bulletin board.
#include "widgets/ui/overlay_host.h"
#include "models/user.h"
#include "settings/api_config.h"
#include "home/home_helpers.h"
#include "providers/local_weather_provider.h"
#include "pages/home/home_dashboard.h"
#include "support/test_main.h"
#include "pages/home/widgets/bulletin_board.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/refresh_control.h"

#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QHash>
#include <QSet>
#include <QToolButton>

using namespace hometest;

// Drives a real HomePage inside a World, which brings a fake server, a provider store and a
// router, and checks what the page shows and which requests it sends. Routes are registered on the
// server before signInAs, because signing in puts the page up and starts its first requests. After
// that a test acts with keys or clicks and waits with waitUntil or settle, since answers and the
// replacement of widgets arrive through the event loop. The methods ending in _data feed rows to
// the test of the same name. homeRefreshProvider holds the refresh counter, which also ends the
// dashboard's object name.
class HomePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void welcomeText_data();
    void welcomeText();
    void badgeFollowsTheCount_data();
    void badgeFollowsTheCount();
    void dashboardByRole_data();
    void dashboardByRole();
    void refreshTwiceReplacesDashboardAndInvalidatesInOrder();
    void oneRefreshAsksEachListOnce_data();
    void oneRefreshAsksEachListOnce();
    void barButtonsOpenTheirRoutes();
    void withoutUserOnlyBusyAndTwoButtons();
    void bulletinBoardOpensAndCloses();
    void localWeatherAboveTheDashboard_data();
    void localWeatherAboveTheDashboard();
    void snapshots();
};

// The greeting is the role's label and the name, with names over three UTF-16 units cut to three
// and an ellipsis added. "欧阳小明" has four units and becomes "欧阳小…", while "王小明" has exactly three
// and stays whole. An empty name leaves the greeting ending at the colon, and a role without a
// label is shown as its raw string.
void HomePageTest::welcomeText_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two") << "driver" << "张三" << "欢迎您 驾驶员：张三";
    QTest::newRow("three whole") << "repair_shop" << "王小明" << "欢迎您 修理厂：王小明";
    QTest::newRow("four cut") << "dept_leader" << "欧阳小明" << "欢迎您 处室领导：欧阳小…";
    QTest::newRow("empty name") << "ops" << "" << "欢迎您 运维：";
    QTest::newRow("unknown role") << "guest" << "李四" << "欢迎您 guest：李四";
    // Counted in UTF-16 units: one character outside the basic plane is two.
    QTest::newRow("surrogates") << "admin" << QString::fromUtf8("𠀀𠀁") << QStringLiteral("欢迎您 管理员：") + QString::fromUtf8("𠀀𠀁").left(3) + "…";
}

// Calls the static function directly, so no page, store or server is needed and the rows test the
// text alone.
void HomePageTest::welcomeText()
{
    QFETCH(QString, role);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(HomePage::welcomeText(role, name), expected);
}

// The edges of the badge: nothing for zero, for a negative count, while loading and after a
// failure, the plain number up to 99, and "99+" from 100 on.
void HomePageTest::badgeFollowsTheCount_data()
{
    QTest::addColumn<QByteArray>("answer"); // empty: the count never answers
    QTest::addColumn<QString>("badge");
    QTest::newRow("0") << unreadAnswer(0) << "";
    QTest::newRow("negative") << unreadAnswer(-2) << "";
    QTest::newRow("1") << unreadAnswer(1) << "1";
    QTest::newRow("99") << unreadAnswer(99) << "99";
    QTest::newRow("100") << unreadAnswer(100) << "99+";
    QTest::newRow("250") << unreadAnswer(250) << "99+";
    QTest::newRow("loading") << QByteArray() << "";
    QTest::newRow("failed") << QByteArray(R"({"code":500,"msg":"坏了"})") << "";
}

// Feeds one answer to the unread count and follows it to the badge and to the description a screen
// reader gets.
void HomePageTest::badgeFollowsTheCount()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, badge);
    World w;
    // Registered before signing in so that the very first poll already meets this answer. An empty
    // row becomes a request that hangs, which keeps the provider loading for the whole test.
    w.server.on("GET", QStringLiteral("/api/notifications"),
                answer.isEmpty() ? FakeResponse::hang() : FakeResponse::json(answer));
    QVERIFY(w.signInAs(QStringLiteral("driver")));
    // Without a poll on its way, an empty badge would prove nothing in the rows that expect one.
    QVERIFY(w.waitUntil([&] { return w.polls() >= 1; }));
    const QueryState<int>& count = w.store->read(unreadCountProvider).state();
    if (!answer.isEmpty())
        QVERIFY(w.waitUntil([&] { return !w.store->read(unreadCountProvider).state().isLoading(); }));
    else
        QVERIFY(count.isLoading());
    // Retries because the provider can have its value before the page has redrawn the badge.
    QTRY_COMPARE(w.home()->badgeText(), badge);
    auto* mail = w.home()->findChild<QToolButton*>(QStringLiteral("homeMailButton"));
    QCOMPARE(mail->accessibleName(), QStringLiteral("消息通知"));
    // The description repeats the badge text, not the raw count: 250 unread reads as "99+条未读".
    // With no badge there is no description at all.
    QCOMPARE(mail->accessibleDescription(), badge.isEmpty() ? QString() : badge + QStringLiteral("条未读"));
    QVERIFY(mail->width() >= 28 && mail->height() >= 28);
}

// Pairs a role with the dashboard it must get. The key ends in the refresh counter, so a fresh
// world gives "driver_0". The bulletin button has its own column because it doesn't follow the
// dashboard: the applicant has a dashboard but no button, and an unknown role has the button but
// no dashboard. "Driver" with a capital counts as unknown, as roles are matched by exact case.
void HomePageTest::dashboardByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("key"); // empty: the coming-soon view
    QTest::addColumn<bool>("bulletin");
    QTest::addColumn<QByteArray>("dashboardClass");
    QTest::newRow("driver") << "driver" << "driver_0" << true << QByteArray("DriverDashboard");
    QTest::newRow("shop") << "repair_shop" << "shop_0" << true << QByteArray("ShopDashboard");
    QTest::newRow("dept leader") << "dept_leader" << "dept_leader_0" << true << QByteArray("AdminHomeDashboard");
    QTest::newRow("safety") << "safety_officer" << "safety_0" << true << QByteArray("SafetyOfficerDashboard");
    QTest::newRow("applicant") << "applicant" << "applicant_0" << false << QByteArray("ApplicantDashboard");
    QTest::newRow("external") << "external_repair" << "ext_0" << true << QByteArray("ExternalRepairDashboard");
    QTest::newRow("unknown") << "guest" << "" << true << QByteArray();
    QTest::newRow("case matters") << "Driver" << "" << true << QByteArray();
}

// Signs in with the row's role and checks either the coming-soon view or the dashboard, never
// both.
void HomePageTest::dashboardByRole()
{
    QFETCH(QString, role);
    QFETCH(QString, key);
    QFETCH(bool, bulletin);
    QFETCH(QByteArray, dashboardClass);
    World w;
    QVERIFY(w.signInAs(role));
    HomePage* home = w.home();
    QCOMPARE(home->findChild<QWidget*>(QStringLiteral("homeBulletinButton"))->isVisible(), bulletin);
    QVERIFY(home->findChild<QWidget*>(QStringLiteral("homeSyncIcon"))->isVisible());
    // Only the start is compared, up to the colon, so the test doesn't depend on the name signInAs
    // gives the user.
    QVERIFY(home->findChild<ElidedLabel*>(QStringLiteral("homeWelcome"))->text().startsWith(
        QStringLiteral("欢迎您 ") + User::labelOf(role) + QStringLiteral("：")));
    auto* comingSoon = home->findChild<QWidget*>(QStringLiteral("homeComingSoon"));
    if (key.isEmpty()) {
        // An unknown role gets no dashboard object, not merely a hidden one, and the refresh
        // button goes with it.
        QVERIFY(!home->dashboard());
        QVERIFY(comingSoon && comingSoon->isVisible());
        QVERIFY(!comingSoon->findChildren<QLabel*>().isEmpty());
        QVERIFY(!home->refreshButton()->isVisible());
        // F5 still refreshes.
        const int before = w.store->read(homeRefreshProvider);
        QTest::keyClick(comingSoon, Qt::Key_F5);
        // The key is pressed on the coming-soon view, so this also shows that F5 works with the
        // focus below the page and no dashboard there to take it.
        QCOMPARE(w.store->read(homeRefreshProvider), before + 1);
        return;
    }
    QVERIFY(!comingSoon);
    QVERIFY(home->dashboard() && home->dashboard()->isVisible());
    // The object name proves the key, and the class name further down proves the type. Both are
    // needed, since a wrong dashboard could carry the right key.
    QCOMPARE(home->dashboard()->objectName(), key);
    QVERIFY(home->refreshButton()->isVisible());
    QCOMPARE(QByteArray(home->dashboard()->metaObject()->className()), dashboardClass);
}

// Presses F5 twice and reads the order of invalidation from the order in which the watchers are
// told. Each press must also raise the counter by one and put a new dashboard in place of the old
// one.
void HomePageTest::refreshTwiceReplacesDashboardAndInvalidatesInOrder()
{
    World w;
    // A role whose own refresh (run first) reloads the summary too, so the order holds.
    QVERIFY(w.signInAs(QStringLiteral("dept_leader")));
    HomePage* home = w.home();
    // Later values are compared with this one, so the test doesn't rely on the counter starting at
    // zero.
    const int start = w.store->read(homeRefreshProvider);

    // The landed providers, watched so that each invalidation shows; the order they change in
    // is the order they were invalidated in.
    QStringList log;
    // The context object for the four watches. It is declared after the log they write to, so it
    // is destroyed before the log is.
    QObject watcher;
    w.store->watch(adminDashboardProvider, &watcher, [&] { log << "adminDashboard"; });
    w.store->watch(shopOrdersProvider(std::nullopt), &watcher, [&] { log << "shopOrders"; });
    w.store->watch(pendingAcceptProvider, &watcher, [&] { log << "pendingAccept"; });
    w.store->watch(myOrdersProvider(std::nullopt), &watcher, [&] { log << "myOrders"; });
    // The ones the watches started loaded, and their watchers told.
    QVERIFY(w.settle());

    for (int press = 1; press <= 2; ++press) {
        // Becomes null when the dashboard is destroyed, which is how the loop below learns that
        // the old one is really gone.
        QPointer<HomeDashboard> before = home->dashboard();
        // Drops what the press before left behind, so that the first four entries belong to this
        // press.
        log.clear();
        QTest::keyClick(before.data(), Qt::Key_F5);
        QVERIFY(w.waitUntil([&] { return log.size() >= 4; }));
        // Only the first four entries are compared. A watcher may be told again when its new
        // answer arrives, and those later entries have no fixed order.
        QCOMPARE(log.mid(0, 4), (QStringList{"adminDashboard", "shopOrders", "pendingAccept", "myOrders"}));
        QCOMPARE(w.store->read(homeRefreshProvider), start + press);
        // The old dashboard may outlive the key press for a moment, so its end is waited for
        // before the new one's name is read.
        QVERIFY(w.waitUntil([&] { return before.isNull(); }));
        // The name follows the counter: with a start of 0 the two presses give "dept_leader_1" and
        // "dept_leader_2".
        QCOMPARE(home->dashboard()->objectName(), QStringLiteral("dept_leader_%1").arg(start + press));
    }

    // A new count changes the badge, not the dashboard.
    QPointer<HomeDashboard> kept = home->dashboard();
    w.server.on("GET", QStringLiteral("/api/notifications"), FakeResponse::json(unreadAnswer(4)));
    // Polls at once and waits for the answer instead of sitting out the polling interval.
    QCoro::waitFor(w.store->read(unreadCountProvider).poll());
    QVERIFY(w.waitUntil([&] { return home->badgeText() == u"4"; }));
    // Compared through a QPointer: had the dashboard been replaced, the pointer would be null or
    // differ from the current one.
    QCOMPARE(home->dashboard(), kept.data());

    // The refresh button does what F5 does.
    home->refreshButton()->click();
    // The third refresh after two presses of F5; the poll in between must not have moved the
    // counter.
    QCOMPARE(w.store->read(homeRefreshProvider), start + 3);
}

// The paths are a minimum for each role. A refresh may ask for more, but what it asks for must
// still be asked once.
void HomePageTest::oneRefreshAsksEachListOnce_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("lists"); // paths the refresh must ask again
    QTest::newRow("driver") << "driver" << QStringList{"/api/repair/my-orders"};
    QTest::newRow("shop") << "repair_shop" << QStringList{"/api/repair/shop-orders", "/api/repair/pending-accept"};
    QTest::newRow("dispatcher") << "dispatcher"
                                << QStringList{"/api/machinery/pending-list", "/api/machinery/list-all",
                                               "/api/repair/pending-dispatcher", "/api/inspection/parts/requisitions"};
    QTest::newRow("leader") << "leader" << QStringList{"/api/admin/dashboard", "/api/machinery/pending-list"};
    QTest::newRow("admin") << "admin" << QStringList{"/api/admin/dashboard", "/api/maintenance/list"};
    QTest::newRow("applicant") << "applicant" << QStringList{"/api/machinery/my-cost-stats", "/api/machinery/active"};
}

// Compares the requests before and after one F5. Several parts of the page can share a provider,
// and this catches a refresh that loads the same list twice.
void HomePageTest::oneRefreshAsksEachListOnce()
{
    QFETCH(QString, role);
    QFETCH(QStringList, lists);
    World w; // what no route answers is refused (404): a refusal is asked once as well
    QVERIFY(w.signInAs(role));
    // Lets running requests finish and then handles the events they caused. The second round is
    // for requests started by the rendering in the first; stopping earlier could count them on the
    // wrong side of the key press.
    auto quiet = [&] {
        for (int i = 0; i < 2; ++i) { // a render may read what the first answers made stale
            testsupport::finishRequests(*w.app);
            QCoreApplication::processEvents();
        }
    };
    quiet();
    // Marks the place in the server's log where the refresh begins; requests from signing in lie
    // before it.
    const qsizetype before = w.server.requests().size();
    QPointer<HomeDashboard> old = w.home()->dashboard();
    // A role without a dashboard would fail here, as the key press below needs one to go to.
    QVERIFY(old);
    QTest::keyClick(old.data(), Qt::Key_F5);
    // Both halves matter: the old dashboard must be gone and a new one in place, because the new
    // one may send requests of its own while it is being built.
    QVERIFY(w.waitUntil([&] { return old.isNull() && w.home()->dashboard(); }));
    quiet();

    QHash<QString, int> asked; // method, path and query
    QSet<QString> paths;
    for (const FakeRequest& r : w.server.requests().mid(before)) {
        // The query is part of the key, so the same path with two different queries counts as two
        // requests. Only an exact repeat brings a count to 2.
        ++asked[QString::fromLatin1(r.method) + u' ' + r.path + u'?' + r.query.toString()];
        paths << r.path;
    }
    // Runs over whatever was asked, not just the row's paths, so a repeated request fails the test
    // wherever it came from.
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("%1 asked %2 times").arg(it.key()).arg(it.value())));
    // Guards the other side: a refresh that asked for nothing would pass the check above.
    for (const QString& path : lists)
        QVERIFY2(paths.contains(path), qPrintable(path + QStringLiteral(" not asked again")));
}

// Follows the bar's buttons through the router. Home stays at the bottom of the stack, so leaving
// a page must bring back "/home" alone.
void HomePageTest::barButtonsOpenTheirRoutes()
{
    World w;
    QVERIFY(w.signInAs(QStringLiteral("driver")));
    HomePage* home = w.home();
    auto* mail = home->findChild<QToolButton*>(QStringLiteral("homeMailButton"));
    auto* profile = home->findChild<QToolButton*>(QStringLiteral("homeProfileButton"));
    QCOMPARE(profile->accessibleName(), QStringLiteral("我的"));
    QVERIFY(profile->width() >= 28 && profile->height() >= 28);

    // The notification page above home, left with Esc. The count is polled anyway.
    const int polls = w.polls();
    QTest::mouseClick(mail, Qt::LeftButton);
    QCOMPARE(w.router()->pageLocations(), (QStringList{"/home", "/notifications"}));
    QCOMPARE(w.router()->currentPage()->objectName(), QStringLiteral("notificationPage"));
    // The poll and the page's list.
    QVERIFY(w.waitUntil([&] { return w.polls() >= polls + 2; }));
    QTest::keyClick(w.router()->currentPage(), Qt::Key_Escape);
    QCOMPARE(w.router()->pageLocations(), QStringList{"/home"});

    QTest::mouseClick(profile, Qt::LeftButton);
    QCOMPARE(w.router()->pageLocations(), (QStringList{"/home", "/profile"}));
    // Back to home before the drawer is opened, since the drawer button belongs to the home page.
    QVERIFY(w.router()->pop());

    // The drawer's sign-out returns to the sign-in page.
    QTest::mouseClick(home->findChild<QToolButton*>(QStringLiteral("homeDrawerButton")), Qt::LeftButton);
    // The drawer is looked up from the root and waited for, as its content need not exist right
    // after the click.
    QVERIFY(w.waitUntil([&] { return w.root->findChild<QWidget*>(QStringLiteral("drawerSignOut")) != nullptr; }));
    QTest::mouseClick(w.root->findChild<QWidget*>(QStringLiteral("drawerSignOut")), Qt::LeftButton);
    // Signing out takes time, so the change of location is waited for and not read at once.
    QVERIFY(w.waitUntil([&] { return w.router()->location() == u"/login"; }));
}

// Builds the page by hand instead of signing in. Its context carries only the store, so nothing in
// this test may lead to a navigation.
void HomePageTest::withoutUserOnlyBusyAndTwoButtons()
{
    World w;
    // Waits until the store knows that nobody is signed in. Before that, the busy view could just
    // mean that the sign-in state is still loading.
    QVERIFY(w.waitUntil([&] { return !w.store->read(authProvider).state().isLoading; }));
    PageContext ctx;
    ctx.store = w.store.get();
    HomePage home(ctx);
    home.resize(600, 500);
    home.show();
    home.activateWindow();
    // Qt delivers shortcuts only in an active window. Without this, F5 could do nothing for the
    // wrong reason and the check below would still pass.
    QVERIFY(QTest::qWaitForWindowActive(&home));
    QVERIFY(home.findChild<QWidget*>(QStringLiteral("homeBusy"))->isVisible());
    QVERIFY(!home.dashboard());
    // The hidden widgets do exist, and the loop relies on it: findChild must return a widget for
    // each name before its visibility can be read.
    for (const char* hidden : {"homeSyncIcon", "homeWelcome", "homeDrawerButton", "homeBulletinButton", "homeRefresh"})
        QVERIFY2(!home.findChild<QWidget*>(QString::fromLatin1(hidden))->isVisible(), hidden);
    for (const char* shown : {"homeMailButton", "homeProfileButton"})
        QVERIFY2(home.findChild<QWidget*>(QString::fromLatin1(shown))->isVisible(), shown);
    // Nobody signed in: nothing polled, no badge, and F5 refreshes nothing.
    const int counter = w.store->read(homeRefreshProvider);
    QTest::keyClick(&home, Qt::Key_F5);
    QCOMPARE(w.store->read(homeRefreshProvider), counter);
    QCOMPARE(home.badgeText(), QString());
    QCOMPARE(w.polls(), 0);
}

// Opens the board twice, leaving once with Esc and once through a card, and checks that neither
// way leaves it lying over the home page.
void HomePageTest::bulletinBoardOpensAndCloses()
{
    World w;
    // A single hazard with id 5, so that the only card must lead to "/hazard/detail/5".
    w.server.on("GET", QStringLiteral("/api/hazards/list"),
                FakeResponse::json(R"({"code":200,"data":[{"id":5,"hazard_no":"YH0005","status":"reported"}]})"));
    QVERIFY(w.signInAs(QStringLiteral("safety_officer")));
    auto* button = w.home()->findChild<QPushButton*>(QStringLiteral("homeBulletinButton"));
    QCOMPARE(button->accessibleName(), QStringLiteral("隐患通报公示板"));
    // Clicks the button and returns the visible board, or null when none shows up in time.
    // Visibility is the test because a board closed earlier can still be among the root's
    // children.
    const auto open = [&]() -> BulletinBoard* {
        QTest::mouseClick(button, Qt::LeftButton);
        BulletinBoard* board = nullptr;
        const bool shown = w.waitUntil([&] {
            for (BulletinBoard* b : w.root->findChildren<BulletinBoard*>()) // a closed one may linger
                if (b->isVisible())
                    board = b;
            return board != nullptr;
        });
        return shown ? board : nullptr;
    };
    BulletinBoard* board = open();
    QVERIFY(board);
    bool titled = false;
    for (QLabel* l : board->findChildren<QLabel*>())
        titled = titled || l->text() == u"隐患通报公示板";
    QVERIFY(titled);
    // The board may be deleted once it closes, so from here on it is looked at through a guarded
    // pointer.
    QPointer<BulletinBoard> guard(board);
    QTest::keyClick(board, Qt::Key_Escape);
    // Deleted and hidden both count as closed.
    QVERIFY(w.waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
    QCOMPARE(w.router()->location(), QStringLiteral("/home"));

    // A card closes the board and opens the record above home; back is home again.
    board = open();
    QVERIFY(board);
    guard = board;
    auto* list = board->findChild<BulletinCardView*>(QStringLiteral("bulletinHazardList"));
    // The list is filled by a request, and cardRect(0) has no card to point at until it is
    // answered.
    QVERIFY(w.waitUntil([&] { return list->cards().size() == 1; }));
    // The cards are not widgets of their own here: the click goes to the viewport at the middle of
    // the first card's rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardRect(0).center());
    QCOMPARE(w.router()->pageLocations(), (QStringList{"/home", "/hazard/detail/5"}));
    // Asks isClosed and not isVisible, so a board that is still on its way out passes as well.
    QVERIFY(!guard || guard->isClosed());
    QVERIFY(w.router()->pop());
    QCOMPARE(w.router()->pageLocations(), QStringList{"/home"});
    // Nothing may be left on the overlay stack after coming back.
    QCOMPARE(OverlayHost::of(w.home())->top(), nullptr);
}

// One answer with weather and one refusal; the second must take the card away altogether.
void HomePageTest::localWeatherAboveTheDashboard_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("shown");
    QTest::newRow("weather") << QByteArray(R"({"code":200,"data":{"city":"演示矿区","current":{"temp":12,
        "weatherDesc":"晴","weatherIcon":"qweather_100"},"forecast":[{"dayLabel":"今天","tempMax":15,"tempMin":2}]}})")
                             << true;
    QTest::newRow("none") << QByteArray(R"({"code":400,"msg":"经纬度无效"})") << false;
}

// Checks the card's place over the dashboard when there is weather, and that it takes no room when
// there is none.
void HomePageTest::localWeatherAboveTheDashboard()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, shown);
    // Set before the world exists, so the position is there by the time the page asks for the
    // weather.
    ApiConfig::setWeatherFallbackPosition(GeoPoint{41.2, 108.5});
    // Declared before the world, so it runs after the world is gone. It also runs when a QVERIFY
    // leaves early, which keeps the position from leaking into later tests.
    const auto restore = qScopeGuard([] { ApiConfig::resetWeatherFallbackPosition(); });
    World w;
    w.server.on("GET", QStringLiteral("/api/weather/local"), FakeResponse::json(answer));
    QVERIFY(w.signInAs(QStringLiteral("driver")));
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", QStringLiteral("/api/weather/local")) == 1; }));
    auto* card = w.home()->findChild<QWidget*>(QStringLiteral("localWeatherCard"));
    QVERIFY(card);
    // A plain pointer, good only until the next refresh, which replaces the dashboard; it isn't
    // used after doRefresh.
    QWidget* dashboard = w.home()->dashboard();
    if (shown) {
        // Visible from the start (it keeps its room while it loads); then the weather arrives.
        QVERIFY(w.waitUntil([&] { return card->accessibleName() == QStringLiteral("演示矿区，12°，晴"); }));
        QVERIFY(card->isVisible());
        // The layout may settle after the text has changed, so the position is waited for too.
        QVERIFY(w.waitUntil([&] { return dashboard->mapTo(w.home(), QPoint()).y() >= card->geometry().bottom(); }));
        // The home refresh leaves the weather alone.
        w.home()->doRefresh();
        QVERIFY(w.settle());
        // Still the one request from the start, although the refresh has reloaded other data.
        QCOMPARE(w.server.count("GET", QStringLiteral("/api/weather/local")), 1);
    } else {
        // The refusal has to be in before the card can be expected to hide.
        QVERIFY(w.waitUntil([&] { return !w.store->read(localWeatherProvider).isFetching(); }));
        QCoreApplication::processEvents();
        QVERIFY(!card->isVisible());
        // No room: the dashboard starts right under the bar.
        const int barBottom = w.home()->findChild<AppBar*>()->geometry().bottom();
        // QRect::bottom is the last row inside the rectangle, so the next free row is one further:
        // a bar at 0 with a height of 56 has its bottom at 55, and the dashboard starts at 56.
        QVERIFY(w.waitUntil([&] { return dashboard->mapTo(w.home(), QPoint()).y() == barBottom + 1; }));
    }
}

// Writes pictures to the output folder for people to look at. Nothing is compared with a stored
// image; the test fails only when a picture can't be saved or its state isn't reached. Each world
// has its own block, so the first is gone before the second starts.
void HomePageTest::snapshots()
{
    {
        World w;
        w.server.on("GET", QStringLiteral("/api/notifications"), FakeResponse::json(unreadAnswer(3)));
        QVERIFY(w.signInAs(QStringLiteral("driver"), QStringLiteral("演示驾驶员")));
        QVERIFY(w.waitUntil([&] { return w.home()->badgeText() == u"3"; }));
        QVERIFY(w.root->grab().save(testsupport::outputDir() + QStringLiteral("/home_driver_badge3.png")));
    }
    {
        World w;
        QVERIFY(w.signInAs(QStringLiteral("visitor"), QStringLiteral("访客")));
        QVERIFY(w.root->grab().save(testsupport::outputDir() + QStringLiteral("/home_unknown_role.png")));
    }
}

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included after it.
VARDELO_TEST_MAIN(HomePageTest)
#include "home_page_test.moc"
