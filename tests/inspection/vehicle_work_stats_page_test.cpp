/*
 * Drives the vehicle work statistics page against a fake HTTP server, with the clock pinned to 20
 * May 2024 so that the month asked for is 2024-05. The page tests build a WorkStatsWorld, may
 * register further replies, and call settled() before looking at widgets, because statistics and
 * departments arrive through separate requests. They then find widgets by object name and compare
 * them with the served JSON, and compare the recorded requests with the filter in force. The
 * export tests go one step further and read the snack bar, the posted body and the saved file.
 */
#include "support/wait.h"
#include "support/test_main.h"
#include "support/snacks.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "pages/inspection/record_list_parts.h"
#include "pages/inspection/vehicle_work_stats_page.h"
#include "providers/admin_provider.h"
#include "providers/inspection_provider.h"
#include "repair/repair_helpers.h"
#include "services/file_saver_io.h"
#include "state/store.h"
#include "utils/json_read.h"
#include "widgets/picker_chip.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

const QString kStatsPath = QStringLiteral("/api/inspection/vehicle-work-stats");
const QString kDepartmentsPath = QStringLiteral("/api/admin/departments");
const QString kExportPath = QStringLiteral("/api/inspection/export-vehicle-work-stats-xlsx");
// These names become the menu entries after the one for all departments. The filter sends the name
// as its query value, not the id.
const QByteArray kDepartments = R"({"code":200,"data":[{"id":1,"name":"采矿一队"},{"id":2,"name":"运输队"}]})";
// A plate of two characters, an empty one, one vehicle idle without fuel, one measured in km.
const QByteArray kStats = R"({"code":200,"data":[
    {"plate_number":"蒙K1234","vehicle_type":"挖掘机","dispatch_count":5,"total_hours":12.34,"total_fuel":80.25},
    {"plate_number":"A1","vehicle_type":"装载机","dispatch_count":2,"total_hours":0,"total_km":0},
    {"plate_number":"","vehicle_type":"矿卡","dispatch_count":3,"total_km":152.4,"total_fuel":40}
]})";

// Answers true at once and opens nothing, so an export in a test finishes without touching the
// desktop.
class SilentRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString) override { co_return true; }
};

// Members are built from top to bottom: env needs the server's origin and store needs env's
// context, so the declaration order has to stay.
struct WorkStatsWorld {
    FakeServer server;
    Env env{server.origin()};
    QTemporaryDir downloads;
    Store store{env.ctx.get()};
    std::unique_ptr<QWidget> window;
    // Owned by window through its layout, so this pointer is dead once window has been reset.
    VehicleWorkStatsPage* page = nullptr;

    // Both replies are registered before the page exists, so that they are ready whenever it
    // starts to load. allStats answers the statistics requests for which a test has registered
    // nothing narrower.
    WorkStatsWorld(const FakeResponse& departments, const QByteArray& allStats)
    {
        // The month in the requests, in the overview's name and in the exported file's name
        // follows from this fixed time.
        Clock::setNow(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
        server.on("GET", kDepartmentsPath, departments);
        server.on("GET", kStatsPath, FakeResponse::json(allStats));
        // Exports land in a temporary directory that is deleted together with this world.
        env.ctx->fileSaver().init(
            std::make_unique<DesktopFileSaver>(&env.platform.shareSheet, downloads.path(), std::make_shared<SilentRevealer>()));
        registerInspectionFeature(store);
        PageContext ctx;
        ctx.store = &store;
        window = std::make_unique<QWidget>();
        window->resize(480, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new VehicleWorkStatsPage(ctx);
        layout->addWidget(page);
        window->show();
    }
    ~WorkStatsWorld()
    {
        // The page goes first, while the store and context it works with are still alive. Requests
        // still open are finished next, and the clock is reset last because it is shared: the
        // pinned time would otherwise reach the next test.
        window.reset();
        testsupport::finishRequests(*env.ctx);
        Clock::reset();
    }
    // Waits until neither load is in progress; a load that failed counts as finished too, so the
    // error tests can use it. The final settle runs only if that wait succeeded. Call it again
    // after a change of filter, which may start a new request.
    bool settled()
    {
        return server.waitFor([this] {
            return page->statsArea()->state() != AsyncView::State::Loading && !store.read(departmentsProvider).isLoading();
        }) && testsupport::settle(server, *env.ctx);
    }
    QList<FakeRequest> statsRequests() const { return server.requests("GET", kStatsPath); }
    // Null when nothing is open or when the topmost overlay is of another type, which lets
    // openMenu poll it.
    RecordFilterMenu* menu() const { return qobject_cast<RecordFilterMenu*>(OverlayHost::of(window.get())->top()); }
    // Gives an empty string while no snack bar is showing, so polling code can test the text
    // without a null check.
    QString snack() const
    {
        SnackBar* s = OverlayHost::of(window.get())->snackBars()->current();
        return s ? s->text() : QString();
    }
};

} // namespace

class VehicleWorkStatsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }
    void badgeText_data();
    void badgeText();
    void cardsAndTotals();
    void emptyMonthHasNoOverview();
    void departmentFilterUsesCache();
    void failedDepartmentsLeaveInactiveChip();
    void exportSendsMonthOnly();
    void failedExportSaysSoOnce();
};

// Up to two characters give the first one, three or more give the first two, and an empty plate
// gives "?". So "A1" becomes "A" while "蒙K1" becomes "蒙K".
void VehicleWorkStatsPageTest::badgeText_data()
{
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("badge");
    QTest::newRow("empty") << "" << "?";
    QTest::newRow("one") << "A" << "A";
    QTest::newRow("two") << "A1" << "A";
    QTest::newRow("three") << "蒙K1" << "蒙K";
    QTest::newRow("long") << "蒙K12345" << "蒙K";
}

void VehicleWorkStatsPageTest::badgeText()
{
    QFETCH(QString, plate);
    QFETCH(QString, badge);
    QCOMPARE(plateBadgeText(plate), badge);
}

void VehicleWorkStatsPageTest::cardsAndTotals()
{
    WorkStatsWorld w(FakeResponse::json(kDepartments), kStats);
    QVERIFY(w.settled());
    QCOMPARE(w.statsRequests().size(), 1);
    QCOMPARE(w.statsRequests()[0].queryValue("month"), QString("2024-05"));
    // With no department chosen the parameter is left out altogether, not sent empty.
    QVERIFY(!w.statsRequests()[0].query.hasQueryItem("department"));

    QStringList totals;
    for (SummaryTile* t : w.page->findChildren<SummaryTile*>("workStatsTotal"))
        totals << t->label() + '=' + t->value();
    // Fields absent from a vehicle count as zero: 5+2+3 dispatches, 12.34 h shown as 12.3, 152.4
    // km shown as 152. Fuel is 80.25+40 = 120.25, and the half is rounded up to 120.3.
    QCOMPARE(totals, (QStringList{"派车出车=10次", "总工时=12.3h", "总公里=152km", "总加油=120.3L"}));
    QCOMPARE(w.page->findChild<QLabel*>("workStatsCount")->text(), QString("3辆"));
    QCOMPARE(w.page->findChild<QWidget*>("workStatsOverview")->accessibleName(), QString("2024-05 月度总览 3辆"));

    QStringList cards;
    for (QWidget* card : w.page->findChildren<QWidget*>("workStatsVehicle")) {
        QStringList pills;
        for (Pill* p : card->findChildren<Pill*>())
            pills << p->text();
        cards << card->findChild<QWidget*>("plateBadge")->accessibleName() + '|' + pills.join(',');
    }
    // Hours and kilometres get a pill only when above zero, so the idle "A1" shows neither. Fuel
    // is shown even when the field is absent, hence its 0.0L.
    QCOMPARE(cards, (QStringList{"蒙K|派车5次,12.3h,80.3L", "A|派车2次,0.0L", "?|派车3次,152km,40.0L"}));
}

// An empty list is a successful load: the page shows its empty text and leaves the overview out
// instead of filling it with zeros.
void VehicleWorkStatsPageTest::emptyMonthHasNoOverview()
{
    WorkStatsWorld w(FakeResponse::json(kDepartments), R"({"code":200,"data":[]})");
    QVERIFY(w.settled());
    QVERIFY(w.page->findChild<QWidget*>("workStatsEmpty"));
    QVERIFY(!w.page->findChild<QWidget*>("workStatsOverview"));
    QCOMPARE(w.page->findChild<EmptyState*>("workStatsEmpty")->text(), QString("暂无车辆作业记录"));
}

void VehicleWorkStatsPageTest::departmentFilterUsesCache()
{
    WorkStatsWorld w(FakeResponse::json(kDepartments), kStats);
    // Applies to requests carrying this department; the constructor's reply still serves the
    // unfiltered ones. The two differ in content, so the cards reveal which result is on screen.
    w.server.on("GET", kStatsPath, FakeResponse::json(R"({"code":200,"data":[]})"), {{"department", "运输队"}});
    QVERIFY(w.settled());
    PickerChip* chip = w.page->departmentChip();
    QVERIFY(chip->isEnabled());
    QVERIFY(!chip->isChosen());
    QCOMPARE(chip->accessibleName(), QString("部门"));

    // The menu: "全部部门" first, then the names; the current choice in gold.
    auto openMenu = [&] {
        // The result of the wait is not used here. If no menu appears the lambda returns null,
        // which is why callers verify the pointer.
        QTest::mouseClick(chip, Qt::LeftButton);
        w.server.waitFor([&] { return w.menu() != nullptr; });
        return w.menu();
    };
    // Pairs each entry's name with its colour name, so one comparison covers the order and the
    // marked choice.
    auto entries = [](RecordFilterMenu* menu) {
        QStringList out;
        for (QPushButton* b : menu->choiceButtons())
            out << b->accessibleName() + '=' + b->property("fg").toString();
        return out;
    };
    RecordFilterMenu* menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(entries(menu), (QStringList{"全部部门=gold", "采矿一队=text", "运输队=text"}));
    QVERIFY(w.window->grab().save(testsupport::outputDir() + QStringLiteral("/vehicle_work_stats_menu.png")));
    // Index 0 is the entry for all departments, so index 2 is the second department.
    menu->choiceButtons()[2]->click();
    QTRY_COMPARE(w.page->params().department, std::optional<QString>("运输队"));
    QVERIFY(w.settled());
    QCOMPARE(w.statsRequests().size(), 2);
    QCOMPARE(w.statsRequests()[1].queryValue("department"), QString("运输队"));
    QCOMPARE(chip->text(), QString("运输队"));
    QCOMPARE(chip->accessibleName(), QString("部门 运输队")); // the choice after what it is
    QVERIFY(chip->isChosen());
    QVERIFY(w.page->findChild<QWidget*>("workStatsEmpty"));
    QVERIFY(w.window->grab().save(testsupport::outputDir() + QStringLiteral("/vehicle_work_stats_empty.png")));

    // Tapping the chosen chip (its close mark too) opens the menu again.
    menu = openMenu();
    QVERIFY(menu);
    // When it is not the current choice, the entry for all departments takes text2, whereas
    // unchosen departments take text.
    QCOMPARE(entries(menu), (QStringList{"全部部门=text2", "采矿一队=text", "运输队=gold"}));
    menu->choiceButtons()[0]->click();
    QTRY_VERIFY(!w.page->params().department);
    // Checked without waiting for the server: the unfiltered result from the first load is reused,
    // so the area goes straight to Data.
    QCOMPARE(w.page->statsArea()->state(), AsyncView::State::Data);
    QCOMPARE(w.page->findChildren<QWidget*>("workStatsVehicle").size(), 3);
    // Lets queued events run first, so that a reload started by the change has a chance to be
    // counted. The count stays at the two earlier requests.
    QTest::qWait(0);
    QCOMPARE(w.statsRequests().size(), 2);
    QCOMPARE(chip->accessibleName(), QString("部门"));
    QVERIFY(!chip->isChosen());
}

// The two loads are independent: a failed department list disables the chip, yet all three vehicle
// cards still appear.
void VehicleWorkStatsPageTest::failedDepartmentsLeaveInactiveChip()
{
    WorkStatsWorld w(FakeResponse::json(R"({"code":500,"msg":"部门服务故障"})"), kStats);
    QVERIFY(w.settled());
    QVERIFY(w.store.read(departmentsProvider).hasError());
    QVERIFY(!w.page->departmentChip()->isEnabled());
    QCOMPARE(w.page->departmentChip()->accessibleName(), QString("部门"));
    QCOMPARE(w.page->findChildren<QWidget*>("workStatsVehicle").size(), 3);
}

void VehicleWorkStatsPageTest::exportSendsMonthOnly()
{
    WorkStatsWorld w(FakeResponse::json(kDepartments), kStats);
    // Need not be a real workbook, since the test only compares the saved bytes with the served
    // ones.
    const QByteArray sheet("PK\x03\x04sheet");
    w.server.on("POST", kExportPath, FakeResponse::bytes(sheet, "application/octet-stream"));
    QVERIFY(w.settled());
    QCOMPARE(w.page->exportButton()->accessibleName(), QString("导出工时统计"));
    QTest::mouseClick(w.page->exportButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snack().startsWith("已保存: ");
    }));
    const auto sent = w.server.requests("POST", kExportPath);
    QCOMPARE(sent.size(), 1);
    // Compares the whole object, so a department key sent without a choice, even a null one, would
    // fail here.
    QCOMPARE(jr::parse(sent[0].body), (Json{{"month", "2024-05"}}));
    QFile saved(QDir(w.downloads.path()).filePath("车辆工时统计_2024-05.xlsx"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), sheet);
}

void VehicleWorkStatsPageTest::failedExportSaysSoOnce()
{
    WorkStatsWorld w(FakeResponse::json(kDepartments), kStats);
    w.server.on("POST", kExportPath, FakeResponse::json(R"({"code":500,"msg":"导出服务繁忙"})", 500));
    QVERIFY(w.settled());
    // Sets the filter directly, without the menu. The new choice loads its own statistics, so the
    // world has to settle again before the export.
    w.page->chooseDepartment(QStringLiteral("采矿一队"));
    QVERIFY(w.settled());
    QTest::mouseClick(w.page->exportButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snack().contains("失败");
    }));
    // A prefix added at two levels of error handling would make this 2.
    QCOMPARE(w.snack().count("导出失败"), 1);
    const auto sent = w.server.requests("POST", kExportPath);
    // The counterpart of the month-only export: a chosen department goes into the body beside the
    // month.
    QCOMPARE(jr::parse(sent[0].body), (Json{{"month", "2024-05"}, {"department", "采矿一队"}}));
}

VARDELO_TEST_MAIN(VehicleWorkStatsPageTest)
#include "vehicle_work_stats_page_test.moc"
