/*
 * Drives the admin export page, with its tab for repair orders and its tab for the cost report,
 * against a fake server, a fixed clock and a temporary download folder. The usual path is init()
 * for the default answers, startAs() for the application, openPage() for the page, then choose()
 * and pick() to change filters. Each of these waits through idle() until the lists and the shown
 * tab's result are in, so the checks that follow see a settled page. The tests compare queries and
 * posted bodies as text, which fixes the order of their keys as well, and use request counts to
 * tell the cache from the server.
 */
#include "support/test_main.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "pages/admin/export_page.h"
#include "providers/admin_provider.h"
#include "providers/vehicle_archive_provider.h"
#include "services/file_saver_io.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/page_world.h"
#include "support/snacks.h"
#include "utils/json_read.h"
#include "widgets/date_filter_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/filter_box.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {

// The first two paths answer the tables on screen, and the two ending in "-xlsx" take the POST
// that returns the file. Below them are the sources of the choice lists.
const QString kOrdersPath = QStringLiteral("/api/admin/export-orders");
const QString kCostPath = QStringLiteral("/api/admin/cost-report");
const QString kOrdersXlsx = QStringLiteral("/api/admin/export-orders-xlsx");
const QString kCostXlsx = QStringLiteral("/api/admin/export-cost-xlsx");
const QString kDepartmentsPath = QStringLiteral("/api/admin/departments");
const QString kShopsPath = QStringLiteral("/api/admin/repair-shops");
const QString kUsersPath = QStringLiteral("/api/admin/users");
const QString kArchivePath = QStringLiteral("/api/vehicle-archives/list");

// The ids are out of order here and in the next two lists, so a page that sorted by id would fail
// the checks on the order of choices.
const QByteArray kDepartments = R"({"code":200,"data":[{"id":5,"name":"采掘队"},{"id":3,"name":"运输队"}]})";
const QByteArray kShops = R"({"code":200,"data":[{"id":4,"name":"二厂"},{"id":2,"name":"一厂"}]})";
const QByteArray kDrivers =
    R"({"code":200,"data":[{"id":12,"name":"李四","role":"driver"},{"id":11,"name":"张三","role":"driver"}]})";
// Repeated plates and types, an empty plate, an empty and a missing type; "a" sorts after
// "Z" and "蒙" after both by character code.
const QByteArray kArchive = R"({"code":200,"data":[)"
                            R"({"plate_number":"蒙K2","vehicle_type":"装载机"},)"
                            R"({"plate_number":"aK9","vehicle_type":"挖掘机"},)"
                            R"({"plate_number":"","vehicle_type":"Zed"},)"
                            R"({"plate_number":"蒙K2","vehicle_type":""},)"
                            R"({"plate_number":"ZK1"},)"
                            R"({"plate_number":"蒙K1","vehicle_type":"装载机"}]})";

// A known status with every name; an unknown status without driver or department.
const QByteArray kOrders = R"({"code":200,"data":[)"
                           R"({"order_no":"WX0001","plate_number":"蒙K1","driver_name":"张三","dept_name":"运输队",)"
                           R"("status":"repairing","quote_amount":12345.678,"parts_cost":1000,"labor_cost":200.5,"hours_cost":34},)"
                           R"({"order_no":"WX0002","plate_number":"蒙K2","status":"on_hold",)"
                           R"("quote_amount":0,"parts_cost":0,"labor_cost":0,"hours_cost":0}]})";
// A good answer with an empty list, which the page must tell apart from a failure.
const QByteArray kNoOrders = R"({"code":200,"data":[]})";

// Builds a whole cost answer with the given number of items. The two groupings come in as JSON
// text, so a test can leave one empty, and its section with it.
QByteArray costReport(int items, const QByteArray& byShop, const QByteArray& byDept)
{
    // Sources: exactly "内部", then "外部", then "内部 " (not exactly "内部"), repeating; the
    // second has a driver and no shop, the third neither.
    Json list = Json::array();
    // The amounts rise by one from 1000.5, so each card can be recognised: item 2 costs 1002.50.
    for (int i = 0; i < items; ++i) {
        const int kind = i % 3;
        Json item = Json::object();
        item["source"] = kind == 0 ? "内部" : kind == 1 ? "外部" : "内部 ";
        item["vehicle_name"] = "蒙K" + std::to_string(i);
        if (kind != 2)
            item["driver_name"] = "张三";
        if (kind == 0)
            item["repair_shop_name"] = "一厂";
        item["quote_amount"] = 1000.5 + i;
        list.push_back(item);
    }
    // The summary is fixed and not added up from the items. Its count of 26 agrees with the detail
    // title only when 26 items are asked for.
    Json summary = Json::parse(R"({"totalAmount":23456.7,"totalParts":1000,"totalLabor":300.25,"totalHours":0.5,"count":26})");
    summary["byShop"] = Json::parse(byShop.toStdString());
    summary["byDept"] = Json::parse(byDept.toStdString());
    Json answer = Json::object();
    answer["code"] = 200;
    answer["data"] = Json{{"items", list}, {"summary", summary}};
    return jr::dump(answer);
}

// The amount 99.999 is there for the rounding: the card must show it as 100.00.
const QByteArray kShopGroups = R"({"一厂":{"count":3,"totalAmount":1500},"二厂":{"count":1,"totalAmount":99.999}})";
// The summary has no fields at all, so each figure has to fall back to zero.
const QByteArray kEmptyReport = R"({"code":200,"data":{"items":[],"summary":{}}})";

// Reports success without opening a file manager, so a test run leaves the desktop alone.
class ExportNoRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString) override { co_return true; }
};

QStringList boxTexts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Fully decoded, so names in Chinese can be compared as written. The keys stay in the order in
// which they were sent.
QString queryOf(const FakeRequest& r)
{
    return r.query.toString(QUrl::FullyDecoded);
}

} // namespace

// Qt Test runs every test on one object of this class, so the world, the page pointer and the
// download folder outlive a single test. init() and cleanup() reset the world around each, and
// startAs() replaces the folder.
class ExportPageTest : public QObject, protected testsupport::PageWorld {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> downloadDir;

    // Valid only after startAs(), which creates the folder.
    QString downloads() const { return downloadDir->path(); }

    // Answers that the first load should meet must be registered before the page opens. The fixed
    // clock matters to the tests: 2024-03-15 ends up in the file names and is the last day the
    // date pickers offer.
    void startAs(const QString& role = QStringLiteral("admin"))
    {
        // A QVERIFY that fails in a helper leaves only the helper; the calling test runs on,
        // already marked as failed.
        QVERIFY(start({.role = role,
                       .features = {registerAdminFeature, registerVehicleArchiveFeature},
                       .routes = {testsupport::pageRoute<ExportPage>(QStringLiteral("/admin/export"))},
                       .size = {560, 900},
                       .now = QDateTime(QDate(2024, 3, 15), QTime(10, 30)),
                       .dialogsInRouter = false}));
        // Every start gets a fresh folder, and replacing the old object removes the previous one,
        // so no test finds a file saved by another.
        downloadDir = std::make_unique<QTemporaryDir>();
        // The desktop saver writes real files into that folder, which is why the tests can list
        // it. A test may call init() again to put another saver in its place.
        app->fileSaver().init(std::make_unique<DesktopFileSaver>(&platform.shareSheet, downloads(),
                                                                 std::make_shared<ExportNoRevealer>()));
    }

    // Not owned. idle() looks up the shown tab through it, so it has to point to the current page;
    // while it is null only the choice lists are waited for.
    ExportPage* m_page = nullptr;

    // Waits until the lists and the shown tab's result have arrived.
    bool idle()
    {
        const bool done = waitUntil([this] {
            if (store->read(departmentsProvider).isFetching() || store->read(repairShopsProvider).isFetching()
                || store->read(driverListProvider).isFetching() || store->read(vehicleArchiveListProvider).isFetching())
                return false;
            // The tab's current key chooses which result to wait for, so a filter changed just
            // before is already taken into account. Only the shown tab exists, hence the fall
            // through to the cost tab.
            if (ExportOrdersTab* tab = m_page ? m_page->ordersTab() : nullptr)
                return !store->read(exportOrdersProvider(tab->key())).isFetching();
            if (ExportCostTab* tab = m_page ? m_page->costTab() : nullptr)
                return !store->read(costReportProvider(tab->key())).isFetching();
            return true;
        });
        // Runs after a wait that timed out as well; the returned flag still tells the two apart.
        settle();
        return done;
    }

    ExportPage* openPage()
    {
        // The pointer is stored before idle(), which needs it to find the tab's result. Null comes
        // back both when the page did not open and when its requests did not finish.
        m_page = open<ExportPage>(QStringLiteral("/admin/export"));
        if (!m_page || !idle())
            return nullptr;
        return m_page;
    }

    ExportPage* showCost(ExportPage* page)
    {
        // Index 1 is the cost tab. Switching creates it and removes the orders tab, so pointers to
        // the old tab or its filter bar must not be used afterwards.
        page->tabBar()->setCurrentIndex(1);
        return idle() && page->costTab() ? page : nullptr;
    }

    void choose(FilterBox* filter, const QString& text)
    {
        QComboBox* box = filter->box();
        // The text must match an item exactly. The index is -1 when the item is missing, for
        // example because the list has not loaded, and the message then names the text.
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        // QComboBox emits activated() only for a choice made by the user, not for
        // setCurrentIndex(), so the signal is sent by hand to act like one.
        Q_EMIT box->activated(index);
        QVERIFY(idle());
    }

    // Picks a date on a date box's picker, which opens on `opensOn` and offers `first` to `last`.
    void pick(ExportFilterBar* bar, bool start, QDate opensOn, QDate date, QDate first = QDate(2020, 1, 1),
              QDate last = QDate(2024, 3, 15))
    {
        // The point must lie off the clear mark, since a click on the mark clears the date and
        // opens no picker.
        QTest::mouseClick(bar->dateBox(start), Qt::LeftButton, {}, QPoint(20, 18));
        QVERIFY(waitUntil([this] { return qobject_cast<DatePickerDialog*>(topEntry()) != nullptr; }));
        auto* picker = qobject_cast<DatePickerDialog*>(topEntry());
        // The picker opens on the date already chosen, otherwise on the last day it allows. The
        // default range runs from 2020-01-01 to the clock's today, so a test passes other bounds
        // only when the opposite date is set.
        QCOMPARE(picker->calendar()->selectedDate(), opensOn);
        QCOMPARE(picker->calendar()->minimumDate(), first);
        QCOMPARE(picker->calendar()->maximumDate(), last);
        picker->calendar()->setSelectedDate(date);
        picker->confirmButton()->click();
        // The dialog has to be gone before idle(), so that the wait looks at the result for the
        // new date.
        QVERIFY(waitUntil([this] { return topEntry() == nullptr; }));
        QVERIFY(idle());
    }

    QString lastQuery(const QString& path) const
    {
        const QList<FakeRequest> sent = server.requests("GET", path);
        return sent.isEmpty() ? QStringLiteral("<none>") : queryOf(sent.last());
    }

    // Presses "下载XLSX" and waits for the one snack bar it shows.
    QString exportSnack(FilledActionButton* button)
    {
        // Earlier messages are dropped first, so the one returned belongs to this press. If none
        // comes, the wait runs out and the caller's comparison fails.
        snacks.clear();
        button->click();
        waitUntil([this] { return !snacks.isEmpty(); });
        return snacks.value(0);
    }

    // The message of a saved file: where it lies on this desktop.
    QString savedText(const QString& file) const
    {
        // The message shows the path with the separators of the platform, so the expected text has
        // to be converted in the same way.
        return QStringLiteral("已保存到 ") + QDir::toNativeSeparators(QDir(downloads()).filePath(file));
    }

    QStringList itemTexts(QWidget* card)
    {
        // The order is badge, vehicle, driver with shop, amount; the expected lists in
        // costReportSections() follow it.
        return {card->findChild<Pill*>("itemSource")->text(), card->findChild<QLabel*>("itemVehicle")->text(),
                card->findChild<QLabel*>("itemWho")->text(), card->findChild<QLabel*>("itemAmount")->text()};
    }

private Q_SLOTS:
    // The theme is applied once, ahead of all tests.
    void initTestCase() { applyAppTheme(); }

    // Runs before every test and every data row. It only registers answers that succeed, so a test
    // overrides the one it cares about before it calls startAs().
    void init()
    {
        m_page = nullptr;
        clearServer();
        server.on("GET", kDepartmentsPath, FakeResponse::json(kDepartments));
        server.on("GET", kShopsPath, FakeResponse::json(kShops));
        server.on("GET", kUsersPath, FakeResponse::json(kDrivers));
        server.on("GET", kArchivePath, FakeResponse::json(kArchive));
        server.on("GET", kOrdersPath, FakeResponse::json(kOrders));
        server.on("GET", kCostPath, FakeResponse::json(costReport(26, kShopGroups, "{}")));
        // Both exports return the same few bytes; the tests look at the request, the message and
        // the file name, not at the content.
        for (const QString& path : {kOrdersXlsx, kCostXlsx})
            server.on("POST", path, FakeResponse::bytes("PK\x03\x04xlsx", "application/octet-stream"));
    }

    // Ends the world started by startAs(), so the next test begins without its cache or its pages.
    void cleanup() { stop(); }

    // The orders tab opens with every filter at "all", each list in its own order: the status
    // table, the server's departments, shops and drivers, the archive's plates and types
    // distinct, non-empty and by character code.
    void opensOnOrdersWithEveryChoice()
    {
        startAs(QStringLiteral("dispatcher"));
        ExportPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(page->tabBar()->tabText(0), QStringLiteral("维修工单明细"));
        QCOMPARE(page->tabBar()->tabText(1), QStringLiteral("维修费用报表"));
        ExportOrdersTab* tab = page->ordersTab();
        QVERIFY(tab);
        // The tab that is not shown does not exist yet, and so has sent no request either.
        QVERIFY(!page->costTab());
        ExportFilterBar* bar = tab->filters();

        // Twelve statuses follow the "all" item, in the order of the status table and not of the
        // labels.
        QStringList statuses{QStringLiteral("全部状态")};
        for (const char* label : {"待调度审批", "调度员审核报价", "待接单", "待报价", "待审批", "处室审批", "已通过",
                                  "已驳回", "维修中", "待验收", "已完成", "已取消"})
            statuses << QString::fromUtf8(label);
        QCOMPARE(boxTexts(bar->firstFilter()->box()), statuses);
        QCOMPARE(boxTexts(bar->departmentFilter()->box()), (QStringList{"全部归属部门", "采掘队", "运输队"}));
        // The shop with id 4 comes first because the server sent it first.
        QCOMPARE(boxTexts(bar->shopFilter()->box()), (QStringList{"全部修理厂", "二厂", "一厂"}));
        // The plate that occurs twice is listed once and the empty one not at all. By character
        // code "Z" comes before "a", and both come before "蒙".
        QCOMPARE(boxTexts(bar->plateFilter()->box()), (QStringList{"全部车辆", "ZK1", "aK9", "蒙K1", "蒙K2"}));
        // "Zed" comes from the record with the empty plate: a record that lacks one of the two
        // values still contributes the other.
        QCOMPARE(boxTexts(bar->vehicleTypeFilter()->box()), (QStringList{"全部车型", "Zed", "挖掘机", "装载机"}));
        QCOMPARE(boxTexts(bar->driverFilter()->box()), (QStringList{"全部驾驶员", "李四", "张三"}));
        // "全部状态" reads like its choices; the other "all" items are muted.
        QVERIFY(!bar->firstFilter()->box()->itemData(0, Qt::ForegroundRole).isValid());
        QVERIFY(bar->shopFilter()->box()->itemData(0, Qt::ForegroundRole).isValid());

        QCOMPARE(bar->dateBox(true)->accessibleName(), QStringLiteral("开始"));
        QCOMPARE(bar->dateBox(false)->accessibleName(), QStringLiteral("结束"));
        // Without a date there is nothing to clear, so the mark stays hidden until one is picked.
        QVERIFY(!bar->dateBox(true)->clearMark()->isVisibleTo(bar));
        const QStringList names{bar->firstFilter()->box()->accessibleName(),  bar->departmentFilter()->box()->accessibleName(),
                                bar->shopFilter()->box()->accessibleName(),   bar->plateFilter()->box()->accessibleName(),
                                bar->vehicleTypeFilter()->box()->accessibleName(), bar->driverFilter()->box()->accessibleName(),
                                bar->exportButton()->accessibleName()};
        QCOMPARE(names, (QStringList{"状态", "归属部门", "修理厂", "车辆", "车型", "驾驶员", "下载XLSX"}));
        // The three rows of three cells are equally wide (to the pixel the split leaves over).
        QVERIFY(qAbs(bar->dateBox(true)->width() - bar->shopFilter()->width()) <= 1);
        QCOMPARE(bar->exportButton()->width(), bar->firstFilter()->width());
        QCOMPARE(bar->dateBox(true)->width(), bar->vehicleTypeFilter()->width());

        const QList<FakeRequest> reads = server.requests("GET", kOrdersPath);
        QCOMPARE(reads.size(), 1);
        // Filters left at "all" add no key, so the query is empty and does not carry blank values.
        QCOMPARE(queryOf(reads[0]), QString());
        // The users path serves other roles as well, so the page has to ask for drivers by name of
        // the role.
        QCOMPARE(server.requests("GET", kUsersPath)[0].queryValue(QStringLiteral("role")), QStringLiteral("driver"));
        snapshot(QStringLiteral("export_orders"));
    }

    // A row: number and status label (the raw code when unknown), plate · driver · department
    // with "-" for what is missing, the parts and labour plus hours, the total in two decimals
    // without separators; the count line over them.
    void orderRows()
    {
        startAs();
        ExportPage* page = openPage();
        QVERIFY(page);
        ExportOrdersTab* tab = page->ordersTab();
        QCOMPARE(tab->resultView()->state(), AsyncView::State::Data);
        QCOMPARE(tab->countLine()->text(), QStringLiteral("共 2 条"));
        QVERIFY(tab->list()->isVisibleTo(tab));
        QAbstractItemModel* rows = tab->list()->model();
        QCOMPARE(rows->rowCount(), 2);
        // In the first row the labour figure is the sum of labour and hours, 200.5 + 34 = 234.50,
        // and 12345.678 is rounded to 12345.68. The second row has neither driver nor department,
        // so each gets its own "-".
        const QList<QStringList> expected{
            {"WX0001", "维修中", "蒙K1 · 张三 · 运输队", "配件¥1000.00 人工工时¥234.50", "合计 ¥12345.68"},
            {"WX0002", "on_hold", "蒙K2 · - · -", "配件¥0.00 人工工时¥0.00", "合计 ¥0.00"},
        };
        for (int i = 0; i < expected.size(); ++i) {
            // The texts to draw travel as one list under Qt::UserRole, and a screen reader gets
            // the same list joined with spaces. A change to the order of the list changes both.
            QCOMPARE(rows->index(i, 0).data(Qt::UserRole).toStringList(), expected[i]);
            QCOMPARE(rows->index(i, 0).data(Qt::AccessibleTextRole).toString(), expected[i].join(QLatin1Char(' ')));
        }
    }

    // Each filter goes into the query and the body as chosen; the dates run to today at most and
    // each bounds the other, so the range never runs backwards; the "all" items and a cleared
    // date take their key away again, and filters seen before show their result without a request.
    void filtersReachQueryAndBody()
    {
        startAs();
        ExportPage* page = openPage();
        QVERIFY(page);
        ExportOrdersTab* tab = page->ordersTab();
        ExportFilterBar* bar = tab->filters();
        // With no date set the picker opens on today, 2024-03-15. The second pick below opens on
        // the 10th, the date chosen here.
        pick(bar, true, QDate(2024, 3, 15), QDate(2024, 3, 10));
        QCOMPARE(bar->dateBox(true)->text(), QStringLiteral("2024-03-10"));
        QCOMPARE(bar->dateBox(true)->accessibleName(), QStringLiteral("开始 2024-03-10"));
        QVERIFY(bar->dateBox(true)->clearMark()->isVisibleTo(bar));
        QCOMPARE(bar->dateBox(true)->clearMark()->accessibleName(), QStringLiteral("清除开始"));
        pick(bar, true, QDate(2024, 3, 10), QDate(2024, 3, 11));
        // The end starts no earlier than the start.
        pick(bar, false, QDate(2024, 3, 15), QDate(2024, 3, 14), QDate(2024, 3, 11));
        // The replaced start date leaves no trace: the query holds the 11th only.
        QCOMPARE(lastQuery(kOrdersPath), QStringLiteral("date_from=2024-03-11&date_to=2024-03-14"));
        choose(bar->firstFilter(), QStringLiteral("维修中"));
        choose(bar->departmentFilter(), QStringLiteral("运输队"));
        choose(bar->shopFilter(), QStringLiteral("二厂"));
        choose(bar->plateFilter(), QStringLiteral("蒙K1"));
        choose(bar->vehicleTypeFilter(), QStringLiteral("装载机"));
        choose(bar->driverFilter(), QStringLiteral("李四"));
        // The keys have a fixed order whatever the order of choosing: the department was chosen
        // before the shop but follows it here. Shop and department go out as ids, the status as
        // its code, and plate, type and driver as text.
        QCOMPARE(lastQuery(kOrdersPath), QStringLiteral("date_from=2024-03-11&date_to=2024-03-14&repair_shop_id=4&"
                                                         "department_id=3&status=repairing&plate_keyword=蒙K1&"
                                                         "vehicle_type=装载机&driver_keyword=李四"));
        const int reads = server.count("GET", kOrdersPath);
        // One read on opening, three for the dates picked and six for the lists: each new
        // combination of filters asks the server once.
        QCOMPARE(reads, 10);
        QCOMPARE(exportSnack(bar->exportButton()), savedText(QStringLiteral("维修工单明细_2024-03-15.xlsx")));
        // The body has an order of its own, with the status ahead of the shop and the department
        // near the end. The ids are numbers, without quotes.
        QCOMPARE(QString::fromUtf8(server.requests("POST", kOrdersXlsx).last().body),
                 QStringLiteral(R"({"date_from":"2024-03-11","date_to":"2024-03-14","status":"repairing",)"
                                R"("repair_shop_id":4,"plate_keyword":"蒙K1","vehicle_type":"装载机",)"
                                R"("department_id":3,"driver_keyword":"李四"})"));

        // Without the driver again: the key of the step before, from the cache.
        choose(bar->driverFilter(), QStringLiteral("全部驾驶员"));
        // Taking the driver away gives the combination of one step earlier, which is cached, so
        // the count does not move.
        QCOMPARE(server.count("GET", kOrdersPath), reads);
        choose(bar->firstFilter(), QStringLiteral("全部状态"));
        QTest::mouseClick(bar->dateBox(true)->clearMark(), Qt::LeftButton);
        QVERIFY(idle());
        QVERIFY(!topEntry()); // the mark clears; it opens no picker
        QCOMPARE(bar->dateBox(true)->text(), QStringLiteral("开始"));
        QVERIFY(!bar->dateBox(true)->clearMark()->isVisibleTo(bar));
        // The start date and the status are gone from the query altogether, not sent as empty
        // values.
        QCOMPARE(lastQuery(kOrdersPath), QStringLiteral("date_to=2024-03-14&repair_shop_id=4&department_id=3&"
                                                         "plate_keyword=蒙K1&vehicle_type=装载机"));
        exportSnack(bar->exportButton());
        QCOMPARE(QString::fromUtf8(server.requests("POST", kOrdersXlsx).last().body),
                 QStringLiteral(R"({"date_to":"2024-03-14","repair_shop_id":4,"plate_keyword":"蒙K1",)"
                                R"("vehicle_type":"装载机","department_id":3})"));
        // Two new combinations since the count was taken: one without the status, then one without
        // the start date as well. The export adds no read of the orders.
        QCOMPARE(server.count("GET", kOrdersPath), reads + 2);

        // Back to every filter chosen before: the same key, from the cache.
        choose(bar->firstFilter(), QStringLiteral("维修中"));
        // The status without a start date is a combination not asked before, which makes the third
        // request. The two steps after it lead back to cached ones.
        QCOMPARE(server.count("GET", kOrdersPath), reads + 3);
        // The start runs to the end at most, and opens there.
        pick(bar, true, QDate(2024, 3, 14), QDate(2024, 3, 11), QDate(2020, 1, 1), QDate(2024, 3, 14));
        choose(bar->driverFilter(), QStringLiteral("李四"));
        // Still three: setting the start again matches the filters before the driver was chosen,
        // and adding the driver matches the full set.
        QCOMPARE(server.count("GET", kOrdersPath), reads + 3);
        QCOMPARE(tab->countLine()->text(), QStringLiteral("共 2 条"));
    }

    // No orders: "暂无工单" without a count line. A failure shows its message with "重试",
    // which asks again.
    void emptyAndFailedOrders()
    {
        // Registered before the page opens, so the very first read fails.
        server.on("GET", kOrdersPath, FakeResponse::json(R"({"code":500,"msg":"查询服务繁忙"})"));
        startAs();
        ExportPage* page = openPage();
        QVERIFY(page);
        ExportOrdersTab* tab = page->ordersTab();
        QCOMPARE(tab->resultView()->state(), AsyncView::State::Error);
        QCOMPARE(tab->resultView()->errorText(), QStringLiteral("查询服务繁忙"));
        snapshot(QStringLiteral("export_orders_failed"));
        // The good answer has to be in place before the retry is pressed.
        server.on("GET", kOrdersPath, FakeResponse::json(kNoOrders));
        tab->resultView()->retryButton()->click();
        // Waits for the second request first; idle() alone could return before the retry has
        // started and leave the old error in view.
        QVERIFY(waitUntil([&] { return server.count("GET", kOrdersPath) == 2; }));
        QVERIFY(idle());
        // An empty list is a loaded result, so the view shows data with a text of its own and no
        // error.
        QCOMPARE(tab->resultView()->state(), AsyncView::State::Data);
        QVERIFY(tab->emptyText()->isVisibleTo(tab));
        QCOMPARE(tab->emptyText()->text(), QStringLiteral("暂无工单"));
        QVERIFY(!tab->countLine()->isVisibleTo(tab));
        snapshot(QStringLiteral("export_orders_empty"));
    }

    // Each list loads and fails on its own: a spinner or "加载失败" with "重试" in its cell
    // while the others and the export work.
    void choiceListsLoadAndFailAlone()
    {
        server.on("GET", kDepartmentsPath, FakeResponse::json(R"({"code":500,"msg":"部门服务不可用"})"));
        // The archive reads a refusal as no records; an answer it cannot read fails.
        server.on("GET", kArchivePath, FakeResponse::json(R"({"code":200,"data":"坏"})"));
        // The shops are held back, so one list is still loading while others have already failed.
        const auto shops = FakeGate::create();
        server.on("GET", kShopsPath, FakeResponse::json(kShops).heldBy(shops));
        startAs();
        // Not openPage(): that waits until no list is loading, which cannot happen while the gate
        // holds the shops. The pointer is still stored, because choose() needs it later.
        auto* page = m_page = open<ExportPage>(QStringLiteral("/admin/export"));
        QVERIFY(page);
        ExportFilterBar* bar = page->ordersTab()->filters();
        QVERIFY(waitUntil([&] { return bar->departmentFilter()->isFailedShown(); }));
        // Plates and vehicle types come from the same archive answer, so they fail together.
        QVERIFY(waitUntil([&] { return bar->plateFilter()->isFailedShown() && bar->vehicleTypeFilter()->isFailedShown(); }));
        QVERIFY(bar->shopFilter()->isLoadingShown());
        QCOMPARE(bar->departmentFilter()->findChild<QLabel*>("departmentFailed")->text(), QStringLiteral("加载失败"));
        QCOMPARE(bar->departmentFilter()->retryButton()->accessibleName(), QStringLiteral("重试归属部门"));
        snapshot(QStringLiteral("export_choices_failed"));
        // The gate opens before choose(), which waits for all the lists, the shops included.
        shops->open();
        choose(bar->driverFilter(), QStringLiteral("张三"));
        QCOMPARE(lastQuery(kOrdersPath), QStringLiteral("driver_keyword=张三"));
        QVERIFY(bar->firstFilter()->box()->isVisibleTo(bar));
        QVERIFY(waitUntil([&] { return bar->shopFilter()->box()->isVisibleTo(bar); }));

        const auto departments = FakeGate::create();
        // Held again, so that the spinner of the retried list can be seen while the archive lists
        // stay failed.
        server.on("GET", kDepartmentsPath, FakeResponse::json(kDepartments).heldBy(departments));
        bar->departmentFilter()->retryButton()->click();
        QVERIFY(waitUntil([&] { return bar->departmentFilter()->isLoadingShown(); }));
        QVERIFY(bar->plateFilter()->isFailedShown());
        departments->open();
        QVERIFY(waitUntil([&] { return bar->departmentFilter()->box()->isVisibleTo(bar); }));
        // The "all" item and the two departments.
        QCOMPARE(bar->departmentFilter()->box()->count(), 3);
        server.on("GET", kArchivePath, FakeResponse::json(kArchive));
        // Retrying the type list brings the plates back as well, since both share one read; the
        // count of two below shows that no second request was made for the plates.
        bar->vehicleTypeFilter()->retryButton()->click();
        QVERIFY(waitUntil([&] { return bar->plateFilter()->box()->isVisibleTo(bar); }));
        // The "all" item and the three distinct types.
        QCOMPARE(bar->vehicleTypeFilter()->box()->count(), 4);
        QCOMPARE(server.count("GET", kArchivePath), 2);
    }

    // A tab shown again starts at "all" and answers from the cache; a new visit asks afresh.
    void tabsStartOverAndVisitsFetchAgain()
    {
        // The counts below tell two kinds of return apart: a tab shown again is served from the
        // cache, while a page opened again sends new requests.
        startAs(QStringLiteral("leader"));
        ExportPage* page = openPage();
        QVERIFY(page);
        choose(page->ordersTab()->filters()->firstFilter(), QStringLiteral("待审批"));
        QVERIFY(showCost(page));
        // Leaving the tab destroys it, and its chosen filters with it, which is why it starts over
        // at "all".
        QVERIFY(!page->ordersTab());
        QCOMPARE(server.count("GET", kCostPath), 1);
        choose(page->costTab()->filters()->firstFilter(), QStringLiteral("外部维修"));
        // The external kind goes out as the code "external" under dept_type, not as its label.
        QCOMPARE(lastQuery(kCostPath), QStringLiteral("dept_type=external"));

        page->tabBar()->setCurrentIndex(0);
        QVERIFY(idle());
        // A key equal to a default one means that no filter is set.
        QCOMPARE(page->ordersTab()->key(), ExportFilter{});
        QCOMPARE(page->ordersTab()->filters()->firstFilter()->box()->currentText(), QStringLiteral("全部状态"));
        QCOMPARE(page->ordersTab()->countLine()->text(), QStringLiteral("共 2 条"));
        QVERIFY(showCost(page));
        QCOMPARE(page->costTab()->key(), CostFilter{});
        QCOMPARE(page->costTab()->resultView()->state(), AsyncView::State::Data);
        // Both counts stay at two: each tab asked once for "all" and once for its one filter, and
        // coming back to "all" used the cached answer.
        QCOMPARE(server.count("GET", kOrdersPath), 2);
        QCOMPARE(server.count("GET", kCostPath), 2);

        router->pop();
        settle();
        // A different answer from now on, so the empty text below proves that the new visit did
        // not show the cached rows.
        server.on("GET", kOrdersPath, FakeResponse::json(kNoOrders));
        page = openPage();
        QVERIFY(page);
        QCOMPARE(server.count("GET", kOrdersPath), 3);
        QVERIFY(page->ordersTab()->emptyText()->isVisibleTo(page));
        QVERIFY(showCost(page));
        QCOMPARE(server.count("GET", kCostPath), 3);
    }

    // The report: the summary, the shop totals (no department section when there are none),
    // the detail title counting every item over the first 25 cards; badges in success only for
    // exactly "内部"; a driver without a shop ends in " · ".
    void costReportSections()
    {
        startAs();
        ExportPage* page = showCost(openPage());
        QVERIFY(page);
        ExportCostTab* tab = page->costTab();
        QCOMPARE(tab->resultView()->state(), AsyncView::State::Data);
        QWidget* report = tab->resultView()->content();
        QStringList sums;
        for (const char* name : {"sumTotal", "sumParts", "sumLabor", "sumCount"})
            sums << report->findChild<QLabel*>(QString::fromLatin1(name))->text();
        // Labour on the report includes the hours, 300.25 + 0.5 = 300.75, just as in the rows of
        // the orders tab.
        QCOMPARE(sums, (QStringList{"¥23456.70", "¥1000.00", "¥300.75", "26"}));
        QCOMPARE(report->findChild<QLabel*>("sumTotal")->property("fg").toString(), QStringLiteral("danger"));
        QCOMPARE(report->findChild<QLabel*>("sumLabor")->property("fg").toString(), QStringLiteral("warning"));
        QCOMPARE(report->findChild<QLabel*>("shopSection")->text(), QStringLiteral("按修理厂"));
        // The default answer has an empty object for the departments, so the whole section is
        // absent and not shown with no cards.
        QVERIFY(!report->findChild<QLabel*>("deptSection"));
        // Cards are numbered from zero, so this is the second shop.
        QWidget* shop = report->findChild<QWidget*>("shopCard_1");
        QCOMPARE(shop->findChild<QLabel*>("groupName")->text(), QStringLiteral("二厂"));
        QCOMPARE(shop->findChild<QLabel*>("groupName")->property("fg").toString(), QStringLiteral("gold"));
        QCOMPARE(shop->findChild<QLabel*>("groupFigures")->text(), QStringLiteral("1单 · ¥100.00"));
        QCOMPARE(report->findChild<QLabel*>("itemsSection")->text(), QStringLiteral("明细 (26条)"));
        // With 26 items the last card is number 24, the 25th; the title still counts all 26.
        QVERIFY(report->findChild<QWidget*>("itemCard_24"));
        QVERIFY(!report->findChild<QWidget*>("itemCard_25"));
        // Driver and shop are joined with " · " when there is a driver. Card 1 has no shop and
        // ends in the separator, and card 2 has neither, which leaves the text empty.
        QCOMPARE(itemTexts(report->findChild<QWidget*>("itemCard_0")), (QStringList{"内部", "蒙K0", "张三 · 一厂", "¥1000.50"}));
        QCOMPARE(itemTexts(report->findChild<QWidget*>("itemCard_1")), (QStringList{"外部", "蒙K1", "张三 · ", "¥1001.50"}));
        QCOMPARE(itemTexts(report->findChild<QWidget*>("itemCard_2")), (QStringList{"内部 ", "蒙K2", "", "¥1002.50"}));
        // The third source is "内部" with a space after it, which is not an exact match, so it gets
        // the same colour as an external one.
        const QList<QColor> badges{AppColors::success(), AppColors::info(), AppColors::info()};
        for (int i = 0; i < badges.size(); ++i) {
            auto* card = report->findChild<QWidget*>(QStringLiteral("itemCard_%1").arg(i));
            QCOMPARE(card->findChild<Pill*>("itemSource")->color().resolve(), badges[i]);
        }
        snapshot(QStringLiteral("export_cost"));

        // A report without amounts, groups or items.
        server.on("GET", kCostPath, FakeResponse::json(kEmptyReport));
        // Choosing a shop makes a new key, so the empty report is really fetched; the one for
        // "all" is cached.
        choose(tab->filters()->shopFilter(), QStringLiteral("一厂"));
        // The content is asked for again because the widget held until now belongs to the previous
        // report.
        report = tab->resultView()->content();
        sums.clear();
        for (const char* name : {"sumTotal", "sumParts", "sumLabor", "sumCount"})
            sums << report->findChild<QLabel*>(QString::fromLatin1(name))->text();
        QCOMPARE(sums, (QStringList{"¥0.00", "¥0.00", "¥0.00", "0"}));
        QVERIFY(!report->findChild<QLabel*>("shopSection"));
        QVERIFY(!report->findChild<QLabel*>("deptSection"));
        QCOMPARE(report->findChild<QLabel*>("itemsSection")->text(), QStringLiteral("明细 (0条)"));
        snapshot(QStringLiteral("export_cost_empty"));
    }

    // The cost tab's own captions and types; a chosen shop narrows the report and the
    // spreadsheet alike, in the cost export's order of keys.
    void costFiltersAndBody()
    {
        startAs();
        ExportPage* page = showCost(openPage());
        QVERIFY(page);
        ExportFilterBar* bar = page->costTab()->filters();
        // The captions are longer than on the orders tab, where the same boxes read "开始" and "结束".
        QCOMPARE(bar->dateBox(true)->text(), QStringLiteral("开始日期"));
        QCOMPARE(bar->dateBox(false)->text(), QStringLiteral("结束日期"));
        QCOMPARE(boxTexts(bar->firstFilter()->box()), (QStringList{"全部类型", "内部维修", "外部维修"}));
        QCOMPARE(bar->firstFilter()->box()->accessibleName(), QStringLiteral("维修类型"));
        QCOMPARE(exportSnack(bar->exportButton()), savedText(QStringLiteral("维修费用报表_2024-03-15.xlsx")));
        // With no filter set the body is an empty object, so the export covers everything.
        QCOMPARE(QString::fromUtf8(server.requests("POST", kCostXlsx).last().body), QStringLiteral("{}"));
        // Looks on the disk as well: the message alone would not prove that the file was written.
        QVERIFY(QFile::exists(QDir(downloads()).filePath(QStringLiteral("维修费用报表_2024-03-15.xlsx"))));

        choose(bar->shopFilter(), QStringLiteral("一厂"));
        QCOMPARE(lastQuery(kCostPath), QStringLiteral("repair_shop_id=2"));
        choose(bar->firstFilter(), QStringLiteral("内部维修"));
        choose(bar->driverFilter(), QStringLiteral("张三"));
        choose(bar->vehicleTypeFilter(), QStringLiteral("挖掘机"));
        choose(bar->plateFilter(), QStringLiteral("aK9"));
        choose(bar->departmentFilter(), QStringLiteral("采掘队"));
        // The end date is picked without a start, so the calendar keeps its default range and
        // opens on today.
        pick(bar, false, QDate(2024, 3, 15), QDate(2024, 2, 29));
        // The type of repair goes out as "internal". It sits behind the department here but ahead
        // of the shop in the body below, so the two orders must be kept apart.
        QCOMPARE(lastQuery(kCostPath), QStringLiteral("date_to=2024-02-29&repair_shop_id=2&department_id=5&dept_type=internal&"
                                                       "plate_keyword=aK9&driver_keyword=张三&vehicle_type=挖掘机"));
        exportSnack(bar->exportButton());
        QCOMPARE(QString::fromUtf8(server.requests("POST", kCostXlsx).last().body),
                 QStringLiteral(R"({"date_to":"2024-02-29","dept_type":"internal","repair_shop_id":2,"department_id":5,)"
                                R"("plate_keyword":"aK9","vehicle_type":"挖掘机","driver_keyword":"张三"})"));
    }

    // Every outcome of either export: the saved file's place for 6 s (time to reach its folder
    // button), a failure with one prefix for 3 s, and a file that could not be written as a
    // failure.
    void exportOutcomes_data()
    {
        // Each row gives the export, the status and bytes of the answer and whether writing fails,
        // followed by the message and the file expected. An empty file name means that nothing may
        // be left in the folder.
        QTest::addColumn<bool>("cost");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<QString>("told"); // empty: the saved file's place
        QTest::addColumn<QString>("file");
        const QByteArray sheet("PK\x03\x04xlsx");
        QTest::newRow("orders saved") << false << 200 << sheet << false << "" << "维修工单明细_2024-03-15.xlsx";
        QTest::newRow("cost saved") << true << 200 << sheet << false << "" << "维修费用报表_2024-03-15.xlsx";
        // Status 200 alone is not enough: an answer without bytes counts as a failure and writes
        // no file.
        QTest::newRow("orders no bytes") << false << 200 << QByteArray() << false << "导出失败：服务器无数据返回" << "";
        QTest::newRow("cost error status") << true << 500 << QByteArray("oops") << false
                                           << "导出失败: 服务器响应异常(500)" << "";
        QTest::newRow("orders not written") << false << 200 << sheet << true << "导出失败：文件保存失败" << "";
        QTest::newRow("cost not written") << true << 200 << sheet << true << "导出失败：文件保存失败" << "";
    }

    void exportOutcomes()
    {
        QFETCH(bool, cost);
        QFETCH(int, status);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unwritable);
        QFETCH(QString, told);
        QFETCH(QString, file);
        const QString path = cost ? kCostXlsx : kOrdersXlsx;
        // Replaces the answer from init() for the one path under test.
        server.on("POST", path, FakeResponse::bytes(bytes, "application/octet-stream", status));
        startAs();
        if (unwritable) {
            // Takes the place of the saver set by startAs(), so it has to come after it. The
            // answer itself is fine in these rows; only the writing fails.
            auto io = std::make_unique<FakeFileSaverIO>();
            io->fail = true;
            app->fileSaver().init(std::move(io));
        }
        ExportPage* page = openPage();
        QVERIFY(page);
        if (cost)
            QVERIFY(showCost(page));
        ExportFilterBar* bar = cost ? page->costTab()->filters() : page->ordersTab()->filters();
        // The share sheet is compared by the difference, so entries already there do not matter.
        const qsizetype sharedBefore = platform.shareSheet.shared.size();
        QCOMPARE(exportSnack(bar->exportButton()), told.isEmpty() ? savedText(file) : told);
        // Success stays for 6000 ms and a failure for 3000 ms; the empty expected message is what
        // marks a success row.
        QCOMPARE(currentSnack()->durationMs(), told.isEmpty() ? 6000 : 3000);
        const QList<FakeRequest> posts = server.requests("POST", path);
        QCOMPARE(posts.size(), 1);
        // No filter was chosen, so both exports post an empty object.
        QCOMPARE(QString::fromUtf8(posts[0].body), QStringLiteral("{}"));
        QCOMPARE(QDir(downloads()).entryList(QDir::Files), file.isEmpty() ? QStringList() : QStringList{file});
        // A saved file reaches the share sheet once, and a failed export never does.
        QCOMPARE(platform.shareSheet.shared.size() - sharedBefore, file.isEmpty() ? 0 : 1);
    }

    // One press, one export: the button rests with its ring turning until the answer is in; the
    // saved file's message leads to its folder. An answer that comes after the tab was left
    // shows nothing, and leaves the button of the new tab alone.
    void exportPressedTwiceSendsOnce()
    {
        auto gate = FakeGate::create();
        // The held answer keeps the export running, so that the further presses fall into that
        // time.
        server.on("POST", kOrdersXlsx, FakeResponse::bytes("PK\x03\x04xlsx", "application/octet-stream").heldBy(gate));
        startAs();
        ExportPage* page = openPage();
        QVERIFY(page);
        FilledActionButton* button = page->ordersTab()->filters()->exportButton();
        snacks.clear();
        button->click();
        // Waits until the request is out; the ring and the resting button are then checked while
        // the answer is still held.
        QVERIFY(waitUntil([&] { return server.count("POST", kOrdersXlsx) == 1; }));
        QVERIFY(button->isSpinning());
        QVERIFY(!button->isEnabled());
        // Tried both from code and with the mouse; neither may get through a disabled button.
        button->click();
        QTest::mouseClick(button, Qt::LeftButton);
        gate->open();
        QVERIFY(waitUntil([&] { return !snacks.isEmpty(); }));
        QCOMPARE(snacks.value(0), savedText(QStringLiteral("维修工单明细_2024-03-15.xlsx")));
        QVERIFY(!button->isSpinning());
        QVERIFY(button->isEnabled());
        // Gives a second request time to appear before the count is taken.
        settle();
        QCOMPARE(server.count("POST", kOrdersXlsx), 1);
        QPushButton* folder = currentSnack()->actionButton();
        QVERIFY(folder);
        QCOMPARE(folder->text(), QStringLiteral("打开所在文件夹"));
        folder->click();
        QVERIFY(waitUntil([&] { return !platform.urlLauncher.launched.isEmpty(); }));
        // The button opens the folder that holds the file, not the file itself.
        QCOMPARE(platform.urlLauncher.launched.value(0), QUrl::fromLocalFile(downloads()));

        // Left before the answer: nothing is said.
        auto late = FakeGate::create();
        // A new gate is needed, as the first one is already open and would no longer hold anything
        // back.
        server.on("POST", kOrdersXlsx, FakeResponse::bytes("PK\x03\x04xlsx", "application/octet-stream").heldBy(late));
        snacks.clear();
        page->ordersTab()->filters()->exportButton()->click();
        QVERIFY(waitUntil([&] { return server.count("POST", kOrdersXlsx) == 2; }));
        // Leaves the orders tab while its export is still under way; the tab and its button are
        // gone when the answer comes.
        QVERIFY(showCost(page));
        late->open();
        QVERIFY(waitUntil([&] { return QDir(downloads()).entryList(QDir::Files).size() == 1; }));
        settle();
        QVERIFY(snacks.isEmpty());
        // The new tab has an export button of its own, which the late answer must not put to rest.
        QVERIFY(page->costTab()->filters()->exportButton()->isEnabled());
    }
};

// As the class with Q_OBJECT is defined here and not in a header, its moc output is included
// below.
VARDELO_TEST_MAIN(ExportPageTest)
#include "export_page_test.moc"
