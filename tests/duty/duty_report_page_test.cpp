// The evening report page: the form beside today's duty (loading, error, an answer of none),
// the status choice and the overtime's end (the picker's start, the time kept across status
// changes, past midnight on the next day), the fix's permission rules and time limit, the body
// of each status, the location dialog, success and failure, and a page closed mid-way.
#include "support/test_main.h"

#include "duty/duty_helpers.h"

#include "platform/platform.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/overlay_host.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>

using namespace dutytest;

namespace {

// 2026-12-16 at `hhmm` in Beijing time.
QDateTime reportAt(const char* hhmm)
{
    // No time zone is given, so Qt treats the result as local time. The fixed day is why the tests
    // expect 2026-12-16 as the duty date and 2026-12-17 for an end past midnight.
    return QDateTime(QDate(2026, 12, 16), QTime::fromString(QString::fromLatin1(hhmm), QStringLiteral("HH:mm")));
}

// Returns once today's duty has left the loading state, whether it ended in data or in an error,
// so a caller can check either outcome. The result is null when the route did not open a
// DutyReportPage.
DutyReportPage* openReport(DutyWorld& w)
{
    auto* page = w.open<DutyReportPage>(QStringLiteral("/duty/report"));
    if (page)
        w.waitUntil([&] { return page->bodyView()->state() != AsyncView::State::Loading; });
    return page;
}

// Selects by the code stored with the item, not by its label. QComboBox emits activated only for a
// user's choice, not for setCurrentIndex, so the signal is emitted by hand to run the handlers a
// real choice would run.
void chooseStatus(DutyReportPage* page, const QString& code)
{
    QComboBox* box = page->statusBox();
    const int index = box->findData(code);
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// Opens the picker from the box and answers it with `time`.
bool pickEnd(DutyWorld& w, DutyReportPage* page, QTime time, QTime* opened = nullptr)
{
    click(page->endTimeBox());
    TimePickerDialog* picker = nullptr;
    // The cast gives null until the picker is the top entry, so the lambda both waits for the
    // dialog and stores it.
    if (!w.waitUntil([&] { return (picker = qobject_cast<TimePickerDialog*>(w.topEntry())) != nullptr; }))
        return false;
    // Read before the boxes are changed, since this is the time the picker opened with.
    if (opened)
        *opened = picker->time();
    picker->hourBox()->setValue(time.hour());
    picker->minuteBox()->setValue(time.minute());
    click(picker->confirmButton());
    // Waits until the page has taken over the chosen time, so a caller can submit straight away.
    return w.waitUntil([&] { return page->endTime() == time; });
}

// Submits and answers the location dialog with `typed` (none: "跳过").
bool submitOvertime(DutyWorld& w, DutyReportPage* page, const std::optional<QString>& typed)
{
    click(page->submitButton());
    QLineEdit* field = nullptr;
    // The field is found by its object name, which makes "dutyLocationField" a name the dialog
    // must keep. The wait ends in false if the dialog does not appear, for example when the status
    // is not overtime.
    if (!w.waitUntil([&] { return w.topEntry() && (field = w.topEntry()->findChild<QLineEdit*>("dutyLocationField")); }))
        return false;
    OverlayEntry* dialog = w.topEntry();
    if (typed) {
        field->setText(*typed);
        // The buttons are told apart by their visible text, so a changed label leaves the dialog
        // unanswered and the wait below fails.
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == u"确定")
                click(b);
    } else {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == u"跳过")
                click(b);
    }
    // The count must be exactly 1, so the helper suits the first report sent in a DutyWorld;
    // retryOffersTheDescriptionAgain answers its second dialog by hand. A refused report counts
    // too, because the request was still sent.
    return w.waitUntil([&] { return w.submissions("/duty/report") == 1; }) && w.settle();
}

} // namespace

// Each test builds its own DutyWorld, whose fake server, platform and clock are set up before the
// page opens. The tests then work the page through its widgets and judge it by the requests sent,
// the snack messages and the busy state. Submitting checks the overtime's end first, then locates,
// then for overtime asks for a description, and only then posts; several tests rely on that order.
class DutyReportPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formFollowsTodaysDuty_data();
    void formFollowsTodaysDuty();
    void pickerStart_data();
    void pickerStart();
    void pickerOpensAtTheNextHour();
    void expectedEndDate_data();
    void expectedEndDate();
    void overtimeWithoutEndOnlyWarns();
    void bodyOfEachStatus_data();
    void bodyOfEachStatus();
    void endTimeSurvivesStatusChanges();
    void overtimePastMidnightCarriesTomorrow_data();
    void overtimePastMidnightCarriesTomorrow();
    void fixRules_data();
    void fixRules();
    void busyWhileLocatingAndOnePost();
    void failedPostShowsItsMessage();
    void retryOffersTheDescriptionAgain();
    void closedPageSendsNothing_data();
    void closedPageSendsNothing();
    void accessibleNames();
};

void DutyReportPageTest::formFollowsTodaysDuty_data()
{
    QTest::addColumn<FakeResponse>("today");
    QTest::addColumn<bool>("form");
    QTest::newRow("an answer") << okData(R"({"isMe":true})") << true;
    // A reply that carries an error code still opens the form, because the report does not need
    // today's duty. Only a failed connection, as in the next row, replaces the form with the error
    // view.
    QTest::newRow("none: code 500") << FakeResponse::json(R"({"code":500,"msg":"x"})") << true;
    QTest::newRow("load error") << FakeResponse::drop() << false;
}

void DutyReportPageTest::formFollowsTodaysDuty()
{
    QFETCH(FakeResponse, today);
    QFETCH(bool, form);
    DutyWorld w;
    // The answer must be registered before the page opens, since opening it starts the load.
    w.server.on("GET", api("/duty/today"), today);
    auto* page = openReport(w);
    QVERIFY(page);
    QCOMPARE(page->bodyView()->state(), form ? AsyncView::State::Data : AsyncView::State::Error);
    QCOMPARE(page->submitButton()->isVisible(), form);
    if (!form) {
        QVERIFY(page->bodyView()->errorText().startsWith(QStringLiteral("加载失败: ")));
        // The user sees the prefix and a plain reason, without the name of an exception type.
        QVERIFY(!page->bodyView()->errorText().contains(QStringLiteral("Exception")));
        return;
    }
    // The form starts on working, with no end and the plain hint.
    QCOMPARE(page->status(), QStringLiteral("working"));
    QCOMPARE(page->statusBox()->currentText(), QStringLiteral("值班中"));
    QVERIFY(!page->endTimeBox()->isVisible());
    QCOMPARE(page->hintLabel()->text(), QStringLiteral("点击提交后将自动获取定位（经纬度）"));
    QStringList labels;
    for (int i = 0; i < page->statusBox()->count(); ++i)
        labels << page->statusBox()->itemText(i);
    // The order counts as well as the labels.
    QCOMPARE(labels, (QStringList{"值班中", "已到家", "已回宿舍", "加班中"}));
}

void DutyReportPageTest::pickerStart_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("start");
    QTest::newRow("09:10") << "09:10" << "10:00";
    QTest::newRow("22:00") << "22:00" << "23:00";
    // The start is the next full hour, held within the same day: 22:00 gives 23:00, but 23:40
    // would give 00:00 and so stays at 23:00.
    QTest::newRow("23:40 stays at 23:00") << "23:40" << "23:00";
    QTest::newRow("00:05") << "00:05" << "01:00";
}

void DutyReportPageTest::pickerStart()
{
    QFETCH(QString, now);
    QFETCH(QString, start);
    QCOMPARE(DutyReportPage::pickerStart(reportAt(qPrintable(now))).toString(QStringLiteral("HH:mm")), start);
}

void DutyReportPageTest::pickerOpensAtTheNextHour()
{
    // The second argument sets the world's clock. At 23:40 the picker has no later full hour left
    // today, which makes this the edge case for its start.
    DutyWorld w(QStringLiteral("driver"), reportAt("23:40"));
    auto* page = openReport(w);
    chooseStatus(page, QStringLiteral("overtime"));
    QVERIFY(page->endTimeBox()->isVisible());
    QCOMPARE(page->endTimeBox()->text(), QStringLiteral("预计加班结束时间（点击选择）"));
    QTime opened;
    QVERIFY(pickEnd(w, page, QTime(23, 50), &opened));
    QCOMPARE(opened, QTime(23, 0));
    QCOMPARE(page->endTimeBox()->text(), QStringLiteral("预计加班结束时间：23:50"));
    QCOMPARE(page->hintLabel()->text(), QStringLiteral("点击提交后将自动获取定位（经纬度），可补充位置描述"));

    // Cancelling keeps the time chosen before.
    click(page->endTimeBox());
    QVERIFY(w.waitUntil([&] { return qobject_cast<TimePickerDialog*>(w.topEntry()) != nullptr; }));
    click(qobject_cast<TimePickerDialog*>(w.topEntry())->cancelButton());
    // The dialog has to be gone before the time is checked, otherwise the check could pass before
    // the cancel took effect.
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
    QCOMPARE(page->endTime(), QTime(23, 50));
}

// The day is chosen by comparing hours, not full times: an hour before the current one means
// tomorrow, the same hour or a later one means today. At 20:45, 20:10 has hour 20 and stays today,
// while 19:59 has hour 19 and moves to the 17th.
void DutyReportPageTest::expectedEndDate_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QTime>("chosen");
    QTest::addColumn<QString>("text");
    QTest::newRow("later today") << reportAt("21:00") << QTime(22, 30) << "2026-12-16 22:30";
    QTest::newRow("01:30 chosen at 22:00: tomorrow") << reportAt("22:00") << QTime(1, 30) << "2026-12-17 01:30";
    // This is the picker's own start at 23:40. Comparing full times would push it to the next day,
    // so confirming the picker unchanged would add almost 24 hours.
    QTest::newRow("23:00 kept at 23:40: today") << reportAt("23:40") << QTime(23, 0) << "2026-12-16 23:00";
    QTest::newRow("earlier this hour: today") << reportAt("20:45") << QTime(20, 10) << "2026-12-16 20:10";
    QTest::newRow("the hour before: tomorrow") << reportAt("20:45") << QTime(19, 59) << "2026-12-17 19:59";
    // The day is added to the date as a whole, so the month and the year roll over with it.
    QTest::newRow("last day of the year") << QDateTime(QDate(2026, 12, 31), QTime(23, 10)) << QTime(0, 30)
                                          << "2027-01-01 00:30";
}

void DutyReportPageTest::expectedEndDate()
{
    QFETCH(QDateTime, now);
    QFETCH(QTime, chosen);
    QFETCH(QString, text);
    QCOMPARE(DutyReportPage::expectedEndText(now, chosen), text);
}

void DutyReportPageTest::overtimeWithoutEndOnlyWarns()
{
    DutyWorld w;
    auto* page = openReport(w);
    chooseStatus(page, QStringLiteral("overtime"));
    click(page->submitButton());
    QVERIFY(w.snackReads(QStringLiteral("请先选择预计加班结束时间"), ColorRole::Warning));
    // Lets work already under way finish first, so that a late permission request or post would be
    // caught by the counts below.
    w.settle();
    // The missing end is noticed before anything else happens: no permission request, no position
    // request and no post.
    QCOMPARE(w.platform.geolocation.calls, 0);
    QCOMPARE(w.platform.geolocation.permissionRequests, 0);
    QCOMPARE(w.posts("/duty/report").size(), 0);
    QVERIFY(!page->isBusy());
}

void DutyReportPageTest::bodyOfEachStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::newRow("working") << "working";
    QTest::newRow("home") << "home";
    QTest::newRow("dorm") << "dorm";
}

void DutyReportPageTest::bodyOfEachStatus()
{
    QFETCH(QString, status);
    DutyWorld w(QStringLiteral("driver"), reportAt("19:20"));
    w.platform.geolocation.position = Geolocation::Position{.latitude = 41.2046, .longitude = 108.5137};
    auto* page = openReport(w);
    chooseStatus(page, status);
    click(page->submitButton());
    QVERIFY(w.waitUntil([&] { return w.submissions("/duty/report") == 1; }));
    const Json body = w.lastBody("/duty/report");
    // The whole body is compared, so an extra key fails as well. For these statuses there must be
    // no expected_end_time, and location_desc is sent as an empty string instead of being left
    // out.
    QCOMPARE(body, (Json{{"duty_date", "2026-12-16"},
                         {"status", jr::utf8(status)},
                         {"latitude", 41.2046},
                         {"longitude", 108.5137},
                         {"location_desc", ""}}));
    QVERIFY(w.snackReads(QStringLiteral("报备成功"), ColorRole::Success));
    // The page stays with its choice; no location dialog was asked for.
    QCOMPARE(page->status(), status);
    QVERIFY(!page->isBusy());
    QVERIFY(w.router->currentPage() == page);
}

void DutyReportPageTest::endTimeSurvivesStatusChanges()
{
    DutyWorld w(QStringLiteral("driver"), reportAt("21:00"));
    auto* page = openReport(w);
    chooseStatus(page, QStringLiteral("overtime"));
    QVERIFY(pickEnd(w, page, QTime(22, 30)));
    chooseStatus(page, QStringLiteral("home"));
    QVERIFY(!page->endTimeBox()->isVisible());
    click(page->submitButton());
    QVERIFY(w.waitUntil([&] { return w.submissions("/duty/report") == 1; }));
    // The page still holds 22:30 at this point, but the end goes into the body only while the
    // status is overtime.
    QVERIFY(!w.lastBody("/duty/report").contains("expected_end_time"));
    QCOMPARE(w.lastBody("/duty/report")["status"], Json("home"));
    // The submission is counted when the request goes out, which can be before the page has dealt
    // with the answer. The status is changed only after the page is free again.
    QVERIFY(w.waitUntil([&] { return !page->isBusy(); }));

    chooseStatus(page, QStringLiteral("overtime"));
    QVERIFY(page->endTimeBox()->isVisible());
    QCOMPARE(page->endTimeBox()->text(), QStringLiteral("预计加班结束时间：22:30"));
}

void DutyReportPageTest::overtimePastMidnightCarriesTomorrow_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QTime>("chosen");
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("description");
    // The typed text is trimmed at both ends. Hour 1 lies before hour 22, so the end falls on the
    // 17th.
    QTest::newRow("01:30 at 22:00, described") << "22:00" << QTime(1, 30) << std::optional<QString>(QStringLiteral("  K28路段 "))
                                               << "2026-12-17 01:30" << "K28路段";
    // Skipping the dialog still sends the report, with an empty description.
    QTest::newRow("23:00 at 23:40, skipped") << "23:40" << QTime(23, 0) << std::optional<QString>() << "2026-12-16 23:00" << "";
}

void DutyReportPageTest::overtimePastMidnightCarriesTomorrow()
{
    QFETCH(QString, now);
    QFETCH(QTime, chosen);
    QFETCH(std::optional<QString>, typed);
    QFETCH(QString, end);
    QFETCH(QString, description);
    DutyWorld w(QStringLiteral("driver"), reportAt(qPrintable(now)));
    auto* page = openReport(w);
    chooseStatus(page, QStringLiteral("overtime"));
    QVERIFY(pickEnd(w, page, chosen));
    QVERIFY(submitOvertime(w, page, typed));
    const Json body = w.lastBody("/duty/report");
    // The duty date remains the day of reporting even when the end falls on the next day.
    QCOMPARE(body["duty_date"], Json("2026-12-16"));
    QCOMPARE(body["status"], Json("overtime"));
    QCOMPARE(body["expected_end_time"], Json(jr::utf8(end)));
    QCOMPARE(body["location_desc"], Json(jr::utf8(description)));
}

// A row without a fix still expects a report to go out. The two counts show how far the locating
// got: a refusal or an unclear permission stops before the position request, while a timeout or a
// platform failure comes after it.
void DutyReportPageTest::fixRules_data()
{
    using P = Geolocation::Permission;
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<P>("permission");
    // The permission the fake holds after a request; rows that expect no request leave it empty.
    QTest::addColumn<std::optional<P>>("afterRequest");
    QTest::addColumn<bool>("hasPosition");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("requests");  // permission requests
    QTest::addColumn<int>("positions"); // position requests
    QTest::addColumn<bool>("fix");
    QTest::newRow("granted") << true << P::WhileInUse << std::optional<P>() << true << false << 0 << 1 << true;
    QTest::newRow("denied, granted on request") << true << P::Denied << std::optional<P>(P::Always) << true << false << 1
                                                << 1 << true;
    QTest::newRow("denied, refused on request") << true << P::Denied << std::optional<P>(P::Denied) << true << false << 1
                                                << 0 << false;
    // Only Denied leads to a request. DeniedForever and UnableToDetermine give up at once, with
    // both counts at 0.
    QTest::newRow("refused for good: not asked") << true << P::DeniedForever << std::optional<P>() << true << false << 0 << 0
                                                 << false;
    QTest::newRow("cannot tell") << true << P::UnableToDetermine << std::optional<P>() << true << false << 0 << 0 << false;
    QTest::newRow("no position within the limit") << true << P::WhileInUse << std::optional<P>() << false << false << 0 << 1
                                                  << false;
    QTest::newRow("the platform fails") << true << P::WhileInUse << std::optional<P>() << true << true << 0 << 1 << false;
    QTest::newRow("no plug-in") << false << P::WhileInUse << std::optional<P>() << true << false << 0 << 0 << false;
}

void DutyReportPageTest::fixRules()
{
    using P = Geolocation::Permission;
    QFETCH(bool, plugin);
    QFETCH(P, permission);
    QFETCH(std::optional<P>, afterRequest);
    QFETCH(bool, hasPosition);
    QFETCH(bool, fails);
    QFETCH(int, requests);
    QFETCH(int, positions);
    QFETCH(bool, fix);
    DutyWorld w;
    FakeGeolocation& geo = w.platform.geolocation;
    geo.permission = permission;
    geo.afterRequest = afterRequest;
    if (hasPosition)
        geo.position = Geolocation::Position{.latitude = 41.1958, .longitude = 108.5003};
    geo.positionFails = fails;
    // The pointer is cleared before the page opens, so the page meets a platform without
    // geolocation from the start.
    if (!plugin)
        w.platform.platform.geolocation = nullptr;
    auto* page = openReport(w);
    // ignoreMessage has to come before the message is logged. Qt Test also fails a test whose
    // announced message never appears, so this checks that each row without a fix logs its reason.
    if (!fix)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[DutyReport\\] 定位失败: .+")));
    click(page->submitButton());
    QVERIFY(w.waitUntil([&] { return w.submissions("/duty/report") == 1; }));
    QCOMPARE(geo.permissionRequests, requests);
    QCOMPARE(geo.calls, positions);
    // Rows that expect no position request have nothing to loop over; the others must pass on the
    // page's default limit.
    for (const FakeGeolocation::PositionRequest& r : geo.positionRequests)
        QCOMPARE(r.timeoutMs, DutyReportPage::kFixTimeoutMs);
    const Json body = w.lastBody("/duty/report");
    // Without a fix both coordinates are sent as null, and the report succeeds all the same.
    QCOMPARE(body["latitude"], fix ? Json(41.1958) : Json(nullptr));
    QCOMPARE(body["longitude"], fix ? Json(108.5003) : Json(nullptr));
    QVERIFY(w.snackReads(QStringLiteral("报备成功")));
}

void DutyReportPageTest::busyWhileLocatingAndOnePost()
{
    LocatingGeolocation geo; // outlives the world that points at it
    DutyWorld w;
    w.platform.platform.geolocation = &geo;
    auto* page = openReport(w);
    // A limit of 50 ms replaces the default, and the check on timeoutMs below proves that the page
    // passes it on.
    page->setFixTimeoutMs(50);
    bool busyMeanwhile = false;
    // Runs while the page is waiting for its position. The state is stored in a flag and verified
    // later, because a QVERIFY in here would only return from the lambda and let the test carry
    // on.
    geo.whileLocating = [&] {
        busyMeanwhile = page->isBusy() && !page->submitButton()->isEnabled() && page->submitButton()->isSpinning()
            && page->submitButton()->accessibleName() == u"正在获取定位…";
        // A second press while busy starts nothing.
        QCoro::waitFor(page->submit());
    };
    // The fake was given no position, so the fix fails and the report goes out without one.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[DutyReport\\] 定位失败: .+")));
    click(page->submitButton());
    QVERIFY(w.waitUntil([&] { return w.submissions("/duty/report") == 1 && !page->isBusy(); }));
    QVERIFY(busyMeanwhile);
    QCOMPARE(geo.calls, 1);
    QCOMPARE(geo.positionRequests[0].timeoutMs, 50);
    QVERIFY(page->submitButton()->isEnabled());
    QCOMPARE(page->submitButton()->accessibleName(), QStringLiteral("提交报备"));
    // Gives a second post time to arrive, so the count after it shows that the press while busy
    // sent nothing.
    w.settle();
    QCOMPARE(w.submissions("/duty/report"), 1);
}

void DutyReportPageTest::failedPostShowsItsMessage()
{
    DutyWorld w;
    w.platform.geolocation.position = Geolocation::Position{.latitude = 41.2, .longitude = 108.5};
    w.server.on("POST", api("/duty/report"), FakeResponse::json(R"({"code":403,"msg":"今日已报备"})"));
    auto* page = openReport(w);
    // Taken after the page has loaded, so only a reload caused by the refused report could raise
    // the count.
    const int todayLoads = w.gets("/duty/today");
    click(page->submitButton());
    QVERIFY(w.snackReads(QStringLiteral("今日已报备"), ColorRole::Danger));
    QVERIFY(!page->isBusy());
    QVERIFY(page->submitButton()->isEnabled());
    w.settle();
    // A refused report reloads nothing.
    QCOMPARE(w.gets("/duty/today"), todayLoads);
}

void DutyReportPageTest::retryOffersTheDescriptionAgain()
{
    DutyWorld w(QStringLiteral("driver"), reportAt("22:10"));
    w.server.on("POST", api("/duty/report"), FakeResponse::json(R"({"code":500,"msg":"服务器繁忙"})"));
    auto* page = openReport(w);
    chooseStatus(page, QStringLiteral("overtime"));
    QVERIFY(pickEnd(w, page, QTime(23, 30)));
    // Succeeds although the server refuses the report, since the helper waits for the request and
    // not for a good answer.
    QVERIFY(submitOvertime(w, page, QStringLiteral(" 3号排土场 ")));
    QVERIFY(w.snackReads(QStringLiteral("服务器繁忙"), ColorRole::Danger));
    // The retry: the dialog comes back with what was typed, and it goes out unchanged.
    w.server.on("POST", api("/duty/report"), done());
    click(page->submitButton());
    QLineEdit* field = nullptr;
    QVERIFY(w.waitUntil([&] { return w.topEntry() && (field = w.topEntry()->findChild<QLineEdit*>("dutyLocationField")); }));
    // The page keeps the trimmed text, not the raw input, so the spaces typed around it do not
    // come back.
    QCOMPARE(field->text(), QStringLiteral("3号排土场"));
    for (QPushButton* b : w.topEntry()->findChildren<QPushButton*>())
        if (b->text() == u"确定")
            click(b);
    QVERIFY(w.snackReads(QStringLiteral("报备成功"), ColorRole::Success));
    QCOMPARE(w.lastBody("/duty/report")["location_desc"], Json("3号排土场"));
    // The chosen end outlives the failed post as well, so the retry does not need the picker
    // again.
    QCOMPARE(w.lastBody("/duty/report")["expected_end_time"], Json("2026-12-16 23:30"));
}

void DutyReportPageTest::closedPageSendsNothing_data()
{
    QTest::addColumn<bool>("duringDialog");
    QTest::newRow("closed while locating") << false;
    QTest::newRow("closed while the dialog is open") << true;
}

// Closes the page at either of the two points where submit is waiting. The submission must then
// run to its end without touching the deleted page and without posting.
void DutyReportPageTest::closedPageSendsNothing()
{
    QFETCH(bool, duringDialog);
    LocatingGeolocation geo; // outlives the world that points at it
    DutyWorld w(QStringLiteral("driver"), reportAt("21:00"));
    geo.position = Geolocation::Position{.latitude = 41.2, .longitude = 108.5};
    w.platform.platform.geolocation = &geo;
    // QPointer turns null when the page is destroyed, which lets the test check for that without
    // using a dangling pointer.
    QPointer<DutyReportPage> page = openReport(w);
    chooseStatus(page, QStringLiteral("overtime"));
    QVERIFY(pickEnd(w, page, QTime(22, 30)));
    // The page is deleted from inside the position request. No one answers a location dialog in
    // this case, so the submission can finish only because it stops after locating.
    if (!duringDialog)
        geo.whileLocating = [&] { delete page.data(); };
    // Called directly instead of through the button, so that the test holds the task and can wait
    // for its end.
    auto task = page->submit();
    if (duringDialog) {
        QVERIFY(w.waitUntil([&] { return w.topEntry() && w.topEntry()->findChild<QLineEdit*>("dutyLocationField"); }));
        // Leaving the route closes the page while its dialog is still waiting for an answer.
        w.router->go(QStringLiteral("/start"));
    }
    // Returns only when the submission is over, so a task left waiting for ever on the closed
    // dialog would hang here instead of passing unnoticed.
    QCoro::waitFor(std::move(task));
    w.settle();
    QVERIFY(!page);
    QCOMPARE(w.posts("/duty/report").size(), 0);
}

void DutyReportPageTest::accessibleNames()
{
    DutyWorld w;
    auto* page = openReport(w);
    QCOMPARE(page->statusBox()->accessibleName(), QStringLiteral("报备状态"));
    chooseStatus(page, QStringLiteral("overtime"));
    // With no time chosen, the accessible name is the same prompt that the box shows as its text.
    QCOMPARE(page->endTimeBox()->accessibleName(), QStringLiteral("预计加班结束时间（点击选择）"));
    QCOMPARE(page->submitButton()->accessibleName(), QStringLiteral("提交报备"));
    QCOMPARE(page->boardButton()->accessibleName(), QStringLiteral("全览"));
    click(page->boardButton());
    QCOMPARE(w.router->location(), QStringLiteral("/duty/board"));
}

VARDELO_TEST_MAIN(DutyReportPageTest)
#include "duty_report_page_test.moc"
