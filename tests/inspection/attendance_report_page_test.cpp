/*
 * Drives the attendance report page in a routed window against a fake server and checks what it
 * asks for, shows and exports. Before a test, the clock is pinned to 15 March 2026 and answers are
 * laid down for the two filter lists, the report and the attendance export. The test then signs in
 * with a role, opens the page and works its boxes, cards and buttons. Results are read from three
 * places: the recorded requests, the widgets found by object name and the collected snack bar
 * texts. A route registered again replaces the earlier answer, which is how single tests turn a
 * default into a failure.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"
#include "support/snacks.h"

#include "inspection_page_fixture.h"

#include "theme/app_theme.h"
#include "pages/inspection/attendance_report_page.h"
#include "providers/admin_provider.h"
#include "services/file_saver_io.h"
#include "utils/json_read.h"
#include "widgets/attendance_symbol_chip.h"
#include "widgets/picker_chip.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/pill.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <nlohmann/json.hpp>

namespace {

const QString kReportPath = QStringLiteral("/api/inspection/attendance/report");
const QString kReportDepartmentsPath = QStringLiteral("/api/admin/departments");
const QString kReportUsersPath = QStringLiteral("/api/admin/users");
const QString kReportExportPath = QStringLiteral("/api/inspection/export-attendance-xlsx");

// The ids matter to the filter tests: choosing 采掘队 has to send department_id=5, not the position
// of the entry in the box.
const QByteArray kReportDepartments = R"({"code":200,"data":[{"id":3,"name":"运输队"},{"id":5,"name":"采掘队"}]})";
// As with the departments, the id is what gets sent: 张三 goes out as driver_id 11 and 李四 as 12.
const QByteArray kReportDrivers =
    R"({"code":200,"data":[{"id":11,"name":"张三","role":"driver"},{"id":12,"name":"李四","role":"driver"}]})";
// Out of name order: 李四 (a dated time, no vehicle), 张三 three times (overtime 4 and 8.5),
// one record without a name and one with the empty name.
const QByteArray kReportRecords =
    R"({"code":200,"data":[)"
    R"({"id":1,"attendance_date":"2026-03-08 08:30:00","driver_name":"李四","attendance_symbol":"X"},)"
    R"({"id":2,"attendance_date":"2026-03-01","driver_name":"张三","attendance_symbol":"△/Y","plate_number":"蒙K1001",)"
    R"("vehicle_type":"装载机","overtime_hours":4,"overtime_start":"18:00","overtime_end":"22:00","overtime_location":"北采场"},)"
    R"({"id":3,"attendance_date":"2026-03-02","attendance_symbol":"Y"},)"
    R"({"id":4,"attendance_date":"2026-03-03","driver_name":"张三","plate_number":"","vehicle_type":"装载机",)"
    R"("overtime_hours":8.5,"overtime_start":"17:00"},)"
    R"({"id":5,"attendance_date":"2026-03-04","driver_name":"张三","attendance_symbol":"X"},)"
    R"({"id":6,"attendance_date":"2026-03-05","driver_name":"","attendance_symbol":"G"}]})";

// Stands in for the step that shows a saved file to the user: it reports success at once, so an
// export in a test ends with its snack bar and opens nothing on the desktop.
class ReportNoRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString) override { co_return true; }
};

// Returns the texts in box order with the "all" entry included, so one comparison checks the
// entries, their order and their number.
QStringList reportBoxTexts(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// The download folder is a member and so outlives the single tests. Several of them save the March
// sheet under the same name, and each expects that very path again, even when a file is already
// there.
class AttendanceReportPageTest : public InspectionPageFixture {
    Q_OBJECT

    QTemporaryDir downloads;

    void startAs(const QString& role)
    {
        // The user has to be known to the server before startApp(), because signing in reads it.
        // The role is put into the JSON text as it is, so it must not contain characters that need
        // escaping.
        server.on("GET", QStringLiteral("/api/auth/userinfo"),
                  FakeResponse::json(QStringLiteral(R"({"code":200,"data":{"id":7,"name":"王工","role":"%1"}})")
                                         .arg(role)
                                         .toUtf8()));
        startApp({RouteDef::page(QStringLiteral("/inspection/attendance-report"),
                                 [](const PageContext& ctx) -> QWidget* { return new AttendanceReportPage(ctx); })});
        // The saver belongs to the app and can only be replaced once there is one; if the start
        // failed, app is null and the replacement is skipped. Exports then go to the temporary
        // folder.
        if (app)
            app->fileSaver().init(std::make_unique<DesktopFileSaver>(&platform.shareSheet, downloads.path(),
                                                                     std::make_shared<ReportNoRevealer>()));
    }

    // Opens the page and lets the report and both lists arrive.
    AttendanceReportPage* openPage()
    {
        // The page is taken from the router right after the push, before any answer has arrived.
        // Null means that another page is on top or that the requests did not settle, so callers
        // check the result before using it.
        router->push(QStringLiteral("/inspection/attendance-report"));
        auto* page = qobject_cast<AttendanceReportPage*>(router->currentPage());
        if (!page)
            return nullptr;
        return settle() ? page : nullptr;
    }

    // Searches the whole subtree and gives null when no child has both the name and the type.
    // Names such as "groupName" recur in each group card, so the search has to start at the card
    // and not at the page.
    template<class T>
    T* find(QWidget* in, const QString& name)
    {
        return in->findChild<T*>(name);
    }

    void choose(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        // Qt emits activated() only when a user picks an entry, not for setCurrentIndex(). It is
        // emitted by hand so that the page sees a choice made by the driver's hand and not a
        // change made by code.
        Q_EMIT box->activated(index);
    }

    // The position is the meaning: 0 is the attendance sheet, 1 the overtime records, 2 the blood
    // pressure history. A missing button stays in the list as null, which keeps the other
    // positions right.
    QList<IconButton*> exportButtons(AttendanceReportPage* page)
    {
        QList<IconButton*> out;
        for (int i = 0; i < 3; ++i)
            out << find<IconButton>(page, QStringLiteral("export_%1").arg(i));
        return out;
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    void init()
    {
        // The page opens on the month of this clock, so the date decides the "2026-03" in the
        // query, on the chip and in the export's file name.
        Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 30)));
        resetServer();
        server.on("GET", kReportDepartmentsPath, FakeResponse::json(kReportDepartments));
        server.on("GET", kReportUsersPath, FakeResponse::json(kReportDrivers));
        server.on("GET", kReportPath, FakeResponse::json(R"({"code":200,"data":[]})"));
        // Both report routes fit a March request, and this narrower one has to answer it. A
        // request for another month falls back to the empty list above.
        server.on("GET", kReportPath, FakeResponse::json(kReportRecords), {{QStringLiteral("month"), QStringLiteral("2026-03")}});
        // The body must be neither empty nor a JSON refusal, since exportOutcomes() shows that
        // both end in a failure message. The escape \x04 stops before "xlsx" because x is not a
        // hex digit.
        server.on("POST", kReportExportPath, FakeResponse::bytes("PK\x03\x04xlsx", "application/octet-stream"));
    }

    void cleanup() { stopApp(); }

    // Every role sees the month chip and both filters on the current month; only a driver
    // goes without the three exports. An export made at once is named by that month.
    void opensOnCurrentMonthForEveryRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("exports");
        QTest::newRow("driver") << "driver" << false;
        QTest::newRow("safety officer") << "safety_officer" << true;
        QTest::newRow("leader") << "leader" << true;
    }

    void opensOnCurrentMonthForEveryRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, exports);
        startAs(role);
        AttendanceReportPage* page = openPage();
        QVERIFY(page);
        const QList<FakeRequest> reads = server.requests("GET", kReportPath);
        // One read on opening: filling the two boxes must not trigger a second one. The query
        // holds the month alone, so an unset filter is left out and not sent as 0 or as an empty
        // value.
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads[0].query.toString(QUrl::FullyDecoded), QStringLiteral("month=2026-03"));
        QCOMPARE(find<PickerChip>(page, "monthChip")->text(), QStringLiteral("2026-03"));
        QVERIFY(find<PickerChip>(page, "monthChip")->isVisibleTo(page));
        QComboBox* departments = find<QComboBox>(page, "departmentBox");
        QComboBox* drivers = find<QComboBox>(page, "driverBox");
        // Each box puts its "all" entry first and then keeps the order of the server's answer.
        QCOMPARE(reportBoxTexts(departments), (QStringList{"全部归属部门", "运输队", "采掘队"}));
        QCOMPARE(reportBoxTexts(drivers), (QStringList{"全部驾驶员", "张三", "李四"}));
        QVERIFY(departments->isVisibleTo(page));
        QCOMPARE(departments->accessibleName(), QStringLiteral("归属部门"));
        QCOMPARE(drivers->accessibleName(), QStringLiteral("驾驶员"));
        QCOMPARE(server.requests("GET", kReportUsersPath)[0].queryValue(QStringLiteral("role")), QStringLiteral("driver"));

        const QList<IconButton*> buttons = exportButtons(page);
        QStringList names;
        for (IconButton* b : buttons) {
            // The buttons exist for a driver too and are merely hidden, so the pointer is checked
            // for each role before its visibility is compared.
            QVERIFY(b);
            QCOMPARE(b->isVisibleTo(page), exports);
            names << b->accessibleName();
        }
        QCOMPARE(names, (QStringList{"导出考勤表", "导出加班记录", "导出员工历史血压"}));
        if (!exports)
            return;
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        // An export tells two things, that it has begun and how it ended. The second snack bar
        // would queue behind the first, so the wait brings the queued one forward each time it
        // looks.
        QVERIFY(server.waitFor([this] {
            testsupport::showQueuedSnackNow(window.get());
            return snacks.size() == 2;
        }));
        const QString path = QDir(downloads.path()).filePath(QStringLiteral("考勤表_2026-03.xlsx"));
        QCOMPARE(snacks, (QStringList{"正在生成考勤表...", QStringLiteral("已保存: ") + path}));
        QVERIFY(QFile::exists(path));
        const QList<FakeRequest> posts = server.requests("POST", kReportExportPath);
        QCOMPARE(posts.size(), 1);
        // Comparing the raw text shows that unset filters have no key in the body at all, not even
        // a null.
        QCOMPARE(QString::fromUtf8(posts[0].body), QStringLiteral(R"({"month":"2026-03"})"));
    }

    // Department, then driver: both ids go with the read and the export; "全部驾驶员" drops the
    // driver again, and a combination seen before is shown from the cache.
    void filtersSendChosenIdsOnly()
    {
        startAs(QStringLiteral("dispatcher"));
        AttendanceReportPage* page = openPage();
        QVERIFY(page);
        choose(find<QComboBox>(page, "departmentBox"), QStringLiteral("采掘队"));
        QVERIFY(settle());
        choose(find<QComboBox>(page, "driverBox"), QStringLiteral("李四"));
        QVERIFY(settle());
        QList<FakeRequest> reads = server.requests("GET", kReportPath);
        // Three reads: the opening one, one for department 5, and one for department 5 with driver
        // 12. Choosing a driver keeps the department.
        QCOMPARE(reads.size(), 3);
        QCOMPARE(reads[1].query.toString(QUrl::FullyDecoded), QStringLiteral("month=2026-03&department_id=5"));
        QCOMPARE(reads[2].queryValue(QStringLiteral("driver_id")), QStringLiteral("12"));
        QCOMPARE(reads[2].queryValue(QStringLiteral("department_id")), QStringLiteral("5"));
        // The export body is built from the same parameters as the read, with the ids as JSON
        // numbers and the driver before the department.
        QCOMPARE(QString::fromUtf8(jr::dump(AttendanceReportPage::exportBody(page->params()).json())),
                 QStringLiteral(R"({"month":"2026-03","driver_id":12,"department_id":5})"));

        choose(find<QComboBox>(page, "driverBox"), QStringLiteral("全部驾驶员"));
        QVERIFY(settle());
        QCOMPARE(page->params(), (AttendanceReportParams{QStringLiteral("2026-03"), std::nullopt, 5}));
        // The department-only report was fetched before: no new read.
        QCOMPARE(server.requests("GET", kReportPath).size(), 3);
        QTest::mouseClick(exportButtons(page)[0], Qt::LeftButton);
        QVERIFY(server.waitFor([this] {
            testsupport::showQueuedSnackNow(window.get());
            return snacks.size() == 2;
        }));
        QCOMPARE(QString::fromUtf8(server.requests("POST", kReportExportPath)[0].body),
                 QStringLiteral(R"({"month":"2026-03","department_id":5})"));
        // Neither the export nor the answer from the cache may reset what the boxes show.
        QCOMPARE(find<QComboBox>(page, "driverBox")->currentText(), QStringLiteral("全部驾驶员"));
        QCOMPARE(find<QComboBox>(page, "departmentBox")->currentText(), QStringLiteral("采掘队"));
    }

    // Groups in code-unit order (the empty name first, then 张三 before 未知 before 李四),
    // counts, the overtime chip only where there is overtime, and the rows of an unfolded card.
    void groupsByDriverName()
    {
        startAs(QStringLiteral("leader"));
        AttendanceReportPage* page = openPage();
        QVERIFY(page);
        struct Head {
            QString name, days, overtime;
        };
        // 张三 owns records 2, 4 and 5, hence 3 days; two of them have overtime, 4 + 8.5 = 12.5
        // hours. Record 3 has no name key and falls under 未知, while record 6 has an empty name and
        // keeps a group of its own. The order follows from U+5F20 (张), U+672A (未) and U+674E (李).
        const QList<Head> expected{{"", "1天出勤", ""},
                                   {"张三", "3天出勤", "2天 12.5h"},
                                   {"未知", "1天出勤", ""},
                                   {"李四", "1天出勤", ""}};
        for (int i = 0; i < expected.size(); ++i) {
            auto* card = find<QWidget>(page, QStringLiteral("groupCard_%1").arg(i));
            QVERIFY2(card, qPrintable(QString::number(i)));
            QCOMPARE(find<QLabel>(card, "groupName")->text(), expected[i].name);
            QCOMPARE(find<QLabel>(card, "groupDays")->text(), expected[i].days);
            auto* pill = find<Pill>(card, "groupOvertimePill");
            // Without overtime there need not be a pill at all, so a missing one counts as the
            // empty text.
            QCOMPARE(pill ? pill->text() : QString(), expected[i].overtime);
            // The details are built with the card and only hidden while it is folded, so they can
            // be found before the first click.
            QVERIFY(!find<QWidget>(card, "groupDetails")->isVisibleTo(card));
            QVERIFY(!find<QAbstractButton>(card, "groupHead")->accessibleName().isEmpty());
        }
        QVERIFY(!find<QWidget>(page, "groupCard_4"));
        QVERIFY(find<QAbstractButton>(find<QWidget>(page, "groupCard_1"), "groupHead")
                    ->accessibleName()
                    .contains(QStringLiteral("2天 12.5h")));

        // 张三 unfolded: answer order, the symbol or "-", the vehicle without empty parts, the
        // overtime line with its place only when it has one.
        auto* zhang = find<QWidget>(page, "groupCard_1");
        QTest::mouseClick(find<QAbstractButton>(zhang, "groupHead"), Qt::LeftButton);
        QVERIFY(find<QWidget>(zhang, "groupDetails")->isVisibleTo(zhang));
        const QStringList dates{"03-01", "03-03", "03-04"};
        const QStringList symbols{"△/Y", "-", "X"};
        // The second record has an empty plate, so its text is the type alone, without a leading
        // blank. The third has neither plate nor type.
        const QStringList vehicles{"蒙K1001 装载机", "装载机", ""};
        // Hours are shown with one decimal, so 4 becomes 4.0h. A missing end leaves the arrow with
        // nothing behind it, and a missing place takes its separator along.
        const QStringList overtime{"加班 18:00→22:00 · 4.0h · 北采场", "加班 17:00→ · 8.5h", ""};
        for (int i = 0; i < 3; ++i) {
            auto* row = find<QWidget>(zhang, QStringLiteral("detailRow_%1").arg(i));
            QVERIFY(row);
            QCOMPARE(find<QLabel>(row, "detailDate")->text(), dates[i]);
            QCOMPARE(find<AttendanceSymbolChip>(row, "detailSymbol")->text(), symbols[i]);
            QCOMPARE(find<QWidget>(row, "detailVehicle")->accessibleName(), vehicles[i]);
            QVERIFY(row->accessibleName().contains(vehicles[i]));
            auto* line = find<QLabel>(row, "detailOvertime");
            QCOMPARE(line ? line->text() : QString(), overtime[i]);
        }
        QVERIFY(window->grab().save(testsupport::outputDir() + QStringLiteral("/attendance_report_unfolded.png")));
        QTest::mouseClick(find<QAbstractButton>(zhang, "groupHead"), Qt::LeftButton);
        QVERIFY(!find<QWidget>(zhang, "groupDetails")->isVisibleTo(zhang));
    }

    void detailDates_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shown");
        // The year and its dash are cut off and the time, if there is one, stays: "2026-03-08
        // 08:30:00" becomes "03-08 08:30:00". A text too short for that, like "3-8", comes back
        // unchanged.
        QTest::newRow("with time") << "2026-03-08 08:30:00" << "03-08 08:30:00";
        QTest::newRow("day") << "2026-03-08" << "03-08";
        QTest::newRow("short") << "3-8" << "3-8";
    }

    void detailDates()
    {
        QFETCH(QString, date);
        QFETCH(QString, shown);
        QCOMPARE(AttendanceReportPage::detailDateText(date), shown);
    }

    // The empty name's avatar is empty; a named one shows the first character.
    void avatarsShowFirstCharacter()
    {
        startAs(QStringLiteral("admin"));
        AttendanceReportPage* page = openPage();
        QVERIFY(page);
        auto letterOf = [&](int i) {
            auto* avatar = find<QWidget>(find<QWidget>(page, QStringLiteral("groupCard_%1").arg(i)), "groupAvatar");
            // The question mark keeps a missing avatar apart from the empty letter that the
            // nameless group 0 is expected to have.
            return avatar ? avatar->property("letter").toString() : QStringLiteral("?");
        };
        QCOMPARE(letterOf(0), QString());
        QCOMPARE(letterOf(1), QStringLiteral("张"));
    }

    // A list that loads shows a spinner, one that fails "加载失败"; the other filter, the month
    // chip and the report stay usable.
    void filterListsLoadAndFail()
    {
        server.on("GET", kReportDepartmentsPath, FakeResponse::json(R"({"code":500,"msg":"部门服务不可用"})"));
        // The gate holds back the driver list until it is opened, so the spinner can be observed
        // for as long as the test needs.
        const auto drivers = FakeGate::create();
        server.on("GET", kReportUsersPath, FakeResponse::json(kReportDrivers).heldBy(drivers));
        startAs(QStringLiteral("leader"));
        // Pushed directly and not through openPage(), which waits for the requests to settle while
        // the driver list is still held back.
        router->push(QStringLiteral("/inspection/attendance-report"));
        auto* page = qobject_cast<AttendanceReportPage*>(router->currentPage());
        QVERIFY(page);
        auto* driverStack = find<QStackedWidget>(page, "driverFilter");
        auto* departmentStack = find<QStackedWidget>(page, "departmentFilter");
        // The pages of a filter's stack are 0 for the spinner, 1 for the failure text and 2 for
        // the box.
        QCOMPARE(driverStack->currentIndex(), 0);
        QVERIFY(server.waitFor([&] { return departmentStack->currentIndex() == 1; }));
        QCOMPARE(find<QLabel>(page, "departmentFailed")->text(), QStringLiteral("加载失败"));
        QCOMPARE(driverStack->currentIndex(), 0);
        drivers->open();
        QVERIFY(server.waitFor([&] { return driverStack->currentIndex() == 2; }));
        choose(find<QComboBox>(page, "driverBox"), QStringLiteral("张三"));
        QVERIFY(settle());
        QCOMPARE(server.requests("GET", kReportPath).last().queryValue(QStringLiteral("driver_id")), QStringLiteral("11"));
        QVERIFY(find<PickerChip>(page, "monthChip")->isEnabled());
    }

    // A failed report shows the message alone; an empty one says so; another key asks again.
    void reportFailureAndEmpty()
    {
        server.on("GET", kReportPath, FakeResponse::json(R"({"code":500,"msg":"报表生成失败"})"),
                  {{QStringLiteral("month"), QStringLiteral("2026-03")}});
        // The read after choosing 李四 carries both the month and driver_id=12, so it fits the
        // failing route as well; the test needs this one to answer it.
        server.on("GET", kReportPath, FakeResponse::json(R"({"code":200,"data":[]})"),
                  {{QStringLiteral("driver_id"), QStringLiteral("12")}});
        startAs(QStringLiteral("leader"));
        AttendanceReportPage* page = openPage();
        QVERIFY(page);
        auto* view = find<AsyncView>(page, "reportView");
        // A failed report still counts as settled, so openPage() returns the page. The error text
        // is the server's msg with no prefix.
        QCOMPARE(view->state(), AsyncView::State::Error);
        QCOMPARE(view->errorText(), QStringLiteral("报表生成失败"));
        choose(find<QComboBox>(page, "driverBox"), QStringLiteral("李四"));
        QVERIFY(settle());
        QCOMPARE(view->state(), AsyncView::State::Data);
        QVERIFY(find<QLabel>(page, "reportEmpty"));
        QCOMPARE(find<QLabel>(page, "reportEmpty")->text(), QStringLiteral("暂无考勤记录"));
        QVERIFY(window->grab().save(testsupport::outputDir() + QStringLiteral("/attendance_report_empty.png")));
    }

    // Every export answer shows for 2 s: the saved path, or the failure with one prefix.
    void exportOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("told");
        // The colons differ: the status error uses an ASCII colon and a blank, the other two a
        // full-width colon. The last row shows that HTTP status 200 is not enough for success,
        // because a JSON body with another code is a refusal.
        QTest::newRow("no bytes") << 200 << QByteArray() << "导出失败：服务器无数据返回";
        QTest::newRow("error status") << 500 << QByteArray("oops") << "导出失败: 服务器响应异常(500)";
        QTest::newRow("refused in a 200") << 200 << QByteArray(R"({"code":403,"msg":"无导出权限"})")
                                          << "导出失败：无导出权限";
    }

    void exportOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, told);
        // This path belongs to the third export button, which is why the click below goes to index
        // 2.
        const QString path = QStringLiteral("/api/inspection/export-blood-pressure-xlsx");
        server.on("POST", path, FakeResponse::bytes(bytes, "application/octet-stream", status));
        startAs(QStringLiteral("safety_officer"));
        AttendanceReportPage* page = openPage();
        QVERIFY(page);
        QTest::mouseClick(exportButtons(page)[2], Qt::LeftButton);
        QVERIFY(server.waitFor([this] {
            testsupport::showQueuedSnackNow(window.get());
            return snacks.size() == 2;
        }));
        QCOMPARE(snacks, (QStringList{"正在生成血压记录...", told}));
        // The wait above has already brought the result forward, so the current snack bar is the
        // outcome and not the "generating" one.
        SnackBar* shown = OverlayHost::of(window.get())->snackBars()->current();
        QVERIFY(shown);
        QCOMPARE(shown->durationMs(), 2000);
    }
};

VARDELO_TEST_MAIN(AttendanceReportPageTest)
#include "attendance_report_page_test.moc"
