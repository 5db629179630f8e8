/*
 * Checks the vehicle and driver assignment page end to end, along with the two time helpers its
 * booking checks rest on. A test scripts answers on a fake server, pushes the route, waits for the
 * loads to finish, then reads the page through object names and accessible names and acts on it
 * with clicks and keys. Answers must be scripted before the route is pushed, because the push
 * starts the loads. Gates hold an answer back so that a test can look at the page while a request
 * is still running. Snack texts and request counts, gathered in the world object, show what the
 * page told the user and what it sent.
 */
#include "support/test_main.h"
#include "support/wait.h"
#include "support/snacks.h"

#include <QTest>

#include "machinery/machinery_helpers.h"
#include "pages/machinery/assign_page.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/pill.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace machinerytest;

namespace {

// Application 5 asks for an excavator from 08:00 to 12:00; its window ends at 12:30.
const QByteArray kAssignDetail = R"({"id":5,"application_no":"MA-5","applicant_dept":"采矿一队","applicant_name":"李四",
    "applicant_phone":"13900000000","vehicle_type":"挖掘机","scheduled_start":"2025-03-01 08:00",
    "scheduled_end":"2025-03-01 12:00","work_location":"北坡","work_altitude":"1200","work_purpose":"清理边坡",
    "is_hazardous":true,"urgency":"urgent","briefing_method":"现场交底"})";

// Against the excavator asked for above, vehicle 1 matches but is under repair, vehicle 2 is the
// first free match and so the preselected one, and vehicle 3 is of another type and sits behind
// the fold. Many tests below rely on these three roles.
const QByteArray kAssignFleet = R"([
    {"id":1,"plate_number":"蒙K1","vehicle_type":"挖掘机","status":"repairing","hourly_rate":350},
    {"id":2,"plate_number":"蒙K2","vehicle_type":"挖掘机","hourly_rate":320.5,"last_parking_location":"东门停车场",
     "last_parking_date":"2025-02-28"},
    {"id":3,"plate_number":"蒙K3","vehicle_type":"装载机"}])";

// Both drivers are free under the default busy answer. Tests that need a blocked driver book
// number 11 and leave 12 to be chosen.
const QByteArray kAssignDrivers = R"([{"id":11,"name":"王师傅","phone":"13700000011"},{"id":12,"name":"赵师傅"}])";

// The world of one dispatcher: the page routed above a start page, the four loads scripted
// (each may be replaced before the page opens), snack bars noted.
struct AssignWorld : RoutedMachineryWorld {
    // Sets up a complete, successful run: nothing is booked and the assignment is accepted. A test
    // overrides only the answer it is about.
    AssignWorld()
        : RoutedMachineryWorld(QStringLiteral("tok"),
                               {RouteDef::page(QStringLiteral("/machinery/assign/:appId"),
                                               [](const PageContext& ctx) -> QWidget* { return new AssignPage(ctx); })},
                               QSize(560, 1600), QStringLiteral("dispatcher"))
    {
        serve("/machinery/detail/5", kAssignDetail);
        serve("/vehicles", kAssignFleet);
        serve("/inspection/driver-list", kAssignDrivers);
        serve("/machinery/busy-resources", R"({"busyVehicles":[],"busyDrivers":[]})");
        server.on("POST", route("/machinery/assign/5"), FakeResponse::json(R"({"code":200,"msg":"派车成功啦"})"));
    }

    // With a gate, the answer waits until the test opens it.
    void serve(const QString& path, const QByteArray& data, std::shared_ptr<FakeGate> gate = nullptr)
    {
        // Takes the bare payload and wraps it as a successful answer. A test that wants a failure
        // registers its own body with server.on instead.
        server.on("GET", route(path), FakeResponse::json(okEnvelope(data)).heldBy(std::move(gate)));
    }
    // Returns null when the route gives another kind of page, the loads do not finish or the page
    // does not settle, so callers verify the result first. An error also ends the wait, which lets
    // the failed-load test use this too. It cannot be used while a load is gated, as the state
    // would stay Loading.
    AssignPage* open(const QString& location = QStringLiteral("/machinery/assign/5"))
    {
        router->push(location);
        auto* page = qobject_cast<AssignPage*>(router->currentPage());
        if (!page || !waitUntil([&] { return page->contentArea()->state() != AsyncView::State::Loading; })
            || !settle())
            return nullptr;
        return page;
    }
    int posts() const { return server.count("POST", route("/machinery/assign/5")); }
};

// The tiles of one kind ("vehicleTile", "driverTile") shown now, by accessible name.
QStringList shownTiles(QWidget* page, const QString& kind)
{
    // Visibility is judged relative to the page, so tiles inside a closed fold drop out even
    // though they exist as children. The order found is kept, and tests compare it as the order
    // shown.
    QStringList out;
    for (QWidget* t : page->findChildren<QWidget*>(kind))
        if (t->isVisibleTo(page))
            out << t->accessibleName();
    return out;
}

// A tile's accessible name is its plate or driver name, followed by its state, as in "蒙K2 推荐 已选中".
// The space after the name is part of the match, so "蒙K1" would not find "蒙K10". Hidden tiles are
// found as well, and the first of several equal names wins.
QWidget* tileNamed(QWidget* page, const QString& kind, const QString& name)
{
    for (QWidget* t : page->findChildren<QWidget*>(kind))
        if (t->accessibleName() == name || t->accessibleName().startsWith(name + ' '))
            return t;
    return nullptr;
}

// A missing label and an empty one both read as empty text, so data rows can write "" for a line
// that is not there.
QString labelText(QWidget* root, const char* name)
{
    auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

// Clicks 8 pixels inside the right edge at half height, so the widget must be laid out and wider
// than that. It must also exist: the result of a lookup is dereferenced here without a check.
void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 8, w->height() / 2)); }

// The header keeps its object name whether open or closed; only its accessible name changes, which
// is how tests tell the two apart.
QWidget* foldHeader(QWidget* page) { return page->findChild<QWidget*>(QStringLiteral("foldHeader")); }

} // namespace

// Slots that open the page build a world of their own, so neither choices nor request counts pass
// from one test or data row to the next. Qt Test runs a slot once for each row of the slot with
// the same name plus _data.
class AssignPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowEnd_data();
    void windowEnd();
    void bookingOverlap_data();
    void bookingOverlap();
    void fourLoadsStartTogetherAndShowOnce();
    void anyFailedLoadShowsOnlyItsMessage_data();
    void anyFailedLoadShowsOnlyItsMessage();
    void applicationBlock();
    void recommendationFoldAndPreselection_data();
    void recommendationFoldAndPreselection();
    void vehicleTileLines_data();
    void vehicleTileLines();
    void blockedTilesIgnoreClicksAndKeys();
    void foldChoiceSurvivesClosing();
    void driverTiles();
    void emptyDriverListAsksForADriver();
    void submitAssignsInvalidatesAndCloses();
    void refusalKeepsThePage();
    void closedDuringSubmitStillInvalidates();
    void snapshot();
};

// Rows for plus30, which adds 30 minutes and writes the result without seconds. Text it cannot
// read as a date comes back trimmed and otherwise as it was.
void AssignPageTest::windowEnd_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "2025-03-01 12:00" << "2025-03-01 12:30";
    QTest::newRow("trimmed") << "  2025-03-01 12:00 " << "2025-03-01 12:30";
    QTest::newRow("seconds dropped") << "2025-03-01 12:00:45" << "2025-03-01 12:30";
    QTest::newRow("crosses midnight") << "2025-03-01 23:50" << "2025-03-02 00:20";
    QTest::newRow("crosses the year") << "2025-12-31 23:45" << "2026-01-01 00:15";
    QTest::newRow("leap day") << "2024-02-28 23:40" << "2024-02-29 00:10";
    QTest::newRow("date alone is midnight") << "2025-03-01" << "2025-03-01 00:30";
    QTest::newRow("T separator") << "2025-03-01T07:45" << "2025-03-01 08:15";
    // Without a date there is nothing to add to, so 17:00 stays 17:00 and does not become 17:30.
    QTest::newRow("time of day alone") << " 17:00 " << "17:00";
    QTest::newRow("words") << " 明天下午 " << "明天下午";
    // An impossible day is treated like words: it is not rolled over into March, and no minutes
    // are added.
    QTest::newRow("no such day") << "2025-02-30 08:00" << "2025-02-30 08:00";
    QTest::newRow("empty") << "" << "";
}

void AssignPageTest::windowEnd()
{
    QFETCH(QString, time);
    QFETCH(QString, expected);
    QCOMPARE(plus30(time), expected);
}

// Both sides carry a 30-minute buffer. The application's window runs from 08:00 to 12:30, and a
// booking that ends at 07:31 counts as busy until 08:01, so it overlaps, while one ending at 07:30
// only touches 08:00 and does not.
void AssignPageTest::bookingOverlap_data()
{
    QTest::addColumn<QString>("appStart");
    QTest::addColumn<QString>("appEnd");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("overlap");
    const QString s = "2025-03-01 08:00", e = "2025-03-01 12:00";
    QTest::newRow("starts at window end") << s << e << "2025-03-01 12:30" << "2025-03-01 15:00" << false;
    QTest::newRow("starts a minute before") << s << e << "2025-03-01 12:29" << "2025-03-01 15:00" << true;
    QTest::newRow("ends 30 minutes before") << s << e << "2025-03-01 06:00" << "2025-03-01 07:30" << false;
    QTest::newRow("ends 29 minutes before") << s << e << "2025-03-01 06:00" << "2025-03-01 07:31" << true;
    QTest::newRow("inside") << s << e << "2025-03-01 09:00" << "2025-03-01 10:00" << true;
    QTest::newRow("spans the window") << s << e << "2025-02-28 08:00" << "2025-03-05 18:00" << true;
    QTest::newRow("next day") << s << e << "2025-03-02 08:00" << "2025-03-02 12:00" << false;
    // A booking whose times are empty, blank or unreadable counts as overlapping. The known time
    // here lies a month before the window, so only the missing one can make the result true.
    QTest::newRow("empty start") << s << e << "" << "2025-02-01 09:00" << true;
    QTest::newRow("blank end") << s << e << "2025-02-01 08:00" << "  " << true;
    QTest::newRow("seconds at window end") << s << e << "2025-03-01 12:30:00" << "2025-03-01 15:00:00" << false;
    QTest::newRow("unparsable end") << s << e << "2025-03-01 06:00" << "收工后" << true;
    // The window ends at 23:50 plus 30 minutes, which is 00:20 on the next day. A start at 00:20
    // touches it and is free; the next row's 00:19 falls one minute inside.
    QTest::newRow("after a window past midnight")
        << "2025-03-01 20:00" << "2025-03-01 23:50" << "2025-03-02 00:20" << "2025-03-02 03:00" << false;
    QTest::newRow("inside a window's buffer past midnight")
        << "2025-03-01 20:00" << "2025-03-01 23:50" << "2025-03-02 00:19" << "2025-03-02 03:00" << true;
}

void AssignPageTest::bookingOverlap()
{
    QFETCH(QString, appStart);
    QFETCH(QString, appEnd);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, overlap);
    // Only the application's end is extended here. The buffer after the booking's own end has to
    // come from overlaps itself, or the row ending at 07:31 would not overlap a start at 08:00.
    QCOMPARE(overlaps(start, end, appStart, plus30(appEnd)), overlap);
}

void AssignPageTest::fourLoadsStartTogetherAndShowOnce()
{
    AssignWorld w;
    // One gate holds all four answers. If any load waited for another, its count would stay at 0
    // and the wait for four ones below would time out.
    const auto slow = FakeGate::create();
    w.serve("/machinery/detail/5", kAssignDetail, slow);
    w.serve("/vehicles", kAssignFleet, slow);
    w.serve("/inspection/driver-list", kAssignDrivers, slow);
    w.serve("/machinery/busy-resources", "{}", slow);
    // Pushed directly because open() waits for the loading to end, which cannot happen while the
    // gate is shut.
    w.router->push("/machinery/assign/5");
    auto* page = qobject_cast<AssignPage*>(w.router->currentPage());
    QVERIFY(page);
    // The title has to be there before any answer has arrived.
    QCOMPARE(page->appBar()->title(), QString("指派车辆和驾驶员"));
    const QStringList paths{"/machinery/detail/5", "/vehicles", "/inspection/driver-list", "/machinery/busy-resources"};
    QVERIFY(w.waitUntil([&] { return w.counts(paths) == (QList<int>{1, 1, 1, 1}); }));
    // Every request is out while none has been answered.
    QCOMPARE(page->contentArea()->state(), AsyncView::State::Loading);
    slow->open();
    QVERIFY(w.waitUntil([&] { return page->contentArea()->state() == AsyncView::State::Data; }));

    // Choosing, folding and a refused submit never bring the progress back, nor a new load.
    const auto refusal = FakeGate::create();
    // The refusal keeps the page on screen, and holding it back gives the timer below time to
    // sample the state while the submit is running.
    w.server.on("POST", w.route("/machinery/assign/5"),
                FakeResponse::json(R"({"code":400,"msg":"不可指派"})").heldBy(refusal));
    // Declared before the probe so that it is destroyed after it: the timer belongs to the probe
    // and its handler writes to this list.
    QList<AsyncView::State> seen;
    QObject probe;
    auto* poll = new QTimer(&probe);
    QObject::connect(poll, &QTimer::timeout, &probe, [&] { seen << page->contentArea()->state(); });
    // Samples every 5 ms, so a brief return to Loading is likely to be caught between the steps
    // below.
    poll->start(5);
    tap(foldHeader(page));
    tap(tileNamed(page, "vehicleTile", "蒙K3"));
    tap(tileNamed(page, "driverTile", "王师傅"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.posts() == 1; }));
    refusal->open();
    QVERIFY(w.waitUntil([&] { return w.snacks.contains("不可指派"); }));
    // Without a sample the next check would pass while proving nothing.
    QVERIFY(!seen.isEmpty());
    QVERIFY(!seen.contains(AsyncView::State::Loading));
    QCOMPARE(w.counts(paths), (QList<int>{1, 1, 1, 1}));
}

// In each row one load fails and the other three keep their good answers, so a single failure is
// enough to replace the whole content.
void AssignPageTest::anyFailedLoadShowsOnlyItsMessage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("detail") << "/machinery/detail/5" << "申请不存在";
    QTest::newRow("fleet") << "/vehicles" << "车辆服务维护中";
    QTest::newRow("drivers") << "/inspection/driver-list" << "无权查看驾驶员";
    QTest::newRow("busy resources") << "/machinery/busy-resources" << "繁忙资源查询失败";
}

void AssignPageTest::anyFailedLoadShowsOnlyItsMessage()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    AssignWorld w;
    // The failure is told by the code inside the body, and its msg is the text the page must show
    // unchanged.
    w.server.on("GET", w.route(path),
                FakeResponse::json(R"({"code":500,"msg":")" + message.toUtf8() + R"(","data":null})"));
    AssignPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->contentArea()->state(), AsyncView::State::Error);
    QCOMPARE(page->contentArea()->errorText(), message);
    QVERIFY(!page->contentArea()->retryButton()->isVisibleTo(page));
    // There is no submit button at all in the error state, not merely a disabled one, so code
    // using submitButton() needs the data to be showing.
    QVERIFY(!page->submitButton());
    QVERIFY(shownTiles(page, "vehicleTile").isEmpty());
}

void AssignPageTest::applicationBlock()
{
    AssignWorld w;
    AssignPage* page = w.open();
    QVERIFY(page);
    QWidget* block = page->findChild<QWidget*>("applicationBlock");
    QVERIFY(block);
    QStringList rows;
    // A detail row is one label whose accessible name joins caption and value with a space. Names
    // without a space belong to other labels and are skipped.
    for (QLabel* l : block->findChildren<QLabel*>())
        if (l->accessibleName().contains(' '))
            rows << l->accessibleName();
    // The rows are compared in their shown order. The altitude arrives as the bare text "1200" and
    // gains its unit on the page.
    QCOMPARE(rows, (QStringList{"申请部门 采矿一队", "申请人 李四", "联系电话 13900000000", "申请车型 挖掘机",
                                "开始时间 2025-03-01 08:00", "结束时间 2025-03-01 12:00", "作业地点 北坡",
                                "作业点海拔 1200m", "作业用途 清理边坡", "交底方式 现场交底"}));
    QCOMPARE(labelText(block, "applicationNo"), QString("MA-5"));
    QCOMPARE(labelText(block, "hazardous"), QString("涉及危险作业"));
    QStringList tags;
    for (Pill* p : block->findChildren<Pill*>())
        tags << p->text();
    // The hazard notice is checked above as a label of its own and must not turn up among the
    // pills.
    QCOMPARE(tags, (QStringList{"加急", "短期"}));
}

// The tag counts all vehicles of the wanted type, blocked ones included, while the fold's header
// counts the rest. Preselection takes the first matching vehicle that is neither under repair nor
// booked in the window.
void AssignPageTest::recommendationFoldAndPreselection_data()
{
    QTest::addColumn<QByteArray>("fleet");
    QTest::addColumn<QByteArray>("busy");
    QTest::addColumn<QString>("tag");  // empty: no recommendation tag
    QTest::addColumn<QString>("fold"); // the closed fold's header
    QTest::addColumn<QStringList>("tiles"); // shown with the fold closed
    QTest::addColumn<qint64>("preselected"); // 0: none
    const QByteArray noBusy = "{}";
    QTest::newRow("first matching under repair")
        << kAssignFleet << noBusy << "已推荐 2 辆匹配车型" << "查看其余车辆 (1台)"
        << QStringList{"蒙K1 维修中", "蒙K2 推荐 已选中"} << qint64(2);
    // Vehicle 1 is booked from 11:00, inside the window that ends at 12:30. Vehicle 2 has a
    // booking without a start, which counts as overlapping. Both still count as matches, but
    // nothing is left to preselect.
    QTest::newRow("all matching booked")
        << QByteArray(R"([{"id":1,"plate_number":"蒙K1","vehicle_type":"挖掘机"},
                          {"id":2,"plate_number":"蒙K2","vehicle_type":"挖掘机"},
                          {"id":3,"plate_number":"蒙K3","vehicle_type":"装载机"}])")
        << QByteArray(R"({"busyVehicles":[
               {"vehicle_id":1,"scheduled_start":"2025-03-01 11:00","scheduled_end":"2025-03-01 13:00"},
               {"vehicle_id":2,"scheduled_start":"","scheduled_end":"2025-03-01 13:00"}]})")
        << "已推荐 2 辆匹配车型" << "查看其余车辆 (1台)" << QStringList{"蒙K1 占用", "蒙K2 占用"} << qint64(0);
    // The first booking starts at 12:30, just as the window ends, and the second covers the window
    // but belongs to vehicle 9. Vehicle 1 therefore stays free and is preselected.
    QTest::newRow("booked elsewhere in time")
        << QByteArray(R"([{"id":1,"plate_number":"蒙K1","vehicle_type":"挖掘机"}])")
        << QByteArray(R"({"busyVehicles":[
               {"vehicle_id":1,"scheduled_start":"2025-03-01 12:30","scheduled_end":"2025-03-01 18:00"},
               {"vehicle_id":9,"scheduled_start":"2025-03-01 08:00","scheduled_end":"2025-03-01 12:00"}]})")
        << "已推荐 1 辆匹配车型" << "查看其余车辆 (0台)" << QStringList{"蒙K1 推荐 已选中"} << qint64(1);
    // Types are compared exactly: the trailing space in "挖掘机 " keeps vehicle 4 from matching, so
    // both vehicles go behind the fold.
    QTest::newRow("no matching type")
        << QByteArray(R"([{"id":3,"plate_number":"蒙K3","vehicle_type":"装载机"},
                          {"id":4,"plate_number":"蒙K4","vehicle_type":"挖掘机 "}])")
        << noBusy << "" << "查看其余车辆 (2台)" << QStringList{} << qint64(0);
    QTest::newRow("empty fleet") << QByteArray("[]") << noBusy << "" << "查看其余车辆 (0台)" << QStringList{}
                                 << qint64(0);
}

void AssignPageTest::recommendationFoldAndPreselection()
{
    QFETCH(QByteArray, fleet);
    QFETCH(QByteArray, busy);
    QFETCH(QString, tag);
    QFETCH(QString, fold);
    QFETCH(QStringList, tiles);
    QFETCH(qint64, preselected);
    AssignWorld w;
    w.serve("/vehicles", fleet);
    w.serve("/machinery/busy-resources", busy);
    AssignPage* page = w.open();
    QVERIFY(page);
    auto* recommended = page->findChild<Pill*>("recommendedTag");
    // No tag at all reads as empty text, which is what the rows without a match expect.
    QCOMPARE(recommended ? recommended->text() : QString(), tag);
    QCOMPARE(foldHeader(page)->accessibleName(), fold);
    QCOMPARE(shownTiles(page, "vehicleTile"), tiles);
    QCOMPARE(page->selectedVehicle().value_or(0), preselected);
    // The empty state is for a fleet with no vehicles. A fleet in which nothing matches must not
    // show it, since its vehicles are still there behind the fold.
    QCOMPARE(page->findChild<EmptyState*>("noVehicles") != nullptr, fleet == "[]");
    // Drivers are not preselected, even though both are free here.
    QVERIFY(!page->selectedDriver());

    // Opening the fold shows the others, unselected and not recommended.
    tap(foldHeader(page));
    QCOMPARE(foldHeader(page)->accessibleName(), QString("收起其余车辆"));
    // The recommended tiles must keep their place and text at the front; whatever follows them
    // came out of the fold.
    const QStringList open = shownTiles(page, "vehicleTile");
    QCOMPARE(open.mid(0, tiles.size()), tiles);
    for (const QString& name : open.mid(tiles.size()))
        QVERIFY2(!name.contains("推荐") && !name.contains("已选中"), qPrintable(name));
    // Closing again must restore both the header text and the exact list of tiles from before.
    tap(foldHeader(page));
    QCOMPARE(foldHeader(page)->accessibleName(), fold);
    QCOMPARE(shownTiles(page, "vehicleTile"), tiles);
}

void AssignPageTest::vehicleTileLines_data()
{
    QTest::addColumn<QByteArray>("vehicle"); // id 7, excavator
    QTest::addColumn<QByteArray>("booking"); // of vehicle 7, overlapping; empty: none
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("parking");  // the chip's text; empty: no chip
    QTest::addColumn<bool>("unreported");  // "未报备位置"
    QTest::addColumn<QString>("bookedBy"); // the applicant line; empty: none
    // Shared booking times, 09:00 to 10:00, which lie inside the 08:00 to 12:30 window, so a row
    // using them makes vehicle 7 booked.
    const QByteArray at = R"("scheduled_start":"2025-03-01 09:00","scheduled_end":"2025-03-01 10:00")";
    // The rate is rounded to whole yuan with a thousands separator, 1234.6 giving 1,235. The
    // location is trimmed, and the date loses its first five characters, "2025-".
    QTest::newRow("parked with a full date")
        << QByteArray(R"("hourly_rate":1234.6,"last_parking_location":" 北坡平台 ","last_parking_date":"2025-02-28 18:30")")
        << QByteArray() << "挖掘机  ·  ¥1,235/h" << "北坡平台 · 02-28 18:30" << false << "";
    // At five characters the date is too short to cut: dropping five would leave nothing. A
    // vehicle without a rate shows ¥0.
    QTest::newRow("short date shows whole")
        << QByteArray(R"("last_parking_location":"东门","last_parking_date":"02-28")") << QByteArray()
        << "挖掘机  ·  ¥0/h" << "东门 · 02-28" << false << "";
    QTest::newRow("ten characters lose five")
        << QByteArray(R"("last_parking_location":"东门","last_parking_date":"2025-02-28")") << QByteArray()
        << "挖掘机  ·  ¥0/h" << "东门 · 02-28" << false << "";
    // A blank date takes the separating dot away with it.
    QTest::newRow("no date") << QByteArray(R"("last_parking_location":"东门","last_parking_date":"  ")")
                             << QByteArray() << "挖掘机  ·  ¥0/h" << "东门" << false << "";
    // A free vehicle with no location shows neither the chip nor the "未报备位置" note. In the rows
    // below, that note appears on vehicles that are booked or under repair and have no location.
    QTest::newRow("free without location") << QByteArray(R"("last_parking_location":" ")") << QByteArray()
                                           << "挖掘机  ·  ¥0/h" << "" << false << "";
    QTest::newRow("booked by name and phone")
        << QByteArray(R"("hourly_rate":200)")
        << QByteArray(R"("applicant_name":" 张三 ","applicant_phone":"13800000000",)" + at)
        << "挖掘机  ·  ¥200/h" << "" << true << "申请人：张三 13800000000";
    QTest::newRow("booked by phone only") << QByteArray(R"("hourly_rate":200)")
                                          << QByteArray(R"("applicant_phone":"13800000000",)" + at)
                                          << "挖掘机  ·  ¥200/h" << "" << true << "申请人：13800000000";
    // A booking with neither name nor phone shows "-", which keeps it apart from a vehicle with no
    // booking, where the line is missing.
    QTest::newRow("booked by nobody named")
        << QByteArray(R"("last_parking_location":"东门")") << QByteArray(R"("applicant_name":"",)" + at)
        << "挖掘机  ·  ¥0/h" << "东门" << false << "-";
    QTest::newRow("under repair") << QByteArray(R"("status":"repairing")") << QByteArray() << "挖掘机  ·  ¥0/h"
                                  << "" << true << "";
}

void AssignPageTest::vehicleTileLines()
{
    QFETCH(QByteArray, vehicle);
    QFETCH(QByteArray, booking);
    QFETCH(QString, rate);
    QFETCH(QString, parking);
    QFETCH(bool, unreported);
    QFETCH(QString, bookedBy);
    AssignWorld w;
    // The row's fragment is spliced in after a comma, so it must hold at least one key and must
    // not end with a comma, or the JSON would be invalid.
    w.serve("/vehicles", R"([{"id":7,"plate_number":"蒙K7","vehicle_type":"挖掘机",)" + vehicle + "}]");
    // An answer without the busyVehicles key means that nothing is booked.
    w.serve("/machinery/busy-resources",
            booking.isEmpty() ? QByteArray("{}") : R"({"busyVehicles":[{"vehicle_id":7,)" + booking + "}]}");
    AssignPage* page = w.open();
    QVERIFY(page);
    QWidget* tile = tileNamed(page, "vehicleTile", "蒙K7");
    QVERIFY(tile);
    QCOMPARE(labelText(tile, "tileRate"), rate);
    QCOMPARE(labelText(tile, "parkingText"), parking);
    QCOMPARE(tile->findChild<QLabel*>("noParking") != nullptr, unreported);
    QCOMPARE(labelText(tile, "tileBooking"), bookedBy);
}

void AssignPageTest::blockedTilesIgnoreClicksAndKeys()
{
    AssignWorld w;
    // Driver 11 is busy until 09:00, one hour into the window. Vehicles have no bookings here, so
    // vehicle 1 is blocked by its repair alone.
    w.serve("/machinery/busy-resources", R"({"busyDrivers":[
        {"driver_id":11,"scheduled_start":"2025-03-01 07:00","scheduled_end":"2025-03-01 09:00"}]})");
    AssignPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->selectedVehicle(), std::optional<qint64>(2));
    QWidget* repairing = tileNamed(page, "vehicleTile", "蒙K1");
    QWidget* busyDriver = tileNamed(page, "driverTile", "王师傅");
    // A blocked tile stays out of the keyboard focus order. The keys below are sent straight to it
    // all the same, so its own handling is tested too.
    QCOMPARE(repairing->focusPolicy(), Qt::NoFocus);
    for (QWidget* t : {repairing, busyDriver}) {
        tap(t);
        QTest::keyClick(t, Qt::Key_Space);
        QTest::keyClick(t, Qt::Key_Return);
    }
    // Vehicle 2 was preselected on opening, so a blocked tile must neither take the choice over
    // nor clear it.
    QCOMPARE(page->selectedVehicle(), std::optional<qint64>(2));
    QVERIFY(!page->selectedDriver());
    QCOMPARE(repairing->accessibleName(), QString("蒙K1 维修中"));

    // A free tile answers the keyboard as it answers a click.
    QWidget* free = tileNamed(page, "driverTile", "赵师傅");
    free->setFocus();
    QTest::keyClick(free, Qt::Key_Space);
    QCOMPARE(page->selectedDriver(), std::optional<qint64>(12));
    QCOMPARE(free->accessibleName(), QString("赵师傅 已选中"));
}

void AssignPageTest::foldChoiceSurvivesClosing()
{
    AssignWorld w;
    AssignPage* page = w.open();
    QVERIFY(page);
    tap(foldHeader(page));
    // Vehicle 3 is of another type, so the fold has to be open before its tile can be reached.
    tap(tileNamed(page, "vehicleTile", "蒙K3"));
    QCOMPARE(page->selectedVehicle(), std::optional<qint64>(3));
    tap(foldHeader(page));
    // Closing the fold neither drops the choice nor lets the first free match take its place.
    QCOMPARE(page->selectedVehicle(), std::optional<qint64>(3));
    // Vehicle 2 is still marked as recommended but no longer as selected: the two marks are
    // independent.
    QCOMPARE(shownTiles(page, "vehicleTile"), (QStringList{"蒙K1 维修中", "蒙K2 推荐"}));
    tap(tileNamed(page, "vehicleTile", "蒙K2"));
    QCOMPARE(page->selectedVehicle(), std::optional<qint64>(2));
}

void AssignPageTest::driverTiles()
{
    AssignWorld w;
    // Covers a full entry, one with empty name and phone, one without those keys, and one whose
    // booking below names no plate.
    w.serve("/inspection/driver-list",
            R"([{"id":11,"name":"王师傅","phone":"13700000011"},{"id":12,"name":"","phone":""},
                {"id":13},{"id":14,"name":"钱师傅","phone":"13700000014"}])");
    // Driver 13's booking starts at 13:00, after the window's end at 12:30, so that driver stays
    // free. Drivers 11 and 14 are booked at 10:00 and blocked.
    w.serve("/machinery/busy-resources", R"({"busyDrivers":[
        {"driver_id":11,"scheduled_start":"2025-03-01 10:00","scheduled_end":"2025-03-01 11:00","plate_number":"蒙K9"},
        {"driver_id":14,"scheduled_start":"2025-03-01 10:00","scheduled_end":"2025-03-01 11:00"},
        {"driver_id":13,"scheduled_start":"2025-03-01 13:00","scheduled_end":"2025-03-01 14:00"}]})");
    AssignPage* page = w.open();
    QVERIFY(page);
    // An empty name and a missing one both show "?". A blocked driver's tile names the plate it is
    // assigned to, or "-" when the booking has none.
    QCOMPARE(shownTiles(page, "driverTile"),
             (QStringList{"王师傅 已指派：蒙K9", "?", "?", "钱师傅 已指派：-"}));
    const QList<QWidget*> tiles = page->findChildren<QWidget*>("driverTile");
    QStringList avatars, assigned, phones;
    for (QWidget* t : tiles) {
        avatars << t->findChild<QWidget*>("driverAvatar")->accessibleName();
        assigned << labelText(t, "driverAssigned");
        phones << labelText(t, "driverPhone");
    }
    QCOMPARE(avatars, (QStringList{"王", "?", "?", "钱"}));
    QCOMPARE(assigned, (QStringList{"已指派：蒙K9", "", "", "已指派：-"}));
    QCOMPARE(phones, (QStringList{"13700000011", "", "", "13700000014"}));
    QVERIFY(!page->selectedDriver());
    // Picked by position because two tiles are called "?" and a search by name would return driver
    // 12.
    tap(tiles[2]);
    QCOMPARE(page->selectedDriver(), std::optional<qint64>(13));
}

void AssignPageTest::emptyDriverListAsksForADriver()
{
    AssignWorld w;
    w.serve("/inspection/driver-list", "[]");
    // The only vehicle is of another type, so none is preselected and the submit starts with
    // neither a vehicle nor a driver.
    w.serve("/vehicles", R"([{"id":3,"plate_number":"蒙K3","vehicle_type":"装载机"}])");
    AssignPage* page = w.open();
    QVERIFY(page);
    QVERIFY(page->findChild<EmptyState*>("noDrivers"));
    QCOMPARE(page->findChild<EmptyState*>("noDrivers")->text(), QString("暂无可用驾驶员"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    // The vehicle is asked for first. The request for a driver comes only once a vehicle has been
    // chosen.
    QCOMPARE(w.snacks.last(), QString("请选择车辆"));
    tap(foldHeader(page));
    tap(tileNamed(page, "vehicleTile", "蒙K3"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    // The second message may queue behind the first, so each round of the wait pushes the queue on
    // instead of sitting out the first snack's display time.
    QVERIFY(w.waitUntil([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.size() == 2;
    }));
    QCOMPARE(w.snacks.last(), QString("请选择驾驶员"));
    // Both presses were stopped on the page, before any request was made.
    QCOMPARE(w.posts(), 0);
}

void AssignPageTest::submitAssignsInvalidatesAndCloses()
{
    AssignWorld w;
    // Held back so that the button can be checked while the submit is running, and pressed again.
    const auto assigned = FakeGate::create();
    w.server.on("POST", w.route("/machinery/assign/5"),
                FakeResponse::json(R"({"code":200,"msg":"派车成功啦"})").heldBy(assigned));
    // The lists the dispatcher came from are on screen.
    const MachineryAllApplicationsKey key;
    QObject lists;
    // A watched list reloads when it is invalidated, so the request counts tell whether the
    // assignment did so. The first loads must be finished before the submit, or the later count of
    // 2 could not be put down to it.
    w.store->watch(machineryPendingListProvider, &lists, [] {});
    w.store->watch(machineryAllApplicationsProvider(key), &lists, [] {});
    QVERIFY(w.waitUntil([&] { return w.count("/machinery/pending-list") == 1 && w.count("/machinery/list-all") == 1; }));
    AssignPage* page = w.open();
    QVERIFY(page);
    // The page may be deleted as soon as it closes. The guard turns null then, and the wait below
    // tests it before comparing the raw pointer.
    QPointer<AssignPage> guard(page);
    tap(tileNamed(page, "driverTile", "赵师傅"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QCOMPARE(page->submitButton()->text(), QString("提交中..."));
    QVERIFY(!page->submitButton()->isEnabled());
    // A second press while it runs sends nothing more.
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    assigned->open();
    QVERIFY(w.waitUntil([&] { return !guard || w.router->currentPage() != page; }));
    // The server's own message is shown, once, although the button was pressed twice.
    QCOMPARE(w.snacks, QStringList{"派车成功啦"});
    const QList<FakeRequest> sent = w.server.requests("POST", w.route("/machinery/assign/5"));
    QCOMPARE(sent.size(), 1);
    const Json body = jr::parse(sent.first().body);
    // The ids must be sent as JSON numbers, not as strings.
    QVERIFY(body["assigned_vehicle_id"].is_number_integer() && body["assigned_driver_id"].is_number_integer());
    // Vehicle 2 was not tapped in this test: the preselected vehicle is submitted like a chosen
    // one.
    QCOMPARE(body["assigned_vehicle_id"].get<qint64>(), qint64(2));
    QCOMPARE(body["assigned_driver_id"].get<qint64>(), qint64(12));
    QVERIFY(w.waitUntil([&] { return w.count("/machinery/pending-list") == 2 && w.count("/machinery/list-all") == 2; }));
    QCOMPARE(w.router->location(), QString("/start"));
}

void AssignPageTest::refusalKeepsThePage()
{
    AssignWorld w;
    w.server.on("POST", w.route("/machinery/assign/5"), FakeResponse::json(R"({"code":400,"msg":"驾驶员已请假"})"));
    QObject lists;
    w.store->watch(machineryPendingListProvider, &lists, [] {});
    QVERIFY(w.waitUntil([&] { return w.count("/machinery/pending-list") == 1; }));
    AssignPage* page = w.open();
    QVERIFY(page);
    // Moves away from the defaults, with the fold open and vehicle 3 in place of the preselected
    // 2, so that a page rebuilt after the refusal would show up in the checks below.
    tap(foldHeader(page));
    tap(tileNamed(page, "vehicleTile", "蒙K3"));
    tap(tileNamed(page, "driverTile", "王师傅"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks, QStringList{"驾驶员已请假"});
    // The cast gives both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(w.router->currentPage(), static_cast<QWidget*>(page));
    QCOMPARE(page->selectedVehicle(), std::optional<qint64>(3));
    QCOMPARE(page->selectedDriver(), std::optional<qint64>(11));
    QVERIFY(page->submitButton()->isEnabled());
    QCOMPARE(page->submitButton()->text(), QString("确认指派"));
    QCOMPARE(foldHeader(page)->accessibleName(), QString("收起其余车辆"));
    QCOMPARE(w.count("/machinery/pending-list"), 1); // nothing changed, nothing reloaded
    // The dispatcher may try again.
    w.server.on("POST", w.route("/machinery/assign/5"), FakeResponse::json(R"({"code":200,"msg":null})"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] {
        // The refusal may still be showing, so the queue is pushed on until the second snack
        // appears.
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.size() == 2;
    }));
    QCOMPARE(w.snacks.last(), QString("派车成功"));
}

void AssignPageTest::closedDuringSubmitStillInvalidates()
{
    AssignWorld w;
    // Keeps the answer back until the page is gone, so that the success arrives with no page left
    // to handle it.
    const auto assigned = FakeGate::create();
    w.server.on("POST", w.route("/machinery/assign/5"),
                FakeResponse::json(R"({"code":200,"msg":"派车成功"})").heldBy(assigned));
    QObject lists;
    w.store->watch(machineryPendingListProvider, &lists, [] {});
    QVERIFY(w.waitUntil([&] { return w.count("/machinery/pending-list") == 1; }));
    w.router->push("/start"); // something below the page that a stray pop would remove
    AssignPage* page = w.open();
    QVERIFY(page);
    QPointer<AssignPage> guard(page);
    tap(tileNamed(page, "driverTile", "赵师傅"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    // The request must have reached the server before the page is closed, or the test would not
    // cover a submit in flight.
    QVERIFY(w.waitUntil([&] { return w.posts() == 1; }));
    w.router->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // as the main loop would
    // Makes sure the page is really destroyed, not just off screen, before the answer is let
    // through.
    QVERIFY(!guard);
    assigned->open();
    // The list reloads although the page is gone, so the invalidation cannot depend on the page
    // being alive. Waiting for it also means the answer has been handled before the next two
    // checks look for side effects.
    QVERIFY(w.waitUntil([&] { return w.count("/machinery/pending-list") == 2; }));
    QVERIFY(w.snacks.isEmpty());
    // The first entry is the world's start page and the second the one pushed above. Both must
    // remain: closing the page a second time would remove one.
    QCOMPARE(w.router->pageLocations(), (QStringList{"/start", "/start"}));
}

// Saves a picture for a person to look at and compares it with nothing. It fails only if the page
// does not open or the file cannot be written.
void AssignPageTest::snapshot()
{
    AssignWorld w;
    // Brings the tile variants together: under repair, free with a parking place, booked, and two
    // of other types behind the fold, one of them booked.
    w.serve("/vehicles", R"([
        {"id":1,"plate_number":"蒙K1","vehicle_type":"挖掘机","status":"repairing","hourly_rate":350},
        {"id":2,"plate_number":"蒙K2","vehicle_type":"挖掘机","hourly_rate":320,"last_parking_location":"东门停车场",
         "last_parking_date":"2025-02-28"},
        {"id":4,"plate_number":"蒙K4","vehicle_type":"挖掘机","hourly_rate":300},
        {"id":3,"plate_number":"蒙K3","vehicle_type":"装载机","hourly_rate":260},
        {"id":5,"plate_number":"蒙K5","vehicle_type":"自卸车","hourly_rate":180,"last_parking_location":"南采场"}])");
    // Vehicle 4's booking ends at 09:00, inside the window, and names its applicant. Vehicle 3's
    // names nobody, so its tile shows the "-" line.
    w.serve("/machinery/busy-resources", R"({"busyVehicles":[
        {"vehicle_id":4,"scheduled_start":"2025-03-01 06:00","scheduled_end":"2025-03-01 09:00","applicant_name":"张三",
         "applicant_phone":"13800000000"},
        {"vehicle_id":3,"scheduled_start":"2025-03-01 10:00","scheduled_end":"2025-03-01 18:00"}],
        "busyDrivers":[{"driver_id":11,"scheduled_start":"2025-03-01 10:00","scheduled_end":"2025-03-01 11:00",
        "plate_number":"蒙K4"}]})");
    AssignPage* page = w.open();
    QVERIFY(page);
    // The fold is opened so that vehicles 3 and 5 are in the picture too.
    tap(foldHeader(page));
    tap(tileNamed(page, "driverTile", "赵师傅"));
    QVERIFY(w.router->grab().save(QDir(testsupport::outputDir()).filePath("machinery_assign.png")));
}

// The test class has Q_OBJECT and lives in a .cpp file, so the moc output has to be included here,
// after the class definition, for its meta-object code to be built.
VARDELO_TEST_MAIN(AssignPageTest)
#include "assign_page_test.moc"
