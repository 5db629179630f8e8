// The leader's dashboard against the fake server: its strip with the applications waiting for
// assignment (loading, counted, failed), the quote alert, the badges, every shortcut's place
// and route per layout, what it never shows, and its own refresh (not the maintenance list).
#include "home/management_helpers.h"
#include "pages/home/leader_dashboard.h"
#include "support/test_main.h"
#include "pages/home/widgets/shortcut_cards.h"
#include "pages/home/widgets/dash_cards.h"

#include <QPointer>

using namespace hometest;

namespace {

// The 22 titles in reading order for the wide layout, compared as one list, so a swapped pair
// fails as surely as a missing card.
const QStringList kLeaderPcOrder{
    "全部工单", "维修数据导出", "在编车辆档案", "配件管理", "修理厂管理", "点检记录", "员工出勤", "员工作业工时",
    "车辆工时统计", "车辆位置全览", "用车审批", "隐患闭环", "天气预警", "值班报备", "任务看板", "调度工作台",
    "建议收件箱", "单车核算", "保养管理", "数据备份", "系统配置", "数字员工"};

// The narrow layout row by row. These rows hold 19 titles; the other three of the 22 appear as
// slim cards and are checked separately.
const QList<QStringList> kLeaderMobileRows{
    {"全部工单", "维修数据导出"},
    {"在编车辆档案", "车辆位置全览", "用车审批"},
    {"配件管理", "保养管理"},
    {"点检记录", "员工出勤", "员工作业工时"},
    {"车辆工时统计", "单车核算"},
    {"隐患闭环", "数字员工"},
    {"天气预警", "值班报备", "任务看板"},
    {"调度工作台", "建议收件箱"},
};

// Looks up the route by the title on the card, so a renamed title needs a change here as well as
// in the lists above. Several titles may share a route: "用车审批" and "待指派用车" both lead to
// "/machinery/pending".
const QHash<QString, QString> kLeaderRoutes{
    {"全部工单", "/repair/all-orders"},        {"维修数据导出", "/admin/export"},
    {"在编车辆档案", "/vehicle-archive/list"}, {"配件管理", "/inspection/parts"},
    {"修理厂管理", "/admin/shops"},            {"点检记录", "/inspection/all-records"},
    {"员工出勤", "/inspection/attendance-report"}, {"员工作业工时", "/inspection/work-hours"},
    {"车辆工时统计", "/inspection/vehicle-work-stats"}, {"车辆位置全览", "/inspection/vehicle-locations"},
    {"用车审批", "/machinery/pending"},        {"隐患闭环", "/hazard/list"},
    {"天气预警", "/weather"},                  {"值班报备", "/duty/report"},
    {"任务看板", "/tasks/board"},              {"调度工作台", "/dispatch/workspace"},
    {"建议收件箱", "/suggestions"},            {"单车核算", "/ledger"},
    {"保养管理", "/ledger/maintenance"},       {"数据备份", "/admin/backup"},
    {"系统配置", "/admin/config"},             {"数字员工", "/digital-staff/reports"},
    // The strip and the alert.
    {"本月报修", "/repair/all-orders"},        {"本月费用", "/ledger"},
    {"维修中", "/repair/all-orders"},          {"总车辆", "/vehicle-archive/list"},
    {"待指派用车", "/machinery/pending"},      {"待审批报价", "/repair/pending-approval"},
};

} // namespace

// Signs in as a leader in a ManagementWorld, whose fake server answers the summary, the
// maintenance list and the list of pending applications. The strip draws on two of them: the
// summary gives four figures, and the pending list gives the fifth, which has its own loading and
// failure states. Cards are found by their visible titles. A refresh through the page can replace
// the dashboard, so cards are looked up anew after it and not kept.
class LeaderDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortcutsByLayout_data();
    void shortcutsByLayout();
    void stripQuoteAlertAndBadges();
    void waitingForAssignment_data();
    void waitingForAssignment();
    void refreshReloadsSummaryAndPendingList();
};

// The two sides of the switch: 600 is the first wide width and 599 the last narrow one.
void LeaderDashboardTest::shortcutsByLayout_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("600 wide") << 600;
    QTest::newRow("599 wide") << 599;
}

// Checks the order of the cards for the row's width and then taps through them.
void LeaderDashboardTest::shortcutsByLayout()
{
    QFETCH(int, width);
    ManagementWorld w;
    QVERIFY(w.start(QStringLiteral("leader"), width));
    QVERIFY(qobject_cast<LeaderDashboard*>(w.dash()));
    const bool wide = width >= 600;
    QCOMPARE(w.dash()->isWide(), wide);
    if (wide) {
        QCOMPARE(w.cardTitles(), kLeaderPcOrder);
        // All shortcuts use the wide card here, and the slim ones must be gone, so that none
        // appears twice.
        QCOMPARE(w.shown<FeatureCardWide>().size(), 22);
        QVERIFY(w.slimTitles().isEmpty());
    } else {
        QCOMPARE(w.cardRows(), kLeaderMobileRows);
        QCOMPARE(w.slimTitles(), (QStringList{"修理厂管理", "数据备份", "系统配置"}));
    }
    // Comes back empty when the taps lead where the table says; otherwise the text names the first
    // that doesn't, which shows up in the failure.
    QCOMPARE(w.firstWrongTap(kLeaderRoutes), QString());
}

// Runs the same dashboard without and with quotes waiting. The other figures differ from one
// another where it matters, so a card reading the wrong field shows the wrong number.
void LeaderDashboardTest::stripQuoteAlertAndBadges()
{
    struct Case {
        int quotes;
        QString message;
        ColorRole color;
        QString count;
    };
    const QList<Case> cases{
        {0, "暂无待审批报价", ColorRole::Success, ""},
        {3, "3 条报价待审批", ColorRole::Danger, "3"},
    };
    // A new world for each case, since the summary is fixed when the world is built.
    for (const Case& c : cases) {
        // The counts of the other approval levels never show here.
        ManagementWorld w(summaryAnswer({{"pendingApprovalCount", c.quotes},
                                         {"pendingDeptApprovalCount", 6},
                                         {"pendingAssessmentCount", 4},
                                         {"monthCount", 9},
                                         {"monthlyCost", 12345.6},
                                         {"repairingCount", 1},
                                         {"totalVehicles", 24},
                                         {"normalVehicles", 19},
                                         {"partsLowStock", 2},
                                         {"hazardOverdue", 0}}),
                          maintenanceAnswer(1, 1), pendingAnswer(0));
        QVERIFY(w.start(QStringLiteral("leader")));
        // The order of the strip is checked first, because the values below are gathered in that
        // same order.
        QCOMPARE(w.statLabels(), (QStringList{"本月报修", "本月费用", "维修中", "总车辆", "待指派用车"}));
        QStringList values;
        for (const QString& label : w.statLabels())
            values << w.stat(label)->value();
        // The cost is rounded to whole yuan and grouped by thousands, so 12345.6 reads "¥12,346".
        // The vehicles show the total of 24 and not the 19 normal ones.
        QCOMPARE(values, (QStringList{"9", "¥12,346", "1", "24", "0"}));
        // One vehicle in repair is enough for the danger colour.
        QVERIFY(w.stat("维修中")->color().isRole(ColorRole::Danger));
        // A single alert: no maintenance or assessment card.
        QCOMPARE(w.alertTitles(), QStringList{"待审批报价"});
        AlertCard* quote = w.alert("待审批报价");
        QCOMPARE(quote->message(), c.message);
        QVERIFY(quote->color().isRole(c.color));
        // With no quotes the alert stays but turns to the success colour and has no count, not
        // even a "0".
        QCOMPARE(quote->countText(), c.count);
        // The maintenance answer holds one and one, and the badge shows their sum.
        QCOMPARE(w.badgeOf("保养管理"), QStringLiteral("2"));
        QCOMPARE(w.badgeOf("配件管理"), QStringLiteral("2"));
        // An overdue count of 0 gives no badge.
        QCOMPARE(w.badgeOf("隐患闭环"), QString());
        // A leader gets no shortcut to staff management.
        QVERIFY(!w.shortcut("人员管理"));
    }
}

// Separates an empty list from a failure. An answer without a list counts as none waiting and
// shows "0", while an error code in the body or an HTTP error shows a dash. The colour travels as
// an int and is cast back in the test.
void LeaderDashboardTest::waitingForAssignment_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("color");

    QTest::newRow("two waiting") << pendingAnswer(2) << 200 << "2" << int(ColorRole::Warning);
    QTest::newRow("none waiting") << pendingAnswer(0) << 200 << "0" << int(ColorRole::Text);
    QTest::newRow("no list") << QByteArray(R"({"code":200,"data":{}})") << 200 << "0" << int(ColorRole::Text);
    // Not "0": the leader must not read a failure as nothing waiting.
    QTest::newRow("refused") << QByteArray(R"({"code":500,"msg":"x"})") << 200 << "—" << int(ColorRole::Text);
    QTest::newRow("server down") << QByteArray("{}") << 503 << "—" << int(ColorRole::Text);
}

// Holds the answer back with a gate, so that the loading state can be looked at for as long as
// needed instead of being caught by chance.
void LeaderDashboardTest::waitingForAssignment()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, httpStatus);
    QFETCH(QString, value);
    QFETCH(int, color);
    ManagementWorld w;
    const auto first = FakeGate::create();
    // Replaces the world's own answer before signing in; the first request would otherwise be
    // answered at once.
    w.server.on("GET", kPendingListPath, FakeResponse::json(answer, httpStatus).heldBy(first));
    w.root->resize(900, 900);
    QVERIFY(w.signInAs(QStringLiteral("leader")));
    // Loading: "..." in the text colour, the rest of the strip already there.
    QVERIFY(w.waitUntil([&] { return w.stat("待指派用车") && w.stat("总车辆"); }));
    // Confirms that the gate really holds the request while the strip is being read.
    QVERIFY(w.store->read(machineryPendingListProvider).isFetching());
    QCOMPARE(w.stat("待指派用车")->value(), QStringLiteral("..."));
    QVERIFY(w.stat("待指派用车")->color().isRole(ColorRole::Text));
    first->open();
    // The card changes only after the answer has gone through the provider, so everything is left
    // to settle first.
    QVERIFY(w.settled());
    QCOMPARE(w.stat("待指派用车")->value(), value);
    QVERIFY(w.stat("待指派用车")->color().isRole(ColorRole(color)));
    // The card must stay usable after a failure too, as this runs for each row.
    QVERIFY(w.tapPushes(w.stat("待指派用车"), "/machinery/pending"));
    QVERIFY(w.settled());

    // A reload shows "..." again until its answer.
    const auto reload = FakeGate::create();
    w.server.on("GET", kPendingListPath, FakeResponse::json(pendingAnswer(1)).heldBy(reload));
    QTest::keyClick(w.dash(), Qt::Key_F5);
    // F5 goes through the home page and may swap the dashboard, so the card can be missing for a
    // moment. It is therefore looked up and tested for null on each try.
    QVERIFY(w.waitUntil([&] { return w.stat("待指派用车") && w.stat("待指派用车")->value() == u"..."; }));
    reload->open();
    // One waiting now, whatever the row began with; this also shows that a failed first load can
    // recover.
    QVERIFY(w.waitUntil([&] { return w.stat("待指派用车") && w.stat("待指派用车")->value() == u"1"; }));
}

// Counts requests to tell which lists the dashboard reloads by itself.
void LeaderDashboardTest::refreshReloadsSummaryAndPendingList()
{
    ManagementWorld w;
    QVERIFY(w.start(QStringLiteral("leader")));
    // Taken after the start has finished, so only requests caused by the refresh raise the counts.
    const int summaries = w.server.count("GET", kAdminDashboardPath);
    const int pending = w.server.count("GET", kPendingListPath);
    const int maintenance = w.server.count("GET", kMaintenanceListPath);
    // Guarded, so that a dashboard destroyed by mistake gives null in the last check and not a
    // dangling pointer.
    QPointer<ManagementDashboard> before = w.dash();
    // The dashboard's own refresh alone (the home page's adds its fourteen).
    before->refreshOwn();
    QVERIFY(w.waitUntil([&] {
        return w.server.count("GET", kAdminDashboardPath) > summaries && w.server.count("GET", kPendingListPath) > pending;
    }));
    QVERIFY(w.settled());
    // Checked after settling, so that a late request for the maintenance list would still be
    // counted.
    QCOMPARE(w.server.count("GET", kMaintenanceListPath), maintenance);
    // Unlike the page's refresh, this one keeps the same dashboard object.
    QCOMPARE(w.dash(), before.data());
}

VARDELO_TEST_MAIN(LeaderDashboardTest)
#include "leader_dashboard_test.moc"
