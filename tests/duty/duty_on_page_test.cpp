// The duty switch page: the status card for each kind of today's duty, the switch that follows
// the reloaded answer rather than the click and rests while its request runs, a failed switch-on
// naming who holds the duty only when someone else does, the runs of today's duty person (also
// across midnight), the run dialog (body, waiting, failure) and deleting.
#include "support/test_main.h"

#include "duty/duty_helpers.h"

#include "core/clock.h"
#include "core/day_watch.h"
#include "utils/time_fmt.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/overlay_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace dutytest;

namespace {

// The holder's id 7 is the user whom DutyWorld signs in.
const QByteArray kMine = R"({"isMe":true,"switchUser":{"id":7,"name":"测试用户"}})";
// Tests rely on these details: run 2 is complete, while run 3 has an empty end time and belongs to
// another person. The delete tests address the runs by these ids.
const QByteArray kTodaysRuns =
    R"({"reports":[],"vehicleOps":[{"id":2,"start_time":"20:00","end_time":"21:30","work_content":"洒水降尘","location":"3号排土场","user_name":"测试用户"},)"
    R"({"id":3,"start_time":"22:15","end_time":"","work_content":"接送夜班检修人员","location":"生活区","user_name":"吴师傅"}]})";

// Waits just for today's duty. The runs come from a second request and may still be loading when
// this returns; the page may also be in Error.
DutyOnPage* openOn(DutyWorld& w)
{
    auto* page = w.open<DutyOnPage>(QStringLiteral("/duty/on"));
    if (page)
        w.waitUntil([&] { return page->bodyView()->state() != AsyncView::State::Loading; });
    return page;
}

// Today's duty is the signed-in user's, with today's runs.
DutyOnPage* openMine(DutyWorld& w)
{
    w.server.on("GET", api("/duty/today"), okData(kMine));
    w.server.on("GET", api("/duty/reports"), okData(kTodaysRuns));
    auto* page = openOn(w);
    if (page)
        w.waitUntil([&] { return page->runRows().size() == 2; });
    return page;
}

// 23:50 on the evening the page opens; the night runs on past midnight into the 17th.
const QDateTime kEvening(QDate(2026, 12, 16), QTime(23, 50));
const QDateTime kAfterMidnight(QDate(2026, 12, 17), QTime(0, 30));
// One run with times that kTodaysRuns does not have, so the titles tell which day is listed.
const QByteArray kNextDaysRuns =
    R"({"vehicleOps":[{"id":9,"start_time":"00:10","end_time":"00:25","work_content":"巡查排水","location":"K28路段"}]})";

// A world at kEvening where today's duty is the user's and each night has its own runs.
void serveTwoNights(DutyWorld& w)
{
    // Today's duty is the same on both nights, while the runs are answered by the date in the
    // query. A page that asks for the wrong day therefore shows the wrong titles.
    w.server.on("GET", api("/duty/today"), okData(kMine));
    w.server.on("GET", api("/duty/reports"), okData(kTodaysRuns), {{"date", "2026-12-16"}});
    w.server.on("GET", api("/duty/reports"), okData(kNextDaysRuns), {{"date", "2026-12-17"}});
}

// Returns the titles in row order. While there are no rows the list is empty, so it can be polled
// in waitUntil() without reading a missing row.
QStringList runTitles(DutyOnPage* page)
{
    QStringList titles;
    for (QWidget* row : page->runRows())
        titles << row->findChild<QLabel*>("dutyRunTitle")->text();
    return titles;
}

// Gives null when no run dialog comes to the top in time. The cast runs again on each poll,
// because the top entry can be null or something else until then.
DutyRunDialog* runDialog(DutyWorld& w)
{
    DutyRunDialog* dialog = nullptr;
    w.waitUntil([&] { return (dialog = qobject_cast<DutyRunDialog*>(w.topEntry())) != nullptr; });
    return dialog;
}

} // namespace

// The usual course is to set the answers, open the page, act and wait for the reloaded state.
// Answers given later replace those of DutyWorld, and a gate holds one back where the state during
// a request matters.
class DutyOnPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusCard_data();
    void statusCard();
    void loadErrorShowsOnlyTheError();
    void switchMovesOnlyWithTheReload();
    void refusedSwitchOnNamesTheHolder_data();
    void refusedSwitchOnNamesTheHolder();
    void switchRestsWhileItsRequestRuns_data();
    void switchRestsWhileItsRequestRuns();
    void runSavedAfterMidnightIsListed();
    void pageLeftOpenFollowsTheNewDay();
    void runChangedAfterMidnightKeepsItsDay();
    void switchOffFailureShowsItsMessage();
    void runsOfToday();
    void runsGapWhileLoadingOrFailed();
    void newRunWithEmptyFields();
    void editedRunSendsItsId();
    void saveWaitsAndKeepsTheRunOnFailure();
    void deleteAsksNothing();
    void deleteFailureShowsItsMessage();
    void accessibleNames();
    void switchKeepsTheKeys_data();
    void switchKeepsTheKeys();
};

// The person on duty is taken from isMe and switchUser. The row with a rotationUser but no
// switchUser still reads as nobody, so the rotation alone does not make a holder.
void DutyOnPageTest::statusCard_data()
{
    QTest::addColumn<FakeResponse>("today");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isMe");
    QTest::newRow("mine") << okData(kMine) << "今天是你的值班日" << true;
    QTest::newRow("nobody switched on") << okData(R"({"rotationUser":{"id":101,"name":"周师傅"},"isMe":false})")
                                        << "今天还没有人开值班开关" << false;
    // A code 500 answer counts as nobody on duty and keeps the card; a dropped connection is an
    // error, as loadErrorShowsOnlyTheError() checks.
    QTest::newRow("none: code 500") << FakeResponse::json(R"({"code":500})") << "今天还没有人开值班开关" << false;
    QTest::newRow("another holds it") << okData(R"({"switchUser":{"id":102,"name":"吴师傅"}})") << "今天值班的是：吴师傅"
                                      << false;
    // The holder counts even without a name, so the line ends after its colon instead of saying
    // that nobody has switched on.
    QTest::newRow("a holder without a name") << okData(R"({"switchUser":{"id":102}})") << "今天值班的是：" << false;
    // isMe has to be the JSON boolean true; the number 1 is not taken for it.
    QTest::newRow("isMe as 1 is not mine") << okData(R"({"isMe":1})") << "今天还没有人开值班开关" << false;
}

void DutyOnPageTest::statusCard()
{
    QFETCH(FakeResponse, today);
    QFETCH(QString, line);
    QFETCH(bool, isMe);
    DutyWorld w;
    w.server.on("GET", api("/duty/today"), today);
    // Runs are ready in each case, so a page that wrongly asked for them would be caught by the
    // request count at the end.
    w.server.on("GET", api("/duty/reports"), okData(kTodaysRuns));
    auto* page = openOn(w);
    QVERIFY(page);
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Data);
    QCOMPARE(page->statusLine()->text(), line);
    QCOMPARE(page->dutySwitch()->isChecked(), isMe);
    QCOMPARE(page->statusHint()->isVisible(), isMe);
    QCOMPARE(page->runsSection()->isVisible(), isMe);
    QCOMPARE(page->statusCard()->decoration().border->color == AppColors::gold(), isMe);
    w.settle();
    // Only today's duty person loads the runs.
    QCOMPARE(w.gets("/duty/reports"), isMe ? 1 : 0);
}

void DutyOnPageTest::loadErrorShowsOnlyTheError()
{
    DutyWorld w;
    w.server.on("GET", api("/duty/today"), FakeResponse::drop());
    auto* page = openOn(w);
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Error);
    // This page's prefix has a plain colon and a space, where the board's has a full-width colon.
    QVERIFY(page->bodyView()->errorText().startsWith(QStringLiteral("加载失败: ")));
    QVERIFY(!page->dutySwitch()->isVisible());
}

void DutyOnPageTest::switchMovesOnlyWithTheReload()
{
    DutyWorld w;
    w.server.on("GET", api("/duty/today"), okData(R"({"isMe":false})"));
    auto* page = openOn(w);
    auto gate = FakeGate::create();
    // Holding the answer back gives a stretch in which the request is out but nothing is decided,
    // and the switch must still show the old state.
    w.server.on("POST", api("/duty/switch-on"), done().heldBy(gate));
    click(page->dutySwitch());
    QVERIFY(!page->dutySwitch()->isChecked());
    QVERIFY(w.waitUntil([&] { return w.posts("/duty/switch-on").size() == 1; }));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(w.lastBody("/duty/switch-on"), (Json{{"duty_date", jr::utf8(TimeFmt::today())}}));
    QVERIFY(!page->dutySwitch()->isChecked());
    // The action's refresh reloads today's duty, which now names the user.
    w.server.on("GET", api("/duty/today"), okData(kMine));
    // The new answer for today's duty has to be in place before the gate opens, because the reload
    // follows once the switch-on is answered.
    gate->open();
    QVERIFY(w.waitUntil([&] { return page->dutySwitch()->isChecked(); }));
    QCOMPARE(page->statusLine()->text(), QStringLiteral("今天是你的值班日"));
    QVERIFY(w.waitUntil([&] { return page->runsSection()->isVisible(); }));

    // Off: the same, the other way.
    w.server.on("GET", api("/duty/today"), okData(R"({"isMe":false})"));
    click(page->dutySwitch());
    QVERIFY(page->dutySwitch()->isChecked());
    QVERIFY(w.waitUntil([&] { return w.posts("/duty/switch-off").size() == 1 && !page->dutySwitch()->isChecked(); }));
    QVERIFY(w.snacks.isEmpty());
}

// refusal answers the switch-on and reloaded answers the load of today's duty that follows. A
// named holder in the reload decides the message; without one the failure's own text is shown.
void DutyOnPageTest::refusedSwitchOnNamesTheHolder_data()
{
    QTest::addColumn<FakeResponse>("refusal");
    QTest::addColumn<FakeResponse>("reloaded");
    QTest::addColumn<QString>("message"); // empty: no message at all
    const FakeResponse refused = FakeResponse::json(R"({"code":400,"msg":"今天已有人开启值班"})");
    const FakeResponse other = okData(R"({"switchUser":{"id":102,"name":"吴师傅"}})");
    const QString holder = QStringLiteral("今天值班的是：吴师傅，不能重复开启");
    QTest::newRow("refused, holder named") << refused << other << holder;
    // Even a lost connection ends in the holder's name, because the reason comes from the reload
    // and not from the kind of failure.
    QTest::newRow("connection dropped, holder named") << FakeResponse::drop() << other << holder;
    // Nobody else named: the failure says why itself, never that someone else is on duty.
    QTest::newRow("holder without a name") << refused << okData(R"({"switchUser":{"id":102,"name":""}})")
                                           << "今天已有人开启值班";
    QTest::newRow("no holder") << refused << okData("{}") << "今天已有人开启值班";
    QTest::newRow("no answer") << refused << FakeResponse::json(R"({"code":500})") << "今天已有人开启值班";
    // With the reload failing too, nothing is known about a holder and the refusal's text remains.
    QTest::newRow("the reload fails") << refused << FakeResponse::empty(502) << "今天已有人开启值班";
    // This answer has no msg to show, so the text is made from the HTTP status.
    QTest::newRow("server error, nobody on duty") << FakeResponse::text("down", 503) << okData("{}")
                                                  << "服务器响应异常(503)";
    // The request went through but its answer was lost: the reload shows the duty is the user's.
    QTest::newRow("answer lost, duty is mine") << FakeResponse::empty(502) << okData(kMine) << "";
}

void DutyOnPageTest::refusedSwitchOnNamesTheHolder()
{
    QFETCH(FakeResponse, refusal);
    QFETCH(FakeResponse, reloaded);
    QFETCH(QString, message);
    DutyWorld w;
    w.server.on("GET", api("/duty/today"), okData("{}"));
    auto* page = openOn(w);
    QCOMPARE(w.gets("/duty/today"), 1);
    w.server.on("POST", api("/duty/switch-on"), refusal);
    w.server.on("GET", api("/duty/today"), reloaded);
    click(page->dutySwitch());
    // An empty message stands for a switch-on that took effect after all: the switch ends on and
    // no snack appears, which is checked after settling because a late one would count too.
    if (message.isEmpty()) {
        QVERIFY(w.waitUntil([&] { return page->dutySwitch()->isChecked(); }));
        w.settle();
        QVERIFY(w.snacks.isEmpty());
    } else {
        QVERIFY(w.snackReads(message, ColorRole::Danger));
        QVERIFY(!page->dutySwitch()->isChecked());
    }
    QVERIFY(w.gets("/duty/today") >= 2);
    QVERIFY(w.waitUntil([&] { return page->dutySwitch()->isEnabled(); }));
}

void DutyOnPageTest::switchRestsWhileItsRequestRuns_data()
{
    QTest::addColumn<QByteArray>("today");
    QTest::addColumn<QString>("path");
    QTest::newRow("on") << QByteArray(R"({"isMe":false})") << "/duty/switch-on";
    QTest::newRow("off") << kMine << "/duty/switch-off";
}

void DutyOnPageTest::switchRestsWhileItsRequestRuns()
{
    QFETCH(QByteArray, today);
    QFETCH(QString, path);
    DutyWorld w;
    w.server.on("GET", api("/duty/today"), okData(today));
    auto* page = openOn(w);
    const bool wasOn = page->dutySwitch()->isChecked();
    auto gate = FakeGate::create();
    w.server.on("POST", api(path), done().heldBy(gate));
    click(page->dutySwitch());
    QVERIFY(w.waitUntil([&] { return w.posts(path).size() == 1; }));
    // A slow link: the second press finds the switch at rest and sends nothing.
    QVERIFY(!page->dutySwitch()->isEnabled());
    click(page->dutySwitch());
    // QAbstractButton::click() does nothing on a disabled button, so this press is lost in the
    // same way as the mouse's.
    page->dutySwitch()->click(); // as the keyboard and the accessibility action press it
    QCOMPARE(page->dutySwitch()->isChecked(), wasOn);
    w.server.on("GET", api("/duty/today"), okData(wasOn ? QByteArray(R"({"isMe":false})") : kMine));
    gate->open();
    QVERIFY(w.waitUntil([&] { return page->dutySwitch()->isChecked() != wasOn && page->dutySwitch()->isEnabled(); }));
    w.settle();
    // Counted by Idempotency-Key, so a resend of the one request would not look like a second
    // press.
    QCOMPARE(w.submissions(path), 1);
    QVERIFY(w.snacks.isEmpty());
}

void DutyOnPageTest::runSavedAfterMidnightIsListed()
{
    DutyWorld w(QStringLiteral("driver"), kEvening);
    serveTwoNights(w);
    auto* page = openOn(w);
    QVERIFY(w.waitUntil([&] { return page->runRows().size() == 2; }));
    // The night goes on past midnight; the run is logged at 00:30.
    Clock::setNow(kAfterMidnight);
    // The day timer is not fired here, so saving the run alone has to bring the page to the 17th.
    click(page->addRunButton());
    DutyRunDialog* dialog = runDialog(w);
    QVERIFY(dialog);
    // The fake server answers from kNextDaysRuns and does not store what is posted, so the 00:25
    // in the title below is not typed anywhere.
    dialog->startField()->setText(QStringLiteral("00:10"));
    click(dialog->saveButton());
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
    // A new run takes the day on which it is logged, while an existing one keeps its own; see
    // runChangedAfterMidnightKeepsItsDay().
    QCOMPARE(w.lastBody("/duty/vehicle-ops")["duty_date"], Json("2026-12-17"));
    // The list shows the day the run went to, so the run is there.
    QVERIFY(w.waitUntil([&] { return runTitles(page) == QStringList{"00:10 - 00:25"}; }));
}

void DutyOnPageTest::pageLeftOpenFollowsTheNewDay()
{
    DutyWorld w(QStringLiteral("driver"), kEvening);
    serveTwoNights(w);
    auto* page = openOn(w);
    QVERIFY(w.waitUntil([&] { return page->runRows().size() == 2; }));
    const int todayLoads = w.gets("/duty/today");
    Clock::setNow(kAfterMidnight);
    // Fires the midnight timer now; the clock already reads 00:30, so the page finds a new day.
    page->dayWatch()->timer()->start(0);
    // Today's duty is asked again, and the new day's runs are listed.
    QVERIFY(w.waitUntil([&] { return w.gets("/duty/today") == todayLoads + 1; }));
    QVERIFY(w.waitUntil([&] { return runTitles(page) == QStringList{"00:10 - 00:25"}; }));
    // The next midnight is a day away again.
    QVERIFY(page->dayWatch()->timer()->isActive());
    // From 00:30 to the next midnight is 23.5 hours, or 84,600,000 ms, above the bound of
    // 82,800,000. A timer left at the interval of 0 from above would fail here.
    QVERIFY(page->dayWatch()->timer()->interval() > 23 * 3600 * 1000);
    QVERIFY(w.waitUntil([&] { return page->dutySwitch()->isEnabled(); }));
    click(page->dutySwitch());
    QVERIFY(w.waitUntil([&] { return w.posts("/duty/switch-off").size() == 1; }));
    // The request carries the new date, although the page was opened on the 16th.
    QCOMPARE(w.lastBody("/duty/switch-off"), (Json{{"duty_date", "2026-12-17"}}));
}

void DutyOnPageTest::runChangedAfterMidnightKeepsItsDay()
{
    DutyWorld w(QStringLiteral("driver"), kEvening);
    serveTwoNights(w);
    auto* page = openOn(w);
    QVERIFY(w.waitUntil([&] { return page->runRows().size() == 2; }));
    // The dialog is opened before midnight and saved after it, so the date has to come from the
    // run's day and not from the clock at saving.
    click(page->runRows()[0]);
    DutyRunDialog* dialog = runDialog(w);
    QVERIFY(dialog);
    Clock::setNow(kAfterMidnight);
    dialog->endField()->setText(QStringLiteral("21:40"));
    click(dialog->saveButton());
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
    // Run 2 belongs to the 16th: it is changed there, not moved to the new day.
    const Json body = w.lastBody("/duty/vehicle-ops");
    QCOMPARE(body["id"], Json(2));
    QCOMPARE(body["duty_date"], Json("2026-12-16"));
}

void DutyOnPageTest::switchOffFailureShowsItsMessage()
{
    DutyWorld w;
    w.server.on("GET", api("/duty/today"), okData(kMine));
    w.server.on("POST", api("/duty/switch-off"), FakeResponse::json(R"({"code":403,"msg":"只有开启值班的人可以关闭"})"));
    auto* page = openOn(w);
    click(page->dutySwitch());
    // The server's msg is shown word for word, and the switch stays on because today's duty still
    // names the user.
    QVERIFY(w.snackReads(QStringLiteral("只有开启值班的人可以关闭"), ColorRole::Danger));
    QVERIFY(page->dutySwitch()->isChecked());
}

void DutyOnPageTest::runsOfToday()
{
    DutyWorld w;
    auto* page = openMine(w);
    QVERIFY(page);
    // Today's member, every run in the answer's order, another person's too.
    QCOMPARE(w.server.requests("GET", api("/duty/reports"))[0].query.queryItemValue("date"), TimeFmt::today());
    QCOMPARE(page->runRows()[0]->findChild<QLabel*>("dutyRunTitle")->text(), QStringLiteral("20:00 - 21:30"));
    QCOMPARE(page->runRows()[0]->findChild<QLabel*>("dutyRunWork")->text(), QStringLiteral("洒水降尘"));
    // An empty end time leaves the title open, with the dash and its blank still there.
    QCOMPARE(page->runRows()[1]->findChild<QLabel*>("dutyRunTitle")->text(), QStringLiteral("22:15 - "));
    QVERIFY(!page->runsEmptyText()->isVisible());
    QVERIFY(page->addRunButton()->isVisible());
    w.settle();
    QVERIFY(page->runRows()[1]->isVisible());
    w.snapshot(QStringLiteral("duty_on_mine_with_runs"));

    // A day without runs.
    w.server.on("GET", api("/duty/reports"), okData(R"({"vehicleOps":[]})"));
    // Invalidating the provider without a date covers today's member too, and makes the page fetch
    // the answer set just above.
    w.store->invalidate(dutyReportsProvider);
    QVERIFY(w.waitUntil([&] { return page->runRows().isEmpty() && page->runsEmptyText()->isVisible(); }));
    QCOMPARE(page->runsEmptyText()->text(), QStringLiteral("暂无出车记录"));
}

void DutyOnPageTest::runsGapWhileLoadingOrFailed()
{
    DutyWorld w;
    w.server.on("GET", api("/duty/today"), okData(kMine));
    auto gate = FakeGate::create();
    // Held first and then dropped, so the test sees the section while it loads and after it has
    // failed.
    w.server.on("GET", api("/duty/reports"), FakeResponse::drop().heldBy(gate));
    auto* page = openOn(w);
    QVERIFY(page->runsSection()->isVisible());
    QVERIFY(!page->addRunButton()->isVisible());
    gate->open();
    // The page looks the same while loading and after the failure, so the wait has to ask the
    // store.
    QVERIFY(w.waitUntil([&] { return !w.store->read(dutyReportsProvider(TimeFmt::today())).isFetching(); }, 10000));
    QVERIFY(w.store->read(dutyReportsProvider(TimeFmt::today())).hasError());
    QVERIFY(!page->addRunButton()->isVisible());
    QVERIFY(!page->runsEmptyText()->isVisible());
}

void DutyOnPageTest::newRunWithEmptyFields()
{
    DutyWorld w;
    auto* page = openMine(w);
    click(page->addRunButton());
    DutyRunDialog* dialog = runDialog(w);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("新增出车记录"));
    QVERIFY(dialog->startField()->text().isEmpty());
    const int reportLoads = w.gets("/duty/reports");
    click(dialog->saveButton());
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
    QCOMPARE(w.submissions("/duty/vehicle-ops"), 1);
    // The whole body is compared: empty fields are sent as empty strings rather than left out, and
    // a new run has no id.
    QCOMPARE(w.lastBody("/duty/vehicle-ops"), (Json{{"duty_date", jr::utf8(TimeFmt::today())},
                                                    {"start_time", ""},
                                                    {"end_time", ""},
                                                    {"location", ""},
                                                    {"work_content", ""}}));
    // The save reloads today's runs.
    QVERIFY(w.waitUntil([&] { return w.gets("/duty/reports") == reportLoads + 1; }));
}

void DutyOnPageTest::editedRunSendsItsId()
{
    DutyWorld w;
    auto* page = openMine(w);
    click(page->runRows()[0]);
    DutyRunDialog* dialog = runDialog(w);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("编辑出车记录"));
    QCOMPARE(dialog->locationField()->text(), QStringLiteral("3号排土场"));
    // The blanks around the time are trimmed: the body below has 21:45.
    dialog->endField()->setText(QStringLiteral(" 21:45 "));
    w.snapshot(QStringLiteral("duty_on_run_dialog"));
    click(dialog->saveButton());
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
    // The untouched fields go along with the changed one, so the request describes the whole run.
    QCOMPARE(w.lastBody("/duty/vehicle-ops"), (Json{{"id", 2},
                                                    {"duty_date", jr::utf8(TimeFmt::today())},
                                                    {"start_time", "20:00"},
                                                    {"end_time", "21:45"},
                                                    {"location", "3号排土场"},
                                                    {"work_content", "洒水降尘"}}));
}

void DutyOnPageTest::saveWaitsAndKeepsTheRunOnFailure()
{
    DutyWorld w;
    auto* page = openMine(w);
    auto gate = FakeGate::create();
    w.server.on("POST", api("/duty/vehicle-ops"), FakeResponse::json(R"({"code":500,"msg":"保存失败，请重试"})").heldBy(gate));
    click(page->addRunButton());
    DutyRunDialog* dialog = runDialog(w);
    dialog->startField()->setText(QStringLiteral("23:10"));
    dialog->workField()->setText(QStringLiteral("抢修电铲"));
    click(dialog->saveButton());
    QVERIFY(w.waitUntil([&] { return w.posts("/duty/vehicle-ops").size() == 1; }));
    // Waiting: the dialog stays, "保存" cannot be pressed again.
    QVERIFY(!dialog->saveButton()->isEnabled());
    QCOMPARE(w.topEntry(), dialog);
    gate->open();
    // The failure message arriving marks the end of the request, so the checks after it see the
    // dialog at rest again.
    QVERIFY(w.snackReads(QStringLiteral("保存失败，请重试"), ColorRole::Danger));
    QCOMPARE(w.topEntry(), dialog);
    QVERIFY(dialog->saveButton()->isEnabled());
    QCOMPARE(dialog->startField()->text(), QStringLiteral("23:10"));
    QCOMPARE(dialog->workField()->text(), QStringLiteral("抢修电铲"));
    QCOMPARE(page->runRows().size(), 2);
}

void DutyOnPageTest::deleteAsksNothing()
{
    DutyWorld w;
    auto* page = openMine(w);
    const int todayLoads = w.gets("/duty/today");
    // deleteButton() takes the run's id, not its row. Run 3 is another person's and can be deleted
    // all the same.
    click(page->deleteButton(3));
    QVERIFY(w.waitUntil([&] { return w.server.count("DELETE", api("/duty/vehicle-ops/3")) == 1; }));
    QVERIFY(!w.topEntry());
    QVERIFY(w.waitUntil([&] { return w.gets("/duty/today") == todayLoads + 1; }));
}

void DutyOnPageTest::deleteFailureShowsItsMessage()
{
    DutyWorld w;
    auto* page = openMine(w);
    w.server.on("DELETE", api("/duty/vehicle-ops/*"), FakeResponse::json(R"({"code":404,"msg":"出车记录不存在"})"));
    click(page->deleteButton(2));
    QVERIFY(w.snackReads(QStringLiteral("出车记录不存在"), ColorRole::Danger));
    QCOMPARE(page->runRows().size(), 2);
}

void DutyOnPageTest::accessibleNames()
{
    DutyWorld w;
    auto* page = openMine(w);
    QCOMPARE(page->dutySwitch()->accessibleName(), QStringLiteral("值班开关"));
    QCOMPARE(page->dutySwitch()->accessibleDescription(), QStringLiteral("已开启"));
    QCOMPARE(page->runRows()[0]->accessibleName(), QStringLiteral("出车记录 20:00 - 21:30 洒水降尘"));
    // The button names its run by the time alone, which tells the delete buttons of these rows
    // apart.
    QCOMPARE(page->deleteButton(2)->accessibleName(), QStringLiteral("删除出车记录 20:00 - 21:30"));
    QCOMPARE(page->addRunButton()->accessibleName(), QStringLiteral("新增出车记录"));
    click(page->addRunButton());
    DutyRunDialog* dialog = runDialog(w);
    QCOMPARE(dialog->startField()->accessibleName(), QStringLiteral("出车开始时间 (如 20:00)"));
    QCOMPARE(dialog->endField()->accessibleName(), QStringLiteral("结束时间 (如 21:30)"));
    QCOMPARE(dialog->locationField()->accessibleName(), QStringLiteral("出车地点"));
    QCOMPARE(dialog->workField()->accessibleName(), QStringLiteral("作业内容"));
}

void DutyOnPageTest::switchKeepsTheKeys_data()
{
    QTest::addColumn<QByteArray>("today");
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QByteArray>("reloaded");
    QTest::newRow("on") << QByteArray(R"({"isMe":false})") << "/duty/switch-on" << done() << kMine;
    QTest::newRow("off") << kMine << "/duty/switch-off" << done() << QByteArray(R"({"isMe":false})");
    // The switch stays off here, but the keys must stay on it just the same.
    QTest::newRow("refused, another holds it")
        << QByteArray(R"({"isMe":false})") << "/duty/switch-on"
        << FakeResponse::json(R"({"code":400,"msg":"今天已有人开启值班"})")
        << QByteArray(R"({"switchUser":{"id":102,"name":"吴师傅"}})");
}

// Space on the switch redraws the card and leaves the keys on the switch, so that the next
// Space switches again instead of pressing the back arrow.
void DutyOnPageTest::switchKeepsTheKeys()
{
    QFETCH(QByteArray, today);
    QFETCH(QString, path);
    QFETCH(FakeResponse, answer);
    QFETCH(QByteArray, reloaded);
    DutyWorld w;
    w.server.on("GET", api("/duty/today"), okData(today));
    w.server.on("GET", api("/duty/reports"), okData(kTodaysRuns));
    auto* page = openOn(w);
    QVERIFY(page);
    // The pointer is kept for the whole test, so the redraw has to reuse this very widget.
    QCheckBox* toggle = page->dutySwitch();
    toggle->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(toggle->hasFocus());
    w.server.on("POST", api(path), answer);
    w.server.on("GET", api("/duty/today"), okData(reloaded));
    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(w.waitUntil([&] { return w.posts(path).size() == 1; }));
    // Qt moves the focus off a widget that is disabled, and the switch rests during its request.
    // The focus can be judged once the switch is enabled and the reload has finished.
    QVERIFY(w.waitUntil([&] { return toggle->isEnabled() && !w.store->read(dutyTodayProvider).isFetching(); }));
    QVERIFY(testsupport::quiet(*w.app));
    QTRY_VERIFY2(toggle->hasFocus(),
                 qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("nothing")));
    const QString here = w.router->location();
    // Which path the second press takes depends on the row: switch-off after a successful
    // switch-on, switch-on in the other two. The sum covers both.
    const qsizetype sent = w.posts("/duty/switch-on").size() + w.posts("/duty/switch-off").size();
    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(w.waitUntil([&] { return w.posts("/duty/switch-on").size() + w.posts("/duty/switch-off").size() == sent + 1; }));
    QCOMPARE(w.router->location(), here);
}

VARDELO_TEST_MAIN(DutyOnPageTest)
#include "duty_on_page_test.moc"
