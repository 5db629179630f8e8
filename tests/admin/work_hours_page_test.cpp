/*
 * Runs the work hours page in a small app with a faked server, a fixed clock and a temporary
 * download folder, then compares what it requests and shows. Month, driver and department form one
 * key, which picks the report, finds the cached result and fills the export body. init() registers
 * good answers, startAs() builds the app for a role and openPage() waits for the data. A test's
 * own answer must be registered before the step that triggers the request, and its own file saver
 * must be set after startAs().
 */
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/clock.h"
#include "pages/admin/work_hours_page.h"
#include "providers/admin_provider.h"
#include "providers/inspection_provider.h"
#include "providers/realtime_provider.h"
#include "services/file_saver_io.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/page_world.h"
#include "support/snacks.h"
#include "utils/json_read.h"
#include "widgets/filter_box.h"
#include "widgets/month_picker.h"
#include "widgets/picker_chip.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {

const QString kHoursPath = QStringLiteral("/api/inspection/work-hours-report");
const QString kHoursDepartmentsPath = QStringLiteral("/api/admin/departments");
const QString kHoursUsersPath = QStringLiteral("/api/admin/users");
const QString kHoursExportPath = QStringLiteral("/api/inspection/export-workhours-xlsx");

// The ids differ from the list positions, so a test that expects department_id=5 for the second
// name proves that the id is sent and not the index.
const QByteArray kHoursDepartments = R"({"code":200,"data":[{"id":3,"name":"运输队"},{"id":5,"name":"采掘队"}]})";
const QByteArray kHoursDrivers =
    R"({"code":200,"data":[{"id":11,"name":"张三","role":"driver"},{"id":12,"name":"李四","role":"driver"}]})";

// 张三: hours -2 (a fault), kilometres negative, no fuel, four kinds of day record; then the
// driver with no name, who refuelled.
const QByteArray kHoursReport =
    R"({"code":200,"data":{"month":"2024-03","summary":[)"
    R"({"driver_name":"张三","total_hours":-2,"total_km":-15.5,"total_fuel":0,"days":3,"records":[)"
    R"({"inspection_date":"2024-03-05","plate_number":"蒙K1001","vehicle_type":"装载机","work_hours":7.5,"driven_km":120,"fuel_amount":50},)"
    R"({"inspection_date":"3-8","vehicle_type":"装载机","work_hours":0,"driven_km":0},)"
    R"({"plate_number":"蒙K1002","vehicle_type":"","work_hours":-1}]},)"
    R"({"driver_name":"","total_hours":8,"total_km":100,"total_fuel":30.5,"days":1,"records":[]}]}})";

const QByteArray kHoursEmpty = R"({"code":200,"data":{"month":"2024-03","summary":[]}})";

// Ignores the path and reports success at once, so an export can finish without opening anything
// on the desktop.
class HoursNoRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString) override { co_return true; }
};

QStringList hoursBoxTexts(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// The base supplies the fake server, store, router and snack list that the helpers use. The
// download folder belongs to the test object, so it outlives each started app.
class WorkHoursPageTest : public QObject, protected testsupport::PageWorld {
    Q_OBJECT

    QTemporaryDir downloads;

    // Fixes the time at 15 March 2024, 10:30, which makes 2024-03 the current month and 15 March
    // the latest day in the picker. QVERIFY leaves by a plain return, so a helper that uses it has
    // to return void.
    void startAs(const QString& role)
    {
        QVERIFY(start({.role = role,
                       .features = {registerAdminFeature, registerInspectionFeature},
                       .routes = {testsupport::pageRoute<WorkHoursPage>(QStringLiteral("/inspection/work-hours"))},
                       .size = {480, 900},
                       .now = QDateTime(QDate(2024, 3, 15), QTime(10, 30)),
                       .dialogsInRouter = false}));
        // The real desktop saver writes to the temporary folder, so an export leaves a file that
        // can be looked for. A later init() replaces this saver, which exportOutcomes relies on.
        app->fileSaver().init(std::make_unique<DesktopFileSaver>(&platform.shareSheet, downloads.path(),
                                                                 std::make_shared<HoursNoRevealer>()));
    }

    // Opens the page and lets the report and both lists arrive.
    WorkHoursPage* openPage()
    {
        auto* page = open<WorkHoursPage>(QStringLiteral("/inspection/work-hours"));
        if (!page)
            return nullptr;
        // Waits for three separate reads: the report and the lists for both boxes. Not fetching
        // covers failure as well as success, so tests with failing answers can use this too, but a
        // read held by a gate would keep it waiting.
        waitUntil([this, page] {
            return !store->read(workHoursProvider(page->params())).isFetching()
                && !store->read(departmentsProvider).isFetching() && !store->read(driverListProvider).isFetching();
        });
        settle();
        return page;
    }

    // Searches the whole subtree and gives null when nothing matches, which some tests use to
    // prove that a widget was not made. The cards repeat their inner names, so a lookup must start
    // from the right card.
    template<class T>
    static T* find(QWidget* in, const QString& name)
    {
        return in->findChild<T*>(name);
    }

    // Acts as a user picking an entry. Qt sends activated() for user choices and not when code
    // sets the index, so the signal is sent by hand once the index is in place.
    void choose(WorkHoursPage* page, const QString& box, const QString& text)
    {
        auto* combo = find<QComboBox>(page, box);
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
        // params() is read again on each poll, so this waits for the key just chosen. A key
        // already in the cache is not fetching, and the wait ends at once.
        QVERIFY(waitUntil([&] { return !store->read(workHoursProvider(page->params())).isFetching(); }));
        settle();
    }

    QStringList tileValues(WorkHoursPage* page)
    {
        QStringList out;
        for (SummaryTile* tile : find<QWidget>(page, "monthSummary")->findChildren<SummaryTile*>())
            out << tile->label() + QLatin1Char('=') + tile->value();
        return out;
    }

    // An export gives two messages, one at the start and one with the result. Old snacks are
    // cleared so that the count of two belongs to this click; if the second never comes, the short
    // list makes the caller's comparison fail.
    QStringList exportSnacks(WorkHoursPage* page)
    {
        snacks.clear();
        page->exportButton()->click();
        waitUntil([this] {
            // Called on each poll, so the result does not have to wait until the first message has
            // had its time on screen.
            testsupport::showQueuedSnackNow(window.get());
            return snacks.size() == 2;
        });
        return snacks;
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    // Runs before each test and each data row. Registering a path again replaces its answer, which
    // is how a test brings in a failing or held one.
    void init()
    {
        clearServer();
        server.on("GET", kHoursDepartmentsPath, FakeResponse::json(kHoursDepartments));
        server.on("GET", kHoursUsersPath, FakeResponse::json(kHoursDrivers));
        server.on("GET", kHoursPath, FakeResponse::json(kHoursReport));
        // The body must not be empty, because the page reports an empty one as a failure instead
        // of saving it.
        server.on("POST", kHoursExportPath, FakeResponse::bytes("PK\x03\x04xlsx", "application/octet-stream"));
    }

    void cleanup() { stop(); }

    // Every role opens on the current month without ids; only a driver goes without the export,
    // and an export made at once is named by that month.
    void opensOnCurrentMonthForEveryRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("exports");
        QTest::newRow("driver") << "driver" << false;
        QTest::newRow("leader") << "leader" << true;
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("dispatcher") << "dispatcher" << true;
    }

    void opensOnCurrentMonthForEveryRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, exports);
        startAs(role);
        WorkHoursPage* page = openPage();
        QVERIFY(page);
        const QList<FakeRequest> reads = server.requests("GET", kHoursPath);
        // Filling the two boxes must not count as a choice, or the report would be asked for more
        // than once.
        QCOMPARE(reads.size(), 1);
        // An unset driver or department is left out of the query, not sent as an empty value.
        QCOMPARE(reads[0].query.toString(QUrl::FullyDecoded), QStringLiteral("month=2024-03"));
        QCOMPARE(find<PickerChip>(page, "monthChip")->text(), QStringLiteral("2024-03"));
        QCOMPARE(hoursBoxTexts(find<QComboBox>(page, "departmentBox")), (QStringList{"全部归属部门", "运输队", "采掘队"}));
        QCOMPARE(hoursBoxTexts(find<QComboBox>(page, "driverBox")), (QStringList{"全部驾驶员", "张三", "李四"}));
        QCOMPARE(find<QComboBox>(page, "departmentBox")->accessibleName(), QStringLiteral("归属部门"));
        QCOMPARE(find<QComboBox>(page, "driverBox")->accessibleName(), QStringLiteral("驾驶员"));
        // isVisibleTo() looks at the hidden state up to the page, whether or not the window is on
        // screen. For a driver the button still exists and is merely hidden.
        QCOMPARE(page->exportButton()->isVisibleTo(page), exports);
        QCOMPARE(page->exportButton()->accessibleName(), QStringLiteral("导出工时统计"));
        // The overview, then the two cards in the order received.
        auto* list = find<QWidget>(page, "reportList");
        QVERIFY(list);
        QStringList items;
        for (QObject* child : list->children())
            if (child->isWidgetType())
                items << child->objectName();
        QCOMPARE(items, (QStringList{"monthSummary", "driverCard_0", "driverCard_1"}));
        if (!exports)
            return;
        const QString path = QDir(downloads.path()).filePath(QStringLiteral("员工工时统计_2024-03.xlsx"));
        QCOMPARE(exportSnacks(page), (QStringList{"正在生成工时统计表...", QStringLiteral("已保存: ") + path}));
        QVERIFY(QFile::exists(path));
        const QList<FakeRequest> posts = server.requests("POST", kHoursExportPath);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(QString::fromUtf8(posts[0].body), QStringLiteral(R"({"month":"2024-03"})"));
        QCOMPARE(currentSnack()->durationMs(), 2000);
    }

    // The overview adds only totals above zero; the badges show hours clamped, kilometres as
    // received and fuel only when there is some; the initial is "?" for an empty name.
    void overviewAndBadges()
    {
        startAs(QStringLiteral("leader"));
        WorkHoursPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(find<QLabel>(page, "monthSummaryTitle")->text(), QStringLiteral("2024-03 月度总览"));
        // Hours -2 and 8 give 8.0, kilometres -15.5 and 100 give 100.0 and not 84.5, and fuel 0
        // and 30.5 give 30.5. Days are 3 + 1 = 4.
        QCOMPARE(tileValues(page),
                 (QStringList{"驾驶员=2人", "出勤天数=4天", "总工时=8.0h", "总公里=100.0km", "总加油=30.5L"}));

        struct Head {
            QString letter, days, hours, km, fuel;
        };
        // The first card shows hours -2 as 0.0h but keeps -15.5km, although the overview leaves
        // that distance out of its total. An empty fuel text means that no badge is expected.
        const QList<Head> heads{{"张", "3天出勤", "0.0h", "-15.5km", ""}, {"?", "1天出勤", "8.0h", "100.0km", "30.5L"}};
        for (int i = 0; i < heads.size(); ++i) {
            auto* card = find<QWidget>(page, QStringLiteral("driverCard_%1").arg(i));
            QVERIFY(card);
            QCOMPARE(find<QWidget>(card, "driverAvatar")->property("letter").toString(), heads[i].letter);
            QCOMPARE(find<QLabel>(card, "driverDays")->text(), heads[i].days);
            QCOMPARE(find<Pill>(card, "hoursBadge")->text(), heads[i].hours);
            QCOMPARE(find<Pill>(card, "kmBadge")->text(), heads[i].km);
            auto* fuel = find<Pill>(card, "fuelBadge");
            QCOMPARE(fuel ? fuel->text() : QString(), heads[i].fuel);
            auto* head = find<QAbstractButton>(card, QStringLiteral("driverHead_%1").arg(i));
            QVERIFY(head->accessibleName().contains(heads[i].km));
            QVERIFY(!find<QWidget>(card, "driverDetails")->isVisibleTo(card));
        }
    }

    // An unfolded card: the header, then one row per record: dates from the sixth character,
    // the plate or "-" with the type only when there is one, bare zeros, "-" without fuel.
    void detailRows()
    {
        startAs(QStringLiteral("admin"));
        WorkHoursPage* page = openPage();
        QVERIFY(page);
        auto* card = find<QWidget>(page, "driverCard_0");
        QTest::mouseClick(find<QAbstractButton>(card, "driverHead_0"), Qt::LeftButton);
        QVERIFY(find<QWidget>(card, "driverDetails")->isVisibleTo(card));
        QStringList header;
        for (QLabel* th : find<QWidget>(card, "detailHeader")->findChildren<QLabel*>("th"))
            header << th->text();
        QCOMPARE(header, (QStringList{"日期", "车辆", "工时(h)", "公里(km)", "加油"}));
        // "2024-03-05" is cut to "03-05", "3-8" is too short to cut and stays whole, and a missing
        // date gives an empty cell. Hours of 0 and -1 both become "0h", and a distance that is 0
        // or missing becomes "0km". An empty type leaves out the brackets.
        const QList<QStringList> rows{{"03-05", "蒙K1001 (装载机)", "7.5h", "120.0km", "50.0L"},
                                      {"3-8", "- (装载机)", "0h", "0km", "-"},
                                      {"", "蒙K1002", "0h", "0km", "-"}};
        for (int i = 0; i < rows.size(); ++i) {
            auto* row = find<QWidget>(card, QStringLiteral("detailRow_%1").arg(i));
            QVERIFY(row);
            const QStringList cells{find<QLabel>(row, "detailDate")->text(), find<QWidget>(row, "detailVehicle")->accessibleName(),
                                    find<QLabel>(row, "detailHours")->text(), find<QLabel>(row, "detailKm")->text(),
                                    find<QLabel>(row, "detailFuel")->text()};
            QCOMPARE(cells, rows[i]);
            QVERIFY(row->accessibleName().contains(rows[i][1]));
        }
        // The colour name follows the value: 7.5 hours use "info", zero hours use "text2".
        QCOMPARE(find<QLabel>(find<QWidget>(card, "detailRow_0"), "detailHours")->property("fg").toString(),
                 QStringLiteral("info"));
        QCOMPARE(find<QLabel>(find<QWidget>(card, "detailRow_1"), "detailHours")->property("fg").toString(),
                 QStringLiteral("text2"));
        QVERIFY(!find<QWidget>(card, "detailRow_3"));
        snapshot(QStringLiteral("work_hours_unfolded"));
    }

    // Department, then driver: both ids go with the read and the export; "全部驾驶员" drops
    // the driver from both, and a key seen before shows from the cache. A picked month keeps
    // both filters; a cancelled pick changes nothing.
    void filtersAndMonth()
    {
        startAs(QStringLiteral("dispatcher"));
        WorkHoursPage* page = openPage();
        QVERIFY(page);
        // Each of these two choices makes a new key and so one read; with the read made on opening
        // that gives three.
        choose(page, "departmentBox", QStringLiteral("采掘队"));
        choose(page, "driverBox", QStringLiteral("李四"));
        QList<FakeRequest> reads = server.requests("GET", kHoursPath);
        QCOMPARE(reads.size(), 3);
        QCOMPARE(reads[1].query.toString(QUrl::FullyDecoded), QStringLiteral("month=2024-03&department_id=5"));
        QCOMPARE(reads[2].queryValue(QStringLiteral("driver_id")), QStringLiteral("12"));
        // exportBody() takes the same params as the read, so the exported file covers what the
        // page shows. The text is compared whole, so the order of the fields counts too.
        QCOMPARE(QString::fromUtf8(jr::dump(WorkHoursPage::exportBody(page->params()).json())),
                 QStringLiteral(R"({"month":"2024-03","driver_id":12,"department_id":5})"));

        choose(page, "driverBox", QStringLiteral("全部驾驶员"));
        QCOMPARE(page->params(), (WorkHoursParams{QStringLiteral("2024-03"), std::nullopt, 5}));
        // The key 2024-03 with department 5 and no driver was loaded by the first choice, so the
        // count stays at three.
        QCOMPARE(server.requests("GET", kHoursPath).size(), 3);
        exportSnacks(page);
        QCOMPARE(QString::fromUtf8(server.requests("POST", kHoursExportPath).last().body),
                 QStringLiteral(R"({"month":"2024-03","department_id":5})"));

        // Opens the month dialog, then confirms the given day or cancels when there is none. The
        // expected start date is 1 March both times, because the cancelled first pick leaves the
        // month as it was.
        const auto pick = [&](std::optional<QDate> day) {
            QTest::mouseClick(find<PickerChip>(page, "monthChip"), Qt::LeftButton);
            QTRY_VERIFY(qobject_cast<MonthPickerDialog*>(topEntry()));
            auto* dialog = qobject_cast<MonthPickerDialog*>(topEntry());
            QCOMPARE(dialog->calendar()->selectedDate(), QDate(2024, 3, 1));
            QCOMPARE(dialog->calendar()->maximumDate(), QDate(2024, 3, 15));
            if (day) {
                dialog->calendar()->setSelectedDate(*day);
                dialog->confirmButton()->click();
            } else {
                dialog->cancelButton()->click();
            }
            QTRY_VERIFY(!topEntry());
        };
        pick(std::nullopt);
        QCOMPARE(page->params(), (WorkHoursParams{QStringLiteral("2024-03"), std::nullopt, 5}));
        // The day is dropped: 20 January becomes 2024-01. This makes the fourth read, so the
        // cancelled pick before it asked for nothing.
        pick(QDate(2024, 1, 20));
        QVERIFY(waitUntil([&] { return server.requests("GET", kHoursPath).size() == 4; }));
        QCOMPARE(server.requests("GET", kHoursPath).last().query.toString(QUrl::FullyDecoded),
                 QStringLiteral("month=2024-01&department_id=5"));
        QCOMPARE(find<PickerChip>(page, "monthChip")->text(), QStringLiteral("2024-01"));
        QCOMPARE(find<QComboBox>(page, "departmentBox")->currentText(), QStringLiteral("采掘队"));
    }

    // A list that loads shows a spinner, one that fails "加载失败"; the rest stays usable, and
    // the failed list is asked for again when the page opens next.
    void filterListsLoadAndFail()
    {
        // Sent in the same way as the good answers; the code inside the body is what marks it as
        // failed.
        server.on("GET", kHoursDepartmentsPath, FakeResponse::json(R"({"code":500,"msg":"部门服务不可用"})"));
        // The gate holds the answer back until open(), so the spinner can be checked without a
        // race.
        const auto driverList = FakeGate::create();
        server.on("GET", kHoursUsersPath, FakeResponse::json(kHoursDrivers).heldBy(driverList));
        startAs(QStringLiteral("leader"));
        // Opened directly, because openPage() would wait for the driver list that is still held.
        auto* page = open<WorkHoursPage>(QStringLiteral("/inspection/work-hours"));
        QVERIFY(page);
        auto* departments = find<FilterBox>(page, "departmentFilter");
        auto* drivers = find<FilterBox>(page, "driverFilter");
        QVERIFY(drivers->isLoadingShown());
        QVERIFY(waitUntil([&] { return departments->isFailedShown(); }));
        QCOMPARE(find<QLabel>(page, "departmentFailed")->text(), QStringLiteral("加载失败"));
        QVERIFY(drivers->isLoadingShown());
        driverList->open();
        QVERIFY(waitUntil([&] { return drivers->currentWidget() == drivers->box(); }));
        choose(page, "driverBox", QStringLiteral("张三"));
        QCOMPARE(server.requests("GET", kHoursPath).last().queryValue(QStringLiteral("driver_id")), QStringLiteral("11"));

        server.on("GET", kHoursDepartmentsPath, FakeResponse::json(kHoursDepartments));
        router->pop();
        settle();
        page = openPage();
        QVERIFY(page);
        // The departments are asked for twice, since a failure is not kept, while the drivers that
        // did arrive come from the cache.
        QCOMPARE(server.count("GET", kHoursDepartmentsPath), 2);
        QCOMPARE(server.count("GET", kHoursUsersPath), 1);
        QCOMPARE(find<QComboBox>(page, "departmentBox")->count(), 3);
    }

    // A failed report shows the message with "重试", which asks again; a report that failed
    // when the page was left is asked for again on the next visit. An empty one says so,
    // without the overview.
    void reportFailureRetryAndEmpty()
    {
        server.on("GET", kHoursPath, FakeResponse::json(R"({"code":500,"msg":"报表生成失败"})"));
        startAs(QStringLiteral("leader"));
        WorkHoursPage* page = openPage();
        QVERIFY(page);
        auto* view = find<AsyncView>(page, "reportView");
        QCOMPARE(view->state(), AsyncView::State::Error);
        QCOMPARE(view->errorText(), QStringLiteral("报表生成失败"));
        QVERIFY(view->retryButton()->isVisibleTo(view));
        snapshot(QStringLiteral("work_hours_failed"));
        view->retryButton()->click();
        // The count is checked first: just after the click the old failed state may not be
        // fetching yet, and the wait would end too early.
        QVERIFY(waitUntil([&] {
            return server.count("GET", kHoursPath) == 2 && !store->read(workHoursProvider(page->params())).isFetching();
        }));
        QCOMPARE(view->errorText(), QStringLiteral("报表生成失败"));

        server.on("GET", kHoursPath, FakeResponse::json(kHoursEmpty));
        router->pop();
        settle();
        page = openPage();
        QVERIFY(page);
        view = find<AsyncView>(page, "reportView");
        QCOMPARE(server.count("GET", kHoursPath), 3);
        QCOMPARE(view->state(), AsyncView::State::Data);
        QCOMPARE(find<QLabel>(page, "reportEmpty")->text(), QStringLiteral("暂无作业记录"));
        QVERIFY(!find<QWidget>(page, "monthSummary"));
        snapshot(QStringLiteral("work_hours_empty"));
    }

    // An inspection event reloads the current key while its report stays on screen.
    void inspectionEventReloadsWithoutRing()
    {
        startAs(QStringLiteral("driver"));
        WorkHoursPage* page = openPage();
        QVERIFY(page);
        // Holds the reload open, so the page can be examined while the new report is still on its
        // way.
        const auto gate = FakeGate::create();
        server.on("GET", kHoursPath, FakeResponse::json(kHoursEmpty).heldBy(gate));
        store->set(lastInspectionUpdateProvider, std::optional<InspectionUpdateEvent>{{4, Clock::now()}});
        settle();
        auto* view = find<AsyncView>(page, "reportView");
        // Reloading keeps the old value, so the view stays in Data with its cards and does not go
        // back to a loading state.
        QVERIFY(store->read(workHoursProvider(page->params())).isReloading());
        QCOMPARE(view->state(), AsyncView::State::Data);
        QVERIFY(find<QWidget>(page, "monthSummary"));
        gate->open();
        QVERIFY(waitUntil([&] { return find<QLabel>(page, "reportEmpty") != nullptr; }));
        QCOMPARE(server.count("GET", kHoursPath), 2);
    }

    // Every export outcome shows for 2 s: the failure with one prefix, and a file that could
    // not be written as a failure, never as a success.
    void exportOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<QString>("told");
        // The texts are compared exactly, and they differ in the colon: the error status has ": "
        // while the other two have the full-width "：".
        QTest::newRow("no bytes") << 200 << QByteArray() << false << "导出失败：服务器无数据返回";
        QTest::newRow("error status") << 500 << QByteArray("oops") << false << "导出失败: 服务器响应异常(500)";
        QTest::newRow("not written") << 200 << QByteArray("PK\x03\x04") << true << "导出失败：文件保存失败";
    }

    void exportOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unwritable);
        QFETCH(QString, told);
        server.on("POST", kHoursExportPath, FakeResponse::bytes(bytes, "application/octet-stream", status));
        startAs(QStringLiteral("admin"));
        // The flag is set before the move, since the pointer is empty afterwards. startAs() has
        // already installed the desktop saver, so this init() has to come later to take its place.
        auto io = std::make_unique<FakeFileSaverIO>();
        io->fail = unwritable;
        app->fileSaver().init(std::move(io));
        WorkHoursPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(exportSnacks(page), (QStringList{"正在生成工时统计表...", told}));
        QCOMPARE(currentSnack()->durationMs(), 2000);
    }
};

VARDELO_TEST_MAIN(WorkHoursPageTest)
#include "work_hours_page_test.moc"
