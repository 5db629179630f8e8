// The driver's dashboard on the home page against the fake server: the figures from the three
// queries, the duty card's cases, the two alerts, the vehicle overview, every tap's route, the
// failure that no longer looks like loading, and the dashboard's own refresh. The clock is
// fixed, so "today" and "this month" are known.
#include "core/clock.h"
#include "home/home_helpers.h"
#include "pages/home/driver_dashboard.h"
#include "providers/duty_provider.h"
#include "providers/inspection_provider.h"
#include "support/test_main.h"
#include "support/wait.h"

#include "widgets/ui/refresh_control.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/dash_cards.h"
#include "pages/home/widgets/dash_table.h"
#include "pages/home/widgets/vehicle_table.h"

#include <QAbstractButton>
#include <QPointer>
#include <nlohmann/json.hpp>

using namespace hometest;

namespace {

// Paths without a query part. They serve to register answers and to count or inspect requests
// afterwards, so a later server.on with the same path takes the place of the world's own answer.
const QString kVehiclesPath = QStringLiteral("/api/inspection/my-vehicles");
const QString kRecordsPath = QStringLiteral("/api/inspection/my-records");
const QString kOrdersPath = QStringLiteral("/api/repair/my-orders");
const QString kDutyPath = QStringLiteral("/api/duty/today");
// Tied to literals elsewhere: settled() reads the records of "2026-03" and the rows for today use
// "2026-03-09". Moving this date means moving those too.
const QDateTime kNow(QDate(2026, 3, 9), QTime(10, 30));

// The items are pasted in as they are, already joined by commas; an empty argument gives a valid
// answer with an empty list.
QByteArray listAnswer(const QByteArray& items)
{
    return "{\"code\":200,\"data\":[" + items + "]}";
}

// Ids count from 1 in list order, so ordersOf({"completed"}) holds one order with id 1 and number
// WX1. An empty list becomes an empty data array.
QByteArray ordersOf(const QStringList& statuses)
{
    QByteArrayList items;
    for (int i = 0; i < statuses.size(); ++i)
        items << "{\"id\":" + QByteArray::number(i + 1) + ",\"order_no\":\"WX" + QByteArray::number(i + 1)
                     + "\",\"status\":\"" + statuses[i].toUtf8() + "\"}";
    return listAnswer(items.join(','));
}

// A vehicle due or not by hours (latest against next 1000; within 50 of it counts for the alert).
QByteArray vehicleJson(int id, const QByteArray& latest, const QByteArray& extra = {})
{
    // latest goes in as a bare JSON number: "900" leaves 1000 - 900 = 100 hours. extra lands just
    // before the closing brace, so it has to begin with its own comma.
    return "{\"id\":" + QByteArray::number(id) + ",\"plate_number\":\"矿0" + QByteArray::number(id)
           + "\",\"vehicle_type\":\"矿用卡车\",\"model\":\"TR100\",\"next_maintenance_hours\":1000,\"latest_end_hours\":"
           + latest + extra + "}";
}

QByteArray recordsOf(const QStringList& dates)
{
    QByteArrayList items;
    for (int i = 0; i < dates.size(); ++i)
        items << "{\"id\":" + QByteArray::number(i + 1) + ",\"inspection_date\":\"" + dates[i].toUtf8() + "\"}";
    return listAnswer(items.join(','));
}

// A successful answer without a duty record, which shows no duty card. It is the default, so tests
// of other parts need not mention the duty.
const QByteArray kNoDuty = R"({"code":200,"data":null})";

// One signed-in driver's world. The constructor registers an answer for each of the four queries;
// a test may then replace or hold some of them, and only after that signs in, because the
// dashboard's first requests follow the sign-in.
struct DriverWorld : World {
    DriverWorld(const QByteArray& vehicles, const QByteArray& orders, const QByteArray& records,
                const QByteArray& duty = kNoDuty)
    {
        registerInspectionFeature(*store);
        registerDutyFeature(*store);
        server.on("GET", kVehiclesPath, FakeResponse::json(vehicles));
        server.on("GET", kOrdersPath, FakeResponse::json(orders));
        server.on("GET", kRecordsPath, FakeResponse::json(records));
        server.on("GET", kDutyPath, FakeResponse::json(duty));
    }
    // A derived destructor's body runs before the base is destroyed, so the requests are finished
    // while World's server and store still exist.
    ~DriverWorld() { testsupport::finishRequests(*app); }

    // Waits for the answers only if the sign-in worked. A test that holds an answer back calls
    // signInAs directly, since settled() would wait for the held query.
    bool start()
    {
        return signInAs(QStringLiteral("driver")) && settled();
    }
    // Looked up afresh on each call because a refresh replaces the dashboard; a plain pointer kept
    // across a refresh would dangle. Null while there is no home page or it shows another kind of
    // dashboard.
    DriverDashboard* dash() const { return home() ? qobject_cast<DriverDashboard*>(home()->dashboard()) : nullptr; }
    // Every query answered (or failed) and the dashboard shows it.
    bool settled()
    {
        // A query counts as done when it is neither loading nor fetching. Errors are not looked
        // at, so a failed query settles as well and the tests can check the failure display.
        const bool ok = waitUntil([&] {
            if (!dash())
                return false;
            auto done = [](const auto& q) { return !q.isLoading() && !q.isFetching(); };
            // The arguments pick the members the dashboard itself asks for: orders without a
            // filter, records of the fixed clock's month. With other arguments this would wait on
            // a query the dashboard does not show.
            return done(store->read(myVehiclesProvider))
                && done(store->read(myOrdersProvider(StatusFilter())))
                && done(store->read(myRecordsProvider(std::optional<QString>(QStringLiteral("2026-03")))))
                && done(store->read(dutyTodayProvider));
        });
        // The queries can be done before the widgets have caught up, so pending events are handled
        // once more before a test reads them.
        QCoreApplication::processEvents();
        return ok;
    }
    // Searches the whole tree below the dashboard; the default name is a null string, which
    // findChildren takes as any name. isVisibleTo asks whether a widget is hidden within the
    // dashboard, whatever the state of the window around it. The dashboard must exist.
    template<class T>
    QList<T*> shown(const QString& name = {}) const
    {
        QList<T*> out;
        for (T* w : dash()->findChildren<T*>(name))
            if (w->isVisibleTo(dash()))
                out << w;
        return out;
    }
    StatValueItem* stat(const QString& label) const
    {
        for (StatValueItem* s : shown<StatValueItem>())
            if (s->label() == label)
                return s;
        return nullptr;
    }
    // Values come in the order findChildren walks the tree, so the expected lists depend on the
    // order of the stat items in the layout.
    QStringList statValues() const
    {
        QStringList out;
        for (StatValueItem* s : shown<StatValueItem>())
            out << s->value();
        return out;
    }
    // Null when no visible card has that object name, which is how the duty tests tell that there
    // is no card.
    AlertCard* alert(const char* name) const
    {
        const QList<AlertCard*> cards = shown<AlertCard>(QString::fromLatin1(name));
        return cards.isEmpty() ? nullptr : cards.first();
    }
    // Some targets are known by their accessible name, such as the duty card by its title, others
    // by their button text, so either may match. The first match in tree order wins.
    QAbstractButton* tapTarget(const QString& name) const
    {
        for (QAbstractButton* b : shown<QAbstractButton>())
            if (b->accessibleName() == name || b->text() == name)
                return b;
        return nullptr;
    }
};

} // namespace

class DriverDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test and each data row, so the clock is fixed before a world
    // is built and the first records request already asks for March.
    void init() { Clock::setNow(kNow); }
    // Runs after a failed test too, so the fixed time does not leak into the next one.
    void cleanup() { Clock::reset(); }
    void figuresAndAlerts_data();
    void figuresAndAlerts();
    void dutyCard_data();
    void dutyCard();
    void everyTapPushesItsRoute();
    void loadingThenFailureThenRetry();
    void refreshReloadsItsQueriesButNotTheDuty();
    void snapshots();
};

void DriverDashboardTest::figuresAndAlerts_data()
{
    QTest::addColumn<QByteArray>("vehicles");
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("values"); // the five stat values
    QTest::addColumn<QString>("maintenance");
    // Colour roles travel through the table as int and are cast back to ColorRole in the test.
    QTest::addColumn<int>("maintenanceColor");
    QTest::addColumn<QString>("maintenanceCount");
    QTest::addColumn<QString>("acceptance");
    QTest::addColumn<int>("acceptanceColor");
    QTest::addColumn<QString>("acceptanceCount");
    QTest::addColumn<QStringList>("firstRow"); // empty: the table's empty text

    const QString allFine = QStringLiteral("所有车辆保养正常");
    const QString noneToAccept = QStringLiteral("暂无待验收工单");
    // The last two stat values are call-to-action texts, not figures; they stay the same in every
    // row and even while loading.
    QTest::newRow("no vehicle, nothing else")
        << listAnswer("") << QStringList{} << QStringList{} << QStringList{"0", "0", "未点检", "去领用", "去答题"}
        << allFine << int(ColorRole::Success) << QString() << noneToAccept << int(ColorRole::Text2) << QString()
        << QStringList{};
    // Two orders but a figure of 1, as only the completed one runs. The vehicle has 100 hours
    // left, more than the alert's 50, so the alert stays green.
    QTest::newRow("dispatcher's order does not run, completed does")
        << listAnswer(vehicleJson(1, "900")) << QStringList{"pending_dispatcher", "completed"} << QStringList{}
        << QStringList{"1", "1", "未点检", "去领用", "去答题"} << allFine << int(ColorRole::Success) << QString()
        << "1 个工单维修完毕，请确认验收" << int(ColorRole::Success) << "1"
        << QStringList{"矿01", "矿用卡车", "TR100", "900.0h", "100h", "正常"};
    // Seven of the thirteen orders run: the two completed ones and five of the others. The
    // acceptance alert counts the completed ones alone, hence 2.
    QTest::newRow("every status code")
        << listAnswer("") << QStringList{"pending_dispatcher", "pending_dispatcher_review", "pending_dept_approval",
                                         "pending_accept", "pending_quote", "pending_approval", "approved",
                                         "repairing", "completed", "completed", "rejected", "accepted", "cancelled"}
        << QStringList{} << QStringList{"0", "7", "未点检", "去领用", "去答题"} << allFine << int(ColorRole::Success)
        << QString() << "2 个工单维修完毕，请确认验收" << int(ColorRole::Success) << "2" << QStringList{};
    // The inspection date has to equal "2026-03-09" exactly; the same day followed by a time does
    // not match.
    QTest::newRow("today's record with a time is not today's")
        << listAnswer("") << QStringList{} << QStringList{"2026-03-09 08:00:00", "2026-03-08"}
        << QStringList{"0", "0", "未点检", "去领用", "去答题"} << allFine << int(ColorRole::Success) << QString()
        << noneToAccept << int(ColorRole::Text2) << QString() << QStringList{};
    // One record of today is enough, wherever it stands in the list.
    QTest::newRow("inspected today")
        << listAnswer("") << QStringList{} << QStringList{"2026-03-08", "2026-03-09"}
        << QStringList{"0", "0", "已完成", "去领用", "去答题"} << allFine << int(ColorRole::Success) << QString()
        << noneToAccept << int(ColorRole::Text2) << QString() << QStringList{};
    // Hours left are 0, 40, -200 and 500, so the first three count. With exactly 0 left the table
    // already says due instead of "0h".
    QTest::newRow("three due of four")
        << listAnswer(vehicleJson(1, "1000.0") + "," + vehicleJson(2, "960") + "," + vehicleJson(3, "1200") + ","
                      + vehicleJson(4, "500"))
        << QStringList{} << QStringList{} << QStringList{"4", "0", "未点检", "去领用", "去答题"}
        << "3 辆车需要保养，请及时处理" << int(ColorRole::Warning) << "3" << noneToAccept << int(ColorRole::Text2)
        << QString() << QStringList{"矿01", "矿用卡车", "TR100", "1000.0h", "已到期", "正常"};
    // The alert's rule counts a vehicle 40 h short of its mark (or due by date); the table's
    // hours rule does not frame it.
    QTest::newRow("alert and table rules differ")
        << listAnswer(vehicleJson(1, "960") + ","
                      + vehicleJson(2, "100", ",\"maintenance_interval_months\":3,\"next_maintenance_date\":\"2026-03-01\""))
        << QStringList{} << QStringList{} << QStringList{"2", "0", "未点检", "去领用", "去答题"}
        << "2 辆车需要保养，请及时处理" << int(ColorRole::Warning) << "2" << noneToAccept << int(ColorRole::Text2)
        << QString() << QStringList{"矿01", "矿用卡车", "TR100", "960.0h", "40h", "正常"};
}

void DriverDashboardTest::figuresAndAlerts()
{
    QFETCH(QByteArray, vehicles);
    QFETCH(QStringList, orders);
    QFETCH(QStringList, records);
    QFETCH(QStringList, values);
    QFETCH(QString, maintenance);
    QFETCH(int, maintenanceColor);
    QFETCH(QString, maintenanceCount);
    QFETCH(QString, acceptance);
    QFETCH(int, acceptanceColor);
    QFETCH(QString, acceptanceCount);
    QFETCH(QStringList, firstRow);
    // Each row gets its own world, so no answer or cached query carries over from the row before.
    DriverWorld w(vehicles, ordersOf(orders), recordsOf(records));
    QVERIFY(w.start());

    QCOMPARE(w.statValues(), values);
    // The expected colour follows from the expected value: plain text at zero running orders, gold
    // from one upwards.
    QVERIFY(w.stat("进行中工单")->color().isRole(values[1] == u"0" ? ColorRole::Text : ColorRole::Gold));
    QVERIFY(w.stat("今日点检")->color().isRole(values[2] == u"已完成" ? ColorRole::Success : ColorRole::Text2));
    QCOMPARE(w.stat("总车辆")->accessibleDescription(), values[0]);

    // Both alerts are on the page in every row, even with nothing to report; only their text,
    // colour and count change.
    AlertCard* m = w.alert("driverMaintenanceAlert");
    QCOMPARE(m->message(), maintenance);
    QVERIFY(m->color().isRole(ColorRole(maintenanceColor)));
    QCOMPARE(m->countText(), maintenanceCount);
    QVERIFY(m->isTappable());
    AlertCard* a = w.alert("driverAcceptanceAlert");
    QCOMPARE(a->message(), acceptance);
    QVERIFY(a->color().isRole(ColorRole(acceptanceColor)));
    QCOMPARE(a->countText(), acceptanceCount);
    // Unlike the maintenance alert, which can always be tapped here, this one reacts only when
    // there is an order to accept.
    QCOMPARE(a->isTappable(), !acceptanceCount.isEmpty());

    const QList<DashTableRow*> rows = w.shown<DashTableRow>(QStringLiteral("dashTableRow"));
    // The table shows either rows or its empty text, never both.
    QCOMPARE(rows.isEmpty(), firstRow.isEmpty());
    QCOMPARE(w.shown<QLabel>(QStringLiteral("vehicleTableEmpty")).size(), firstRow.isEmpty() ? 1 : 0);
    if (!rows.isEmpty()) {
        // The dashboard table is a preview: with four vehicles it still shows one row, the first
        // vehicle in the answer.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->cells(), firstRow);
        // Cell 4 holds the hours left. A due vehicle's row sits inside a pulsing border, its
        // parent widget; a row with 40 hours left has none, though the alert counts that vehicle.
        QCOMPARE(qobject_cast<PulsingWarningBorder*>(rows.first()->parentWidget()) != nullptr, firstRow[4] == u"已到期");
    }
    // This month's member, asked for by the fixed clock's month.
    QCOMPARE(w.server.requests("GET", kRecordsPath).first().queryValue(QStringLiteral("month")), QStringLiteral("2026-03"));
    // The dashboard asks for the orders unfiltered and picks out running and completed ones
    // itself.
    QVERIFY(w.server.requests("GET", kOrdersPath).first().query.isEmpty());
}

void DriverDashboardTest::dutyCard_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("title"); // empty: no card
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("color");

    const QString look = QStringLiteral("点击查看今日值班与出车记录");
    const int success = int(ColorRole::Success);
    QTest::newRow("no record") << kNoDuty << 200 << QString() << QString() << 0;
    // HTTP succeeds but the body's own code refuses, so the data beside it must not be used,
    // although isMe is true there.
    QTest::newRow("refused by code") << QByteArray(R"({"code":500,"msg":"x","data":{"isMe":true}})") << 200 << QString() << QString() << 0;
    QTest::newRow("failed") << QByteArray("oops") << 500 << QString() << QString() << 0;
    // The driver's own duty comes before the names: neither person appears in the title.
    QTest::newRow("isMe")
        << QByteArray(R"({"code":200,"data":{"isMe":true,"rotationUser":{"id":1,"name":"周师傅"},"switchUser":{"id":2,"name":"吴师傅"}}})")
        << 200 << "今天是你的值班日" << "点击开关值班、登记值班出车" << int(ColorRole::Gold);
    // isMe is the number 1, not true, and does not count as the driver's own duty. The two ids
    // differ, so both names are shown.
    QTest::newRow("substitute")
        << QByteArray(R"({"code":200,"data":{"isMe":1,"rotationUser":{"id":1,"name":"周师傅"},"switchUser":{"id":2,"name":"吴师傅"}}})")
        << 200 << "今日值班：周师傅 | 代值：吴师傅" << look << success;
    QTest::newRow("same person")
        << QByteArray(R"({"code":200,"data":{"rotationUser":{"id":1,"name":"周师傅"},"switchUser":{"id":1,"name":"周师傅"}}})")
        << 200 << "今日值班：周师傅" << look << success;
    // People are compared by id, not by name: equal ids mean no substitute, and the name shown is
    // the switch user's.
    QTest::newRow("same id, another name")
        << QByteArray(R"({"code":200,"data":{"rotationUser":{"id":1,"name":"周师傅"},"switchUser":{"id":1,"name":"老周"}}})")
        << 200 << "今日值班：老周" << look << success;
    QTest::newRow("switch user only")
        << QByteArray(R"({"code":200,"data":{"rotationUser":null,"switchUser":{"id":2,"name":"吴师傅"}}})")
        << 200 << "今日值班：吴师傅" << look << success;
    // The text "true" is not a boolean either, so the title falls back to the rotation user's
    // name.
    QTest::newRow("rotation only")
        << QByteArray(R"({"code":200,"data":{"rotationUser":{"id":1,"name":"周师傅"},"isMe":"true"}})")
        << 200 << "今日值班：周师傅" << look << success;
    // A missing name and an empty one are treated alike. There is a record, so the card stays and
    // says nobody is on duty.
    QTest::newRow("no names")
        << QByteArray(R"({"code":200,"data":{"rotationUser":{"id":1},"switchUser":{"id":2,"name":""}}})")
        << 200 << "今日暂无值班" << look << success;
}

void DriverDashboardTest::dutyCard()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, httpStatus);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, color);
    DriverWorld w(listAnswer(""), ordersOf({}), recordsOf({}));
    // Replaces the world's default duty answer, which must happen before start() sends the
    // request.
    w.server.on("GET", kDutyPath, FakeResponse::json(answer, httpStatus));
    QVERIFY(w.start());
    AlertCard* card = w.alert("driverDutyCard");
    // A card has to be there exactly when the row names a title; rows without one end after this
    // check.
    QCOMPARE(card != nullptr, !title.isEmpty());
    if (!card)
        return;
    QCOMPARE(card->accessibleName(), title);
    QCOMPARE(card->message(), message);
    QVERIFY(card->color().isRole(ColorRole(color)));
    QVERIFY(card->countText().isEmpty());
    QTest::mouseClick(card, Qt::LeftButton);
    // Read straight after the click without waiting, so the card has to change the location within
    // the click itself.
    QCOMPARE(w.router()->location(), QStringLiteral("/duty/on"));
}

void DriverDashboardTest::everyTapPushesItsRoute()
{
    const QByteArray duty = R"({"code":200,"data":{"rotationUser":{"id":1,"name":"周师傅"}}})";
    // The data makes each target exist: two vehicles for the "view all 2" link, a completed order
    // so the acceptance alert can be tapped, and a duty record for the duty card.
    DriverWorld w(listAnswer(vehicleJson(1, "900") + "," + vehicleJson(2, "800")), ordersOf({"completed"}),
                  recordsOf({}), duty);
    QVERIFY(w.start());
    // Tap target (its name) and the route it pushes; routes not built yet open the router's
    // not-found view at that location.
    const QList<std::pair<QString, QString>> taps{
        {"总车辆", "/vehicle-archive/list"},
        {"进行中工单", "/repair/my-orders"},
        {"今日点检", "/inspection/morning-check"},
        {"配件领用", "/inspection/parts"},
        {"每日一测", "/admin/quiz"},
        {"今日值班：周师傅", "/duty/on"},
        {"保养预警", "/ledger/maintenance"},
        {"待验收工单", "/repair/my-orders"},
        {"报修", "/repair/report"},
        {"早检", "/inspection/morning-check"},
        {"中检", "/inspection/mid-check"},
        {"晚检", "/inspection/evening-check"},
        {"点检记录", "/inspection/all-records"},
        {"查看全部 2 辆车 →", "/vehicle-archive/list"},
        {"在编车辆库 →", "/vehicle-archive/list"},
        {"今日考勤", "/inspection/attendance"},
        {"今日加班", "/inspection/attendance/overtime"},
        {"员工出勤信息", "/inspection/attendance-report"},
        {"员工作业工时", "/inspection/work-hours"},
        {"在编车辆档案", "/vehicle-archive/list"},
        {"派车任务", "/machinery/driver-tasks"},
        {"任务看板", "/tasks/board"},
        {"调度上报", "/dispatch/report"},
        {"数字员工报告", "/digital-staff/reports"},
    };
    for (const auto& [name, route] : taps) {
        // Found again in each round, because the page may have been rebuilt after the previous
        // return.
        QAbstractButton* target = w.tapTarget(name);
        QVERIFY2(target, qPrintable(name));
        target->ensurePolished();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QVERIFY2(w.waitUntil([&] { return w.router()->location() == route; }), qPrintable(name + " → " + w.router()->location()));
        // Going back has to succeed and lead to the home page, which shows that the tap pushed a
        // route on top and did not replace the home page.
        QVERIFY(w.router()->pop());
        QVERIFY(w.waitUntil([&] { return w.router()->location() == u"/home"; }));
        // Lets reloads started by the return finish, so the next target is looked up on a settled
        // page.
        QVERIFY(w.settled());
    }
}

void DriverDashboardTest::loadingThenFailureThenRetry()
{
    DriverWorld w(listAnswer(""), ordersOf({"completed"}), recordsOf({"2026-03-09"}));
    // The vehicles fail (every attempt) once the loading state has been seen.
    const auto failing = FakeGate::create();
    // The gate keeps this answer back until open(), so the loading state lasts long enough to be
    // checked.
    w.server.on("GET", kVehiclesPath, FakeResponse::json("{}", 503).heldBy(failing));
    QVERIFY(w.signInAs(QStringLiteral("driver")));
    QVERIFY(w.waitUntil([&] { return w.dash() && w.alert("driverMaintenanceAlert"); }));
    QCOMPARE(w.statValues(), (QStringList{"...", "...", "...", "去领用", "去答题"}));
    QCOMPARE(w.alert("driverMaintenanceAlert")->message(), QStringLiteral("加载中..."));
    QCOMPARE(w.alert("driverAcceptanceAlert")->message(), QStringLiteral("加载中..."));
    failing->open();

    // Nothing left to wait for and the vehicles failed: a failure, not endless loading.
    QVERIFY(w.settled());
    // settled() accepts success and failure alike, so the failure is confirmed before its display
    // is checked.
    QVERIFY(w.store->read(myVehiclesProvider).hasError());
    // One failed query turns all three figures into dashes, although orders and records were
    // answered.
    QCOMPARE(w.statValues(), (QStringList{"—", "—", "—", "去领用", "去答题"}));
    for (const char* name : {"driverMaintenanceAlert", "driverAcceptanceAlert"}) {
        QCOMPARE(w.alert(name)->message(), QStringLiteral("加载失败"));
        QVERIFY(w.alert(name)->color().isRole(ColorRole::Danger));
    }
    // Taps unchanged: the orders did answer, one of them waits for acceptance.
    QVERIFY(w.alert("driverMaintenanceAlert")->isTappable());
    QVERIFY(w.alert("driverAcceptanceAlert")->isTappable());
    QCOMPARE(w.alert("driverAcceptanceAlert")->countText(), QStringLiteral("1"));

    // 10 hours are left, within the alert's 50, so the retry ends with one vehicle to maintain.
    w.server.on("GET", kVehiclesPath, FakeResponse::json(listAnswer(vehicleJson(1, "990"))));
    // A QPointer becomes null when its object is deleted, which shows that F5 replaced the
    // dashboard.
    QPointer<DriverDashboard> before = w.dash();
    QTest::keyClick(before.data(), Qt::Key_F5);
    // Comes before settled(), which could otherwise be satisfied by the old dashboard before the
    // reload begins.
    QVERIFY(w.waitUntil([&] { return before.isNull() && w.dash(); }));
    QVERIFY(w.settled());
    QCOMPARE(w.statValues(), (QStringList{"1", "1", "已完成", "去领用", "去答题"}));
    QCOMPARE(w.alert("driverMaintenanceAlert")->message(), QStringLiteral("1 辆车需要保养，请及时处理"));
    QCOMPARE(w.alert("driverAcceptanceAlert")->message(), QStringLiteral("1 个工单维修完毕，请确认验收"));
}

void DriverDashboardTest::refreshReloadsItsQueriesButNotTheDuty()
{
    DriverWorld w(listAnswer(""), ordersOf({}), recordsOf({}));
    QVERIFY(w.start());
    // Counts taken after the first load, so only requests caused by the refresh show up as a
    // difference.
    const int vehicles = w.server.count("GET", kVehiclesPath);
    const int orders = w.server.count("GET", kOrdersPath);
    const int records = w.server.count("GET", kRecordsPath);
    const int duty = w.server.count("GET", kDutyPath);
    QPointer<DriverDashboard> before = w.dash();
    QTest::mouseClick(w.home()->refreshButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return before.isNull() && w.dash(); }));
    QVERIFY(w.settled());
    // Asks for more requests than before, not for an exact number.
    QVERIFY(w.waitUntil([&] {
        return w.server.count("GET", kVehiclesPath) > vehicles && w.server.count("GET", kOrdersPath) > orders
            && w.server.count("GET", kRecordsPath) > records;
    }));
    QCOMPARE(w.server.count("GET", kDutyPath), duty);

    // The realtime events reload the figures and the duty as well.
    w.server.on("GET", kDutyPath, FakeResponse::json(R"({"code":200,"data":{"switchUser":{"id":2,"name":"吴师傅"}}})"));
    // The new answer is in place before the event. There was no card until now, so its appearance
    // shows that the duty was loaded again.
    w.store->hooks().dispatchRealtime(QStringLiteral("duty_updated"), Json::object(), *w.store);
    QVERIFY(w.waitUntil([&] { return w.alert("driverDutyCard"); }));
    QCOMPARE(w.alert("driverDutyCard")->accessibleName(), QStringLiteral("今日值班：吴师傅"));
    w.server.on("GET", kVehiclesPath, FakeResponse::json(listAnswer(vehicleJson(1, "900"))));
    w.store->hooks().dispatchRealtime(QStringLiteral("inspection_updated"), Json::object(), *w.store);
    // The figure was 0 before the event. The item is checked for null first because the wait may
    // look while it is not shown.
    QVERIFY(w.waitUntil([&] { return w.stat("总车辆") && w.stat("总车辆")->value() == u"1"; }));
}

// Saves pictures of the data, loading and failure states for viewing. Nothing is compared; a test
// fails only if a state is not reached or a file cannot be written. Each block destroys its world
// before the next is built.
void DriverDashboardTest::snapshots()
{
    const QString dir = testsupport::outputDir();
    {
        DriverWorld w(listAnswer(vehicleJson(1, "1000.0") + "," + vehicleJson(2, "960")),
                      ordersOf({"repairing", "completed"}), recordsOf({"2026-03-09"}),
                      R"({"code":200,"data":{"rotationUser":{"id":1,"name":"周师傅"},"switchUser":{"id":2,"name":"吴师傅"}}})");
        // Sized before the sign-in so the page is laid out at a narrow width from the start; the
        // state with data gets more height than the other two.
        w.root->resize(420, 1500);
        QVERIFY(w.start());
        QVERIFY(w.root->grab().save(dir + QStringLiteral("/home_driver_data.png")));
    }
    {
        DriverWorld w(listAnswer(""), ordersOf({}), recordsOf({}));
        const auto orders = FakeGate::create();
        w.server.on("GET", kOrdersPath, FakeResponse::json(ordersOf({}), 200).heldBy(orders));
        w.root->resize(420, 900);
        QVERIFY(w.signInAs(QStringLiteral("driver")));
        QVERIFY(w.waitUntil([&] { return w.dash() && w.alert("driverMaintenanceAlert"); }));
        QVERIFY(w.root->grab().save(dir + QStringLiteral("/home_driver_loading.png")));
        // The held answer is released and settled before the block ends, so the world is not torn
        // down with a request still waiting at the gate.
        orders->open();
        QVERIFY(w.settled());
    }
    {
        DriverWorld w(listAnswer(""), ordersOf({}), recordsOf({}));
        // The records fail this time, while vehicles and orders answer.
        w.server.on("GET", kRecordsPath, FakeResponse::json("{}", 502));
        w.root->resize(420, 900);
        QVERIFY(w.start());
        QVERIFY(w.root->grab().save(dir + QStringLiteral("/home_driver_failed.png")));
    }
}

// The test class is declared in a .cpp file, so the moc code for its Q_OBJECT is included at the
// end, where the class is complete.
VARDELO_TEST_MAIN(DriverDashboardTest)
#include "driver_dashboard_test.moc"
