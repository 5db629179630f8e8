/*
 * Tests the vehicle archive detail page in two ways. The row tests turn a JSON record straight
 * into table rows, with no page or server, and check wording, colours and order. The others open
 * the page inside an ArchiveWorld, which supplies the fake server, the store, the router and the
 * user's role, and follow loading, errors, photos, buttons and navigation. Page data arrives
 * asynchronously, so replies are registered before a page is opened, and tests wait for a state
 * before reading from the page.
 */
#include "archive_page_world.h"
#include "support/images.h"

#include "widgets/ui/async_view.h"

#include <QBuffer>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// "Now" is 2025-03-03 10:00 (ArchiveWorld).
QList<ArchiveInfoRow> detailRowsOf(const QByteArray& record)
{
    // Depends on the clock as well as the record, because the due-date rows count days from now. A
    // test that checks those texts has to fix the time first.
    return ArchiveDetailPage::infoRows(VehicleArchive::fromJson(jr::parse(record)));
}

// Returns the first row with this label, or nothing, so that a test can report the label it did
// not find.
std::optional<ArchiveInfoRow> detailRowLabelled(const QList<ArchiveInfoRow>& rows, const QString& label)
{
    for (const ArchiveInfoRow& r : rows)
        if (r.label == label)
            return r;
    return std::nullopt;
}

// A one-colour picture, enough for the carousel to have something real to decode.
QByteArray detailPng(QColor color)
{
    return testsupport::pngOf(color, QSize(60, 30));
}

} // namespace

class ArchiveDetailPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scheduleAndTableRows_data();
    void scheduleAndTableRows();
    void rowOrderForAKilometreVehicleOnADateSchedule();
    void pageStates();
    void photoPagingWrapsAndShrinks();
    void buttonsFollowRoleAndSchedule_data();
    void buttonsFollowRoleAndSchedule();
    void buttonsNavigate();
};

// Each data row picks one table row by its label and gives the main text and the suffix after it,
// which has its own colour. Where a suffix follows, the value ends in two spaces that separate the
// two.
void ArchiveDetailPageTest::scheduleAndTableRows_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("extraColor"); // -1: none

    const int success = int(ColorRole::Success), warning = int(ColorRole::Warning), danger = int(ColorRole::Danger),
              text2 = int(ColorRole::Text2);
    // Date schedule, 3 months: the window is max(3 × 3, 7) = 9 days.
    QTest::newRow("10 days left") << QByteArray(R"({"maintenance_interval_months":3,"next_maintenance_date":"2025-03-14"})")
                                  << "下次保养日期" << "2025-03-14  " << "（还剩10天）" << success;
    // Remaining time runs from 10:00 today to midnight at the start of the due date, in whole
    // days. 9 March is 5 days 14 hours away, hence 5, inside the window of 9. 14 March above is 10
    // days 14 hours away, hence 10, not the calendar difference of 11, and outside the window.
    QTest::newRow("5 days left") << QByteArray(R"({"maintenance_interval_months":3,"next_maintenance_date":"2025-03-09"})")
                                 << "下次保养日期" << "2025-03-09  " << "（还剩5天）" << warning;
    // Midnight today lies 10 hours back. Cut towards zero that is 0 days, so it reads as due
    // today; rounding down would make it a day overdue.
    QTest::newRow("due today") << QByteArray(R"({"maintenance_interval_months":3,"next_maintenance_date":"2025-03-03"})")
                               << "下次保养日期" << "2025-03-03  " << "（今天到期）" << warning;
    // 2 days 10 hours have passed since midnight on 1 March, which counts as 2.
    QTest::newRow("2 days over") << QByteArray(R"({"maintenance_interval_months":3,"next_maintenance_date":"2025-03-01"})")
                                 << "下次保养日期" << "2025-03-01  " << "（已过期2天）" << danger;
    // An empty date counts as not set and gets no suffix.
    QTest::newRow("no due date") << QByteArray(R"({"maintenance_interval_months":3,"next_maintenance_date":""})")
                                 << "下次保养日期" << "未设置" << "" << -1;
    QTest::newRow("interval months") << QByteArray(R"({"maintenance_interval_months":3})") << "保养间隔" << "3个月" << ""
                                     << -1;
    // On a date schedule the hours are still listed, but without a maintenance state behind them.
    QTest::newRow("date schedule shows hours") << QByteArray(R"({"maintenance_interval_months":1,"current_hours":12})")
                                               << "当前工时" << "12.0h" << "" << -1;

    // Hours schedule: interval 500, next 1500; a tenth of the interval is 50.
    QTest::newRow("hours due soon")
        << QByteArray(R"({"maintenance_interval":500,"next_maintenance_hours":1500,"current_hours":1460.5})") << "当前工时"
        << "1460.5h  " << "(即将保养)" << warning;
    // 100 hours are left, more than the tenth of 50, so this is normal; the 39.5 left in the row
    // above fall inside it.
    QTest::newRow("hours normal")
        << QByteArray(R"({"maintenance_interval":500,"next_maintenance_hours":1500,"current_hours":1400})") << "当前工时"
        << "1400.0h  " << "(正常)" << success;
    // The reading is 20 hours past the target.
    QTest::newRow("hours overdue")
        << QByteArray(R"({"maintenance_interval":500,"next_maintenance_hours":1500,"current_hours":1520})") << "当前工时"
        << "1520.0h  " << "(保养过期)" << danger;
    // A target of 0 means that none is set, both in the state behind the current hours and in the
    // row for the next maintenance.
    QTest::newRow("hours without next: state")
        << QByteArray(R"({"maintenance_interval":500,"next_maintenance_hours":0,"current_hours":10})") << "当前工时"
        << "10.0h  " << "(未设置)" << text2;
    QTest::newRow("hours without next: row")
        << QByteArray(R"({"maintenance_interval":500,"next_maintenance_hours":0})") << "下次保养工时" << "未设置" << "" << -1;
    // Intervals are printed as whole numbers, while hour readings carry one decimal.
    QTest::newRow("hours interval") << QByteArray(R"({"maintenance_interval":250,"next_maintenance_hours":900})")
                                    << "保养间隔" << "250h" << "" << -1;
    // With both intervals at 0 there is no schedule, and a single 保养设置 row says so.
    QTest::newRow("neither") << QByteArray(R"({"maintenance_interval":0,"maintenance_interval_months":0})") << "保养设置"
                             << "未设置" << "" << -1;

    // Kilometre vehicles.
    QTest::newRow("km current")
        << QByteArray(R"({"vehicle_type":"25吨随车吊","current_km":9500,"next_maintenance_km":10000})") << "当前公里数"
        << "9500.0km" << "" << -1;
    // 10000 − 9500 leaves 500.0. The target is printed without decimals, the distance with one.
    QTest::newRow("km to go")
        << QByteArray(R"({"vehicle_type":"25吨随车吊","current_km":9500,"next_maintenance_km":10000})")
        << "下次保养公里数" << "10000km  " << "(还差500.0km)" << text2;
    // 10200.5 − 10000 is 200.5 too many. The wording changes, but the colour stays Text2, unlike
    // overdue hours, which turn to Danger.
    QTest::newRow("km over")
        << QByteArray(R"({"vehicle_type":"牵引车A","current_km":10200.5,"next_maintenance_km":10000})")
        << "下次保养公里数" << "10000km  " << "(已超200.5km)" << text2;
    // A reading of 0 counts as no reading, so no distance is worked out and only the target
    // remains.
    QTest::newRow("km without reading")
        << QByteArray(R"({"vehicle_type":"高空车","current_km":0,"next_maintenance_km":10000})") << "下次保养公里数"
        << "10000km  " << "" << text2;
    QTest::newRow("km no reading dash") << QByteArray(R"({"vehicle_type":"高空车"})") << "当前公里数" << "-" << "" << -1;

    // Master data.
    QTest::newRow("department null") << QByteArray(R"({"department":null})") << "所属部门" << "Velmor" << "" << -1;
    // Only null is replaced by the default department; an empty string is shown as it is. The two
    // rows below show the same difference between a missing type and an empty model.
    QTest::newRow("department empty") << QByteArray(R"({"department":""})") << "所属部门" << "" << "" << -1;
    QTest::newRow("type null") << QByteArray(R"({})") << "类型" << "-" << "" << -1;
    QTest::newRow("model empty") << QByteArray(R"({"model":""})") << "具体型号" << "" << "" << -1;
    QTest::newRow("asset value") << QByteArray(R"({"asset_value":460000})") << "车辆资产净值" << "¥460000.00" << "" << -1;
    // A net value of 0 is treated as unknown and shown as a dash; other amounts get two decimals.
    QTest::newRow("asset zero") << QByteArray(R"({"asset_value":0})") << "车辆资产净值" << "-" << "" << -1;
    QTest::newRow("hourly rate") << QByteArray(R"({"hourly_rate":180.5})") << "小时单价" << "¥180.50/h" << "" << -1;
    // Master-data dates are passed through unchanged, including a time part.
    QTest::newRow("dates as written") << QByteArray(R"({"purchase_date":"2021-05-06T00:00:00"})") << "购买日期"
                                      << "2021-05-06T00:00:00" << "" << -1;
    QTest::newRow("monitor") << QByteArray(R"({"has_behavior_monitor":1})") << "行为监控" << "有" << "" << -1;
    // The string "1" does not count as set, whereas the number 1 in the row above does.
    QTest::newRow("camera") << QByteArray(R"({"has_360_camera":"1"})") << "360环影" << "无" << "" << -1;
    QTest::newRow("no driver") << QByteArray(R"({"driver_name":null})") << "当前驾驶员" << "无" << "" << -1;
    QTest::newRow("driver") << QByteArray(R"({"driver_name":"张三"})") << "当前驾驶员" << "张三" << "" << -1;
}

void ArchiveDetailPageTest::scheduleAndTableRows()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QString, extra);
    QFETCH(int, extraColor);
    Clock::setNow(QDateTime(QDate(2025, 3, 3), QTime(10, 0)));
    const auto row = detailRowLabelled(detailRowsOf(record), label);
    // Reset before the checks, because a failing check returns at once and would leave the fixed
    // time in place for later tests.
    Clock::reset();
    QVERIFY2(row, qPrintable(label));
    QCOMPARE(row->value, value);
    QCOMPARE(row->extraText, extra);
    // With -1 the colour is not compared. Otherwise a missing colour reads as Text, which no data
    // row expects, so it fails the comparison and no empty optional is read.
    if (extraColor >= 0)
        QCOMPARE(int(row->extraColor.value_or(ColorRole::Text)), extraColor);
}

void ArchiveDetailPageTest::rowOrderForAKilometreVehicleOnADateSchedule()
{
    const QByteArray record = R"({"plate_number":"演B·随车吊01","vehicle_type":"12吨随车吊","maintenance_interval_months":3,
        "next_maintenance_date":"2031-01-01","current_km":48210.5,"next_maintenance_km":50000,"vehicle_status":"repairing"})";
    // The clock is not fixed here: only labels and the vehicle status are compared, and neither
    // depends on the days left.
    const QList<ArchiveInfoRow> rows = detailRowsOf(record);
    QStringList labels;
    for (const ArchiveInfoRow& r : rows)
        labels << r.label;
    // The whole list is compared, so it fixes which rows appear as well as their order: master
    // data, then the schedule, then the kilometre rows, then equipment, driver and status.
    QCOMPARE(labels, (QStringList{"内部编号", "所属部门", "类型", "具体型号", "出厂日期", "购买日期", "车辆资产净值",
                                  "小时单价", "车辆识别代码(VIN)", "保险到期日", "年检日期", "保养方式", "保养间隔",
                                  "下次保养日期", "当前公里数", "下次保养公里数", "行为监控", "360环影", "当前驾驶员",
                                  "车辆状态"}));
    QCOMPARE(rows.last().value, QString("维修中"));
    QCOMPARE(rows.last().valueColor, std::optional<ColorRole>(ColorRole::Warning));

    // Anything but "repairing" reads as normal.
    const auto scrapped = detailRowLabelled(detailRowsOf(R"({"vehicle_status":"scrapped"})"), "车辆状态");
    QCOMPARE(scrapped->value, QString("正常"));
    QCOMPARE(scrapped->valueColor, std::optional<ColorRole>(ColorRole::Success));
}

void ArchiveDetailPageTest::pageStates()
{
    ArchiveWorld w(QStringLiteral("driver"));
    // Held, so the page is seen loading first.
    const auto record = FakeGate::create();
    w.serveRecord("A-1", FakeResponse::json(archiveWorldOk(
                             R"({"id":1,"plate_number":"A-1","department":"Velmor","maintenance_interval":500})"))
                             .heldBy(record));
    // A refusal is no archive; a failed request is an error with the server's msg.
    w.serveRecord("A-404", FakeResponse::json(R"({"code":404,"msg":"车辆档案不存在"})"));
    w.serveRecord("A-500", FakeResponse::json(R"({"msg":"数据库异常"})", 500));

    auto* page = w.open<ArchiveDetailPage>(QStringLiteral("/vehicle-archive/detail/A-1"));
    QVERIFY(page);
    // The reply is still held by the gate, so this cannot race with the data arriving.
    QCOMPARE(page->view()->state(), AsyncView::State::Loading);
    record->open();
    QVERIFY(w.waitUntil([&] { return page->view()->state() == AsyncView::State::Data; }));
    QCOMPARE(page->shownRows().first().value, QString("A-1"));
    // The table holds one widget per row, found by object name; renaming that object breaks the
    // count.
    QCOMPARE(page->findChildren<QWidget*>(QStringLiteral("archiveInfoRow")).size(), page->shownRows().size());

    auto* missing = w.open<ArchiveDetailPage>(QStringLiteral("/vehicle-archive/detail/A-404"));
    QVERIFY(w.waitUntil([&] { return missing->view()->state() == AsyncView::State::Error; }));
    // A refusal in the reply body shows the server's message on its own; the HTTP 500 case below
    // puts 加载失败: in front of it.
    QCOMPARE(missing->view()->errorText(), QString("车辆档案不存在"));
    QVERIFY(missing->shownRows().isEmpty());

    auto* failed = w.open<ArchiveDetailPage>(QStringLiteral("/vehicle-archive/detail/A-500"));
    QVERIFY(w.waitUntil([&] { return failed->view()->state() == AsyncView::State::Error; }));
    QCOMPARE(failed->view()->errorText(), QString("加载失败: 数据库异常"));
    QVERIFY(failed->view()->retryButton()->isVisible());
    // The good reply has to be in place before the click, since retrying sends the request again
    // and shows whatever the server then returns.
    w.serveRecord("A-500", R"({"id":5,"plate_number":"A-500"})");
    failed->view()->retryButton()->click();
    QVERIFY(w.waitUntil([&] { return failed->view()->state() == AsyncView::State::Data; }));
    QCOMPARE(failed->shownRows().first().value, QString("A-500"));
}

void ArchiveDetailPageTest::photoPagingWrapsAndShrinks()
{
    ArchiveWorld w(QStringLiteral("driver"));
    w.server.on("GET", "/uploads/red.png", FakeResponse::bytes(detailPng(Qt::red), "image/png"));
    w.server.on("GET", "/uploads/green.png", FakeResponse::bytes(detailPng(Qt::green), "image/png"));
    // Stands for a photo that no longer exists, so one of the three ends up broken.
    w.server.on("GET", "/uploads/gone.png", FakeResponse::empty(404));
    w.serveRecord("P-3", R"({"plate_number":"P-3","photos":["/uploads/red.png","uploads/green.png","/uploads/gone.png"]})");
    w.serveRecord("P-0", R"({"plate_number":"P-0","photos":[]})");
    // Here photos is a plain string, not a list, and has to be read as a single photo.
    w.serveRecord("P-1", R"({"plate_number":"P-1","photos":"/uploads/red.png"})");

    auto* none = w.open<ArchiveDetailPage>(QStringLiteral("/vehicle-archive/detail/P-0"));
    QVERIFY(w.waitUntil([&] { return none->view()->state() == AsyncView::State::Data; }));
    // Without photos the carousel is 220 high, with at least one it is 280.
    QCOMPARE(none->carousel()->height(), 220);
    // isVisibleTo() asks whether the button would show if the page did, so the answer does not
    // depend on the page itself being on screen.
    QVERIFY(!none->carousel()->nextButton()->isVisibleTo(none));
    w.router->pop();

    auto* one = w.open<ArchiveDetailPage>(QStringLiteral("/vehicle-archive/detail/P-1"));
    QVERIFY(w.waitUntil([&] { return one->view()->state() == AsyncView::State::Data; }));
    QCOMPARE(one->carousel()->height(), 280);
    QVERIFY(!one->carousel()->nextButton()->isVisibleTo(one));
    QVERIFY(!one->carousel()->previousButton()->isVisibleTo(one));
    w.router->pop();

    auto* page = w.open<ArchiveDetailPage>(QStringLiteral("/vehicle-archive/detail/P-3"));
    QVERIFY(w.waitUntil([&] { return page->view()->state() == AsyncView::State::Data; }));
    ArchivePhotoCarousel* c = page->carousel();
    // A path with a leading slash is appended to the server's origin as it is. One without gets
    // /uploads/ put in front, hence the doubled folder in the second address.
    QCOMPARE(c->urls(), (QStringList{w.server.origin() + "/uploads/red.png", w.server.origin() + "/uploads/uploads/green.png",
                                     w.server.origin() + "/uploads/gone.png"}));
    QVERIFY(c->nextButton()->isVisibleTo(page));
    QCOMPARE(c->nextButton()->accessibleName(), QString("下一张"));
    QCOMPARE(c->previousButton()->accessibleName(), QString("上一张"));
    // Photos load on their own after the record has arrived, so the page being in the Data state
    // does not yet mean that they are there.
    QVERIFY(w.waitUntil([&] { return c->isLoaded(0) && c->isBroken(2); }));
    QVERIFY(!c->isBroken(0));

    c->previousButton()->click(); // from the first to the last
    QCOMPARE(c->index(), 2);
    // Read right after the click, before the event loop can move the animation on, so the fade is
    // still at its start.
    QCOMPARE(c->fade(), 0.0); // fading in
    QVERIFY(w.waitUntil([&] { return c->fade() == 1.0; }));
    c->nextButton()->click(); // from the last to the first
    QCOMPARE(c->index(), 0);
    // Two steps from the first photo reach index 2. The index moves at once on each click, without
    // waiting for the fade, so the snapshot below is taken on the broken photo.
    c->nextButton()->click();
    c->nextButton()->click();
    QCOMPARE(c->index(), 2);
    w.snapshot(QStringLiteral("archive_detail_photos"));

    // The archive comes back with one photo: the index no longer fits and starts over.
    w.serveRecord("P-3", R"({"plate_number":"P-3","photos":["/uploads/green.png"]})");
    // Dropping the cached record makes the open page fetch it again. The page and its carousel
    // stay the same objects, so c is still valid below.
    w.store->invalidate(vehicleArchiveDetailProvider(QStringLiteral("P-3")));
    QVERIFY(w.waitUntil([&] { return c->urls().size() == 1; }));
    QCOMPARE(c->index(), 0);
    QVERIFY(!c->nextButton()->isVisibleTo(page));
}

// Two conditions decide the buttons: the role decides whether 编辑 and 记录保养 may appear at all, and
// 记录保养 also needs a schedule.
void ArchiveDetailPageTest::buttonsFollowRoleAndSchedule_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("buttons");
    const QByteArray hours = R"({"plate_number":"B-1","maintenance_interval":500})";
    const QByteArray months = R"({"plate_number":"B-1","maintenance_interval":0,"maintenance_interval_months":2})";
    const QByteArray neither = R"({"plate_number":"B-1","maintenance_interval":0,"maintenance_interval_months":0})";
    const QStringList all{"编辑", "记录保养", "返回列表"};
    // The record has a schedule, so it is the role that leaves only the way back. The same goes
    // for leader, which is not treated like dept_leader.
    QTest::newRow("driver") << "driver" << hours << QStringList{"返回列表"};
    QTest::newRow("leader") << "leader" << hours << QStringList{"返回列表"};
    QTest::newRow("dispatcher hours") << "dispatcher" << hours << all;
    QTest::newRow("dept_leader months") << "dept_leader" << months << all;
    // This role may edit, but with both intervals at 0 there is no maintenance to record.
    QTest::newRow("ops neither") << "ops" << neither << QStringList{"编辑", "返回列表"};
}

void ArchiveDetailPageTest::buttonsFollowRoleAndSchedule()
{
    QFETCH(QString, role);
    QFETCH(QByteArray, record);
    QFETCH(QStringList, buttons);
    ArchiveWorld w(role);
    w.serveRecord("B-1", record);
    auto* page = w.open<ArchiveDetailPage>(QStringLiteral("/vehicle-archive/detail/B-1"));
    QVERIFY(w.waitUntil([&] { return page->view()->state() == AsyncView::State::Data; }));
    // Compares the complete list in order, so an extra button fails as well as a missing one.
    QCOMPARE(page->buttonTexts(), buttons);
}

void ArchiveDetailPageTest::buttonsNavigate()
{
    ArchiveWorld w(QStringLiteral("admin"));
    // The plate holds a non-ASCII character, a slash and a space, so it survives the route only if
    // it is escaped as one path segment.
    const QString plate = QStringLiteral("蒙A/12 3");
    w.server.on("GET", QStringLiteral("/api/vehicle-archives/") + plate,
                FakeResponse::json(archiveWorldOk(R"({"plate_number":"蒙A/12 3","maintenance_interval":500})")));
    // The plate is handed over unescaped, as a named parameter; building the path is left to the
    // router.
    w.router->pushNamed(QStringLiteral("vehicle-archive-detail"), {{QStringLiteral("plateNumber"), plate}});
    auto* page = qobject_cast<ArchiveDetailPage*>(w.router->currentPage());
    QVERIFY(page);
    QVERIFY(w.waitUntil([&] { return page->view()->state() == AsyncView::State::Data; }));
    w.snapshot(QStringLiteral("archive_detail_admin"));

    page->findChild<QPushButton*>(QStringLiteral("archiveMaintenanceButton"))->click();
    QCOMPARE(w.router->location(), QStringLiteral("/ledger/maintenance"));
    // The detail page stays alive underneath the one pushed over it, so page can be used again
    // after this.
    w.router->pop();

    page->findChild<QPushButton*>(QStringLiteral("archiveEditButton"))->click();
    // %E8%92%99 is 蒙 in UTF-8, %2F the slash and %20 the space. A bare slash would split the plate
    // into two segments.
    QCOMPARE(w.router->location(), QStringLiteral("/vehicle-archive/edit/%E8%92%99A%2F12%203"));
    auto* form = qobject_cast<ArchiveFormPage*>(w.router->currentPage());
    QVERIFY(form && form->isEdit());
    QVERIFY(w.waitUntil([&] { return form->isLoaded(); })); // the cached record, the plate whole
    QCOMPARE(form->field("内部编号")->text(), plate);
    w.router->pop();

    // The detail page was pushed on top of /start, and going back returns there.
    page->findChild<QPushButton*>(QStringLiteral("archiveBackButton"))->click();
    QCOMPARE(w.router->location(), QStringLiteral("/start"));
}

VARDELO_TEST_MAIN(ArchiveDetailPageTest)
#include "archive_detail_page_test.moc"
