// The external requester's home: the overview's counts, cards, buttons, banners and latest
// requests over the user's list; the bar's greeting, mail and profile buttons; the drawer with
// its entries and the sign-out. Run in the program's root with its own routes and guard.
#include "program/app.h"
#include "theme/app_theme.h"
#include "services/app_context.h"
#include "external_repair/external_page_helpers.h"
#include "pages/external_repair/external_repair_home_page.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/home_drawer.h"
#include "providers/auth_provider.h"
#include "providers/notification_provider.h"
#include "support/fake_platform.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/external_repair_overview.h"
#include "widgets/home_bar_buttons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/pill.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>

using namespace exttest;

namespace {

const QString kHome = QStringLiteral("/external-repair/home");
const QString kMine = QStringLiteral("/api/external-repair/my-requests");

// The list stays empty because these tests look only at the unread number.
QByteArray unreadAnswer(int unread)
{
    return QStringLiteral(R"({"code":200,"data":{"list":[],"unread":%1}})").arg(unread).toUtf8();
}

// The whole program over a fake server. Members are declared in the order they depend on each
// other: the store holds a plain pointer to the context, and the root widget a reference to the
// store, so each must outlive the one after it.
struct HomeWorld {
    FakeServer server;
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;
    std::unique_ptr<VardeloApp> root;

    explicit HomeWorld(const QByteArray& requests, int unread = 0)
    {
        applyAppTheme();
        app = std::make_unique<AppContext>(platform.contextOptions(server.origin(), dir.path(), 5000));
        store = std::make_unique<Store>(app.get());
        registerNotificationFeature(*store);
        registerExternalRepairFeature(*store);
        // 600000 ms is ten minutes, far beyond any wait here, so an extra poll seen in a test was
        // caused by the page.
        store->set(unreadPollPeriodMsProvider, 600000); // polls only when asked
        server.on("GET", QStringLiteral("/api/notifications"), FakeResponse::json(unreadAnswer(unread)));
        // Empty bytes stand for a list that never answers, which keeps the overview in Loading.
        if (requests.isEmpty())
            server.on("GET", kMine, FakeResponse::hang());
        else
            server.on("GET", kMine, FakeResponse::json(requests));
        // Built after the answers are registered, so that no request made at startup finds the
        // server without one.
        root = std::make_unique<VardeloApp>(*store);
        root->resize(720, 900);
        root->show();
    }
    ~HomeWorld()
    {
        // Requests still running are finished while everything they may report to is alive. Then
        // the widgets go before the store they read, and the store before its context.
        testsupport::finishRequests(*app);
        root.reset();
        store.reset();
        app.reset();
    }

    Router* router() const { return root->router(); }
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000)
    {
        return server.waitFor(condition, timeoutMs);
    }

    // Signs in through the server, then opens the requester's home.
    ExternalRepairHomePage* signInAndOpen(const QString& role = QStringLiteral("external_repair"),
                                          const QString& name = QStringLiteral("欧阳小明明"))
    {
        // toStdString() gives UTF-8, which the JSON library needs in order to dump the Chinese
        // name.
        Json user{{"id", 10}, {"name", name.toStdString()}, {"phone", "13800000010"}, {"role", role.toStdString()}};
        const Json body{{"code", 200}, {"data", {{"token", "tok"}, {"user", user}}}};
        server.on("POST", QStringLiteral("/api/auth/login"), FakeResponse::json(QByteArray::fromStdString(body.dump())));
        // The auth state is still loading when the program starts, so the sign-in waits until that
        // has ended.
        if (!waitUntil([&] { return !store->read(authProvider).state().isLoading; }))
            return nullptr;
        // Runs the event loop until the login coroutine is done, so the code after it can go on in
        // plain sequence.
        QCoro::waitFor(store->read(authProvider).login(QStringLiteral("13800000010"), QStringLiteral("pw")));
        // The program moves to "/home" by itself after a sign-in. Waiting for that first keeps the
        // late move from replacing the page opened next.
        if (!waitUntil([&] { return router()->location() == u"/home"; }))
            return nullptr;
        // go() rather than push(): the tests expect this page at the bottom of the router's stack.
        router()->go(kHome);
        auto* page = qobject_cast<ExternalRepairHomePage*>(router()->currentPage());
        if (!page)
            return nullptr;
        // The result is ignored on purpose. With a hanging list the wait runs its full 5 seconds
        // and the page is returned while still loading, which bodyWhileLoadingAndFailed() relies
        // on.
        waitUntil([page] { return page->overview()->view()->state() != AsyncView::State::Loading; }, 5000);
        QCoreApplication::processEvents();
        return page;
    }
};

QByteArray requestsOf(const QStringList& statuses)
{
    QList<Json> orders;
    // Ids count up from 1, and only the first order has a quote (1500); the rest have 0. The
    // toUtf8() temporary lives until the whole expression ends, so its pointer holds during the
    // order() call.
    for (int i = 0; i < statuses.size(); ++i)
        orders << order(i + 1, statuses[i].toUtf8().constData(), {{"quote_amount", i == 0 ? 1500.0 : 0.0}});
    return listAnswer(orders);
}

StatValueItem* stat(QWidget* page, const char* name)
{
    return page->findChild<StatValueItem*>(QLatin1String(name));
}

QWidget* visibleChild(QWidget* page, const char* name)
{
    QWidget* w = page->findChild<QWidget*>(QLatin1String(name));
    // Null covers both a missing widget and a hidden one, so one check serves the banners, buttons
    // and heading.
    return w && w->isVisibleTo(page) ? w : nullptr;
}

// Rows that exist but are hidden are left out, so the size is the number of rows a user would see.
QList<QAbstractButton*> recentRows(QWidget* page)
{
    QList<QAbstractButton*> out;
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>(QStringLiteral("extRecentRow")))
        if (b->isVisibleTo(page))
            out << b;
    return out;
}

HomeDrawer* openDrawer(HomeWorld& w, ExternalRepairHomePage* page)
{
    QTest::mouseClick(page->drawerButton(), Qt::LeftButton);
    HomeDrawer* drawer = nullptr;
    // The drawer is looked up again on each pass, from the root widget, since it may not exist yet
    // when the click returns. The result is null if none has turned up by the timeout.
    w.waitUntil([&] {
        drawer = w.root->findChild<HomeDrawer*>();
        return drawer && drawer->isVisible();
    });
    return drawer;
}

} // namespace

// The tests share no state. Each builds its own HomeWorld on the stack, so it is torn down even
// when a failed QVERIFY returns early.
class ExternalHomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsByExactCode();
    void overview_data();
    void overview();
    void recentPillColours_data();
    void recentPillColours();
    void buttonsPushTheirRoutes_data();
    void buttonsPushTheirRoutes();
    void bodyWhileLoadingAndFailed();
    void barGreetsAndCounts_data();
    void barGreetsAndCounts();
    void barButtonsOpenTheirPages();
    void drawerEntries_data();
    void drawerEntries();
    void drawerHeader_data();
    void drawerHeader();
    void signOutGoesToTheSignInPage();
};

void ExternalHomeTest::countsByExactCode()
{
    QList<ExternalRepairOrder> orders;
    // Fourteen codes, one order each. "Pending_Approval" differs from a known code only in case,
    // and "on_hold" is not a known one.
    for (const char* s : {"pending_dispatcher", "pending_dispatcher_review", "pending_accept", "pending_quote",
                          "pending_approval", "pending_dept_approval", "approved", "repairing", "completed",
                          "accepted", "rejected", "cancelled", "Pending_Approval", "on_hold"}) {
        ExternalRepairOrder o;
        o.status = QLatin1String(s);
        orders << o;
    }
    const ExternalRepairCounts counts = ExternalRepairCounts::of(orders);
    // Read with the rows of overview_data(), the four include pending_approval and repairing,
    // while pending_quote and completed stay out.
    QCOMPARE(counts.inProgress, 4);
    // One, although pending_dept_approval and Pending_Approval look alike: the code is compared
    // whole and with its case.
    QCOMPARE(counts.toApprove, 1);
    QCOMPARE(counts.toAccept, 1);
    // Every order counts here, also those whose code is unknown.
    QCOMPARE(counts.all, 14);
    QVERIFY(ExternalRepairCounts::of({}) == ExternalRepairCounts{});
}

void ExternalHomeTest::overview_data()
{
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QList<int>>("counts"); // 进行中, 待审批, 待验收, 全部
    QTest::addColumn<QStringList>("banners");
    QTest::addColumn<int>("rows");

    QTest::newRow("empty") << QStringList{} << QList<int>{0, 0, 0, 0} << QStringList{} << 0;
    QTest::newRow("awaiting a quote: only under 全部")
        << QStringList{"pending_quote"} << QList<int>{0, 0, 0, 1} << QStringList{} << 1;
    // An order to approve counts twice, under 进行中 and under 待审批, so three of them give 3 and 3.
    QTest::newRow("three to approve")
        << QStringList{"pending_approval", "pending_approval", "pending_approval"} << QList<int>{3, 3, 0, 3}
        << QStringList{"待审批报价 (3)"} << 3;
    // The completed order is left out of 进行中, so three orders give 2 there, and one each under 待审批
    // and 待验收.
    QTest::newRow("both banners")
        << QStringList{"completed", "pending_approval", "repairing"} << QList<int>{2, 1, 1, 3}
        << QStringList{"待审批报价 (1)", "待验收 (1)"} << 3;
    // All seven are counted, but the list stops at five rows.
    QTest::newRow("seven: five latest")
        << QStringList{"approved", "accepted", "rejected", "cancelled", "pending_dispatcher", "repairing", "pending_accept"}
        << QList<int>{3, 0, 0, 7} << QStringList{} << 5;
}

void ExternalHomeTest::overview()
{
    QFETCH(QStringList, statuses);
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, banners);
    QFETCH(int, rows);
    HomeWorld w(requestsOf(statuses));
    ExternalRepairHomePage* page = w.signInAndOpen();
    QVERIFY(page);
    QCOMPARE(page->overview()->view()->state(), AsyncView::State::Data);
    // These names, the labels and the counts column run in parallel: index i means the same card
    // in all three.
    const char* names[] = {"extStatInProgress", "extStatToApprove", "extStatToAccept", "extStatAll"};
    const QStringList labels{"进行中", "待审批", "待验收", "全部"};
    for (int i = 0; i < 4; ++i) {
        StatValueItem* item = stat(page, names[i]);
        QVERIFY(item);
        QCOMPARE(item->value(), QString::number(counts[i]));
        QCOMPARE(item->accessibleName(), labels[i]);
    }
    // 待审批 and 待验收 take their colour only above 0; 待审批 is a tap target only then.
    QVERIFY(stat(page, "extStatInProgress")->color().isRole(ColorRole::Info));
    QVERIFY(stat(page, "extStatToApprove")->color().isRole(counts[1] > 0 ? ColorRole::Warning : ColorRole::Text2));
    // The focus policy tells whether the card can be tapped: with a count of 0 it takes no focus.
    QCOMPARE(stat(page, "extStatToApprove")->focusPolicy() != Qt::NoFocus, counts[1] > 0);
    QVERIFY(stat(page, "extStatToAccept")->color().isRole(counts[2] > 0 ? ColorRole::Success : ColorRole::Text2));
    // Never a tap target, whatever its count; the way to the orders awaiting acceptance is the
    // banner.
    QCOMPARE(stat(page, "extStatToAccept")->focusPolicy(), Qt::NoFocus);
    QVERIFY(stat(page, "extStatAll")->color().isRole(ColorRole::Text));

    QVERIFY(visibleChild(page, "extQuickReport"));
    QVERIFY(visibleChild(page, "extQuickMyRequests"));
    QStringList shown;
    // Only banners on show are collected, so a count of 0 must leave its banner out rather than
    // show it with (0).
    for (const char* name : {"extBannerApprove", "extBannerAccept"})
        if (QWidget* b = visibleChild(page, name))
            shown << b->accessibleName();
    QCOMPARE(shown, banners);
    // The heading goes away together with the rows, so an empty list leaves no title standing
    // alone.
    QCOMPARE(visibleChild(page, "extRecentHeading") != nullptr, rows > 0);
    QCOMPARE(recentRows(page).size(), rows);
    if (rows > 0) {
        // The server's order: the first order first, its quote in the accent colour.
        QAbstractButton* first = recentRows(page).first();
        QCOMPARE(first->accessibleName(), QStringLiteral("日立ZX1"));
        // requestsOf() gives the first order a quote of 1500, shown with a thousands separator and
        // two decimals.
        QCOMPARE(first->findChild<QLabel*>(QStringLiteral("recentAmount"))->text(), QStringLiteral("¥1,500.00"));
        QCOMPARE(first->findChild<Pill*>(QStringLiteral("recentStatus"))->text(), repairStatusLabel(statuses.first()));
        // A quote of 0 shows no amount.
        if (rows > 1)
            QVERIFY(!recentRows(page).last()->findChild<QLabel*>(QStringLiteral("recentAmount")));
    }
    // Only the saving is checked; the picture itself is for a person to look at.
    if (statuses.isEmpty())
        QVERIFY(w.root->grab().save(QDir(testsupport::outputDir()).filePath(QStringLiteral("external_home_empty.png"))));
}

void ExternalHomeTest::recentPillColours_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    // The role travels as an int, which Qt Test can store without registering the enum as a
    // metatype, and is cast back in the test.
    QTest::addColumn<int>("colour");
    QTest::newRow("awaiting a quote") << "pending_quote" << "待报价" << int(ColorRole::Text2);
    QTest::newRow("to approve") << "pending_approval" << "待审批" << int(ColorRole::Warning);
    QTest::newRow("completed") << "completed" << "待验收" << int(ColorRole::Success);
    QTest::newRow("accepted") << "accepted" << "已完成" << int(ColorRole::Success);
    QTest::newRow("rejected") << "rejected" << "已驳回" << int(ColorRole::Danger);
    QTest::newRow("repairing") << "repairing" << "维修中" << int(ColorRole::Text2);
    // A code without a label is shown as it came, in the neutral colour.
    QTest::newRow("unknown code") << "on_hold" << "on_hold" << int(ColorRole::Text2);
}

void ExternalHomeTest::recentPillColours()
{
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(int, colour);
    // A list of one order, so the first row is the one under test.
    HomeWorld w(requestsOf({status}));
    ExternalRepairHomePage* page = w.signInAndOpen();
    QVERIFY(page);
    auto* pill = recentRows(page).first()->findChild<Pill*>(QStringLiteral("recentStatus"));
    QCOMPARE(pill->text(), label);
    QVERIFY(pill->color().isRole(ColorRole(colour)));
}

void ExternalHomeTest::buttonsPushTheirRoutes_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("location");
    QTest::newRow("待审批 card") << "extStatToApprove" << "/external-repair/pending-approval";
    QTest::newRow("发起报修") << "extQuickReport" << "/external-repair/report";
    QTest::newRow("我的外修单") << "extQuickMyRequests" << "/external-repair/my-requests";
    QTest::newRow("approval banner") << "extBannerApprove" << "/external-repair/pending-approval";
    // The banner opens the user's own list already narrowed to completed orders through the query.
    QTest::newRow("acceptance banner") << "extBannerAccept" << "/external-repair/my-requests?status=completed";
    // Several rows share this object name; the tap goes to the first one found, which is order 1.
    QTest::newRow("a latest request") << "extRecentRow" << "/external-repair/detail/1";
}

void ExternalHomeTest::buttonsPushTheirRoutes()
{
    QFETCH(QString, control);
    QFETCH(QString, location);
    // Both statuses are needed: pending_approval makes the 待审批 card tappable and shows its banner,
    // completed shows the other banner.
    HomeWorld w(requestsOf({"pending_approval", "completed"}));
    // Two of the rows lead to the approval page, which gets an empty list as its answer.
    w.server.on("GET", QStringLiteral("/api/external-repair/pending-approval"), FakeResponse::json(listAnswer({})));
    ExternalRepairHomePage* page = w.signInAndOpen();
    QVERIFY(page);
    auto* button = page->findChild<QAbstractButton*>(control);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(w.router()->location(), location);
    // Two entries prove that the target was pushed on top of the home page, so going back returns
    // to it.
    QCOMPARE(w.router()->pageLocations(), (QStringList{kHome, location}));
}

void ExternalHomeTest::bodyWhileLoadingAndFailed()
{
    {
        // The inner block ends this world, with its server and window, before the second one is
        // built.
        HomeWorld w({});
        ExternalRepairHomePage* page = w.signInAndOpen();
        QVERIFY(page);
        QCOMPARE(page->overview()->view()->state(), AsyncView::State::Loading);
    }
    HomeWorld w(refusal(500, "获取列表失败"));
    // Replaces the constructor's answer with the same body under HTTP status 500.
    w.server.on("GET", kMine, FakeResponse::json(refusal(500, "获取列表失败"), 500));
    ExternalRepairHomePage* page = w.signInAndOpen();
    QVERIFY(page);
    AsyncView* view = page->overview()->view();
    // signInAndOpen() returns after 5 seconds even if the list is still loading, so the error gets
    // its own wait.
    QVERIFY(w.waitUntil([&] { return view->state() == AsyncView::State::Error; }));
    QCOMPARE(view->errorText(), QStringLiteral("获取列表失败"));
    // Either form will do: no retry button at all, or one that is hidden.
    QVERIFY(!view->retryButton() || !view->retryButton()->isVisibleTo(view));
    // The buttons belong to the loaded body, so a failed list hides them too.
    QVERIFY(!visibleChild(page, "extQuickReport"));
}

void ExternalHomeTest::barGreetsAndCounts_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("unread");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("badge");
    // The whole name, not cut as the home page cuts it.
    QTest::newRow("requester") << "external_repair" << 100 << "欢迎您 外部车辆报修：欧阳小明明" << "99+";
    // Nothing unread leaves the badge empty instead of showing 0.
    QTest::newRow("driver, nothing unread") << "driver" << 0 << "欢迎您 驾驶员：欧阳小明明" << "";
    QTest::newRow("applicant") << "applicant" << 7 << "欢迎您 工程机械申请：欧阳小明明" << "7";
}

void ExternalHomeTest::barGreetsAndCounts()
{
    QFETCH(QString, role);
    QFETCH(int, unread);
    QFETCH(QString, greeting);
    QFETCH(QString, badge);
    HomeWorld w(listAnswer({}), unread);
    ExternalRepairHomePage* page = w.signInAndOpen(role);
    QVERIFY(page);
    QCOMPARE(page->greeting(), greeting);
    QVERIFY(page->drawerButton()->isVisibleTo(page));
    // The unread number is read apart from the order list, so a page whose list is ready may not
    // have it yet.
    QVERIFY(w.waitUntil([&] { return !w.store->read(unreadCountProvider).state().isLoading(); }));
    QTRY_COMPARE(page->mailButton()->badge(), badge);
    QCOMPARE(page->mailButton()->accessibleName(), QStringLiteral("消息通知"));
    // The description repeats the badge text, so 100 unread are announced as "99+条未读"; without a
    // badge it is empty.
    QCOMPARE(page->mailButton()->accessibleDescription(), badge.isEmpty() ? QString() : badge + QStringLiteral("条未读"));
    // The role label and its colon in the accent colour.
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("extHomeRole"))->property("fg").toString(), QStringLiteral("gold"));
}

void ExternalHomeTest::barButtonsOpenTheirPages()
{
    HomeWorld w(listAnswer({}), 3);
    ExternalRepairHomePage* page = w.signInAndOpen();
    QVERIFY(page);
    // The first poll has to be in before the baseline is taken, or it would pass for the one
    // caused by the tap.
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", QStringLiteral("/api/notifications")) >= 1; }));
    const int polls = w.server.count("GET", QStringLiteral("/api/notifications"));
    QTest::mouseClick(page->mailButton(), Qt::LeftButton);
    QTRY_COMPARE(w.router()->location(), QStringLiteral("/notifications"));
    // Asked again at once, without waiting for the list to close.
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", QStringLiteral("/api/notifications")) > polls; }));
    // The home page stayed on the stack under the notifications, so the page pointer is still good
    // for the next tap.
    w.router()->pop();
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("homeProfileButton")), Qt::LeftButton);
    QTRY_COMPARE(w.router()->location(), QStringLiteral("/profile"));
}

void ExternalHomeTest::drawerEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("pages"); // the router's page stack after the tap
    // The drawer was opened from this very page, so 首页 must not push a second copy of it.
    QTest::newRow("首页: closes only") << "首页" << QStringList{kHome};
    QTest::newRow("发起报修") << "发起报修" << QStringList{kHome, "/external-repair/report"};
    QTest::newRow("我的外修单") << "我的外修单" << QStringList{kHome, "/external-repair/my-requests"};
    QTest::newRow("消息通知") << "消息通知" << QStringList{kHome, "/notifications"};
    QTest::newRow("个人中心") << "个人中心" << QStringList{kHome, "/profile"};
    QTest::newRow("每日一测") << "每日一测" << QStringList{kHome, "/admin/quiz"};
}

void ExternalHomeTest::drawerEntries()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, pages);
    HomeWorld w(listAnswer({}));
    w.server.on("GET", QStringLiteral("/api/external-repair/shops"), FakeResponse::json(listAnswer({})));
    ExternalRepairHomePage* page = w.signInAndOpen();
    QVERIFY(page);
    // A QPointer, because the drawer may be deleted once it closes; the wait below tests it for
    // null before asking isClosed().
    QPointer<HomeDrawer> drawer = openDrawer(w, page);
    QVERIFY(drawer);
    QStringList rows;
    HomeDrawerTile* tile = nullptr;
    for (QWidget* row : drawer->rows()) {
        if (auto* t = qobject_cast<HomeDrawerTile*>(row)) {
            rows << t->accessibleName();
            if (t->text() == entry)
                tile = t;
        } else {
            // Rows that are not tiles are noted as a dash, so the comparison also fixes where the
            // divider stands.
            rows << QStringLiteral("—");
        }
    }
    // The full order is compared in each data row, whichever entry is tapped.
    QCOMPARE(rows, (QStringList{"首页", "发起报修", "我的外修单", "消息通知", "—", "个人中心", "每日一测"}));
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return !drawer || drawer->isClosed(); }));
    QCOMPARE(w.router()->pageLocations(), pages);
    // The tapped entry may have opened a page that is still reading, so its requests are finished
    // before the world is torn down.
    testsupport::finishRequests(w.root.get());
}

void ExternalHomeTest::drawerHeader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("avatar");
    QTest::newRow("a name") << "欧阳小明明" << "欧";
    // Without a name there is no first character to show, so the avatar falls back to a question
    // mark.
    QTest::newRow("no name") << "" << "?";
}

void ExternalHomeTest::drawerHeader()
{
    QFETCH(QString, name);
    QFETCH(QString, avatar);
    HomeWorld w(listAnswer({}));
    ExternalRepairHomePage* page = w.signInAndOpen(QStringLiteral("external_repair"), name);
    QVERIFY(page);
    HomeDrawer* drawer = openDrawer(w, page);
    QVERIFY(drawer);
    QCOMPARE(drawer->findChild<QLabel*>(QStringLiteral("drawerUserRole"))->text(), QStringLiteral("外部车辆报修"));
    // The letter is painted, not held in a label, so the test reads it from the "mark" property.
    QCOMPARE(drawer->findChild<QWidget*>(QStringLiteral("drawerAvatar"))->property("mark").toString(), avatar);
    QVERIFY(drawer->signOutRow()->iconColor().isRole(ColorRole::Danger));
}

void ExternalHomeTest::signOutGoesToTheSignInPage()
{
    HomeWorld w(listAnswer({}));
    ExternalRepairHomePage* page = w.signInAndOpen();
    QVERIFY(page);
    QPointer<HomeDrawer> drawer = openDrawer(w, page);
    QVERIFY(drawer);
    QTest::mouseClick(drawer->signOutRow(), Qt::LeftButton);
    // The test never navigates here itself: the move to "/login" has to follow from the sign-out.
    QVERIFY(w.waitUntil([&] { return w.router()->location() == u"/login"; }));
    QVERIFY(!w.store->read(authProvider).state().isLoggedIn);
    // The sign-in page must be the only one left, so that going back cannot reach the signed-in
    // home.
    QCOMPARE(w.router()->pageLocations(), QStringList{"/login"});
    // Objects given to deleteLater() may still be waiting for their deletion event, so these
    // events are delivered now and the next check does not depend on timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The QPointer turns null only when the drawer is really destroyed, not merely hidden.
    QVERIFY(!drawer);
}

VARDELO_TEST_MAIN(ExternalHomeTest)
#include "external_home_test.moc"
