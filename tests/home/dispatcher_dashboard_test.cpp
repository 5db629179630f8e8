// The dispatcher's dashboard against the fake server: the strip's figures and its loading and
// failure texts (a reload included), the two queue alerts with a failed read told as such, the
// maintenance badge, the grouped shortcuts per layout with every tap's route, and its own
// refresh (every member of the two families, not the maintenance list).
#include "home/management_helpers.h"
#include "pages/home/dispatcher_dashboard.h"
#include "providers/inspection_provider.h"
#include "support/test_main.h"
#include "utils/time_fmt.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/shortcut_cards.h"
#include "pages/home/widgets/dash_cards.h"

#include <QDate>
#include <QPointer>
#include <QVBoxLayout>

using namespace hometest;

namespace {

// These paths both script the fake server and count its requests. A wrong one would leave a read
// without its scripted answer, so they have to match what the providers ask for.
const QString kAllApplicationsPath = QStringLiteral("/api/machinery/list-all");
const QString kRequisitionsPath = QStringLiteral("/api/inspection/parts/requisitions");
const QString kDispatcherOrdersPath = QStringLiteral("/api/repair/pending-dispatcher");

// The wide layout's headers with their cards, compared as a whole, so the order counts for groups
// and cards alike. 8 + 5 + 4 makes 17 shortcuts.
const QList<QPair<QString, QStringList>> kDispatcherGroups{
    {"信息查询", {"维修进度", "调度看板", "值班报备", "任务看板", "调度工作台", "在编车辆档案", "全部申请", "历史导出"}},
    {"日常管理", {"保养管理", "天气预警", "配件管理", "点检记录", "车辆位置全览"}},
    {"数据报表", {"维修数据导出", "员工出勤信息", "员工作业工时", "车辆工时统计"}},
};

// The same 17 shortcuts as rows of two or three for the narrow layout. No row crosses a group: the
// first three hold the 8 of the first group, the next two the 5 of the second, the last two the 4
// of the third.
const QList<QStringList> kDispatcherMobileRows{
    {"维修进度", "调度看板"},
    {"值班报备", "任务看板", "调度工作台"},
    {"在编车辆档案", "全部申请", "历史导出"},
    {"保养管理", "天气预警", "配件管理"},
    {"点检记录", "车辆位置全览"},
    {"维修数据导出", "员工出勤信息"},
    {"员工作业工时", "车辆工时统计"},
};

// Route by title for whatever can be tapped on the dashboard. Titles are the keys, so they have to
// be unique, but routes needn't be: parts management and the parts alert open the same page.
const QHash<QString, QString> kDispatcherRoutes{
    {"维修进度", "/repair/all-orders"},         {"调度看板", "/machinery/kanban"},
    {"值班报备", "/duty/report"},               {"任务看板", "/tasks/board"},
    {"调度工作台", "/dispatch/workspace"},      {"在编车辆档案", "/vehicle-archive/list"},
    {"全部申请", "/machinery/all"},             {"历史导出", "/machinery/dispatch-export"},
    {"保养管理", "/ledger/maintenance"},        {"天气预警", "/weather"},
    {"配件管理", "/inspection/parts"},          {"点检记录", "/inspection/all-records"},
    {"车辆位置全览", "/inspection/vehicle-locations"}, {"维修数据导出", "/admin/export"},
    {"员工出勤信息", "/inspection/attendance-report"}, {"员工作业工时", "/inspection/work-hours"},
    {"车辆工时统计", "/inspection/vehicle-work-stats"},
    // The check-in card, the strip's two links and the alerts.
    {"考勤血压上报", "/inspection/staff-checkin"}, {"处理指派", "/machinery/pending"},
    {"收益明细", "/machinery/dispatched"},      {"配件审批", "/inspection/parts"},
    {"维修审批", "/repair/dispatcher-pending"},
};

// Wraps data in the server's success form, code 200 beside the payload.
QByteArray dispatcherEnvelope(const Json& data)
{
    return QByteArray::fromStdString(Json{{"code", 200}, {"data", data}}.dump());
}

// The refusal is told by the code inside the body, so a reader has to look at that code to notice
// the failure.
const QByteArray kDispatcherRefused = R"({"code":500,"msg":"服务繁忙"})";

// Applications created at these times (none: "created_at" left out).
QByteArray applicationsCreated(const QList<std::optional<QString>>& times)
{
    // Ids count up from 100 and the number is made from the id, so the first application is JX100.
    Json list = Json::array();
    int id = 100;
    for (const std::optional<QString>& t : times) {
        Json a = {{"id", id}, {"application_no", "JX" + std::to_string(id)}, {"status", "pending"}};
        // std::nullopt leaves the key out, while an empty string still writes "created_at" with an
        // empty value. These are two different answers, and the strip's rows use both.
        if (t)
            a["created_at"] = t->toStdString();
        list.push_back(a);
        ++id;
    }
    return dispatcherEnvelope(list);
}

QByteArray requisitions(int pending, int others)
{
    Json list = Json::array();
    // The pending ones come first: requisitions(2, 8) gives ids 1 and 2 as pending and 3 to 10 as
    // completed, so a count of the whole list would show 10 instead of 2.
    for (int i = 0; i < pending + others; ++i)
        list.push_back({{"id", i + 1}, {"quantity", 1}, {"status", i < pending ? "pending" : "completed"}});
    return dispatcherEnvelope(list);
}

// Makes n orders numbered from WX1. They carry no status: this path answers with the queue itself,
// so its length is the figure.
QByteArray ordersToSign(int n)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"id", i + 1}, {"order_no", "WX" + std::to_string(i + 1)}, {"source", "internal"}});
    return dispatcherEnvelope(list);
}

QString dispatcherYesterday()
{
    // Starts from TimeFmt::today(), the same day the tests use for today's applications, so the
    // two are always one day apart. Going through QDate gets month and year ends right.
    return QDate::fromString(TimeFmt::today(), Qt::ISODate).addDays(-1).toString(Qt::ISODate);
}

// The dispatcher signed in, each read scripted.
struct DispatcherWorld : ManagementWorld {
    DispatcherWorld()
    {
        // Empty lists as the starting point, so that each read gets an answer and ready() can
        // finish. A test that needs something else scripts the path again before it signs in.
        server.on("GET", kAllApplicationsPath, FakeResponse::json(applicationsCreated({})));
        server.on("GET", kRequisitionsPath, FakeResponse::json(requisitions(0, 0)));
        server.on("GET", kDispatcherOrdersPath, FakeResponse::json(ordersToSign(0)));
    }

    bool startDispatcher(int width = 900)
    {
        // The size is set before signing in, so the dashboard is built in the wanted layout from
        // the start. ready() runs only if the sign-in went through.
        root->resize(width, 1000);
        return signInAs(QStringLiteral("dispatcher")) && ready();
    }
    // Null while there is no dashboard yet or while a different one is shown; ready() polls on
    // that, so callers should wait first.
    DispatcherDashboard* dispatcher() const { return qobject_cast<DispatcherDashboard*>(dash()); }
    // Every query the dashboard reads answered (or failed) and shown.
    bool ready()
    {
        // Polls until the dashboard stands with one of its two layouts and its five queries have
        // settled. A failed query counts as settled too, so true doesn't mean that the figures
        // arrived.
        const bool ok = waitUntil([&] {
            if (!dispatcher() || !dash()->findChild<QWidget*>(dash()->isWide() ? "pcLayout" : "mobileLayout"))
                return false;
            // Both flags are needed: a reload counts as fetching even when an earlier answer is
            // still held, and checking the loading flag alone could end the wait on old data.
            auto done = [](const auto& q) { return !q.isLoading() && !q.isFetching(); };
            // The family members must be read with the dashboard's own keys, the shared
            // applications key and no requisition filter; another key would wait for a different
            // query. A query added to the dashboard belongs in this list as well.
            return done(store->read(machineryPendingListProvider))
                && done(store->read(machineryAllApplicationsProvider(homeAllApplicationsKey())))
                && done(store->read(partRequisitionsProvider(std::nullopt)))
                && done(store->read(dispatcherPendingProvider)) && done(store->read(maintenanceAlertCountsProvider));
        });
        // Lets the widgets take up the last answers before a test looks at them.
        QCoreApplication::processEvents();
        return ok;
    }
    // The strip's text instead of its cells; empty while it shows the cells.
    QString stripText() const
    {
        // The label exists for both the loading and the failure text, and the lookup counts it
        // only when shown. Empty therefore means that the strip has its cells.
        const QList<QLabel*> texts = shown<QLabel>(QStringLiteral("dispatcherStatsText"));
        return texts.isEmpty() ? QString() : texts.first()->text();
    }
    // The wide layout's headers, each with the cards of its flow, top to bottom.
    QList<QPair<QString, QStringList>> groups() const
    {
        QList<QPair<QString, QStringList>> out;
        // Needs the wide layout: pcLayout is used without a null check, so call this only after
        // the dashboard is known to be wide.
        auto* layout = dash()->findChild<QWidget*>(QStringLiteral("pcLayout"))->layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* w = layout->itemAt(i)->widget();
            // Spacers and nested layouts have no widget and are passed over.
            if (!w)
                continue;
            // A header opens a new group, and the card flows after it go into the last group
            // opened. A flow before the first header belongs to none and is left out.
            if (w->objectName() == u"dispatcherGroupHeader") {
                out.append({w->accessibleName(), {}});
            } else if (w->objectName() == u"wideShortcuts" && !out.isEmpty()) {
                for (FeatureCardWide* c : w->findChildren<FeatureCardWide*>())
                    out.last().second << c->accessibleName();
            }
        }
        return out;
    }
};

} // namespace

// Each test sets up a DispatcherWorld of its own, scripts the answers that matter to it and signs
// in, so no state passes from one test to the next. Scripting has to come before the sign-in,
// since that starts the first reads.
class DispatcherDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortcutsByLayout_data();
    void shortcutsByLayout();
    void strip_data();
    void strip();
    void stripWaitsForBothQueriesOnEveryLoad_data();
    void stripWaitsForBothQueriesOnEveryLoad();
    void queueAlerts_data();
    void queueAlerts();
    void maintenanceBadge_data();
    void maintenanceBadge();
    void refreshReloadsEveryDispatchQueryButNotMaintenance();
};

void DispatcherDashboardTest::shortcutsByLayout_data()
{
    QTest::addColumn<int>("width");
    // The two widths lie on either side of the switch: 600 is the first wide one, 599 the last
    // narrow one.
    QTest::newRow("600 wide") << 600;
    QTest::newRow("599 wide") << 599;
}

void DispatcherDashboardTest::shortcutsByLayout()
{
    QFETCH(int, width);
    DispatcherWorld w;
    QVERIFY(w.startDispatcher(width));
    const bool wide = width >= 600;
    // Checks the layout first, since groups() below can only read the wide one.
    QCOMPARE(w.dash()->isWide(), wide);
    QVERIFY(w.shortcut("考勤血压上报"));
    if (wide) {
        QCOMPARE(w.groups(), kDispatcherGroups);
        // 17 shortcuts and the check-in card, all wide cards.
        QCOMPARE(w.shown<FeatureCardWide>().size(), 18);
    } else {
        QVERIFY(w.shown<QWidget>(QStringLiteral("dispatcherGroupHeader")).isEmpty());
        // The narrow layout has the same shortcuts without group headers, and none of them turns
        // into a slim row.
        QCOMPARE(w.cardRows(), kDispatcherMobileRows);
        QVERIFY(w.slimTitles().isEmpty());
    }
    // Taps through the table of routes and returns the first one that goes wrong, so an empty
    // string means that they were right in this layout.
    QCOMPARE(w.firstWrongTap(kDispatcherRoutes), QString());
}

void DispatcherDashboardTest::strip_data()
{
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<QByteArray>("applications");
    QTest::addColumn<QString>("waiting");
    // Colour roles travel as int in the data table and are cast back to ColorRole in the test.
    QTest::addColumn<int>("waitingColor");
    QTest::addColumn<QString>("today");

    const QString today = TimeFmt::today();
    // Five ways to write a time of today: with seconds, just after midnight, the date alone, with
    // T and Z, and without seconds. The day is taken as written: east of Greenwich 23:59:59Z would
    // fall on the next day if it were converted to local time, yet it counts here.
    QTest::newRow("3 waiting, 5 of today") << pendingAnswer(3)
                                          << applicationsCreated({today + " 08:00:00", today + " 00:00:01", today,
                                                                  today + "T23:59:59Z", today + " 12:00"})
                                          << "3" << int(ColorRole::Danger) << "5";
    // Neither a missing time nor yesterday's counts.
    QTest::newRow("no list, none of today")
        << QByteArray(R"({"code":200,"data":{}})")
        << applicationsCreated({std::nullopt, dispatcherYesterday() + " 23:59:59", QString(), today + " 09:00"})
        << "0" << int(ColorRole::Success) << "1";
}

void DispatcherDashboardTest::strip()
{
    QFETCH(QByteArray, pending);
    QFETCH(QByteArray, applications);
    QFETCH(QString, waiting);
    QFETCH(int, waitingColor);
    QFETCH(QString, today);
    DispatcherWorld w;
    // Scripted after the world's own empty answers and before the start, so the first read already
    // gets the row's data.
    w.server.on("GET", kPendingListPath, FakeResponse::json(pending));
    w.server.on("GET", kAllApplicationsPath, FakeResponse::json(applications));
    QVERIFY(w.startDispatcher());
    // No text means that both reads came through and the cells are up; the figures below are
    // looked up only after that.
    QCOMPARE(w.stripText(), QString());
    QCOMPARE(w.statLabels(), (QStringList{"待指派申请", "今日申请", "处理指派", "收益明细"}));
    QCOMPARE(w.stat("待指派申请")->value(), waiting);
    // Waiting applications turn the figure to Danger and an empty queue turns it to Success.
    // Today's count carries no judgement and stays in the plain text colour.
    QVERIFY(w.stat("待指派申请")->color().isRole(ColorRole(waitingColor)));
    QCOMPARE(w.stat("今日申请")->value(), today);
    QVERIFY(w.stat("今日申请")->color().isRole(ColorRole::Text));
    // The two links show no figure.
    for (const char* link : {"处理指派", "收益明细"}) {
        QCOMPARE(w.stat(link)->value(), QString());
        QVERIFY(w.stat(link)->color().isRole(ColorRole::Gold));
        // An empty value alone could still leave a gap above the label, so the value's label has
        // to be hidden as well.
        QVERIFY(!w.stat(link)->findChild<QLabel*>(QStringLiteral("statValue"))->isVisibleTo(w.stat(link)));
    }
    // The family member the dashboard reads is the shared one without filters.
    const QList<FakeRequest> reads = w.server.requests("GET", kAllApplicationsPath);
    // The first read is looked up by index just below, so the list must not be empty.
    QVERIFY(!reads.isEmpty());
    QVERIFY(reads.first().query.isEmpty());
}

void DispatcherDashboardTest::stripWaitsForBothQueriesOnEveryLoad_data()
{
    QTest::addColumn<bool>("pendingFails");
    QTest::addColumn<bool>("applicationsFail");
    QTest::newRow("pending list refused") << true << false;
    QTest::newRow("applications refused") << false << true;
    QTest::newRow("both answered") << false << false;
}

// Goes through the strip's states in order: loading, then the figures or the failure, then loading
// again on F5 and the new figures. The reload always succeeds, so the rows with a refusal also
// show that the strip recovers.
void DispatcherDashboardTest::stripWaitsForBothQueriesOnEveryLoad()
{
    QFETCH(bool, pendingFails);
    QFETCH(bool, applicationsFail);
    DispatcherWorld w;
    // One gate holds both answers back, which leaves the loading text on screen for as long as the
    // test needs it.
    const auto first = FakeGate::create();
    w.server.on("GET", kPendingListPath,
                FakeResponse::json(pendingFails ? kDispatcherRefused : pendingAnswer(2)).heldBy(first));
    w.server.on("GET", kAllApplicationsPath,
                FakeResponse::json(applicationsFail ? kDispatcherRefused : applicationsCreated({})).heldBy(first));
    w.root->resize(900, 1000);
    // Signs in directly instead of through startDispatcher(): that one waits for ready(), which
    // can't come true while the gate is shut.
    QVERIFY(w.signInAs(QStringLiteral("dispatcher")));
    QVERIFY(w.waitUntil([&] { return w.dispatcher() && !w.stripText().isEmpty(); }));
    // The text is compared only while the read is still under way; once it has ended, the strip
    // may rightly say something else.
    if (w.store->read(machineryPendingListProvider).isFetching())
        QCOMPARE(w.stripText(), QStringLiteral("加载中..."));
    first->open();
    QVERIFY(w.ready());
    // The strip needs both answers, so a single refusal is enough to replace it as a whole, even
    // though the other figure is known.
    const bool failed = pendingFails || applicationsFail;
    QCOMPARE(w.stripText(), failed ? QStringLiteral("数据加载失败") : QString());
    // value(0) gives null when no such label is shown, which is the expected case when both reads
    // succeed.
    auto* text = w.shown<DashText>(QStringLiteral("dispatcherStatsText")).value(0);
    if (failed)
        QVERIFY(text && text->color().isRole(ColorRole::Danger));
    // Either the text or the cells, never both.
    QCOMPARE(w.shown<StatValueItem>().isEmpty(), failed);
    // The rest of the dashboard stays.
    QCOMPARE(w.alertTitles(), (QStringList{"配件审批", "维修审批"}));
    QVERIFY(w.shortcut("维修进度") && w.shortcut("考勤血压上报"));

    // A reload does not keep the figures: "加载中..." until both have answered again.
    const auto reload = FakeGate::create();
    // Scripted before the key press, so the reload meets the closed gate.
    w.server.on("GET", kPendingListPath, FakeResponse::json(pendingAnswer(1)).heldBy(reload));
    w.server.on("GET", kAllApplicationsPath, FakeResponse::json(applicationsCreated({})).heldBy(reload));
    QTest::keyClick(w.dash(), Qt::Key_F5);
    QVERIFY(w.waitUntil([&] { return w.stripText() == u"加载中..."; }));
    // Looked up again, because the label found earlier needn't be the one shown now.
    text = w.shown<DashText>(QStringLiteral("dispatcherStatsText")).value(0);
    QVERIFY(text && text->color().isRole(ColorRole::Text2));
    QVERIFY(w.shown<StatValueItem>().isEmpty());
    reload->open();
    QVERIFY(w.ready());
    QCOMPARE(w.stripText(), QString());
    // The first load would have said 2, so a 1 proves that the figure comes from the reload.
    QCOMPARE(w.stat("待指派申请")->value(), QStringLiteral("1"));
}

void DispatcherDashboardTest::queueAlerts_data()
{
    QTest::addColumn<QByteArray>("requisitionAnswer");
    QTest::addColumn<QByteArray>("ordersAnswer");
    QTest::addColumn<QString>("partsMessage");
    QTest::addColumn<int>("partsColor");
    QTest::addColumn<QString>("partsCount");
    QTest::addColumn<QString>("repairMessage");
    QTest::addColumn<int>("repairColor");
    QTest::addColumn<QString>("repairCount");

    // The count covers pending requisitions only, 2 of the 10 sent. The two alerts colour
    // differently: waiting requisitions give Warning and waiting orders Success, while in the next
    // row empty queues give Success and Text2.
    QTest::newRow("2 of 10 pending, 4 to sign")
        << requisitions(2, 8) << ordersToSign(4) << "2 条领用申请待审批" << int(ColorRole::Warning) << "2"
        << "4 个工单待签字审核" << int(ColorRole::Success) << "4";
    QTest::newRow("none waiting") << requisitions(0, 3) << ordersToSign(0) << "暂无待审批领用" << int(ColorRole::Success)
                                  << "" << "暂无待审批工单" << int(ColorRole::Text2) << "";
    // A failed read is not "nothing waiting".
    QTest::newRow("both refused") << kDispatcherRefused << kDispatcherRefused << "加载失败" << int(ColorRole::Danger)
                                  << "" << "加载失败" << int(ColorRole::Danger) << "";
}

void DispatcherDashboardTest::queueAlerts()
{
    QFETCH(QByteArray, requisitionAnswer);
    QFETCH(QByteArray, ordersAnswer);
    QFETCH(QString, partsMessage);
    QFETCH(int, partsColor);
    QFETCH(QString, partsCount);
    QFETCH(QString, repairMessage);
    QFETCH(int, repairColor);
    QFETCH(QString, repairCount);
    DispatcherWorld w;
    // Slow at first: both read "加载中..." until they answer.
    const auto first = FakeGate::create();
    w.server.on("GET", kRequisitionsPath, FakeResponse::json(requisitionAnswer).heldBy(first));
    w.server.on("GET", kDispatcherOrdersPath, FakeResponse::json(ordersAnswer).heldBy(first));
    w.root->resize(900, 1000);
    // As in the strip's test, the sign-in goes without ready(), because two reads are being held
    // at the gate.
    QVERIFY(w.signInAs(QStringLiteral("dispatcher")));
    QVERIFY(w.waitUntil([&] { return w.alert("配件审批") && w.alert("维修审批"); }));
    // Checked only while this read is still running. During loading there is no count, so no pill
    // claims a figure nobody has yet.
    if (w.store->read(dispatcherPendingProvider).isFetching()) {
        QCOMPARE(w.alert("维修审批")->message(), QStringLiteral("加载中..."));
        QCOMPARE(w.alert("维修审批")->countText(), QString());
    }
    if (w.store->read(partRequisitionsProvider(std::nullopt)).isFetching()) {
        QCOMPARE(w.alert("配件审批")->message(), QStringLiteral("加载中..."));
        // While loading, the parts alert already has the colour of an empty queue; Warning and
        // Danger wait for an answer that calls for them.
        QVERIFY(w.alert("配件审批")->color().isRole(ColorRole::Success));
    }
    first->open();
    QVERIFY(w.ready());
    AlertCard* parts = w.alert("配件审批");
    // Message, colour and count are compared together, since a failed read and an empty queue both
    // have no count and differ only in the other two.
    QCOMPARE(parts->message(), partsMessage);
    QVERIFY(parts->color().isRole(ColorRole(partsColor)));
    QCOMPARE(parts->countText(), partsCount);
    AlertCard* repair = w.alert("维修审批");
    QCOMPARE(repair->message(), repairMessage);
    QVERIFY(repair->color().isRole(ColorRole(repairColor)));
    QCOMPARE(repair->countText(), repairCount);
    // Whatever they read, both still open their page.
    QVERIFY(w.tapPushes(w.alert("配件审批"), QStringLiteral("/inspection/parts")));
    // Lets the queries settle after the tap before the next one, and the alert is then looked up
    // afresh by its title.
    QVERIFY(w.ready());
    QVERIFY(w.tapPushes(w.alert("维修审批"), QStringLiteral("/repair/dispatcher-pending")));
    QVERIFY(w.ready());

    // A reload reads "加载中..." again until it answers.
    const auto reload = FakeGate::create();
    // One entry in each queue, unlike the figures in the rows above, so the texts at the end can
    // only come from this reload.
    w.server.on("GET", kRequisitionsPath, FakeResponse::json(requisitions(1, 0)).heldBy(reload));
    w.server.on("GET", kDispatcherOrdersPath, FakeResponse::json(ordersToSign(1)).heldBy(reload));
    QTest::keyClick(w.dash(), Qt::Key_F5);
    // The alerts are tested for null on each poll, because the wait may look at the dashboard
    // while it is being updated.
    QVERIFY(w.waitUntil([&] {
        return w.alert("配件审批") && w.alert("配件审批")->message() == u"加载中..." && w.alert("维修审批")
               && w.alert("维修审批")->message() == u"加载中...";
    }));
    reload->open();
    QVERIFY(w.ready());
    QCOMPARE(w.alert("配件审批")->message(), QStringLiteral("1 条领用申请待审批"));
    QCOMPARE(w.alert("维修审批")->message(), QStringLiteral("1 个工单待签字审核"));
}

void DispatcherDashboardTest::maintenanceBadge_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("answered"); // false: the list never answers
    QTest::addColumn<QString>("badge");
    // The badge adds up both kinds, 1 overdue and 2 due soon, to 3.
    QTest::newRow("1 overdue, 2 soon") << maintenanceAnswer(1, 2) << true << "3";
    QTest::newRow("all in order") << maintenanceAnswer(0, 0) << true << "";
    // A refusal and an unfinished read show no badge. The shortcut has no room for an error text,
    // so an unknown count is simply left out.
    QTest::newRow("refused") << kDispatcherRefused << true << "";
    QTest::newRow("still loading") << QByteArray() << false << "";
}

void DispatcherDashboardTest::maintenanceBadge()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, answered);
    QFETCH(QString, badge);
    DispatcherWorld w;
    // hang() never answers, which keeps the counts loading for the whole test.
    w.server.on("GET", kMaintenanceListPath, answered ? FakeResponse::json(answer) : FakeResponse::hang());
    w.root->resize(900, 1000);
    QVERIFY(w.signInAs(QStringLiteral("dispatcher")));
    // Waits by hand instead of with ready(), which includes the maintenance counts and would run
    // into its time limit in the row without an answer. That row waits for the dispatcher's orders
    // only.
    QVERIFY(w.waitUntil([&] {
        return w.dispatcher() && !w.store->read(dispatcherPendingProvider).isFetching()
            && (!answered || !w.store->read(maintenanceAlertCountsProvider).isLoading());
    }));
    QCoreApplication::processEvents();
    // The shortcut must be there whatever the maintenance read does; only its badge depends on it.
    QVERIFY(w.shortcut("保养管理"));
    QCOMPARE(w.badgeOf("保养管理"), badge);
    // No maintenance alert of its own, whatever the counts.
    QCOMPARE(w.alertTitles(), (QStringList{"配件审批", "维修审批"}));
}

void DispatcherDashboardTest::refreshReloadsEveryDispatchQueryButNotMaintenance()
{
    DispatcherWorld w;
    QVERIFY(w.startDispatcher());
    // Other live members of the two families, as the machinery and parts pages hold them.
    QObject page;
    // A member of the same family under another key: its read carries an "urgency" item, which
    // tells it apart from the dashboard's plain one.
    const MachineryAllApplicationsKey urgent(QStringLiteral("pending"), QStringLiteral("urgent"));
    const std::optional<RequisitionParams> march = RequisitionParams{QStringLiteral("2025-03-01"), {}, {}};
    // Watching keeps these two members live for as long as page exists. page is declared after w
    // and so is destroyed first, while the store it watches is still there.
    w.store->watch(machineryAllApplicationsProvider(urgent), &page, [] {});
    w.store->watch(partRequisitionsProvider(march), &page, [] {});
    // With a key it counts the reads that carry this query item, without one only those with no
    // query at all. The urgent read therefore counts under "urgency" and not among the plain ones.
    auto reads = [&](const QString& path, const char* key) {
        int n = 0;
        for (const FakeRequest& r : w.server.requests("GET", path))
            n += key ? int(r.query.hasQueryItem(QString::fromLatin1(key))) : int(r.query.isEmpty());
        return n;
    };
    // Each filtered member must have read exactly once before the refresh; the 2 expected
    // afterwards rests on this.
    QVERIFY(w.waitUntil([&] { return reads(kAllApplicationsPath, "urgency") == 1 && reads(kRequisitionsPath, "date_from") == 1; }));
    QVERIFY(w.ready());
    // The counts before the refresh, taken only after ready() so that no first read is still on
    // its way and mistaken for a reload.
    const int pending = w.server.count("GET", kPendingListPath);
    const int allPlain = reads(kAllApplicationsPath, nullptr);
    const int reqPlain = reads(kRequisitionsPath, nullptr);
    const int orders = w.server.count("GET", kDispatcherOrdersPath);
    const int maintenance = w.server.count("GET", kMaintenanceListPath);
    // A QPointer, so that a dashboard destroyed during the refresh would show up as null in the
    // last comparison.
    QPointer<ManagementDashboard> before = w.dash();
    // The dashboard's own refresh alone (the home page's adds its fourteen).
    before->refreshOwn();
    // The refresh has to reach each queue and the filtered members too, not just the ones the
    // dashboard shows. For the plain reads more than before is enough, while the filtered ones
    // must have gone from 1 to 2.
    QVERIFY(w.waitUntil([&] {
        return w.server.count("GET", kPendingListPath) > pending && reads(kAllApplicationsPath, nullptr) > allPlain
            && reads(kAllApplicationsPath, "urgency") == 2 && reads(kRequisitionsPath, nullptr) > reqPlain
            && reads(kRequisitionsPath, "date_from") == 2 && w.server.count("GET", kDispatcherOrdersPath) > orders;
    }));
    // Waits for things to settle first, so that a maintenance read set off by the refresh would
    // have been counted by now.
    QVERIFY(w.ready());
    QCOMPARE(w.server.count("GET", kMaintenanceListPath), maintenance);
    // The same object as before: the refresh reloads data in place and doesn't rebuild the
    // dashboard.
    QCOMPARE(w.dash(), before.data());
}

VARDELO_TEST_MAIN(DispatcherDashboardTest)
#include "dispatcher_dashboard_test.moc"
