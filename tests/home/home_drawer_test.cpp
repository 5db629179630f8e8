// The home drawer, opened from the bar's button as each role: its header, its entries in
// order with their dividers and icon colours, where an entry goes, and sign-out.
#include "home/home_helpers.h"
#include "models/user.h"
#include "pages/home/home_drawer.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "pages/home/widgets/export_drawer_group.h"
#include "widgets/ui/expansion_tile.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// The drawer's rows as text: an entry by its title, a divider as "—", the export group as
// "[导出]".
QStringList drawerRowTexts(const HomeDrawer* drawer, bool withDividers)
{
    // A row of any other kind is passed over in silence, as are dividers unless asked for. The
    // export group counts as one row, so a divider inside it never appears as "—".
    QStringList out;
    for (QWidget* row : drawer->rows()) {
        if (auto* tile = qobject_cast<HomeDrawerTile*>(row))
            out << tile->text();
        else if (qobject_cast<ExportDrawerGroup*>(row))
            out << QStringLiteral("[导出]");
        else if (withDividers && row->objectName() == u"drawerDivider")
            out << QStringLiteral("—");
    }
    return out;
}

// The export section's rows: a caption in brackets, an entry by its label.
QStringList exportRowTexts(const ExportDrawerGroup* group)
{
    // Reads texts whether or not the rows are visible, so it works while the section is collapsed.
    // A group without rows gives an empty list.
    QStringList out;
    for (QWidget* row : group->rows()) {
        if (auto* caption = qobject_cast<QLabel*>(row))
            out << u'[' + caption->text() + u']';
        else if (auto* entry = qobject_cast<QPushButton*>(row))
            out << entry->text();
    }
    return out;
}

HomeDrawerTile* drawerTile(const HomeDrawer* drawer, const QString& title)
{
    // The first tile with exactly this title, or null when the role has no such entry.
    for (QWidget* row : drawer->rows())
        if (auto* tile = qobject_cast<HomeDrawerTile*>(row); tile && tile->text() == title)
            return tile;
    return nullptr;
}

} // namespace

// The _data() slots feed their namesakes row by row. Tests open the drawer through
// World::openDrawer(), which signs in and clicks the bar's button, except the keyboard test, which
// has to press that button its own way.
class HomeDrawerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entriesPerRole_data();
    void entriesPerRole();
    void dividersWhereTheyFall_data();
    void dividersWhereTheyFall();
    void headerAndIconColours();
    void entriesCloseThenOpen_data();
    void entriesCloseThenOpen();
    void keysAndScreenReaderWorkAsTheMouse_data();
    void keysAndScreenReaderWorkAsTheMouse();
    void signOutShowsTheSignInPage();
};

void HomeDrawerTest::entriesPerRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("exports"); // the export section's rows; none: hidden

    const QStringList driver{"首页", "发起报修", "我的报修", "车辆停放位置", "下班报备", "任务看板", "报备全览", "调度上报",
                             "点检", "考勤", "配件库存", "派车任务", "[导出]", "每日一测", "消息通知"};
    const QStringList shop{"首页", "待接工单", "我的工单", "下班报备", "任务看板", "报备全览", "调度上报", "[导出]", "每日一测", "消息通知"};
    const QStringList office{"首页", "车辆停放位置", "报备全览", "调度上报", "[导出]", "照片历史", "每日一测", "消息通知"};
    const QStringList admin{"首页", "车辆停放位置", "报备全览", "调度上报", "调度看板", "派车-全部申请", "派车-已派车",
                            "[导出]", "照片历史", "每日一测", "消息通知"};
    const QStringList safety{"首页", "下班报备", "任务看板", "报备全览", "调度上报", "隐患闭环", "考核通报",
                             "[导出]", "照片历史", "每日一测", "消息通知"};
    const QStringList applicant{"首页", "下班报备", "任务看板", "报备全览", "调度上报", "用车申请", "我的申请", "费用统计",
                                "[导出]", "每日一测", "消息通知"};
    // Shared by external_repair and the unknown role: a role the drawer has no special entries for
    // still gets this basic list.
    const QStringList other{"首页", "下班报备", "任务看板", "报备全览", "调度上报", "[导出]", "每日一测", "消息通知"};

    // Captions in brackets.
    const QStringList allExports{"[维修导出]", "维修工单导出", "维修成本导出", "[点检考勤导出]", "考勤导出", "加班导出",
                                 "人员工时导出", "车辆工时导出", "血压导出", "[配件导出]", "配件领用导出", "配件入库导出",
                                 "配件库存导出", "[派车导出]", "派车明细导出", "派车日报（重机班组）", "[保养导出]",
                                 "保养记录导出", "[核算导出]", "月度核算导出", "年度核算导出", "[其他导出]",
                                 "值班报备导出", "隐患导出", "车辆档案导出"};
    // A part of the full list: the caption stays, but overtime and the two working-hours exports
    // under it are left out.
    const QStringList safetyExports{"[点检考勤导出]", "考勤导出", "血压导出"};

    QTest::newRow("driver") << "driver" << driver << QStringList();
    QTest::newRow("repair_shop") << "repair_shop" << shop << QStringList();
    QTest::newRow("leader") << "leader" << office << allExports;
    QTest::newRow("dept_leader") << "dept_leader" << office << allExports;
    QTest::newRow("dispatcher") << "dispatcher" << office << allExports;
    QTest::newRow("admin") << "admin" << admin << allExports;
    QTest::newRow("ops") << "ops" << admin << allExports;
    QTest::newRow("safety_officer") << "safety_officer" << safety << safetyExports;
    QTest::newRow("applicant") << "applicant" << applicant << QStringList();
    QTest::newRow("external_repair") << "external_repair" << other << QStringList();
    // A role name found nowhere else in the table, to show that the drawer still opens with the
    // basic entries and no exports.
    QTest::newRow("unknown role") << "night_watch" << other << QStringList();
}

void HomeDrawerTest::entriesPerRole()
{
    QFETCH(QString, role);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, exports);

    hometest::World w;
    HomeDrawer* drawer = w.openDrawer(role);
    QVERIFY(drawer);
    // Compared without dividers, so a failure here means an entry is missing, extra or out of
    // order; dividersWhereTheyFall() covers the lines between.
    QCOMPARE(drawerRowTexts(drawer, false), entries);
    // Placed for every role; a role without exports sees nothing of it, not even its divider.
    auto* group = drawer->findChild<ExportDrawerGroup*>();
    QVERIFY(group);
    QCOMPARE(group->user().role, role);
    QCOMPARE(group->isVisible(), !exports.isEmpty());
    // Also guards what follows: once the texts match a list that isn't empty, rows().first() below
    // has a row to return.
    QCOMPARE(exportRowTexts(group), exports);
    if (exports.isEmpty()) {
        // With no exports the tile and the divider must not exist at all, which is stricter than
        // being hidden.
        QVERIFY(!group->tile());
        QVERIFY(!group->findChild<QWidget*>(QStringLiteral("exportDrawerDivider")));
    } else {
        // Collapsed at first; the rows show once the title is tapped.
        ExpansionTile* tile = group->tile();
        // isVisible() needs every ancestor shown, which holds because openDrawer() waited for the
        // drawer to be visible.
        QVERIFY(group->findChild<QWidget*>(QStringLiteral("exportDrawerDivider"))->isVisible());
        QVERIFY(!tile->isExpanded() && !group->rows().first()->isVisible());
        QCOMPARE(tile->header()->accessibleName(), QStringLiteral("数据导出"));
        QTest::mouseClick(tile->header(), Qt::LeftButton);
        // No wait after the click: the tile has to be expanded, and its rows visible, by the time
        // the click returns.
        QVERIFY(tile->isExpanded());
        for (QWidget* row : group->rows()) {
            QVERIFY(row->isVisible());
            QVERIFY(!row->accessibleName().isEmpty());
        }
    }
    // Every entry reads as its title.
    for (QWidget* row : drawer->rows())
        if (auto* tile = qobject_cast<HomeDrawerTile*>(row))
            QCOMPARE(tile->accessibleName(), tile->text());
    // Checked apart because rows() doesn't include the sign-out row; it is missing from the
    // expected entries as well.
    QCOMPARE(drawer->signOutRow()->accessibleName(), QStringLiteral("退出登录"));
}

void HomeDrawerTest::dividersWhereTheyFall_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("rows");

    // No repair rows: the divider after "首页" meets the one before "车辆停放位置".
    QTest::newRow("leader") << "leader"
                            << QStringList{"首页", "—", "—", "车辆停放位置", "—", "报备全览", "调度上报", "[导出]", "—",
                                           "照片历史", "每日一测", "—", "消息通知"};
    // With repair rows present no two dividers meet. None is listed between "派车任务" and the export
    // group, because that divider belongs to the group and is hidden with it for a driver.
    QTest::newRow("driver") << "driver"
                            << QStringList{"首页", "—", "发起报修", "我的报修", "—", "车辆停放位置", "—", "下班报备",
                                           "任务看板", "—", "报备全览", "调度上报", "—", "点检", "考勤", "配件库存", "—",
                                           "派车任务", "[导出]", "—", "每日一测", "—", "消息通知"};
    // Two dividers meet here as well, this time because neither repair rows nor "车辆停放位置" stand
    // between "首页" and "下班报备".
    QTest::newRow("safety_officer") << "safety_officer"
                                    << QStringList{"首页", "—", "—", "下班报备", "任务看板", "—", "报备全览", "调度上报",
                                                   "—", "隐患闭环", "考核通报", "[导出]", "—", "照片历史", "每日一测", "—",
                                                   "消息通知"};
}

void HomeDrawerTest::dividersWhereTheyFall()
{
    QFETCH(QString, role);
    QFETCH(QStringList, rows);

    hometest::World w;
    HomeDrawer* drawer = w.openDrawer(role);
    QVERIFY(drawer);
    QCOMPARE(drawerRowTexts(drawer, true), rows);
}

void HomeDrawerTest::headerAndIconColours()
{
    hometest::World w;
    // This role's list holds both red entries, the grey one and several gold ones, so a single
    // drawer covers every icon colour. The name travels through the sign-in answer to the header.
    HomeDrawer* drawer = w.openDrawer(QStringLiteral("safety_officer"), QStringLiteral("赵安全"));
    QVERIFY(drawer);
    QCOMPARE(drawer->findChild<QLabel*>(QStringLiteral("drawerUserName"))->text(), QStringLiteral("赵安全"));
    // Compared with the label the model gives, so rewording a role's label doesn't break this
    // test.
    QCOMPARE(drawer->findChild<QLabel*>(QStringLiteral("drawerUserRole"))->text(), User::labelOf(QStringLiteral("safety_officer")));

    for (QWidget* row : drawer->rows()) {
        auto* tile = qobject_cast<HomeDrawerTile*>(row);
        if (!tile)
            continue;
        ColorRole expected = ColorRole::Gold;
        if (tile->text() == u"隐患闭环" || tile->text() == u"考核通报")
            expected = ColorRole::Danger;
        else if (tile->text() == u"消息通知")
            expected = ColorRole::Text2;
        // The entry's title is the failure message; without it a wrong colour in this loop
        // wouldn't say which row it was.
        QVERIFY2(tile->iconColor().isRole(expected), qPrintable(tile->text()));
    }
    QVERIFY(drawer->signOutRow()->iconColor().isRole(ColorRole::Danger));
}

void HomeDrawerTest::entriesCloseThenOpen_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("pages"); // the router's page stack after the tap

    // The drawer closes and the stack stays as it was: "首页" must not put a second /home above the
    // first.
    QTest::newRow("首页: nothing pushed") << "driver" << "首页" << QStringList{"/home"};
    QTest::newRow("built: pushed above home") << "driver" << "我的报修" << QStringList{"/home", "/repair/my-orders"};
    QTest::newRow("shop") << "repair_shop" << "待接工单" << QStringList{"/home", "/repair/pending-accept"};
    QTest::newRow("notifications") << "admin" << "消息通知" << QStringList{"/home", "/notifications"};
    // Not built yet: pushed all the same, onto the router's not-found view.
    QTest::newRow("not built") << "driver" << "每日一测" << QStringList{"/home", "/admin/quiz"};
}

void HomeDrawerTest::entriesCloseThenOpen()
{
    QFETCH(QString, role);
    QFETCH(QString, entry);
    QFETCH(QStringList, pages);

    hometest::World w;
    // A QPointer, because the drawer may be destroyed during the wait below; the condition tests
    // it for null before calling isClosed().
    QPointer<HomeDrawer> drawer = w.openDrawer(role);
    QVERIFY(drawer);
    HomeDrawerTile* tile = drawerTile(drawer, entry);
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return !drawer || drawer->isClosed(); }));
    // Checked with no further wait: by the time the drawer counts as closed, the page must already
    // be on the stack.
    QCOMPARE(w.router()->pageLocations(), pages);
    // Runs deletions put off with deleteLater() now, so that the next check can tell a drawer that
    // is really freed from one that is merely closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!drawer);
    testsupport::finishRequests(w.root.get());
}

void HomeDrawerTest::keysAndScreenReaderWorkAsTheMouse_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Space") << "Space";
    QTest::newRow("accessibility action") << "action";
}

void HomeDrawerTest::keysAndScreenReaderWorkAsTheMouse()
{
    QFETCH(QString, how);
    // Presses a control in the way the row names. The accessibility action goes through the
    // control's interface and moves no focus; the key variants focus the control first. A failed
    // check inside leaves the lambda, not the test.
    const auto press = [&how](QWidget* control) {
        if (how == u"action") {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
            QVERIFY(iface && iface->actionInterface());
            iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            return;
        }
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, how == u"Enter" ? Qt::Key_Return : Qt::Key_Space);
    };

    hometest::World w;
    // Signs in without openDrawer(), which would click the button with the mouse and so skip the
    // very path under test.
    QVERIFY(w.signInAs(QStringLiteral("driver"), QStringLiteral("张师傅")));
    auto* menu = w.home()->findChild<QToolButton*>(QStringLiteral("homeDrawerButton"));
    QVERIFY(menu);
    // Needed for the accessibility row, where press() sets no focus: the last check expects the
    // focus to return to this button, so it has to start there.
    menu->setFocus(Qt::TabFocusReason);
    press(menu);
    QPointer<HomeDrawer> drawer;
    QVERIFY(w.waitUntil([&] {
        // Looked up on each pass, since the drawer may not exist yet right after the press; the
        // visibility check then waits for it to be shown.
        drawer = w.root->findChild<HomeDrawer*>();
        return drawer && drawer->isVisible();
    }));
    // The drawer takes the keys.
    QVERIFY(QApplication::focusWidget() && drawer->isAncestorOf(QApplication::focusWidget()));
    // The menu button under the drawer, out of the mouse's reach, is still in the accessibility
    // tree: pressed there it opens no second drawer.
    QAccessible::queryAccessibleInterface(menu)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Qt animates this press: the button goes down and the click comes with its release a moment
    // later. Counting entries sooner would pass before a second drawer had any chance to open.
    QVERIFY(w.waitUntil([&] { return !menu->isDown(); }));
    // Home and the drawer. entryCount() includes the drawer, while pageLocations() lists pages
    // alone.
    QCOMPARE(w.router()->entryCount(), 2);

    // An entry does what a click does: the drawer closes, then its page opens above home.
    press(drawerTile(drawer, QStringLiteral("我的报修")));
    QVERIFY(w.waitUntil([&] { return !drawer || drawer->isClosed(); }));
    // The same stack as the mouse gives for this entry in entriesCloseThenOpen().
    QCOMPARE(w.router()->pageLocations(), (QStringList{"/home", "/repair/my-orders"}));
    // Back home, no drawer is left beneath, and the keys are on the menu button again.
    QVERIFY(w.router()->pop());
    // One entry means home alone; a drawer left under the page would make it two.
    QCOMPARE(w.router()->entryCount(), 1);
    QCOMPARE(QApplication::focusWidget(), menu);
    testsupport::finishRequests(w.root.get());
}

void HomeDrawerTest::signOutShowsTheSignInPage()
{
    hometest::World w;
    QPointer<HomeDrawer> drawer = w.openDrawer(QStringLiteral("admin"));
    QVERIFY(drawer);
    // Taken while home is still the current page: w.home() searches that page, so after sign-out
    // it could no longer lead to the old one.
    QPointer<HomePage> home = w.home();
    QTest::mouseClick(drawer->signOutRow(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.router()->location() == u"/login"; }));
    QVERIFY(!w.store->read(authProvider).state().isLoggedIn);
    // Sign-in takes the place of home and isn't pushed above it, so going back can't return to the
    // signed-out user's page.
    QCOMPARE(w.router()->pageLocations(), QStringList{"/login"});
    // The drawer is gone with the home page.
    QVERIFY(!drawer || drawer->isClosed());
    // Both pointers are checked after the put-off deletions have run, so a page or drawer kept
    // alive by something else would show up here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!drawer);
    QVERIFY(!home);
}

VARDELO_TEST_MAIN(HomeDrawerTest)
#include "home_drawer_test.moc"
