// The schedule page (its fixed texts, the date picker's range around today, the driver choice
// that never stays chosen, a swap saved only with a date, a refused swap) and one person's
// reports page (cards, colours, coordinates longitude first, the map of one report).
#include "support/test_main.h"

#include "duty/duty_helpers.h"

#include "pages/duty/duty_map_page.h"
#include "pages/duty/duty_user_reports_page.h"
#include "widgets/date_filter_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/fleet_map_panel.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/overlay_host.h"

#include <QComboBox>
#include <QLabel>

using namespace dutytest;

namespace {

// The clock handed to most worlds here. Its date falls inside the picker's usual range, and the
// default report time in reportJson, 19:20:14, is the same evening.
const QDateTime kScheduleNow(QDate(2026, 12, 16), QTime(20, 0));

// Returns the page once its body has left Loading, whether that ended in Data or Error, so the
// error test can use it too. The result is null when the page did not open or the world did not
// settle, and callers must check it first.
DutySchedulePage* openSchedule(DutyWorld& w)
{
    auto* page = w.open<DutySchedulePage>(QStringLiteral("/duty/schedule"));
    // The wait reads through the page pointer, so it is skipped when opening gave null.
    if (page)
        w.waitUntil([&] { return page->bodyView()->state() != AsyncView::State::Loading; });
    return w.settle() ? page : nullptr;
}

// The condition assigns the cast result at every poll, so the pointer returned is the one from the
// last poll. It is null when no date picker came to the top in time.
DatePickerDialog* openPicker(DutyWorld& w, QPushButton* field)
{
    click(field);
    DatePickerDialog* picker = nullptr;
    w.waitUntil([&] { return (picker = qobject_cast<DatePickerDialog*>(w.topEntry())) != nullptr; });
    return picker;
}

// Goes through the dialog as a user would: open it, select the day, confirm. True means the dialog
// is gone again, which is when the page's date may be read.
bool pickDay(DutyWorld& w, QPushButton* field, QDate day)
{
    DatePickerDialog* picker = openPicker(w, field);
    if (!picker)
        return false;
    picker->calendar()->setSelectedDate(day);
    picker->confirmButton()->click();
    return w.waitUntil([&] { return w.topEntry() == nullptr; });
}

// QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal is
// sent by hand. Without it a page listening to activated would not notice the choice.
void chooseDriver(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// A report of user 21 as the server writes it; `extra` adds or replaces fields.
QByteArray reportJson(int id, const QByteArray& extra)
{
    // `extra` holds bare members without braces. It follows the defaults, so a replaced key such
    // as status stands twice in the object, and the tests count on the parser keeping the later
    // value. An empty `extra` adds no comma, which keeps the JSON valid.
    return "{\"id\":" + QByteArray::number(id)
         + R"(,"user_id":21,"user_name":"李师傅","status":"home","location_desc":"","expected_end_time":"",)"
           R"("reported_at":"2026-12-16 19:20:14")"
         + (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}

// User 21's reports page pushed over the start page, once its answer is in.
DutyUserReportsPage* pushUserReports(DutyWorld& w, const QString& name = QStringLiteral("李师傅"))
{
    PageContext ctx;
    ctx.store = w.store.get();
    ctx.router = w.router;
    auto* page = new DutyUserReportsPage(ctx, 21, name);
    // The push is a task with a result. It is spawned instead of awaited, because the helper must
    // go on to wait for the page's answer.
    spawn(w.router, w.router->pushPageForResult(page));
    w.waitUntil([&] { return page->bodyView()->state() != AsyncView::State::Loading; });
    return w.settle() ? page : nullptr;
}

// `reports` is the inside of the JSON array: one reportJson object, or several joined by commas.
// The answer is registered before the push so that the page's first read already meets it.
DutyUserReportsPage* openUserReports(DutyWorld& w, const QByteArray& reports)
{
    w.server.on("GET", api("/duty/reports"), okData(R"({"reports":[)" + reports + "]}"));
    return pushUserReports(w);
}

} // namespace

// Tests that need a page build their own DutyWorld, so no answer, date or snack carries over from
// one test or row to the next. Qt Test runs a slot once for each row that its _data partner adds.
class DutySchedulePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixedTextsAndDrivers();
    void driverListError();
    void choiceWithoutDateSendsNothing();
    void choiceWithDateSavesTheSwap();
    void refusedSwapShowsTheReason_data();
    void refusedSwapShowsTheReason();
    void pickerRangeHoldsToday_data();
    void pickerRangeHoldsToday();

    void userReportCards();
    void coordinates_data();
    void coordinates();
    void cardColour_data();
    void cardColour();
    void mapOfOneReport();
    void userReportsEmptyAndError_data();
    void userReportsEmptyAndError();
};

void DutySchedulePageTest::fixedTextsAndDrivers()
{
    DutyWorld w(QStringLiteral("dispatcher"), kScheduleNow);
    auto* page = openSchedule(w);
    QVERIFY(page);
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Data);
    QCOMPARE(page->findChild<QLabel*>("dutyRotationText")->text(),
             QStringLiteral("循环值班名单（13 人，锚点 2026-08-01，名单调整请在后台联系管理员）"));
    QCOMPARE(page->findChild<QLabel*>("dutyRotationHint")->text(),
             QStringLiteral("当前循环名单由系统自动轮值，遇休假换班请使用下方「临时调班」"));
    QCOMPARE(page->findChild<QLabel*>("dutyOverrideHeading")->text(), QStringLiteral("临时调班（覆盖当天提醒对象）"));
    // The limit to drivers is part of the request, as role=driver. Index 0 exists because
    // openSchedule returns only after the list was answered.
    QCOMPARE(w.server.requests("GET", api("/admin/users"))[0].query.queryItemValue("role"), QStringLiteral("driver"));
    QComboBox* box = page->driverChoice();
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(0), QStringLiteral("李师傅"));
    // Each entry carries the user's id as item data. The second is 22, the id that the swap test
    // later expects in the posted body.
    QCOMPARE(box->itemData(1).toLongLong(), 22);
    // An index of -1 means nothing is chosen, the state in which QComboBox shows its placeholder
    // text.
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->placeholderText(), QStringLiteral("选择换班人"));
    QCOMPARE(box->accessibleName(), QStringLiteral("选择换班人"));
    QCOMPARE(page->dateField()->text(), QStringLiteral("选择日期"));
    QCOMPARE(page->dateField()->accessibleName(), QStringLiteral("选择日期"));
}

void DutySchedulePageTest::driverListError()
{
    DutyWorld w(QStringLiteral("dispatcher"), kScheduleNow);
    // The failure lies in the envelope's code. The new answer must be in place before the page
    // opens, since opening it starts the read.
    w.server.on("GET", api("/admin/users"), FakeResponse::json(R"({"code":500,"msg":"数据库繁忙"})"));
    auto* page = openSchedule(w);
    QVERIFY(page);
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Error);
    // Only the prefix and the server's msg are fixed, not what may stand between them. The actual
    // text is printed when the check fails.
    QVERIFY2(page->bodyView()->errorText().startsWith(QStringLiteral("加载失败: ")), qPrintable(page->bodyView()->errorText()));
    QVERIFY(page->bodyView()->errorText().contains(QStringLiteral("数据库繁忙")));
}

// The choice falls back to -1 even though nothing was sent, and the user gets no message either.
void DutySchedulePageTest::choiceWithoutDateSendsNothing()
{
    DutyWorld w(QStringLiteral("dispatcher"), kScheduleNow);
    auto* page = openSchedule(w);
    QVERIFY(page);
    chooseDriver(page->driverChoice(), 0);
    // Settling first gives a wrongly sent post time to arrive; without it the check for no posts
    // could pass too early.
    w.settle();
    QCOMPARE(page->driverChoice()->currentIndex(), -1);
    QVERIFY(w.posts("/duty/overrides").isEmpty());
    QVERIFY(w.snacks.isEmpty());
}

void DutySchedulePageTest::choiceWithDateSavesTheSwap()
{
    DutyWorld w(QStringLiteral("dispatcher"), kScheduleNow);
    auto* page = openSchedule(w);
    QVERIFY(page);
    QVERIFY(pickDay(w, page->dateField(), QDate(2026, 12, 24)));
    QCOMPARE(page->dateField()->text(), QStringLiteral("2026-12-24"));
    // The accessible name keeps the label in front of the date, while the visible text is replaced
    // by the date alone.
    QCOMPARE(page->dateField()->accessibleName(), QStringLiteral("选择日期 2026-12-24"));
    // Counted after the date is picked and just before the choice, so a later difference could
    // come only from the swap.
    const int todayReads = w.gets("/duty/today");
    chooseDriver(page->driverChoice(), 1);
    // The box offers the hint again at once.
    QCOMPARE(page->driverChoice()->currentIndex(), -1);
    QVERIFY(w.snackReads(QStringLiteral("调班已保存"), ColorRole::Success));
    QCOMPARE(w.submissions("/duty/overrides"), 1);
    QCOMPARE(w.lastBody("/duty/overrides"), Json::parse(R"({"duty_date":"2026-12-24","user_id":22})"));
    // No query is refreshed by a swap.
    w.settle();
    QCOMPARE(w.gets("/duty/today"), todayReads);
    QCOMPARE(w.server.count("GET", api("/admin/users")), 1);
    // The date stays for the next choice.
    chooseDriver(page->driverChoice(), 0);
    // The success snack was already shown for the first swap, so the second one is recognised by
    // the number of submissions. Index 0 must now give user 21 with the same date.
    QVERIFY(w.waitUntil([&] { return w.submissions("/duty/overrides") == 2; }));
    QCOMPARE(w.lastBody("/duty/overrides"), Json::parse(R"({"duty_date":"2026-12-24","user_id":21})"));
}

void DutySchedulePageTest::refusedSwapShowsTheReason_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("snack");
    QTest::newRow("refused") << FakeResponse::json(R"({"code":403,"msg":"无权调班"})") << "无权调班";
    // An envelope without msg falls back to the general failure text.
    QTest::newRow("refused without a reason") << FakeResponse::json(R"({"code":400})") << "操作失败";
}

void DutySchedulePageTest::refusedSwapShowsTheReason()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, snack);
    DutyWorld w(QStringLiteral("dispatcher"), kScheduleNow);
    w.server.on("POST", api("/duty/overrides"), answer);
    auto* page = openSchedule(w);
    QVERIFY(page);
    // The date is required here: without one the choice would send nothing, as
    // choiceWithoutDateSendsNothing shows, and no refusal could come back.
    QVERIFY(pickDay(w, page->dateField(), QDate(2026, 12, 24)));
    chooseDriver(page->driverChoice(), 0);
    QVERIFY(w.snackReads(snack, ColorRole::Danger));
    QVERIFY(!w.snacks.contains(QStringLiteral("调班已保存")));
}

// The usual range runs from 2026-01-01 to 2030-01-01 and is stretched just far enough to hold
// today. For 2025-06-03 the first day becomes 2025-06-03 and the last stays; for 2031-02-03 only
// the last day moves. Today on 2030-01-01 changes nothing, as the end belongs to the range.
void DutySchedulePageTest::pickerRangeHoldsToday_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("inside") << QDate(2026, 12, 16) << QDate(2026, 1, 1) << QDate(2030, 1, 1);
    QTest::newRow("before the range") << QDate(2025, 6, 3) << QDate(2025, 6, 3) << QDate(2030, 1, 1);
    QTest::newRow("its last day") << QDate(2030, 1, 1) << QDate(2026, 1, 1) << QDate(2030, 1, 1);
    QTest::newRow("after the range") << QDate(2031, 2, 3) << QDate(2026, 1, 1) << QDate(2031, 2, 3);
}

void DutySchedulePageTest::pickerRangeHoldsToday()
{
    QFETCH(QDate, today);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    // The row's day becomes the world's clock, which is where the page takes today from.
    DutyWorld w(QStringLiteral("dispatcher"), QDateTime(today, QTime(9, 0)));
    auto* page = openSchedule(w);
    QVERIFY(page);
    DatePickerDialog* picker = openPicker(w, page->dateField());
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->selectedDate(), today);
    QCOMPARE(picker->calendar()->minimumDate(), first);
    QCOMPARE(picker->calendar()->maximumDate(), last);
    // Cancelled: no date.
    picker->cancelButton()->click();
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    // The calendar opened with today selected, yet cancelling must not turn that preselection into
    // a chosen date.
    QVERIFY(!page->date());
}

// ---- one person's reports ---------------------------------------------------------------------

void DutySchedulePageTest::userReportCards()
{
    DutyWorld w(QStringLiteral("leader"), kScheduleNow);
    // Report 8 replaces the default status and texts, report 7 keeps them and adds a position. The
    // cards keep the order of the answer, so index 0 is the overtime report.
    auto* page = openUserReports(
        w, reportJson(8, R"("status":"overtime","location_desc":"K28路段","expected_end_time":"2026-12-17 01:30")") + ","
               + reportJson(7, R"("latitude":41.2,"longitude":108.5)"));
    QVERIFY(page);
    QCOMPARE(w.server.requests("GET", api("/duty/reports"))[0].query.queryItemValue("user_id"), QStringLiteral("21"));
    QCOMPARE(page->findChild<AppBar*>()->title(), QStringLiteral("李师傅 · 全部报备记录"));
    QCOMPARE(page->cards().size(), 2);
    QWidget* overtime = page->cards()[0];
    QCOMPARE(overtime->findChild<QLabel*>("dutyUserReportStatus")->text(), QStringLiteral("加班中"));
    // The expected text comes from TimeFmt::display, so this checks that the page uses that
    // formatter, not what its format is.
    QCOMPARE(overtime->findChild<QLabel*>("dutyUserReportTime")->text(), TimeFmt::display("2026-12-16 19:20:14"));
    QCOMPARE(overtime->findChild<QLabel*>("dutyUserReportPlace")->text(), QStringLiteral("K28路段"));
    // The end label is looked up before use because it exists only on some cards: the second
    // report has an empty expected_end_time and must have no such label.
    QLabel* end = overtime->findChild<QLabel*>("dutyUserReportEnd");
    QVERIFY(end);
    QCOMPARE(end->text(), QStringLiteral("预计加班结束：2026-12-17 01:30"));
    QCOMPARE(end->property("fg").toString(), QStringLiteral("warning"));
    // Report 8 carries no position, so the coordinates label is left out altogether instead of
    // being shown empty.
    QVERIFY(!overtime->findChild<QLabel*>("dutyUserReportCoordinates"));
    QWidget* home = page->cards()[1];
    QCOMPARE(home->findChild<QLabel*>("dutyUserReportPlace")->text(), QStringLiteral("（无位置描述）"));
    QVERIFY(!home->findChild<QLabel*>("dutyUserReportEnd"));
    // The button's object name ends in the report's id, which lets a test find the map button of
    // one particular report.
    QVERIFY(home->findChild<QPushButton*>("dutyUserReportMap_7"));
}

void DutySchedulePageTest::coordinates_data()
{
    QTest::addColumn<QByteArray>("position");
    QTest::addColumn<QString>("line"); // "" when neither the line nor the map button shows
    // The JSON gives the latitude first but the line shows the longitude first, so 29.65 and 91.1
    // become 91.1000, 29.6500, padded to four decimals.
    QTest::newRow("longitude first, four decimals") << QByteArray(R"("latitude":29.65,"longitude":91.1)")
                                                    << "坐标：91.1000, 29.6500";
    // The digits are rounded, not cut off: 41.20456 becomes 41.2046, while 108.51374 becomes
    // 108.5137.
    QTest::newRow("rounded") << QByteArray(R"("latitude":41.20456,"longitude":108.51374)") << "坐标：108.5137, 41.2046";
    QTest::newRow("only a latitude") << QByteArray(R"("latitude":29.65)") << "";
    // A null latitude counts the same as a missing one. Both halves of the position are needed
    // before anything is shown.
    QTest::newRow("only a longitude") << QByteArray(R"("latitude":null,"longitude":91.1)") << "";
}

void DutySchedulePageTest::coordinates()
{
    QFETCH(QByteArray, position);
    QFETCH(QString, line);
    DutyWorld w(QStringLiteral("leader"), kScheduleNow);
    auto* page = openUserReports(w, reportJson(5, position));
    QVERIFY(page);
    QCOMPARE(page->cards().size(), 1);
    QLabel* coordinates = page->cards()[0]->findChild<QLabel*>("dutyUserReportCoordinates");
    QPushButton* map = page->cards()[0]->findChild<QPushButton*>("dutyUserReportMap_5");
    // A missing label is compared as a null QString, which equals the empty text of the rows
    // without a full position.
    QCOMPARE(coordinates ? coordinates->text() : QString(), line);
    // The line and the map button go together: both are there or neither is.
    QCOMPARE(map != nullptr, !line.isEmpty());
    if (map)
        QCOMPARE(map->text(), QStringLiteral("地图落点"));
}

void DutySchedulePageTest::cardColour_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<ColorRole>("role");
    // Unlike the board: dorm and unknown statuses are success here.
    QTest::newRow("overtime") << "overtime" << ColorRole::Warning;
    QTest::newRow("working") << "working" << ColorRole::Gold;
    QTest::newRow("home") << "home" << ColorRole::Success;
    QTest::newRow("dorm") << "dorm" << ColorRole::Success;
    // Stands for any status the page has no colour of its own for.
    QTest::newRow("unknown") << "leave" << ColorRole::Success;
}

void DutySchedulePageTest::cardColour()
{
    QFETCH(QString, status);
    QFETCH(ColorRole, role);
    // The colour comes from a static function of the status alone, so no world or page is needed.
    QCOMPARE(DutyUserReportsPage::cardColor(status), role);
}

// Both reports have a position, so the single marker shows that the map holds just the report
// whose button was clicked. Latitude 41.2 belongs to report 7; the other would give 41.3. The
// label joins the person's name with the text for the default status, home.
void DutySchedulePageTest::mapOfOneReport()
{
    DutyWorld w(QStringLiteral("leader"), kScheduleNow);
    auto* page = openUserReports(w, reportJson(8, R"("status":"working","latitude":41.3,"longitude":108.3)") + ","
                                        + reportJson(7, R"("latitude":41.2,"longitude":108.5)"));
    QVERIFY(page);
    click(page->cards()[1]->findChild<QPushButton*>("dutyUserReportMap_7"));
    DutyMapPage* map = nullptr;
    QVERIFY(w.waitUntil([&] { return (map = qobject_cast<DutyMapPage*>(w.router->currentPage())) != nullptr; }));
    QVERIFY(!map->isSummary());
    QVERIFY(map->mapPanel());
    QCOMPARE(map->mapPanel()->markers().size(), 1);
    QCOMPARE(map->mapPanel()->markers()[0].lat, 41.2);
    QCOMPARE(map->mapPanel()->markers()[0].label, QStringLiteral("李师傅(已到家)"));
    // Back on the person's page, nothing is fetched again.
    w.router->pop();
    // The page change is waited for, and settling afterwards lets a stray second read show up in
    // the count.
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() == page; }));
    w.settle();
    QCOMPARE(w.server.count("GET", api("/duty/reports")), 1);
}

void DutySchedulePageTest::userReportsEmptyAndError_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no reports") << okData(R"({"reports":[]})") << "暂无报备记录";
    // A 404 in the envelope counts as no record and shows the same text as an empty list, not an
    // error.
    QTest::newRow("none") << FakeResponse::json(R"({"code":404,"msg":"x"})") << "暂无报备记录";
    // Here `reports` is an object instead of a list, so reading the answer fails. The expected
    // text is only the prefix of the error.
    QTest::newRow("error") << okData(R"({"reports":{}})") << "加载失败: ";
}

void DutySchedulePageTest::userReportsEmptyAndError()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, shown);
    DutyWorld w(QStringLiteral("leader"), kScheduleNow);
    w.server.on("GET", api("/duty/reports"), answer);
    auto* page = pushUserReports(w, QString());
    QVERIFY(page->bodyView()->state() != AsyncView::State::Loading);
    // The expected text itself picks the branch. An error row must show more than the bare prefix
    // and then returns, since the Data state and the empty label do not apply to it.
    if (shown.startsWith(QStringLiteral("加载失败"))) {
        QVERIFY(page->bodyView()->errorText().startsWith(shown));
        QVERIFY(page->bodyView()->errorText().size() > shown.size());
        return;
    }
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Data);
    QCOMPARE(page->findChild<QLabel*>("dutyUserReportsEmpty")->text(), shown);
    QVERIFY(page->cards().isEmpty());
}

// The Q_OBJECT class is declared in this .cpp, so the moc output has to be included after it;
// otherwise its meta-object would be undefined when linking.
VARDELO_TEST_MAIN(DutySchedulePageTest)
#include "duty_schedule_page_test.moc"
