// The duty views page: who may export, the duty card, persons grouped from the reports, the
// runs, stepping by days (one day past today at the most), the summary map, and the export
// dialog (the current month, the body and file name, success and failures, a closed page).
#include "support/test_main.h"

#include "duty/duty_helpers.h"

#include "pages/duty/duty_map_page.h"
#include "pages/duty/duty_page_parts.h"
#include "pages/duty/duty_user_reports_page.h"
#include "services/file_saver.h"
#include "widgets/date_filter_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/fleet_map_panel.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/overlay_host.h"

#include <QLabel>

using namespace dutytest;

namespace {

// 2026-08-15 21:00 in Beijing time.
const QDateTime kViewsNow(QDate(2026, 8, 15), QTime(21, 0));

// The literal is split because a hex escape takes every hex digit after it: written in one piece,
// \x04 would swallow the d of "duty" and become \x04d.
const QByteArray kXlsx("PK\x03\x04" "duty");

// The duty world plus a fake file saver and a working export answer. A test that needs another
// answer registers its own for the same path before it triggers the request.
struct ViewsWorld : DutyWorld {
    FakeFileSaverIO* saver = nullptr;

    // The default role is one of those that may export, so the export tests need not name a role.
    // The fixed clock decides today's date and the month the dialog starts on.
    explicit ViewsWorld(const QString& role = QStringLiteral("dispatcher"), const QDateTime& now = kViewsNow)
        : DutyWorld(role, now)
    {
        // The raw pointer is taken before the move, as the unique_ptr is empty afterwards. The
        // application's file saver receives the object; saver only looks at it, so it must not be
        // deleted here.
        auto io = std::make_unique<FakeFileSaverIO>();
        saver = io.get();
        app->fileSaver().init(std::move(io));
        server.on("POST", api("/duty/export"),
                  FakeResponse::bytes(kXlsx, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    }

    // Without data the argument is a null QByteArray, and whatever the test registered for
    // /duty/reports stays in force. The wait ends on any state but Loading, so a failed load
    // returns too, and the test has to check the state itself where it matters.
    DutyViewsPage* openViews(const QByteArray& data = {})
    {
        if (!data.isNull())
            server.on("GET", api("/duty/reports"), okData(data));
        auto* page = open<DutyViewsPage>(QStringLiteral("/duty/views"));
        if (page)
            waitUntil([&] { return page->bodyView()->state() != AsyncView::State::Loading; });
        return page;
    }
    // The date parameter of each recorded reports request, in the order of the server's record.
    // Repeated loads of a day appear repeatedly, so the size also serves as a count of loads.
    QStringList reportDates() const
    {
        QStringList dates;
        for (const FakeRequest& r : server.requests("GET", api("/duty/reports")))
            dates << r.query.queryItemValue(QStringLiteral("date"));
        return dates;
    }
    // The dialog is looked up anew at each poll, because it need not be on top right after the
    // click. Null means that it did not appear in time.
    DutyExportDialog* openExport(DutyViewsPage* page)
    {
        click(page->exportAction());
        DutyExportDialog* dialog = nullptr;
        waitUntil([&] { return (dialog = qobject_cast<DutyExportDialog*>(topEntry())) != nullptr; });
        return dialog;
    }
    // Sets a date the way a user does: opens the picker from the field, chooses the day and
    // confirms. True only once the export dialog is on top again, so the caller can go straight on
    // to the next field or button.
    bool pick(QPushButton* field, QDate day)
    {
        click(field);
        DatePickerDialog* picker = nullptr;
        if (!waitUntil([&] { return (picker = qobject_cast<DatePickerDialog*>(topEntry())) != nullptr; }))
            return false;
        // The day is set on the calendar directly and takes effect in the field through the
        // confirm button.
        picker->calendar()->setSelectedDate(day);
        picker->confirmButton()->click();
        return waitUntil([&] { return qobject_cast<DutyExportDialog*>(topEntry()) != nullptr; });
    }
};

// Names in the order of the widgets, leaving out hidden labels. isVisibleTo(page) asks whether a
// label would show if the page did, so the result does not depend on the page's own window being
// on screen. A visible label without text still gives an entry.
QStringList personNames(DutyViewsPage* page)
{
    QStringList names;
    for (QLabel* label : page->findChildren<QLabel*>("dutyPersonName"))
        if (label->isVisibleTo(page))
            names << label->text();
    return names;
}

// A missing label, a hidden one and one without text all give an empty string. Tests therefore
// compare with "" to say that a text is not shown.
QString labelText(DutyViewsPage* page, const char* name)
{
    QLabel* label = page->findChild<QLabel*>(QString::fromLatin1(name));
    return label && label->isVisibleTo(page) ? label->text() : QString();
}

// Four reports of three persons: 21 reports twice under different names, 22 has no name and 23 an
// empty one. Only the reports of 21 carry a position. The second run lacks a user and has an empty
// end time.
const QByteArray kDay = R"({"reports":[
  {"id":1,"user_id":21,"user_name":"李师傅","status":"working","latitude":41.1,"longitude":108.1,"reported_at":"2026-08-15 18:50:02"},
  {"id":2,"user_id":22,"status":"home","reported_at":"2026-08-15 18:55:36"},
  {"id":3,"user_id":21,"user_name":"老李","status":"overtime","latitude":41.2,"longitude":108.2,"reported_at":"2026-08-15 21:45:48"},
  {"id":4,"user_id":23,"user_name":"","status":"dorm","reported_at":"2026-08-15 19:00:00"}],
 "vehicleOps":[{"id":1,"start_time":"20:00","end_time":"21:30","work_content":"洒水降尘","user_name":"吴师傅"},
               {"id":2,"start_time":"22:15","end_time":"","work_content":"接送"}],
 "rotationUser":{"id":101,"name":"周师傅"},"switchUser":{"id":102,"name":"吴师傅"}})";

} // namespace

// Each test builds its own ViewsWorld, so no answers, requests or snacks carry over from one to
// the next. Q_OBJECT in a .cpp file needs the .moc include at the end.
class DutyViewsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exportOnlyForManagingRoles_data();
    void exportOnlyForManagingRoles();
    void dateShowsPersonsAndRuns();
    void dutyCardLine_data();
    void dutyCardLine();
    void emptyTexts_data();
    void emptyTexts();
    void personOpensTheirReports();
    void steppingReachesOneDayPastToday();
    void summaryMapOnlyWithAnAnswer_data();
    void summaryMapOnlyWithAnAnswer();
    void exportDialogStartsOnTheMonth();
    void exportSendsTheRangeAsChosen_data();
    void exportSendsTheRangeAsChosen();
    void exportFailuresShowOnePrefix_data();
    void exportFailuresShowOnePrefix();
    void closedPageShowsNoSnack();
    void dialogPickerRangeHoldsTheDate();
    void accessibleNames();
};

void DutyViewsPageTest::exportOnlyForManagingRoles_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("exports");
    // The role also names its row, so a failure tells which role broke.
    for (const char* role : {"admin", "ops", "leader", "dept_leader", "dispatcher"})
        QTest::newRow(role) << role << true;
    for (const char* role : {"driver", "safety_officer", "applicant", "repair_shop"})
        QTest::newRow(role) << role << false;
}

void DutyViewsPageTest::exportOnlyForManagingRoles()
{
    QFETCH(QString, role);
    QFETCH(bool, exports);
    ViewsWorld w(role);
    auto* page = w.openViews();
    QVERIFY(page);
    // Only the export depends on the role; the map action must be there in every row.
    QCOMPARE(page->exportAction()->isVisibleTo(page), exports);
    QVERIFY(page->mapAction()->isVisibleTo(page));
}

void DutyViewsPageTest::dateShowsPersonsAndRuns()
{
    ViewsWorld w;
    auto* page = w.openViews(kDay);
    QVERIFY(page);
    // Comparing the whole list also proves that opening the page loads just once.
    QCOMPARE(w.reportDates(), QStringList{"2026-08-15"});
    QCOMPARE(page->dateBar()->dateLabel()->text(), QStringLiteral("2026-08-15"));
    // One entry a person, in the order of their first report, named after it; no name: 用户<id>;
    // an empty name stays empty.
    QCOMPARE(personNames(page), (QStringList{"李师傅", "用户22", ""}));
    // The grouping on its own, without widgets. The later name 老李 of person 21 is dropped, and the
    // fallback 用户22 is already made here rather than in the label.
    QCOMPARE(DutyViewsPage::personsOf(DutyReportsResult::fromJson(Json::parse(kDay.toStdString())).reports),
             (QList<DutyReportPerson>{{21, "李师傅"}, {22, "用户22"}, {23, ""}}));
    QStringList runs;
    for (QLabel* label : page->findChildren<QLabel*>("dutyViewsRunLine"))
        runs << label->text();
    // A run without a user or an end keeps its separators, hence the leading colon and the open
    // "22:15-".
    QCOMPARE(runs, (QStringList{"吴师傅: 20:00-21:30 洒水降尘", ": 22:15- 接送"}));
    // Both lists have entries, so neither of the two empty texts may show.
    QCOMPARE(labelText(page, "dutyViewsNoRuns"), QString());
    QCOMPARE(labelText(page, "dutyViewsNoReports"), QString());
}

// people holds members of a JSON object without the braces; the test puts them behind an empty
// reports list to form the whole answer.
void DutyViewsPageTest::dutyCardLine_data()
{
    QTest::addColumn<QByteArray>("people");
    QTest::addColumn<QString>("line");
    QTest::newRow("both") << QByteArray(R"("rotationUser":{"id":1,"name":"周师傅"},"switchUser":{"id":2,"name":"吴师傅"})")
                          << "循环值班：周师傅    实际值班：吴师傅";
    // The two people have different fallbacks: no switch user reads 未开开关, whereas no rotation user
    // reads "-".
    QTest::newRow("nobody switched on") << QByteArray(R"("rotationUser":{"id":1,"name":"周师傅"},"switchUser":null)")
                                        << "循环值班：周师傅    实际值班：未开开关";
    QTest::newRow("no rotation") << QByteArray(R"("switchUser":{"id":2,"name":"吴师傅"})")
                                 << "循环值班：-    实际值班：吴师傅";
}

void DutyViewsPageTest::dutyCardLine()
{
    QFETCH(QByteArray, people);
    QFETCH(QString, line);
    ViewsWorld w;
    auto* page = w.openViews(R"({"reports":[],)" + people + "}");
    QVERIFY(page);
    QCOMPARE(labelText(page, "dutyViewsDutyLine"), line);
}

// An empty column means that this text must not be shown. The three texts exclude one another in
// these rows: 暂无数据 stands for the whole answer, the other two for one missing list.
void DutyViewsPageTest::emptyTexts_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("none");
    QTest::addColumn<QString>("noReports");
    QTest::addColumn<QString>("noRuns");
    QTest::newRow("reports, no runs")
        << okData(R"({"reports":[{"id":1,"user_id":21,"user_name":"李师傅"}]})") << "" << "" << "暂无出车记录";
    QTest::newRow("runs, no reports")
        << okData(R"({"vehicleOps":[{"id":1,"start_time":"20:00"}]})") << "" << "暂无报备" << "";
    // A code of 500 inside the JSON counts as having no data: the page still ends in the Data
    // state and shows 暂无数据 instead of an error.
    QTest::newRow("none") << FakeResponse::json(R"({"code":500,"msg":"x"})") << "暂无数据" << "" << "";
}

void DutyViewsPageTest::emptyTexts()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, none);
    QFETCH(QString, noReports);
    QFETCH(QString, noRuns);
    ViewsWorld w;
    w.server.on("GET", api("/duty/reports"), answer);
    auto* page = w.openViews();
    QVERIFY(page);
    // openViews also returns on an error state, so the state is checked before the texts.
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Data);
    QCOMPARE(labelText(page, "dutyViewsNone"), none);
    QCOMPARE(labelText(page, "dutyViewsNoReports"), noReports);
    QCOMPARE(labelText(page, "dutyViewsNoRuns"), noRuns);
}

void DutyViewsPageTest::personOpensTheirReports()
{
    ViewsWorld w;
    auto* page = w.openViews(kDay);
    QVERIFY(page);
    // 21 has a name in the reports and 22 does not, so the second round shows that the fallback
    // name reaches the title of the opened page as well.
    for (qint64 id : {21, 22}) {
        click(page->findChild<QWidget*>(QStringLiteral("dutyPerson_%1").arg(id)));
        DutyUserReportsPage* reports = nullptr;
        QVERIFY(w.waitUntil(
            [&] { return (reports = qobject_cast<DutyUserReportsPage*>(w.router->currentPage())) != nullptr; }));
        QCOMPARE(reports->userId(), id);
        QCOMPARE(reports->findChild<AppBar*>()->title(),
                 (id == 21 ? QStringLiteral("李师傅") : QStringLiteral("用户22")) + QStringLiteral(" · 全部报备记录"));
        // The next round clicks on the views page again, so it has to be the current page before
        // the loop goes on.
        w.router->pop();
        QVERIFY(w.waitUntil([&] { return w.router->currentPage() == page; }));
    }
}

void DutyViewsPageTest::steppingReachesOneDayPastToday()
{
    ViewsWorld w;
    auto* page = w.openViews(kDay);
    QVERIFY(page);
    DutyDateBar* bar = page->dateBar();
    // Today is not the last day: the arrow stays on until the date is one day ahead.
    QVERIFY(bar->forwardButton()->isEnabled());
    // Forward from today: tomorrow, with the arrow off.
    click(bar->forwardButton());
    // Waiting for the second load here fixes the first two entries of reportDates, which are
    // compared at the end.
    QVERIFY(w.waitUntil([&] { return w.reportDates().size() == 2; }));
    QCOMPARE(bar->dateLabel()->text(), QStringLiteral("2026-08-16"));
    QVERIFY(!bar->forwardButton()->isEnabled());
    // Called directly, past the disabled arrow: step itself must keep the limit, not just the
    // button.
    page->step(1);
    QCOMPARE(page->date(), QStringLiteral("2026-08-16"));
    // Back: today again, the arrow on; two more days back, each by 86,400 s of the moment.
    click(bar->backButton());
    // The arrow is set at once with the date, without waiting for the load.
    QVERIFY(bar->forwardButton()->isEnabled());
    click(bar->backButton());
    click(bar->backButton());
    QVERIFY(w.waitUntil([&] { return page->bodyView()->state() == AsyncView::State::Data; }));
    // The page keeps a moment, not just a date: from the 16th three steps back lead to the 13th,
    // still at 21:00, which is two days before the start.
    QCOMPARE(page->moment(), kViewsNow.addSecs(-2 * 86400));
    QCOMPARE(bar->dateLabel()->text(), QStringLiteral("2026-08-13"));
    // The three steps back follow one another without waiting for their loads, so the order and
    // number of the later requests are left open. Only the first two dates and the presence of the
    // last one are certain.
    QVERIFY(w.waitUntil([&] { return w.reportDates().size() >= 4; }));
    QCOMPARE(w.reportDates().mid(0, 2), (QStringList{"2026-08-15", "2026-08-16"}));
    QVERIFY(w.reportDates().contains("2026-08-13"));
}

void DutyViewsPageTest::summaryMapOnlyWithAnAnswer_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("an answer") << okData(kDay) << true;
    QTest::newRow("none") << FakeResponse::json(R"({"code":500,"msg":"x"})") << false;
    // Here reports is an object where a list belongs, so the answer cannot be read and there is
    // nothing to put on a map.
    QTest::newRow("error") << okData(R"({"reports":{}})") << false;
    // The gate travels inside the answer, which lets the test find and open it through
    // answer.gate.
    QTest::newRow("loading") << okData(kDay).heldBy(FakeGate::create()) << false; // opened at the end
}

void DutyViewsPageTest::summaryMapOnlyWithAnAnswer()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, opens);
    ViewsWorld w;
    w.server.on("GET", api("/duty/reports"), answer);
    // Opened without openViews, as that waits for the loading to end, which in the "loading" row
    // happens only after the gate opens.
    auto* page = w.open<DutyViewsPage>(QStringLiteral("/duty/views"));
    QVERIFY(page);
    if (QTest::currentDataTag() != QByteArray("loading"))
        QVERIFY(w.waitUntil([&] { return page->bodyView()->state() != AsyncView::State::Loading; }));
    click(page->mapAction());
    // Gives a map page time to appear. Without this, finding none right after the click would
    // prove nothing for the rows where it must stay closed.
    w.settle();
    auto* map = qobject_cast<DutyMapPage*>(w.router->currentPage());
    QCOMPARE(map != nullptr, opens);
    if (!map) {
        // This way out has to release the held answer itself, because the return skips the end of
        // the test.
        if (answer.gate)
            answer.gate->open();
        return;
    }
    QVERIFY(map->isSummary());
    // One point a person: 李师傅's latest; the others have no position.
    QCOMPARE(map->findChild<FleetMapPanel*>()->markers().size(), 1);
    if (answer.gate)
        answer.gate->open();
}

void DutyViewsPageTest::exportDialogStartsOnTheMonth()
{
    ViewsWorld w;
    auto* page = w.openViews(kDay);
    QVERIFY(page);
    DutyExportDialog* dialog = w.openExport(page);
    QVERIFY(dialog);
    // The clock stands on 15 August, so the range runs from the first to the last day of that
    // month: 1 to 31.
    QCOMPARE(dialog->fromField()->text(), QStringLiteral("开始日期: 2026-08-01"));
    QCOMPARE(dialog->toField()->text(), QStringLiteral("结束日期: 2026-08-31"));
    // A date is changed before cancelling, to show two things: cancelling sends nothing, and the
    // change is not remembered.
    QVERIFY(w.pick(dialog->fromField(), QDate(2026, 7, 3)));
    QCOMPARE(dialog->fromField()->text(), QStringLiteral("开始日期: 2026-07-03"));
    click(dialog->findChild<QPushButton*>("dutyExportCancel"));
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    QVERIFY(w.server.requests("POST", api("/duty/export")).isEmpty());
    // Fresh dates at every opening.
    dialog = w.openExport(page);
    QVERIFY(dialog);
    // The 3 July chosen before is gone; both ends come from the current month again.
    QCOMPARE(dialog->from(), QDate(2026, 8, 1));
    QCOMPARE(dialog->to(), QDate(2026, 8, 31));
}

// An invalid QDate leaves that field as the dialog set it, so the first two rows export the month
// of the fixed clock and differ only in the button, which decides the type and the file name.
void DutyViewsPageTest::exportSendsTheRangeAsChosen_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("button");
    // The expected body is parsed and written out again before the comparison, so its spacing here
    // does not matter.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("file");
    QTest::newRow("report details of August") << QDate() << QDate() << "dutyExportReport"
                                              << QByteArray(R"({"date_from":"2026-08-01","date_to":"2026-08-31","type":"report"})")
                                              << "报备明细_2026-08-01_2026-08-31.xlsx";
    QTest::newRow("duty table") << QDate() << QDate() << "dutyExportDuty"
                                << QByteArray(R"({"date_from":"2026-08-01","date_to":"2026-08-31","type":"duty"})")
                                << "值班表_2026-08-01_2026-08-31.xlsx";
    // Not compared: a start after the end is sent as chosen.
    QTest::newRow("start after end") << QDate(2026, 9, 10) << QDate(2026, 9, 2) << "dutyExportDuty"
                                     << QByteArray(R"({"date_from":"2026-09-10","date_to":"2026-09-02","type":"duty"})")
                                     << "值班表_2026-09-10_2026-09-02.xlsx";
}

void DutyViewsPageTest::exportSendsTheRangeAsChosen()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, button);
    QFETCH(QByteArray, body);
    QFETCH(QString, file);
    ViewsWorld w;
    auto* page = w.openViews(kDay);
    QVERIFY(page);
    DutyExportDialog* dialog = w.openExport(page);
    QVERIFY(dialog);
    if (from.isValid())
        QVERIFY(w.pick(dialog->fromField(), from));
    if (to.isValid())
        QVERIFY(w.pick(dialog->toField(), to));
    click(dialog->findChild<QPushButton*>(button));
    // The success snack marks the end of the whole chain, from request to saved file; the checks
    // below rely on that and do not wait again.
    QVERIFY(w.snackReads(QStringLiteral("导出成功"), ColorRole::Success));
    QVERIFY(w.topEntry() == nullptr);
    // Exactly one request: picking dates in the dialog must not send anything by itself.
    const QList<FakeRequest> sent = w.server.requests("POST", api("/duty/export"));
    QCOMPARE(sent.size(), 1);
    // The keys in this order, the values as chosen.
    QCOMPARE(QString::fromUtf8(sent[0].body), QString::fromUtf8(Json::parse(body.toStdString()).dump().c_str()));
    QCOMPARE(w.saver->fileName, file);
    QCOMPARE(w.saver->bytes, kXlsx);
    // The name is also checked at its source, a static function that takes both dates and the
    // type.
    QCOMPARE(DutyViewsPage::exportFileName(QDate(2026, 8, 1), QDate(2026, 8, 31), QStringLiteral("report")),
             QStringLiteral("报备明细_2026-08-01_2026-08-31.xlsx"));
}

// Each row fails at a different point: an answer without bytes, a failing status, a refusal in
// JSON, and a good file that cannot be saved.
void DutyViewsPageTest::exportFailuresShowOnePrefix_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("unwritable");
    QTest::addColumn<QString>("snack");
    // An empty body is a failure even though the answer itself succeeded, and nothing may be
    // reported as saved.
    QTest::newRow("no bytes") << FakeResponse::bytes({}, "application/octet-stream") << false
                              << "导出失败：服务器无数据返回";
    // A 5xx is the client's transport failure: the page's own prefix before its text.
    QTest::newRow("status 500") << FakeResponse::bytes({}, "text/plain", 500) << false << "导出失败: 服务器响应异常(500)";
    // The server answers with JSON in place of a file; its msg has to reach the user instead of
    // being saved as a spreadsheet.
    QTest::newRow("refused") << FakeResponse::json(R"({"code":403,"msg":"无导出权限"})") << false
                             << "导出失败：无导出权限";
    QTest::newRow("unwritable Downloads") << FakeResponse::bytes(kXlsx, "application/octet-stream") << true
                                          << "导出失败：文件保存失败";
}

void DutyViewsPageTest::exportFailuresShowOnePrefix()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, unwritable);
    QFETCH(QString, snack);
    ViewsWorld w;
    // Only the last row makes the saver fail; there the download works and the message must come
    // from the saving step.
    w.saver->fail = unwritable;
    w.server.on("POST", api("/duty/export"), answer);
    auto* page = w.openViews(kDay);
    QVERIFY(page);
    DutyExportDialog* dialog = w.openExport(page);
    QVERIFY(dialog);
    click(dialog->reportButton());
    QVERIFY2(w.snackReads(snack, ColorRole::Danger), qPrintable(w.snacks.join(u'|')));
    // Looks at all snacks, not just the expected one: a failure must not be followed or preceded
    // by a success, and a message that already has the prefix must not get it a second time.
    // as_const keeps the loop from detaching the shared list.
    for (const QString& s : std::as_const(w.snacks)) {
        QVERIFY2(s != u"导出成功", qPrintable(s));
        QVERIFY2(s.count(QStringLiteral("导出失败")) <= 1, qPrintable(s));
    }
}

void DutyViewsPageTest::closedPageShowsNoSnack()
{
    ViewsWorld w;
    const auto exported = FakeGate::create();
    // The export answer is held so that the page can be closed while the download is under way.
    w.server.on("POST", api("/duty/export"), FakeResponse::bytes(kXlsx, "application/octet-stream").heldBy(exported));
    auto* page = w.openViews(kDay);
    QVERIFY(page);
    DutyExportDialog* dialog = w.openExport(page);
    QVERIFY(dialog);
    click(dialog->dutyButton());
    // The request must be out before the page is left, otherwise this would test an export that
    // never started.
    QVERIFY(w.waitUntil([&] { return w.server.requests("POST", api("/duty/export")).size() == 1; }));
    w.router->pop();
    exported->open();
    // The file is still saved after the page has gone. Waiting for its name proves that the export
    // ran to its end, so the missing snack is not just a late one.
    QVERIFY(w.waitUntil([&] { return !w.saver->fileName.isEmpty(); }));
    // A snack would come after the saving, so it gets time to appear before the list is checked.
    w.settle();
    QVERIFY2(w.snacks.isEmpty(), qPrintable(w.snacks.join('|')));
}

void DutyViewsPageTest::dialogPickerRangeHoldsTheDate()
{
    // In 2031 the month lies beyond the fixed range: the range grows to hold the field's date.
    ViewsWorld w(QStringLiteral("admin"), QDateTime(QDate(2031, 3, 10), QTime(9, 0)));
    auto* page = w.openViews(kDay);
    QVERIFY(page);
    DutyExportDialog* dialog = w.openExport(page);
    QVERIFY(dialog);
    click(dialog->toField());
    DatePickerDialog* picker = nullptr;
    QVERIFY(w.waitUntil([&] { return (picker = qobject_cast<DatePickerDialog*>(w.topEntry())) != nullptr; }));
    // The clock of 10 March 2031 sets the end field to the last day of that month, and the picker
    // opens on it.
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2031, 3, 31));
    // The lower end stays where it is; only the upper end moves, and just as far as the field's
    // date, 31 March 2031.
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2026, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2031, 3, 31));
}

void DutyViewsPageTest::accessibleNames()
{
    ViewsWorld w;
    auto* page = w.openViews(kDay);
    QVERIFY(page);
    QCOMPARE(page->exportAction()->accessibleName(), QStringLiteral("导出Excel"));
    QCOMPARE(page->mapAction()->accessibleName(), QStringLiteral("汇总全览"));
    QCOMPARE(page->dateBar()->backButton()->accessibleName(), QStringLiteral("前一天"));
    QCOMPARE(page->dateBar()->forwardButton()->accessibleName(), QStringLiteral("后一天"));
    // A person's row is read out by name. For 23 the visible label stays empty, but the accessible
    // name falls back to 用户23, so a screen reader does not meet a nameless row.
    QCOMPARE(page->findChild<QWidget*>("dutyPerson_21")->accessibleName(), QStringLiteral("李师傅"));
    QCOMPARE(page->findChild<QWidget*>("dutyPerson_23")->accessibleName(), QStringLiteral("用户23"));
    DutyExportDialog* dialog = w.openExport(page);
    QVERIFY(dialog);
    // The accessible name puts a space where the field's visible text has a colon.
    QCOMPARE(dialog->fromField()->accessibleName(), QStringLiteral("开始日期 2026-08-01"));
    QCOMPARE(dialog->toField()->accessibleName(), QStringLiteral("结束日期 2026-08-31"));
}

VARDELO_TEST_MAIN(DutyViewsPageTest)
#include "duty_views_page_test.moc"
