// The drawer's export section as a user drives it: the question each entry asks, what it sends,
// the file it saves, the snack bar it ends with, and what a cancel, a failure or a closed
// drawer leaves behind.
#include "widgets/ui/overlay_host.h"
#include "home/home_helpers.h"
#include "core/clock.h"
#include "support/test_main.h"
#include "widgets/date_range_picker.h"
#include "widgets/date_time_picker.h"
#include "pages/home/widgets/export_drawer_group.h"
#include "widgets/ui/expansion_tile.h"
#include "widgets/ui/snack_bar.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <nlohmann/json.hpp>

namespace {

// Plays a user at the export drawer against a fake server, a fake file saver and a fixed clock.
// ExportWorld is the shared base: openAs signs in, expands the section and starts recording snack
// bars, tap presses an entry, and the answer helpers reply to the dialog that follows. Tests then
// wait for a snack bar and compare the requests sent with the file the saver received. Server
// answers are set up before the tap that needs them. Workbook exports are POST requests saved as
// they arrive, while the ledger and hazard lists are GET requests saved as CSV.
const QByteArray kExportWorkbook("PK\x03\x04" "workbook");

// How a question is answered.
const QString kRangeDefault = QStringLiteral("default");     // "默认范围"
// Any answer that is none of the fixed words must have this form, two ISO dates joined by "~",
// because answerRange splits it there and picks both days.
const QString kRangeMarch = QStringLiteral("2024-03-01~2024-03-31");
const QString kQuestionDismissed = QStringLiteral("dismiss");     // Esc on the range or work-class dialog
const QString kRangePickerCancelled = QStringLiteral("cancel"); // "按日期范围", then the picker's 取消

// One signed-in home page with its drawer, plus what a test needs to answer the questions and see
// the results. The answer helpers return false when the expected dialog does not show, so callers
// wrap them in QVERIFY.
struct ExportWorld : hometest::World {
    // Borrowed: the app's file saver owns the object, so this pointer must not be deleted or used
    // after the app is gone.
    FakeFileSaverIO* saver = nullptr;
    QPointer<HomeDrawer> drawer;
    // Guarded pointers, since tests close the drawer or delete the section on purpose and then
    // check that these have turned null.
    QPointer<ExportDrawerGroup> group;
    QStringList snacks; // "text" or "text @role" for a coloured bar, in order

    ExportWorld()
    {
        // Noon on 10 April 2024 is "now" for every test here. The default range of the picker and
        // its last selectable day follow from it, so moving this date changes the dates expected
        // in rangeQuestion.
        Clock::setNow(QDateTime(QDate(2024, 4, 10), QTime(12, 0)));
        auto io = std::make_unique<FakeFileSaverIO>();
        // Take the raw pointer before the move; afterwards io is empty.
        saver = io.get();
        app->fileSaver().init(std::move(io));
    }
    // The clock is set through static calls and would otherwise stay fixed after this world ends.
    ~ExportWorld() { Clock::reset(); }

    // Signs in, opens the drawer and the section.
    bool openAs(const QString& role)
    {
        drawer = openDrawer(role);
        group = drawer ? drawer->findChild<ExportDrawerGroup*>() : nullptr;
        if (!group || !group->tile())
            return false;
        // Recording starts before any entry can be tapped, so no export's snack bar is missed. The
        // queue is also the context object, which ends the connection with it.
        SnackBarQueue* bars = OverlayHost::of(root.get())->snackBars();
        QObject::connect(bars, &SnackBarQueue::shown, bars, [this, bars](const QString& text) {
            const SnackBarOptions& o = bars->current()->options();
            QString role;
            // Only the success and danger backgrounds leave a mark. A bar with another background,
            // or with none, is recorded as bare text, which is how the hazard tests recognise the
            // neutral "no data" message.
            for (auto [r, name] : {std::pair{ColorRole::Success, "success"}, std::pair{ColorRole::Danger, "danger"}})
                if (o.background && o.background->isRole(r))
                    role = QString::fromLatin1(name);
            snacks << (role.isEmpty() ? text : text + QStringLiteral(" @") + role);
        });
        QTest::mouseClick(group->tile()->header(), Qt::LeftButton);
        // The entries can be tapped only once the section is open, so the result reports the state
        // after the click rather than the click itself.
        return group->tile()->isExpanded();
    }
    // Presses the entry whose object name is given. QVERIFY2 leaves through a plain return, so the
    // helper has to be void; a failed check marks the test as failed and skips the click.
    void tap(const QString& entry)
    {
        auto* row = group->findChild<QPushButton*>(entry);
        QVERIFY2(row && row->isVisible(), qPrintable(entry));
        QTest::mouseClick(row, Qt::LeftButton);
    }
    // The open overlay of type T (named `name` when given); null when none shows in time.
    template<class T>
    T* shown(const QString& name = {})
    {
        T* found = nullptr;
        waitUntil([&] {
            // Closed dialogs can remain children of the root until they are deleted, so visibility
            // and isClosed are both checked. Without that, asking the same question twice could
            // return the first, finished dialog. If several match, the last one found wins.
            for (T* entry : root->findChildren<T*>())
                if (entry->isVisible() && !entry->isClosed() && (name.isEmpty() || entry->objectName() == name))
                    found = entry;
            return found != nullptr;
        }, 5000);
        return found;
    }
    // Answers the range question as `how` says.
    bool answerRange(const QString& how)
    {
        // Each branch below returns true once the answer has been given, including a cancel. The
        // result says that the question was asked, not that an export follows.
        auto* dialog = shown<ModalDialog>(QStringLiteral("exportRangeDialog"));
        if (!dialog)
            return false;
        if (how == kQuestionDismissed) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return true;
        }
        if (how == kRangeDefault) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("exportRangeDefault")), Qt::LeftButton);
            return true;
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("exportRangePick")), Qt::LeftButton);
        // The picker opens only after the first dialog has been answered, so it has to be waited
        // for and cannot be looked up at once.
        auto* picker = shown<DateRangePickerDialog>();
        if (!picker)
            return false;
        if (how == kRangePickerCancelled) {
            picker->cancelButton()->click();
            return true;
        }
        // For "2024-03-01~2024-03-31" the first pick sets the start and the second the end; the
        // order matters to the range that is confirmed.
        const QStringList ends = how.split(u'~');
        picker->pickDay(QDate::fromString(ends[0], Qt::ISODate));
        picker->pickDay(QDate::fromString(ends[1], Qt::ISODate));
        picker->confirmButton()->click();
        return true;
    }
    // Picks `year` in the year picker titled `title`; 0 cancels it.
    bool answerYear(const QString& title, int year)
    {
        auto* picker = shown<DatePickerDialog>();
        // The title tells the restock question from the annual ledger question, as both use the
        // same dialog class. The view must be Years already, because the next step presses a year
        // button.
        if (!picker || picker->title() != title || picker->view() != DatePickerView::Years)
            return false;
        if (year == 0) {
            picker->cancelButton()->click();
            return true;
        }
        picker->yearButton(year)->click();
        picker->confirmButton()->click();
        return true;
    }
    // The argument is the object name of the button to press, such as "exportWorkClass1", or
    // kQuestionDismissed for Esc.
    bool answerWorkClass(const QString& button)
    {
        auto* dialog = shown<ModalDialog>(QStringLiteral("exportWorkClassDialog"));
        if (!dialog)
            return false;
        if (button == kQuestionDismissed)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
        return true;
    }
    // The export requests, without what the home page loads for itself.
    QList<FakeRequest> exportRequests() const
    {
        QList<FakeRequest> out;
        // Every export path used here contains "export", the home page's own loads are left out by
        // that test, and the order of sending is kept. A new entry whose path lacks the word would
        // not be counted.
        for (const FakeRequest& r : server.requests())
            if (r.path.contains(u"export"))
                out << r;
        return out;
    }
    // Lets what is queued run: a flow that resumes from a closed question goes on at once.
    // Waits for the flow's snack bar; the last one shown.
    QString outcome()
    {
        // Returns as soon as one bar has been recorded, even an old one. A test that runs a second
        // export in the same world must wait for the count to grow instead, as
        // ledgerDefaultAndAnnual does.
        waitUntil([&] { return !snacks.isEmpty(); });
        // The placeholder turns a timeout into a readable mismatch; last() on an empty list is not
        // allowed.
        return snacks.isEmpty() ? QStringLiteral("<none>") : snacks.last();
    }
};

// Comparing parsed values keeps spacing out of the comparison but still tells the text "2023" from
// the number 2023.
Json exportBodyOf(const FakeRequest& r)
{
    return Json::parse(r.body.toStdString());
}

// The second record differs from the first on purpose. It lacks two of the first one's keys, which
// become empty cells, and its extra key "later" gets no column. Cells starting with "=" or "-"
// gain a leading apostrophe, quotes are doubled, null becomes empty, and 02:00 is written as
// 10:00, eight hours on.
const QByteArray kExportHazards = R"J({"code":200,"data":[
  {"id":1,"位置,区域":"二号采场","=危险":"=SUM(A1)","created_at":"2024-03-05 02:00:00","updated_at":null},
  {"id":-3,"=危险":"说\"危险\"","created_at":"","later":"x"}]})J";
// The first object's keys, quoted and made safe as the cells are.
const QString kExportHazardCsv = QStringLiteral("\"id\",\"位置,区域\",\"'=危险\",\"created_at\",\"updated_at\"\n"
                                          "\"1\",\"二号采场\",\"'=SUM(A1)\",\"2024-03-05 10:00:00\",\"\"\n"
                                          "\"'-3\",\"\",\"说\"\"危险\"\"\",\"\",\"\"");

} // namespace

// Each test builds its own ExportWorld, and ledgerMonthByMonth builds one per pass, so requests,
// snack bars and the saved file always start out empty.
class ExportDrawerGroupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spreadsheets_data();
    void spreadsheets();
    void rangeQuestion();
    void cancelledQuestionSendsNothing_data();
    void cancelledQuestionSendsNothing();
    void failuresNeverSaySaved_data();
    void failuresNeverSaySaved();
    void ledgerMonthByMonth();
    void ledgerDefaultAndAnnual();
    void hazardCsv_data();
    void hazardCsv();
    void hazardRefusals_data();
    void hazardRefusals();
    void flowsOutliveTheDrawer();
    void ledgerMonthsShowProgressAndCancel();
};

// One row per workbook entry, spread over several roles. A chosen range appears twice, as dates in
// the body and as "_20240301-20240331" in the file name; the default range sends an empty object
// and leaves the suffix out.
void ExportDrawerGroupTest::spreadsheets_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("answer"); // to the entry's question; empty: it asks none
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("fileName");

    const QString march = R"({"date_from":"2024-03-01","date_to":"2024-03-31"})";
    QTest::newRow("考勤, default") << "safety_officer" << "exportAttendance" << kRangeDefault
                                   << "/inspection/export-attendance-xlsx" << "{}" << "考勤表.xlsx";
    QTest::newRow("血压, range") << "safety_officer" << "exportBloodPressure" << kRangeMarch
                                 << "/inspection/export-blood-pressure-xlsx" << march << "血压记录_20240301-20240331.xlsx";
    QTest::newRow("维修工单") << "ops" << "exportOrders" << kRangeMarch << "/admin/export-orders-xlsx" << march
                              << "维修工单导出_20240301-20240331.xlsx";
    QTest::newRow("维修成本") << "leader" << "exportCost" << kRangeDefault << "/admin/export-cost-xlsx" << "{}"
                              << "维修成本导出.xlsx";
    QTest::newRow("加班") << "dispatcher" << "exportOvertime" << kRangeMarch << "/inspection/export-overtime-xlsx" << march
                          << "加班统计_20240301-20240331.xlsx";
    QTest::newRow("人员工时") << "dept_leader" << "exportWorkHours" << kRangeDefault << "/inspection/export-workhours-xlsx"
                              << "{}" << "人员工时.xlsx";
    QTest::newRow("车辆工时") << "admin" << "exportVehicleWorkStats" << kRangeMarch
                              << "/inspection/export-vehicle-work-stats-xlsx" << march
                              << "车辆工时统计_20240301-20240331.xlsx";
    QTest::newRow("配件领用") << "admin" << "exportParts" << kRangeDefault << "/inspection/export-parts-xlsx" << "{}"
                              << "配件领用导出.xlsx";
    // The answer is kept as text in the shared column and turned into a number for the picker, yet
    // the request must carry it as a JSON string.
    QTest::newRow("配件入库: the year as text") << "admin" << "exportPartsRestock" << "2023"
                                               << "/inspection/export-parts-restock-xlsx" << R"({"year":"2023"})"
                                               << "配件入库记录_2023.xlsx";
    QTest::newRow("配件库存") << "admin" << "exportPartsInventory" << "" << "/inspection/export-parts-inventory-xlsx"
                              << "{}" << "配件库存导出.xlsx";
    QTest::newRow("派车明细") << "admin" << "exportDispatch" << kRangeMarch << "/machinery/export-xlsx" << march
                              << "派车明细导出_20240301-20240331.xlsx";
    // The class goes out as "1" or "2", while the file name spells it in words, so both rows are
    // needed to catch a swapped pair.
    QTest::newRow("派车日报 一班") << "admin" << "exportDispatchDaily" << "exportWorkClass1"
                                   << "/machinery/export-daily-xlsx" << R"({"work_class":"1"})" << "派车日报_重机一班.xlsx";
    QTest::newRow("派车日报 二班") << "admin" << "exportDispatchDaily" << "exportWorkClass2"
                                   << "/machinery/export-daily-xlsx" << R"({"work_class":"2"})" << "派车日报_重机二班.xlsx";
    QTest::newRow("保养") << "admin" << "exportMaintenance" << "" << "/maintenance/export-xlsx" << "{}"
                          << "保养记录导出.xlsx";
    QTest::newRow("值班报备") << "admin" << "exportDuty" << kRangeMarch << "/duty/export" << march
                              << "值班报备导出_20240301-20240331.xlsx";
    QTest::newRow("车辆档案") << "admin" << "exportVehicleArchives" << "" << "/vehicle-archives/export-xlsx" << "{}"
                              << "车辆档案导出.xlsx";
}

// Runs one entry from tap to saved file. The entry's name decides which helper answers its
// question, and an empty answer means that the export must start without asking.
void ExportDrawerGroupTest::spreadsheets()
{
    QFETCH(QString, role);
    QFETCH(QString, entry);
    QFETCH(QString, answer);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, fileName);

    ExportWorld w;
    w.server.on("POST", QStringLiteral("/api") + path,
                FakeResponse::bytes(kExportWorkbook, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    QVERIFY(w.openAs(role));
    w.tap(entry);
    if (entry == u"exportPartsRestock")
        QVERIFY(w.answerYear(QStringLiteral("选择入库年份"), answer.toInt()));
    else if (entry == u"exportDispatchDaily")
        QVERIFY(w.answerWorkClass(answer));
    else if (!answer.isEmpty())
        QVERIFY(w.answerRange(answer));
    QCOMPARE(w.outcome(), QStringLiteral("导出成功 @success"));
    const QList<FakeRequest> sent = w.exportRequests();
    // Checked before sent[0] is read: QCOMPARE leaves the test on a mismatch, so an empty list is
    // never indexed.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("POST"));
    QCOMPARE(sent[0].path, QStringLiteral("/api") + path);
    QCOMPARE(exportBodyOf(sent[0]), Json::parse(body.toStdString()));
    QCOMPARE(w.saver->fileName, fileName);
    // The workbook has to reach the saver byte for byte, with no text conversion on the way.
    QCOMPARE(w.saver->bytes, kExportWorkbook);
    // Saved without the share sheet.
    QVERIFY(w.platform.shareSheet.shared.isEmpty());
}

// Looks at the question itself rather than at an export: its title, its two buttons, the limits of
// the picker, and what happens when the section vanishes before the answer. No request may leave
// in any of these steps.
void ExportDrawerGroupTest::rangeQuestion()
{
    ExportWorld w;
    QVERIFY(w.openAs(QStringLiteral("admin")));
    w.tap(QStringLiteral("exportOvertime"));
    auto* dialog = w.shown<ModalDialog>(QStringLiteral("exportRangeDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("加班导出"));
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("选择导出范围")));
    auto* byDefault = dialog->findChild<QPushButton*>(QStringLiteral("exportRangeDefault"));
    auto* pick = dialog->findChild<QPushButton*>(QStringLiteral("exportRangePick"));
    QCOMPARE(byDefault->accessibleName(), QStringLiteral("默认范围"));
    QCOMPARE(byDefault->property("fg").toString(), QStringLiteral("text2"));
    QCOMPARE(pick->accessibleName(), QStringLiteral("按日期范围"));
    QCOMPARE(pick->property("fg").toString(), QStringLiteral("gold"));

    // The last 30 days up to now are picked; nothing later than today can be.
    QTest::mouseClick(pick, Qt::LeftButton);
    auto* picker = w.shown<DateRangePickerDialog>();
    QVERIFY(picker);
    // Thirty days back from 10 April 2024 is 11 March: ten days to the end of March's last day,
    // twenty more to the 11th.
    QCOMPARE(picker->range(), (DateRange{QDate(2024, 3, 11), QDate(2024, 4, 10)}));
    QCOMPARE(picker->confirmButton()->text(), QStringLiteral("导出"));
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2024, 4, 10));
    picker->cancelButton()->click();

    // The section gone while its question is open: "按日期范围" opens no picker.
    w.tap(QStringLiteral("exportOvertime"));
    // The first dialog may still be waiting for deletion; shown skips it because it is closed.
    dialog = w.shown<ModalDialog>(QStringLiteral("exportRangeDialog"));
    QVERIFY(dialog);
    // The dialog can be deleted while the test waits for it to close, so the wait below accepts
    // either a null guard or a closed dialog.
    QPointer<ModalDialog> open = dialog;
    // Only the section is deleted. The dialog stays on the overlay and its button still works,
    // which leaves the waiting flow to notice that its owner is gone.
    delete w.group.data();
    QTest::mouseClick(open->findChild<QPushButton*>(QStringLiteral("exportRangePick")), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return !open || open->isClosed(); }));
    // Gives a picker that should not open the time to appear before the children are searched.
    w.settle();
    for (DateRangePickerDialog* picker : w.root->findChildren<DateRangePickerDialog*>())
        QVERIFY(picker->isClosed()); // only the one cancelled above
    QVERIFY(w.exportRequests().isEmpty());
    QVERIFY(w.snacks.isEmpty());
}

// For the two year questions the answer column holds the title of the picker, which the test both
// checks and cancels; the other rows hold one of the fixed words.
void ExportDrawerGroupTest::cancelledQuestionSendsNothing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("answer");

    QTest::newRow("range dialog dismissed") << "exportDispatch" << kQuestionDismissed;
    QTest::newRow("range picker cancelled") << "exportAttendance" << kRangePickerCancelled;
    QTest::newRow("restock year cancelled") << "exportPartsRestock" << "选择入库年份";
    QTest::newRow("work class dismissed") << "exportDispatchDaily" << kQuestionDismissed;
    QTest::newRow("monthly ledger dismissed") << "exportLedgerMonthly" << kQuestionDismissed;
    QTest::newRow("monthly ledger picker cancelled") << "exportLedgerMonthly" << kRangePickerCancelled;
    QTest::newRow("annual year cancelled") << "exportLedgerAnnual" << "选择年度";
    QTest::newRow("hazards dismissed") << "exportHazards" << kQuestionDismissed;
}

void ExportDrawerGroupTest::cancelledQuestionSendsNothing()
{
    QFETCH(QString, entry);
    QFETCH(QString, answer);

    ExportWorld w;
    // The parts inventory export asks no question, so it serves as the probe that follows the
    // cancelled one.
    w.server.on("POST", QStringLiteral("/api/inspection/export-parts-inventory-xlsx"),
                FakeResponse::bytes(kExportWorkbook, "application/octet-stream"));
    QVERIFY(w.openAs(QStringLiteral("admin")));
    w.tap(entry);
    // Only picker titles start with this word, so it is enough to tell a year question from the
    // others.
    if (answer.startsWith(u"选择"))
        QVERIFY(w.answerYear(answer, 0));
    else if (entry == u"exportDispatchDaily")
        QVERIFY(w.answerWorkClass(answer));
    else
        QVERIFY(w.answerRange(answer));
    // The drawer stays open, the section with it; the next export is the only one sent.
    QVERIFY(w.group && w.group->isVisible());
    w.tap(QStringLiteral("exportPartsInventory"));
    QCOMPARE(w.outcome(), QStringLiteral("导出成功 @success"));
    // A cancel must be silent. One bar and one request after a complete second export show that
    // the cancelled flow neither reported nor sent anything in the meantime.
    QCOMPARE(w.snacks.size(), 1);
    const QList<FakeRequest> sent = w.exportRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].path, QStringLiteral("/api/inspection/export-parts-inventory-xlsx"));
    QCOMPARE(w.saver->fileName, QStringLiteral("配件库存导出.xlsx"));
}

// Two ways to fail: the server's answer is unusable, or the answer is good and the save fails. The
// workbook messages use a full-width colon and the ledger messages an ASCII colon with a space, so
// the texts are not interchangeable.
void ExportDrawerGroupTest::failuresNeverSaySaved_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("status"); // 0: a good answer
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<QString>("snack");

    QTest::newRow("empty workbook") << "exportMaintenance" << 200 << QByteArray() << false
                                    << "导出失败：服务器无数据返回 @danger";
    QTest::newRow("workbook not written") << "exportMaintenance" << 0 << QByteArray() << true
                                          << "导出失败：文件保存失败 @danger";
    QTest::newRow("ledger CSV not written") << "exportLedgerAnnual" << 0 << QByteArray() << true
                                            << "导出失败: 文件保存失败 @danger";
    // The refusal comes with HTTP status 200 and a JSON body where CSV is expected, so the status
    // alone cannot reveal it.
    QTest::newRow("refused ledger CSV") << "exportLedgerAnnual" << 200
                                        << QByteArray(R"({"code":403,"msg":"无权导出"})") << false
                                        << "导出失败: 无权导出 @danger";
}

void ExportDrawerGroupTest::failuresNeverSaySaved()
{
    QFETCH(QString, entry);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, saveFails);
    QFETCH(QString, snack);

    ExportWorld w;
    // Picks the method, the path, the good answer and the extra year question together, as the
    // ledger is fetched with GET and the workbook with POST.
    const bool ledger = entry == u"exportLedgerAnnual";
    const QString path = ledger ? QStringLiteral("/api/ledger/annual/export") : QStringLiteral("/api/maintenance/export-xlsx");
    if (status == 0)
        w.server.on(ledger ? "GET" : "POST", path,
                    ledger ? FakeResponse::bytes("车牌,年度\nA1,2023", "text/csv")
                           : FakeResponse::bytes(kExportWorkbook, "application/octet-stream"));
    else
        w.server.on(ledger ? "GET" : "POST", path, FakeResponse::bytes(answer, "application/json", status));
    // Set before the tap, since the save may follow as soon as the answer arrives.
    w.saver->fail = saveFails;
    QVERIFY(w.openAs(QStringLiteral("admin")));
    w.tap(entry);
    if (ledger)
        QVERIFY(w.answerYear(QStringLiteral("选择年度"), 2023));
    QCOMPARE(w.outcome(), snack);
    QCOMPARE(w.snacks.size(), 1);
    // The saver's name is still empty, so no file was recorded under any name.
    QVERIFY(w.saver->fileName.isEmpty());
}

void ExportDrawerGroupTest::ledgerMonthByMonth()
{
    // Dec to Feb: each month's header is dropped after the first; a text without a line feed
    // adds an empty part.
    const QHash<QString, QByteArray> months{{"2023-12", "车牌,月份\nA1,2023-12"},
                                            {"2024-01", "车牌,月份\nA1,2024-01\nA2,2024-01"},
                                            {"2024-02", "车牌,月份"}};
    // The same range is run with and without a refusal in the middle month. The handler captures
    // by reference, which holds because the months and the flag both outlive the world made inside
    // the loop.
    for (const bool failInJanuary : {false, true}) {
        ExportWorld w;
        w.server.onHandler("GET", QStringLiteral("/api/ledger/monthly/export"), [&](const FakeRequest& r) {
            const QString month = r.queryValue(QStringLiteral("year_month"));
            if (failInJanuary && month == u"2024-01")
                return FakeResponse::json(R"({"code":500,"msg":"账表生成中"})");
            return FakeResponse::bytes(months.value(month), "text/csv");
        });
        QVERIFY(w.openAs(QStringLiteral("leader")));
        w.tap(QStringLiteral("exportLedgerMonthly"));
        // The range starts and ends mid-month, but the requests name whole months: 15 December to
        // 3 February asks for three.
        QVERIFY(w.answerRange(QStringLiteral("2023-12-15~2024-02-03")));
        const QString outcome = w.outcome();
        QStringList asked;
        for (const FakeRequest& r : w.exportRequests())
            asked << r.queryValue(QStringLiteral("year_month"));
        if (failInJanuary) {
            QCOMPARE(outcome, QStringLiteral("导出失败: 账表生成中 @danger"));
            // Months are asked one after another, so the refusal for January means that February
            // is never requested, and the December rows already received are not saved.
            QCOMPARE(asked, (QStringList{"2023-12", "2024-01"}));
            QVERIFY(w.saver->fileName.isEmpty());
        } else {
            QCOMPARE(outcome, QStringLiteral("导出成功 @success"));
            QCOMPARE(asked, (QStringList{"2023-12", "2024-01", "2024-02"}));
            // The name keeps the chosen days even though the rows cover whole months.
            QCOMPARE(w.saver->fileName, QStringLiteral("单车核算月度清单_20231215-20240203.csv"));
            // December keeps its header and row, January adds its two rows, and February, a header
            // without a line feed, adds an empty part. Joining the parts with line feeds therefore
            // leaves one at the end.
            QCOMPARE(QString::fromUtf8(w.saver->bytes),
                     QStringLiteral("车牌,月份\nA1,2023-12\nA1,2024-01\nA2,2024-01\n"));
        }
        // The progress closes with the export, whichever way it ended.
        // (A closed dialog is deleted soon after: hold it by a guard.)
        for (ModalDialog* d : w.root->findChildren<ModalDialog*>(QStringLiteral("exportProgressDialog"))) {
            const QPointer<ModalDialog> dialog(d);
            QVERIFY(w.waitUntil([&] { return !dialog || dialog->isClosed(); }));
        }
    }
}

// Covers the two ledger exports that take a single request, run one after the other in the same
// world, so the second half has to discount what the first left behind.
void ExportDrawerGroupTest::ledgerDefaultAndAnnual()
{
    ExportWorld w;
    w.server.on("GET", QStringLiteral("/api/ledger/monthly/export"), FakeResponse::bytes("车牌\nA1", "text/csv"));
    w.server.on("GET", QStringLiteral("/api/ledger/annual/export"), FakeResponse::bytes("车牌,年度\nA1,2023", "text/csv"));
    QVERIFY(w.openAs(QStringLiteral("admin")));

    // The default range: the server's whole list in one request, no month asked.
    w.tap(QStringLiteral("exportLedgerMonthly"));
    QVERIFY(w.answerRange(kRangeDefault));
    QCOMPARE(w.outcome(), QStringLiteral("导出成功 @success"));
    QList<FakeRequest> sent = w.exportRequests();
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent[0].query.isEmpty());
    QCOMPARE(w.saver->fileName, QStringLiteral("单车核算月度清单_全部.csv"));
    // The single answer is saved as received, with its header and without a line feed added.
    QCOMPARE(w.saver->bytes, QByteArray("车牌\nA1"));

    // Forgets the monthly request, so the count below covers the annual export alone.
    w.server.clearRequests();
    w.tap(QStringLiteral("exportLedgerAnnual"));
    QVERIFY(w.answerYear(QStringLiteral("选择年度"), 2023));
    // outcome() would return the first export's bar at once; the second bar is what has to be
    // awaited.
    QVERIFY(w.waitUntil([&] { return w.snacks.size() == 2; }));
    QCOMPARE(w.snacks.last(), QStringLiteral("导出成功 @success"));
    sent = w.exportRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].path, QStringLiteral("/api/ledger/annual/export"));
    QCOMPARE(sent[0].queryValue(QStringLiteral("year")), QStringLiteral("2023"));
    QCOMPARE(w.saver->fileName, QStringLiteral("单车核算年度汇总_2023.csv"));
    QCOMPARE(w.saver->bytes, QByteArray("车牌,年度\nA1,2023"));
}

// The hazard export is a GET, so a chosen range travels in the query string and the default range
// leaves that string empty.
void ExportDrawerGroupTest::hazardCsv_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("default range") << kRangeDefault << "" << "隐患清单.csv";
    QTest::newRow("chosen range") << kRangeMarch << "date_from=2024-03-01&date_to=2024-03-31"
                                  << "隐患清单_20240301-20240331.csv";
}

// Follows the hazard list from JSON to CSV. The fake server gives the same records for both
// ranges, so the rows differ only in the query and the file name.
void ExportDrawerGroupTest::hazardCsv()
{
    QFETCH(QString, answer);
    QFETCH(QString, query);
    QFETCH(QString, fileName);

    ExportWorld w;
    w.server.on("GET", QStringLiteral("/api/hazards/export"), FakeResponse::json(kExportHazards));
    QVERIFY(w.openAs(QStringLiteral("admin")));
    w.tap(QStringLiteral("exportHazards"));
    QVERIFY(w.answerRange(answer));
    QCOMPARE(w.outcome(), QStringLiteral("导出成功 @success"));
    const QList<FakeRequest> sent = w.exportRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("GET"));
    QCOMPARE(sent[0].query.toString(QUrl::FullyDecoded), query);
    QCOMPARE(w.saver->fileName, fileName);
    // UTF-8 without a byte-order mark; no line feed at the end.
    QCOMPARE(w.saver->bytes, kExportHazardCsv.toUtf8());
}

// Three kinds of ending: a refusal or malformed data gives a red bar, a list without records gives
// a plain one, and neither saves a file. An empty snack column means that the exact wording is
// left open.
void ExportDrawerGroupTest::hazardRefusals_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("snack");

    QTest::newRow("refused with msg") << QByteArray(R"({"code":403,"msg":"无权导出"})")
                                      << "导出失败: 无权导出 @danger";
    // Without a msg the text stops after the word for failure, with no colon left dangling.
    QTest::newRow("refused without msg") << QByteArray(R"({"code":500})") << "导出失败 @danger";
    QTest::newRow("data not a list") << QByteArray(R"({"code":200,"data":{"id":1}})")
                                     << "导出失败: 数据格式错误: 隐患数据应为列表 @danger";
    QTest::newRow("element not an object") << QByteArray(R"({"code":200,"data":[{"id":1},3]})") << "";
    // An empty list, missing data and null data all count as nothing to export, not as errors, so
    // no colour mark is expected.
    QTest::newRow("empty list") << QByteArray(R"({"code":200,"data":[]})") << "暂无隐患数据";
    QTest::newRow("no data") << QByteArray(R"({"code":200,"msg":"ok"})") << "暂无隐患数据";
    QTest::newRow("accepted, no data") << QByteArray(R"({"code":202,"data":null})") << "暂无隐患数据";
}

void ExportDrawerGroupTest::hazardRefusals()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, snack);

    ExportWorld w;
    w.server.on("GET", QStringLiteral("/api/hazards/export"), FakeResponse::json(answer));
    QVERIFY(w.openAs(QStringLiteral("dispatcher")));
    w.tap(QStringLiteral("exportHazards"));
    QVERIFY(w.answerRange(kRangeDefault));
    const QString outcome = w.outcome();
    // For that row only the failure prefix and the danger mark are fixed; the text between them
    // may change.
    if (snack.isEmpty()) // the record reader's own words
        QVERIFY2(outcome.startsWith(u"导出失败: ") && outcome.endsWith(u" @danger"), qPrintable(outcome));
    else
        QCOMPARE(outcome, snack);
    QCOMPARE(w.snacks.size(), 1);
    QVERIFY(w.saver->fileName.isEmpty());
}

// Holds answers back with gates to control what happens while a request is on its way, first a
// second tap and then the closing of the drawer.
void ExportDrawerGroupTest::flowsOutliveTheDrawer()
{
    ExportWorld w;
    const auto workbook = FakeResponse::bytes(kExportWorkbook, "application/octet-stream");
    const auto first = FakeGate::create();
    w.server.on("POST", QStringLiteral("/api/vehicle-archives/export-xlsx"), workbook.heldBy(first));
    QVERIFY(w.openAs(QStringLiteral("admin")));

    // Two taps, two flows, each with its own outcome.
    w.tap(QStringLiteral("exportVehicleArchives"));
    w.tap(QStringLiteral("exportVehicleArchives"));
    // Both taps come before the gate opens, so neither export can have finished when the other
    // begins.
    first->open();
    QVERIFY(w.waitUntil([&] { return w.snacks.size() == 2; }));
    QCOMPARE(w.snacks, (QStringList{"导出成功 @success", "导出成功 @success"}));
    QCOMPARE(w.exportRequests().size(), 2);

    // The drawer closed before the answer: the file is still saved, and the window says so.
    w.server.clearRequests();
    // The next export saves under the same name, so without this reset the wait for that name
    // would succeed before anything new was saved.
    w.saver->fileName.clear();
    const auto late = FakeGate::create();
    w.server.on("POST", QStringLiteral("/api/vehicle-archives/export-xlsx"), workbook.heldBy(late));
    w.tap(QStringLiteral("exportVehicleArchives"));
    w.drawer->dismiss();
    QVERIFY(w.waitUntil([&] { return !w.drawer || w.drawer->isClosed(); }));
    // Runs the pending deleteLater calls now, so the section is really destroyed, not just hidden,
    // before its answer is released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w.group);
    late->open();
    QVERIFY(w.waitUntil([&] { return w.saver->fileName == u"车辆档案导出.xlsx"; }));
    // The two bars from the first part are still in the list, so the late export's bar is the
    // third.
    QVERIFY(w.waitUntil([&] { return w.snacks.size() == 3; }));
    QCOMPARE(w.snacks.last(), QStringLiteral("导出成功 @success"));
}

// Stops a three-month export while its second month is held by the server, then runs another
// export to show that the cancelled one leaves nothing behind.
void ExportDrawerGroupTest::ledgerMonthsShowProgressAndCancel()
{
    ExportWorld w;
    auto held = FakeGate::create();
    w.server.onHandler("GET", QStringLiteral("/api/ledger/monthly/export"), [held](const FakeRequest& r) {
        const QString month = r.queryValue(QStringLiteral("year_month"));
        const FakeResponse csv = FakeResponse::bytes("车牌,月份\nA1," + month.toUtf8(), "text/csv");
        // December and February answer at once; January waits for the gate, which keeps the export
        // in progress for as long as the test needs.
        return month == u"2024-01" ? csv.heldBy(held) : csv;
    });
    QVERIFY(w.openAs(QStringLiteral("leader")));
    w.tap(QStringLiteral("exportLedgerMonthly"));
    QVERIFY(w.answerRange(QStringLiteral("2023-12-15~2024-02-03")));
    auto* progress = w.shown<ModalDialog>(QStringLiteral("exportProgressDialog"));
    QVERIFY(progress);
    auto* text = progress->findChild<QLabel*>(QStringLiteral("exportProgressText"));
    QVERIFY(w.waitUntil([&] { return text->text() == u"正在导出 1/3 个月…"; }));
    // Cancelling only after the second request has gone out fixes the moment: December is done and
    // January is under way.
    QVERIFY(w.waitUntil([&] { return w.exportRequests().size() == 2; }));
    // "取消": the month on its way is the last one asked, and nothing is saved.
    QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("exportProgressCancel")), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return progress->isClosed(); }));
    // The late January answer arrives after the cancel and must lead to neither a February request
    // nor a file.
    held->open();
    // Another export after it: its file is the only one saved, its outcome the only one told.
    w.server.on("POST", QStringLiteral("/api/vehicle-archives/export-xlsx"),
                FakeResponse::bytes(kExportWorkbook, "application/octet-stream"));
    w.tap(QStringLiteral("exportVehicleArchives"));
    QCOMPARE(w.outcome(), QStringLiteral("导出成功 @success"));
    // Leaves time for any leftover step of the cancelled export to show itself before the requests
    // and snack bars are counted.
    w.settle();
    QStringList asked;
    for (const FakeRequest& r : w.exportRequests())
        asked << r.queryValue(QStringLiteral("year_month"));
    // The last, empty entry is the vehicle archive request, which has no year_month. A cancelled
    // export that went on would put "2024-02" in this list.
    QCOMPARE(asked, (QStringList{"2023-12", "2024-01", ""}));
    QCOMPARE(w.saver->fileName, QStringLiteral("车辆档案导出.xlsx"));
    QCOMPARE(w.snacks.size(), 1);
}

VARDELO_TEST_MAIN(ExportDrawerGroupTest)
#include "export_drawer_group_test.moc"
