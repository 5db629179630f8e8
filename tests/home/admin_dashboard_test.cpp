// The management dashboard (admin, ops, dept_leader) against the fake server: the layout by the
// window's width, the body by the summary query's three states, the strip, the approval,
// maintenance and assessment alerts, the badges, every shortcut's place and route per role and
// layout, the dashboard's own refresh and the realtime reload.
#include "home/management_helpers.h"
#include "pages/home/admin_dashboard.h"
#include "providers/realtime_provider.h"
#include "support/test_main.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/shortcut_cards.h"
#include "pages/home/widgets/dash_cards.h"

#include <QPointer>

using namespace hometest;

namespace {

// Reading order of the wide layout, 23 titles in all. The test compares the list as a whole, so
// moving a card fails just as dropping one does.
const QStringList kAdminPcOrder{
    "在编车辆档案", "单车核算", "保养管理", "人员管理", "值班报备", "任务看板", "调度工作台", "维修进度",
    "维修数据导出", "数据备份", "点检记录", "修理厂管理", "配件管理", "员工出勤信息", "员工作业工时",
    "车辆工时统计", "车辆位置全览", "系统配置", "用车审批", "隐患闭环", "天气预警", "建议收件箱", "数字员工"};

// The narrow layout row by row. These rows hold 21 cards; 数据备份 and 系统配置 are missing because they
// are shown as slim rows, which brings the total back to the 23 of the wide layout.
const QList<QStringList> kAdminMobileRows{
    {"维修进度", "维修数据导出"},
    {"在编车辆档案", "车辆位置全览", "用车审批"},
    {"配件管理", "保养管理"},
    {"点检记录", "员工出勤信息", "员工作业工时"},
    {"车辆工时统计", "单车核算"},
    {"人员管理", "修理厂管理"},
    {"隐患闭环", "数字员工"},
    {"天气预警", "值班报备", "任务看板"},
    {"调度工作台", "建议收件箱"},
};

// Expected route by visible title, for both layouts and all three roles. Several titles may share
// a route, as 单车核算 and 本月费用 do. The approval alert is left out because its title and route depend
// on the role, and 正常车辆 because it takes no tap.
const QHash<QString, QString> kAdminRoutes{
    {"在编车辆档案", "/vehicle-archive/list"}, {"单车核算", "/ledger"},
    {"保养管理", "/ledger/maintenance"},       {"人员管理", "/admin/users"},
    {"值班报备", "/duty/report"},              {"任务看板", "/tasks/board"},
    {"调度工作台", "/dispatch/workspace"},     {"维修进度", "/repair/all-orders"},
    {"维修数据导出", "/admin/export"},         {"数据备份", "/admin/backup"},
    {"点检记录", "/inspection/all-records"},   {"修理厂管理", "/admin/shops"},
    {"配件管理", "/inspection/parts"},         {"员工出勤信息", "/inspection/attendance-report"},
    {"员工作业工时", "/inspection/work-hours"}, {"车辆工时统计", "/inspection/vehicle-work-stats"},
    {"车辆位置全览", "/inspection/vehicle-locations"}, {"系统配置", "/admin/config"},
    {"用车审批", "/machinery/pending"},        {"隐患闭环", "/hazard/list"},
    {"天气预警", "/weather"},                  {"建议收件箱", "/suggestions"},
    {"数字员工", "/digital-staff/reports"},
    // The strip and the alerts.
    {"总车辆", "/vehicle-archive/list"},       {"维修中", "/repair/all-orders"},
    {"本月报修", "/repair/all-orders"},        {"本月费用", "/ledger"},
    {"保养预警", "/ledger/maintenance"},
};

// Reads the subtitle from the card's accessible description. Empty can mean a card without a
// subtitle or no such card, so an expected empty result only counts together with a check that the
// title is there.
QString subtitleOf(ManagementWorld& w, const QString& title)
{
    QAbstractButton* card = w.shortcut(title);
    return card ? card->accessibleDescription() : QString();
}

} // namespace

// Each test builds its own ManagementWorld, so server answers, request counts and provider state
// do not carry over. An answer must be registered before the step that fetches it: signing in, a
// refresh or a realtime event. Results are then awaited with waitUntil or settled, since they
// arrive through the event loop.
class AdminDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutFollowsTheWindowWidth();
    void shortcutsByRoleAndLayout_data();
    void shortcutsByRoleAndLayout();
    void stripAndBadges();
    void approvalAndAssessmentAlerts_data();
    void approvalAndAssessmentAlerts();
    void maintenanceAlert_data();
    void maintenanceAlert();
    void bodyFollowsTheSummaryQuery();
    void refreshReloadsSummaryAndMaintenance();
    void orderEventReloadsTheFigures();
};

// Checks both sides of the breakpoint: 600 is still wide and 599 is narrow. Crossing it must swap
// the layout inside the existing dashboard, neither building a new one nor asking the server
// again.
void AdminDashboardTest::layoutFollowsTheWindowWidth()
{
    ManagementWorld w;
    QVERIFY(w.start(QStringLiteral("admin"), 600));
    // Turns null if the dashboard is destroyed, so the comparison at the end also catches a
    // rebuild during a resize.
    QPointer<ManagementDashboard> dash = w.dash();
    QVERIFY(qobject_cast<AdminHomeDashboard*>(dash.data()));
    QVERIFY(dash->isWide());
    QCOMPARE(w.shown<FeatureCardWide>().size(), 23);

    // One logical pixel less: the narrow layout, in the same dashboard.
    w.root->resize(599, 900);
    // Waits for the container to be visible as well as for the flag, so the card counts below are
    // not taken halfway through the switch.
    QVERIFY(w.waitUntil([&] { return !dash->isWide() && !w.shown<QWidget>(QStringLiteral("mobileLayout")).isEmpty(); }));
    QVERIFY(w.shown<FeatureCardWide>().isEmpty());
    // 21 cards and 2 slim rows make up the same 23 shortcuts as in the wide layout.
    QCOMPARE(w.shown<FeatureCard>().size(), 21);
    QCOMPARE(w.shown<SlimEntryRow>().size(), 2);
    w.root->resize(1280, 900);
    QVERIFY(w.waitUntil([&] { return dash->isWide() && !w.shown<QWidget>(QStringLiteral("pcLayout")).isEmpty(); }));
    QCOMPARE(w.dash(), dash.data());
    // Still the one request from the start: neither resize fetched the summary again.
    QCOMPARE(w.server.count("GET", kAdminDashboardPath), 1);
}

void AdminDashboardTest::shortcutsByRoleAndLayout_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("width");
    // Three roles at two widths give six rows. 1280 and 400 lie well away from the breakpoint,
    // which has its own test.
    for (const char* role : {"admin", "ops", "dept_leader"}) {
        QTest::addRow("%s wide", role) << QString::fromLatin1(role) << 1280;
        QTest::addRow("%s narrow", role) << QString::fromLatin1(role) << 400;
    }
}

void AdminDashboardTest::shortcutsByRoleAndLayout()
{
    QFETCH(QString, role);
    QFETCH(int, width);
    ManagementWorld w;
    QVERIFY(w.start(role, width));
    // Repeats the dashboard's breakpoint, so it has to change together with it.
    const bool wide = width >= 600;
    QCOMPARE(w.dash()->isWide(), wide);
    if (wide) {
        QCOMPARE(w.cardTitles(), kAdminPcOrder);
        QVERIFY(w.slimTitles().isEmpty());
        QCOMPARE(subtitleOf(w, "维修进度"), QStringLiteral("查看/追溯"));
        QCOMPARE(subtitleOf(w, "维修数据导出"), QStringLiteral("维修工单/费用报表Excel"));
        QCOMPARE(subtitleOf(w, "数据备份"), QStringLiteral("备份/恢复数据库"));
    } else {
        QCOMPARE(w.cardRows(), kAdminMobileRows);
        QCOMPARE(w.slimTitles(), (QStringList{"数据备份", "系统配置"}));
        QCOMPARE(subtitleOf(w, "维修进度"), QStringLiteral("全部维修工单及进度"));
        QCOMPARE(subtitleOf(w, "维修数据导出"), QStringLiteral("工单/费用报表Excel"));
    }
    // Narrow, this shortcut is a slim row without a subtitle. The slimTitles check above has
    // already shown that the row exists, so the empty text cannot come from a missing one.
    QCOMPARE(subtitleOf(w, "系统配置"), wide ? QStringLiteral("油价/台班/阈值") : QString());

    // Every shortcut and every tappable cell pushes its route over home.
    QCOMPARE(w.firstWrongTap(kAdminRoutes), QString());
    // A dept_leader approves at another stage than admin and ops, with a different alert title and
    // a different route.
    const QString approvals = role == u"dept_leader" ? "/repair/pending-dept-approval" : "/repair/pending-approval";
    QVERIFY(w.tapPushes(w.alert(role == u"dept_leader" ? "维修待审批" : "待审批报价"), approvals));
    // The cell without a route takes no tap.
    QVERIFY(w.settled());
    // Sent only after the previous page has settled, so that the click reaches the dashboard. With
    // /home alone in the page list afterwards, the tap pushed nothing.
    QTest::mouseClick(w.stat("正常车辆"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(w.router()->pageLocations(), QStringList{"/home"});
}

// Compares the strip's values and colours and the shortcut badges for a full, an empty and a
// partly filled summary. Badges draw on two queries: 保养管理 on the maintenance list, 配件管理 and 隐患闭环
// on the summary.
void AdminDashboardTest::stripAndBadges()
{
    struct Case {
        Json summary;
        QStringList values;
        ColorRole repairing;
        QString maint, parts, hazard; // badges
    };
    // Cost is rounded to whole yuan and grouped by thousands: 12345.6 gives ¥12,346 and 0.4 gives
    // ¥0. The repairing figure turns to the danger colour above 0. A badge needs a positive
    // number, so 0 and -1 both leave it empty. The maintenance badge is 3 in each case, from the
    // answer set in the loop.
    const QList<Case> cases{
        {{{"totalVehicles", 24}, {"normalVehicles", 19}, {"repairingCount", 0}, {"monthCount", 9},
          {"monthlyCost", 12345.6}, {"partsLowStock", 2}, {"hazardOverdue", 1}},
         {"24", "19", "0", "9", "¥12,346"}, ColorRole::Text, "3", "2", "1"},
        // Missing numbers count as 0 and show no badge.
        {Json::object(), {"0", "0", "0", "0", "¥0"}, ColorRole::Text, "3", "", ""},
        {{{"repairingCount", 2}, {"monthlyCost", 0.4}, {"partsLowStock", 0}, {"hazardOverdue", -1}},
         {"0", "0", "2", "0", "¥0"}, ColorRole::Danger, "3", "", ""},
    };
    for (const Case& c : cases) {
        // One vehicle overdue and two due soon; the badge shows their sum, 3.
        ManagementWorld w(summaryAnswer(c.summary), maintenanceAnswer(1, 2));
        QVERIFY(w.start(QStringLiteral("ops")));
        QCOMPARE(w.statLabels(), (QStringList{"总车辆", "正常车辆", "维修中", "本月报修", "本月费用"}));
        QStringList values;
        for (const QString& label : w.statLabels())
            values << w.stat(label)->value();
        QCOMPARE(values, c.values);
        QVERIFY(w.stat("维修中")->color().isRole(c.repairing));
        QVERIFY(w.stat("正常车辆")->color().isRole(ColorRole::Success));
        QVERIFY(w.stat("本月费用")->color().isRole(ColorRole::Danger));
        QVERIFY(w.stat("总车辆")->color().isRole(ColorRole::Text));
        QCOMPARE(w.badgeOf("保养管理"), c.maint);
        QCOMPARE(w.badgeOf("配件管理"), c.parts);
        QCOMPARE(w.badgeOf("隐患闭环"), c.hazard);
        // This shortcut carries no badge in any of the cases.
        QCOMPARE(w.badgeOf("用车审批"), QString());
    }
}

// The count that a role must not use is often set to another non-zero number, so reading the wrong
// field gives a visibly wrong message instead of passing by chance.
void AdminDashboardTest::approvalAndAssessmentAlerts_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("approval");     // pendingApprovalCount
    QTest::addColumn<int>("deptApproval"); // pendingDeptApprovalCount
    QTest::addColumn<int>("assessment");   // pendingAssessmentCount
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<QString>("approvalMessage");
    QTest::addColumn<int>("approvalColor");
    QTest::addColumn<QString>("approvalCount");
    QTest::addColumn<QString>("assessmentMessage"); // empty: no assessment card
    QTest::addColumn<int>("assessmentColor");

    // Titles in display order, the approval alert first; the test relies on that to pick its card.
    const QStringList quoteAlerts{"待审批报价", "保养预警"};
    const QStringList deptAlerts{"维修待审批", "保养预警", "考核审批"};
    const int success = int(ColorRole::Success);
    const int warning = int(ColorRole::Warning);
    // The general count is 5 while the department's is 0. The card must say that nothing is
    // waiting, in the success colour and without a number.
    QTest::newRow("dept_leader reads its own count") << "dept_leader" << 5 << 0 << 0 << deptAlerts << "暂无待审批"
                                                     << success << "" << "暂无待审批考核" << success;
    QTest::newRow("dept_leader with approvals and assessments")
        << "dept_leader" << 0 << 4 << 2 << deptAlerts << "4 条待审批" << warning << "4" << "2 条考核待审批" << warning;
    // Takes 3 from the general count and ignores the department's 7. Three assessments are waiting
    // in the answer, yet no card may appear. The closing 0 is a filler that is never compared.
    QTest::newRow("admin never sees assessments") << "admin" << 3 << 7 << 3 << quoteAlerts << "3 条待审批" << warning
                                                  << "3" << "" << 0;
    QTest::newRow("ops as admin") << "ops" << 0 << 7 << 3 << quoteAlerts << "暂无待审批" << success << "" << "" << 0;
}

void AdminDashboardTest::approvalAndAssessmentAlerts()
{
    QFETCH(QString, role);
    QFETCH(int, approval);
    QFETCH(int, deptApproval);
    QFETCH(int, assessment);
    QFETCH(QStringList, alerts);
    QFETCH(QString, approvalMessage);
    QFETCH(int, approvalColor);
    QFETCH(QString, approvalCount);
    QFETCH(QString, assessmentMessage);
    QFETCH(int, assessmentColor);
    ManagementWorld w(summaryAnswer({{"pendingApprovalCount", approval},
                                     {"pendingDeptApprovalCount", deptApproval},
                                     {"pendingAssessmentCount", assessment}}));
    QVERIFY(w.start(role, 400));
    // Compares the complete list, so an assessment card shown to the wrong role fails here, before
    // the early return below.
    QCOMPARE(w.alertTitles(), alerts);
    AlertCard* card = w.alert(alerts.first());
    QCOMPARE(card->message(), approvalMessage);
    QVERIFY(card->color().isRole(ColorRole(approvalColor)));
    QCOMPARE(card->countText(), approvalCount);
    QVERIFY(card->hasChevron());
    QVERIFY(w.tapPushes(card, role == u"dept_leader" ? "/repair/pending-dept-approval" : "/repair/pending-approval"));
    QVERIFY(w.settled());
    // Nothing more to check for roles without the card; looking it up would find none.
    if (assessmentMessage.isEmpty())
        return;
    AlertCard* assess = w.alert("考核审批");
    QCOMPARE(assess->message(), assessmentMessage);
    QVERIFY(assess->color().isRole(ColorRole(assessmentColor)));
    // A count of zero is shown as no number at all, not as "0".
    QCOMPARE(assess->countText(), assessment > 0 ? QString::number(assessment) : QString());
    QVERIFY(w.tapPushes(assess, "/safety/assessment/pending"));
}

// Covers the alert's message, colour and number for overdue, due soon, all in order, failed and
// still loading. Failure and loading leave the number empty, so an unknown state is not shown as a
// count.
void AdminDashboardTest::maintenanceAlert_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<bool>("held"); // the answer held back while the test looks
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("count"); // also the 保养管理 badge

    // With 2 overdue and 3 due soon the message speaks of the 2 alone, while the number and the
    // badge add up to 5.
    QTest::newRow("overdue first") << maintenanceAnswer(2, 3) << 200 << false << "2 辆车保养过期，请及时处理"
                                   << int(ColorRole::Warning) << "5";
    QTest::newRow("soon only") << maintenanceAnswer(0, 4) << 200 << false << "4 辆车即将保养" << int(ColorRole::Warning)
                               << "4";
    QTest::newRow("all in order") << maintenanceAnswer(0, 0) << 200 << false << "所有车辆保养正常"
                                  << int(ColorRole::Success) << "";
    // The HTTP status is 200 and the refusal sits in the body's code. It must end in the same
    // message as the 502 in the next row, not in the server's own msg.
    QTest::newRow("refused") << QByteArray(R"({"code":500,"msg":"没有权限"})") << 200 << false
                             << "保养数据查询失败，请下拉刷新重试" << int(ColorRole::Danger) << "";
    QTest::newRow("server down") << QByteArray("{}") << 502 << false << "保养数据查询失败，请下拉刷新重试"
                                 << int(ColorRole::Danger) << "";
    // The held answer would report 2 overdue vehicles. Until it is let through, the card says it
    // is checking and gives no number.
    QTest::newRow("first load") << maintenanceAnswer(2, 0) << 200 << true << "正在检查保养状态..."
                                << int(ColorRole::Success) << "";
}

void AdminDashboardTest::maintenanceAlert()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, httpStatus);
    QFETCH(bool, held);
    QFETCH(QString, message);
    QFETCH(int, color);
    QFETCH(QString, count);
    ManagementWorld w(summaryAnswer({{"totalVehicles", 5}}));
    const auto gate = FakeGate::create();
    // Registered before signing in, so that the first request already meets this answer. Without a
    // gate the answer goes out at once.
    w.server.on("GET", kMaintenanceListPath, FakeResponse::json(answer, httpStatus).heldBy(held ? gate : nullptr));
    w.root->resize(900, 900);
    QVERIFY(w.signInAs(QStringLiteral("admin")));
    // The maintenance query never holds the body back.
    QVERIFY(w.waitUntil([&] {
        // A held query keeps fetching, so there the card alone is enough to go on. In the other
        // rows the fetch must be over, or the loading message would be compared with the final
        // one.
        return w.alert("保养预警") && (held || !w.store->read(maintenanceAlertCountsProvider).isFetching());
    }));
    QCoreApplication::processEvents();
    // The summary's figure is on screen even in the row where the maintenance answer is still held
    // back.
    QCOMPARE(w.stat("总车辆")->value(), QStringLiteral("5"));
    AlertCard* card = w.alert("保养预警");
    QCOMPARE(card->message(), message);
    QVERIFY(card->color().isRole(ColorRole(color)));
    QCOMPARE(card->countText(), count);
    // Alert and shortcut badge must show the same number, as both describe the same query.
    QCOMPARE(w.badgeOf("保养管理"), count);
    // Lets a held answer go before the test ends; in the other rows nothing is waiting on the
    // gate.
    gate->open();
}

// Takes one dashboard through loading, data, failed reload, second failure and recovery. Gates
// hold the answers back, so that what is shown during a reload can be looked at before the outcome
// arrives.
void AdminDashboardTest::bodyFollowsTheSummaryQuery()
{
    ManagementWorld w;
    // First load: the spinner only.
    const auto first = FakeGate::create();
    w.server.on("GET", kAdminDashboardPath, FakeResponse::json(summaryAnswer({{"totalVehicles", 3}})).heldBy(first));
    w.root->resize(900, 700);
    QVERIFY(w.signInAs(QStringLiteral("admin")));
    QVERIFY(w.waitUntil([&] { return w.showsSpinner(); }));
    // Neither strip nor alerts may show yet, as placeholder zeros would read as real figures.
    QVERIFY(w.shown<StatValueItem>().isEmpty());
    QVERIFY(w.shown<AlertCard>().isEmpty());
    first->open();
    QVERIFY(w.settled());
    QVERIFY(!w.showsSpinner());
    QCOMPARE(w.stat("总车辆")->value(), QStringLiteral("3"));

    // A reload keeps the sections until its answer.
    const auto refusal = FakeGate::create();
    w.server.on("GET", kAdminDashboardPath, FakeResponse::json(R"({"code":500})").heldBy(refusal));
    // A manual refresh replaces the dashboard widget. The pointer going null and a new dashboard
    // being found together show that the refresh took place.
    QPointer<ManagementDashboard> before = w.dash();
    QTest::keyClick(before.data(), Qt::Key_F5);
    QVERIFY(w.waitUntil([&] { return before.isNull() && w.dash(); }));
    QCoreApplication::processEvents();
    // The new dashboard finds the query reloading, with the earlier value kept. That is why 3
    // stays on screen and no spinner appears.
    QVERIFY(w.store->read(adminDashboardProvider).isReloading());
    QVERIFY(!w.showsSpinner());
    QCOMPARE(w.stat("总车辆")->value(), QStringLiteral("3"));
    refusal->open();
    // The refusal without a msg: the message alone, without any prefix, and nothing else.
    QVERIFY(w.waitUntil([&] { return !w.failureText().isEmpty(); }));
    // The refusal brought no msg, so the built-in text stands in. The later refusal with a msg
    // shows the server's words instead.
    QCOMPARE(w.failureText(), QStringLiteral("获取仪表盘失败"));
    QVERIFY(w.shown<StatValueItem>().isEmpty() && w.shown<AlertCard>().isEmpty() && w.shown<FeatureCard>().isEmpty());
    // The cast gives null for a label of another type, so the pointer is tested before its colour
    // is read.
    auto* failure = qobject_cast<DashText*>(w.shown<QLabel>(QStringLiteral("dashboardFailure")).first());
    QVERIFY(failure && failure->color().isRole(ColorRole::Danger));
    QCoreApplication::processEvents(); // the scroll range follows the new content
    QVERIFY(w.root->grab().save(testsupport::outputDir() + QStringLiteral("/home_admin_failed.png")));

    // A refresh on the failure keeps it until the answer, then shows the new failure ...
    const auto second = FakeGate::create();
    w.server.on("GET", kAdminDashboardPath, FakeResponse::json(R"({"code":403,"msg":"无权查看"})").heldBy(second));
    before = w.dash();
    // Uses the home page's button this time, where the reload before used F5; both must replace
    // the dashboard.
    w.home()->refreshButton()->click();
    QVERIFY(w.waitUntil([&] { return before.isNull() && w.dash(); }));
    QCoreApplication::processEvents();
    QVERIFY(w.store->read(adminDashboardProvider).isReloading());
    QVERIFY(!w.showsSpinner());
    // The earlier failure stays up while the second answer is held, just as the sections did
    // during the first reload.
    QCOMPARE(w.failureText(), QStringLiteral("获取仪表盘失败"));
    second->open();
    QVERIFY(w.waitUntil([&] { return w.failureText() == u"无权查看"; }));

    // ... or the sections.
    w.server.on("GET", kAdminDashboardPath, FakeResponse::json(summaryAnswer({{"totalVehicles", 8}})));
    QTest::keyClick(w.dash(), Qt::Key_F5);
    // The strip is absent while the failure is shown, so the cell is tested for null before its
    // value is read.
    QVERIFY(w.waitUntil([&] { return w.stat("总车辆") && w.stat("总车辆")->value() == u"8"; }));
    QVERIFY(w.failureText().isEmpty());
}

// One F5 must fetch both queries again. Request counts are taken beforehand and compared with
// "greater than", so the test does not depend on how many requests the start itself made.
void AdminDashboardTest::refreshReloadsSummaryAndMaintenance()
{
    ManagementWorld w(summaryAnswer(), maintenanceAnswer(0, 0));
    QVERIFY(w.start(QStringLiteral("dept_leader")));
    const int summaries = w.server.count("GET", kAdminDashboardPath);
    const int maintenance = w.server.count("GET", kMaintenanceListPath);
    // The vehicle becomes overdue only now, so a "1" on the alert can come only from a new
    // maintenance request.
    w.server.on("GET", kMaintenanceListPath, FakeResponse::json(maintenanceAnswer(1, 0)));
    QTest::keyClick(w.dash(), Qt::Key_F5);
    QVERIFY(w.waitUntil([&] { return w.alert("保养预警") && w.alert("保养预警")->countText() == u"1"; }));
    QVERIFY(w.server.count("GET", kAdminDashboardPath) > summaries);
    QVERIFY(w.server.count("GET", kMaintenanceListPath) > maintenance);
}

// The event only prompts the reload; the new figure of 2 comes from fetching the summary again.
// Unlike a manual refresh, this must leave the dashboard widget in place.
void AdminDashboardTest::orderEventReloadsTheFigures()
{
    ManagementWorld w(summaryAnswer({{"pendingApprovalCount", 0}}));
    QVERIFY(w.start(QStringLiteral("admin")));
    // Starts the realtime side with the signed-in session. The test then waits for the socket,
    // since an event sent before it is connected would reach nobody.
    w.store->read(realtimeControllerProvider).syncAuth(true, w.store->read(authProvider).state().session);
    QVERIFY(w.server.waitForWebSockets(1));
    QPointer<ManagementDashboard> dash = w.dash();
    // Changed before the event goes out, so the reload it causes cannot pick up the old answer
    // with 0.
    w.server.on("GET", kAdminDashboardPath, FakeResponse::json(summaryAnswer({{"pendingApprovalCount", 2}})));
    w.server.sendText(QStringLiteral(R"({"event":"order_updated","data":{"orderId":55}})"));
    QVERIFY(w.waitUntil([&] { return w.alert("待审批报价") && w.alert("待审批报价")->countText() == u"2"; }));
    // Without a refresh: the same dashboard.
    QCOMPARE(w.dash(), dash.data());
}

VARDELO_TEST_MAIN(AdminDashboardTest)
#include "admin_dashboard_test.moc"
