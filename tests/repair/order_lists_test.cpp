// The order table (columns by role, cells, empty list, rows worked out once) and the own and
// shop order pages against the fake server (status chips, cached chips, retry after a
// failure, opening an order, the report button).
#include "support/test_main.h"

#include "pages/repair/my_orders_page.h"
#include "pages/repair/shop_orders_page.h"
#include "repair/list_page_helpers.h"
#include "widgets/repair/order_table.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/refresh_control.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

using namespace repairtest;

namespace {

// The paths the fake server answers on. The page locations in listRoutes() are the same names
// without the /api prefix, so the two aren't interchangeable.
const QString kMine = QStringLiteral("/api/repair/my-orders");
const QString kShop = QStringLiteral("/api/repair/shop-orders");

// The two pages under test, keyed by location. Page tests hand these to ListPageEnv and then open
// a page by its location.
QList<RouteDef> listRoutes()
{
    return {RouteDef::page(QStringLiteral("/repair/my-orders"),
                           [](const PageContext& ctx) -> QWidget* { return new MyOrdersPage(ctx); }),
            RouteDef::page(QStringLiteral("/repair/shop-orders"),
                           [](const PageContext& ctx) -> QWidget* { return new ShopOrdersPage(ctx); })};
}

// Titles in column order, read through headerData() as the header view reads them, so a position
// in the list is also a column number. columnOf() relies on that.
QStringList headerTitles(const OrderTableModel& model)
{
    QStringList titles;
    for (int c = 0; c < model.columnCount(); ++c)
        titles << model.headerData(c, Qt::Horizontal).toString();
    return titles;
}

// Looks a column up by its title because the layouts put it at different places: "状态" is column 3
// for a driver, 4 for a repair shop and 5 for an administrator. The result is -1 when the layout
// lacks the column, as with "报价" for a driver.
int columnOf(const OrderTableModel& model, const QString& title)
{
    return int(headerTitles(model).indexOf(title));
}

// The row of the order with this id.
int rowOf(const OrderTableModel& model, qint64 id)
{
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.order(r).id == id)
            return r;
    // A missing id gives -1, which also serves as a plain "is it listed" check.
    return -1;
}

// Makes n orders by going round the fixture's orders and giving each copy its own id and number.
// With the ten fixture orders, i = 23 copies order 3 as id 1023, number WX20240023. The fixture
// must not be empty, since its size is the divisor.
QList<RepairOrder> manyOrders(int n)
{
    const QList<RepairOrder> base = fixtureOrders(QStringLiteral("order_list.json"));
    QList<RepairOrder> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        RepairOrder o = base[i % base.size()];
        // Ids are distinct within one call, but a second call starts at 1000 again, so lists from
        // two calls overlap.
        o.id = 1000 + i;
        o.orderNo = QStringLiteral("WX%1").arg(20240000 + i);
        out << o;
    }
    return out;
}

// The status parameters of the requests to `path`, in order; "<none>" without one.
QStringList sentStatuses(const FakeServer& server, const QString& path)
{
    QStringList out;
    // hasQueryItem() keeps a request without the parameter apart from one that sends it empty,
    // which would show as an empty string.
    for (const FakeRequest& r : server.requests("GET", path))
        out << (r.query.hasQueryItem(QStringLiteral("status")) ? r.queryValue(QStringLiteral("status"))
                                                               : QStringLiteral("<none>"));
    return out;
}

// Opens a row the way a user does, with a real mouse click in the middle of the cell, so the
// view's own hit testing is part of the test.
void clickRow(OrderTable* table, int row, int column)
{
    QTableView* view = table->view();
    // Scrolling comes first because visualRect() is in viewport coordinates: for a cell out of
    // sight the click would land outside the viewport.
    view->scrollTo(table->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(table->model()->index(row, column)).center());
}

} // namespace

// Table tests build an OrderTable directly from orders; page tests go through ListPageEnv and the
// fake server. Each test makes its own table or environment, so no orders, replies or request
// counts carry over to the next.
class OrderListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test, so the widgets and the AppColors values they
    // are compared with belong to the same theme.
    void initTestCase() { applyAppTheme(); }
    void columnsByRoleKey_data();
    void columnsByRoleKey();
    void cells_data();
    void cells();
    void emptyListShowsTextWithoutHeader();
    void scrollingPaintsWithoutRebuildingRows();
    void narrowViewportScrollsSideways();
    void chipSendsItsStatus_data();
    void chipSendsItsStatus();
    void switchingBackShowsCachedList();
    void failureOffersRetryAndF5();
    void rowsOpenTheDetailPage();
    void reportButtonOnOwnPageOnly();
    void renderPages();
};

void OrderListsTest::columnsByRoleKey_data()
{
    QTest::addColumn<QString>("roleKey");
    QTest::addColumn<QStringList>("titles");
    // Shared by the administrator and leader rows, which must have the same layout. It is the one
    // with a quote and a time, and it has no fault description.
    const QStringList admin{"工单号", "车辆", "驾驶员", "修理厂", "报价", "状态", "时间", "操作"};
    QTest::newRow("driver") << "driver" << QStringList{"工单号", "车辆", "故障描述", "状态", "修理厂", "操作"};
    QTest::newRow("repair_shop") << "repair_shop" << QStringList{"工单号", "车辆", "报修人", "故障描述", "状态", "操作"};
    QTest::newRow("admin") << "admin" << admin;
    QTest::newRow("leader") << "leader" << admin;
    // The layout that names nobody: it lacks both the repair shop column of the driver and the
    // reporter column of the repair shop.
    QTest::newRow("dispatcher") << "dispatcher" << QStringList{"工单号", "车辆", "故障描述", "状态", "操作"};
    QTest::newRow("empty key") << "" << QStringList{"工单号", "车辆", "故障描述", "状态", "操作"};
}

void OrderListsTest::columnsByRoleKey()
{
    QFETCH(QString, roleKey);
    QFETCH(QStringList, titles);
    OrderTable table(fixtureOrders(QStringLiteral("order_list.json")), roleKey, nullptr);
    QCOMPARE(headerTitles(*table.model()), titles);

    // Widths follow the weights (number and fault description twice the others), and the
    // header's sections line up with the cells.
    table.resize(1200, 500);
    // Layout of a hidden widget is put off until it is shown, so section sizes are read after
    // this.
    table.show();
    QHeaderView* header = table.view()->horizontalHeader();
    int total = 0;
    for (int c = 0; c < titles.size(); ++c)
        total += header->sectionSize(c);
    // The columns fill the viewport to the pixel, so whatever the division leaves over has to go
    // into some column.
    QCOMPARE(total, table.view()->viewport()->width());
    // The plate column has weight one and is in every layout, so it serves as the unit. The checks
    // allow one pixel for rounding: the administrator's weights add up to 9 (2 + 7 × 1), and a
    // 1200 pixel viewport would give 133.3 per unit, so 133 for the plate and 266 or 267 for the
    // number.
    const int unit = header->sectionSize(int(titles.indexOf("车辆")));
    QVERIFY(qAbs(header->sectionSize(0) - 2 * unit) <= 1);
    // The administrator layout has no fault description to measure, so there the quote is checked
    // to be a single unit wide instead.
    if (titles.contains("故障描述"))
        QVERIFY(qAbs(header->sectionSize(int(titles.indexOf("故障描述"))) - 2 * unit) <= 1);
    else
        QVERIFY(qAbs(header->sectionSize(int(titles.indexOf("报价"))) - unit) <= 1);
}

// Each row names a cell by order id and column title, not by position, so it holds whatever the
// column order of the role. The ids are those of order_list.json.
void OrderListsTest::cells_data()
{
    QTest::addColumn<QString>("roleKey");
    QTest::addColumn<qint64>("orderId");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("colorRole"); // ColorRole, or -1 not checked

    const int text2 = int(ColorRole::Text2);
    // Status label and palette colour, the same in every layout.
    QTest::newRow("completed awaits acceptance") << "driver" << qint64(106) << "状态" << "待验收" << int(ColorRole::Success);
    QTest::newRow("repairing") << "admin" << qint64(105) << "状态" << "维修中" << int(ColorRole::Info);
    QTest::newRow("cancelled") << "repair_shop" << qint64(109) << "状态" << "已取消" << int(ColorRole::Danger);
    QTest::newRow("unknown status as its code") << "driver" << qint64(110) << "状态" << "on_hold" << text2;
    // Administrator layout: "-" for what is missing, the quote in yuan, the time as written.
    QTest::newRow("admin quote") << "admin" << qint64(104) << "报价" << "¥12,850.50" << int(ColorRole::Danger);
    // Colour follows the value as well as the column: a quote is drawn in Danger, the dash for a
    // missing one in Text2.
    QTest::newRow("admin no quote") << "admin" << qint64(101) << "报价" << "-" << text2;
    QTest::newRow("admin no shop") << "admin" << qint64(108) << "修理厂" << "-" << text2;
    QTest::newRow("admin reporter") << "admin" << qint64(102) << "驾驶员" << "李四" << -1;
    QTest::newRow("admin time") << "leader" << qint64(101) << "时间" << "2024-06-01 08:30" << -1;
    // Time is the exception among the administrator's columns: it stays blank where a missing shop
    // or quote shows a dash.
    QTest::newRow("admin empty time") << "admin" << qint64(109) << "时间" << "" << -1;
    QTest::newRow("admin absent time") << "admin" << qint64(110) << "时间" << "" << -1;
    // Default layouts: an empty cell for what is missing.
    QTest::newRow("driver no shop") << "driver" << qint64(108) << "修理厂" << "" << -1;
    QTest::newRow("driver shop") << "driver" << qint64(102) << "修理厂" << "矿区汽修中心" << text2;
    QTest::newRow("shop no reporter") << "repair_shop" << qint64(110) << "报修人" << "" << -1;
    QTest::newRow("shop reporter") << "repair_shop" << qint64(103) << "报修人" << "王五" << text2;
    QTest::newRow("no plate") << "driver" << qint64(110) << "车辆" << "" << -1;
    // The plate takes the main text colour, while the shop, reporter and fault cells take Text2.
    QTest::newRow("plate") << "dispatcher" << qint64(103) << "车辆" << "蒙K34567" << int(ColorRole::Text);
    QTest::newRow("fault") << "repair_shop" << qint64(105) << "故障描述" << "空调不制冷" << text2;
    QTest::newRow("detail button") << "admin" << qint64(105) << "操作" << "详情" << int(ColorRole::Bg);
}

// Reads one cell through the model's roles, without painting, and then checks the urgent tag over
// all rows of the same table. The second part is repeated for each data row, which covers the
// different layouts.
void OrderListsTest::cells()
{
    QFETCH(QString, roleKey);
    QFETCH(qint64, orderId);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(int, colorRole);
    OrderTable table(fixtureOrders(QStringLiteral("order_list.json")), roleKey, nullptr);
    const OrderTableModel& m = *table.model();
    const QModelIndex cell = m.index(rowOf(m, orderId), columnOf(m, column));
    // A wrong id or title gives -1 and so an invalid index, whose data reads as an empty text.
    // Without this check the rows that expect an empty cell would pass for the wrong reason.
    QVERIFY(cell.isValid());
    QCOMPARE(cell.data().toString(), text);
    if (colorRole >= 0)
        QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), AppColors::color(ColorRole(colorRole)));
    // What a screen reader hears: the text, or "无" for a blank or a dash.
    if (cell.column() != 0)
        QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), text.isEmpty() || text == u"-" ? QStringLiteral("无") : text);

    // The "急" tag follows the number of the urgent orders (101: 1, 104: 1.0) in every layout.
    for (int r = 0; r < m.rowCount(); ++r) {
        // The urgent orders are named by id instead of by the order's own flag, so a flag misread
        // from the fixture is caught as well.
        const bool urgent = m.order(r).id == 101 || m.order(r).id == 104;
        QCOMPARE(m.index(r, 0).data(OrderTableModel::UrgentRole).toBool(), urgent);
        // The tag is part of the accessible text of column 0, which is why the comparison above
        // leaves that column out.
        QCOMPARE(m.index(r, 0).data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(" 急")), urgent);
    }
}

void OrderListsTest::emptyListShowsTextWithoutHeader()
{
    OrderTable table({}, QStringLiteral("driver"), nullptr);
    table.resize(800, 400);
    table.show();
    QVERIFY(table.isEmptyShown());
    // Hiding the whole view takes its header away too, so no column titles stand above the text.
    QVERIFY(!table.view()->isVisible());
    auto* empty = table.findChild<EmptyState*>();
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->text(), QStringLiteral("暂无工单"));

    // Orders arriving later replace the text with the table, and back.
    table.setOrders(fixtureOrders(QStringLiteral("order_list.json")));
    QVERIFY(!table.isEmptyShown());
    QVERIFY(table.view()->horizontalHeader()->isVisible());
    // setOrders() replaces the list, so an empty one brings the text back; appendOrders() adds to
    // what is there.
    table.setOrders({});
    QVERIFY(table.isEmptyShown());
}

// Proves that scrolling is cheap by counting instead of timing: the rows worked out and the child
// widgets are counted before and after a walk through 1000 orders, and neither number may move.
void OrderListsTest::scrollingPaintsWithoutRebuildingRows()
{
    OrderTable table(manyOrders(1000), QStringLiteral("admin"), nullptr);
    table.resize(1200, 700);
    table.show();
    // The scroll range depends on the final viewport size, so the window has to be up before it is
    // read.
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QCOMPARE(table.model()->builtRows(), 1000);
    // Taken after the window is shown, so widgets made for the first display belong to the
    // baseline.
    const int widgets = int(table.findChildren<QWidget*>().size());

    QScrollBar* bar = table.view()->verticalScrollBar();
    // With nothing to scroll, the loop below would prove nothing.
    QVERIFY(bar->maximum() > 0);
    for (int step = 0; step <= 10; ++step) {
        // Multiplied before dividing: step / 10 in integers would be 0 until the last step. Step 0
        // is the top and step 10 exactly the maximum.
        bar->setValue(bar->maximum() * step / 10);
        table.grab(); // paints what is now in view
    }
    QCOMPARE(bar->value(), bar->maximum());
    // The last pixel line of the viewport belongs to row 999, the final order, so the end of the
    // list is reached with no gap below it.
    QCOMPARE(table.view()->rowAt(table.view()->viewport()->height() - 1), 999);
    // Scrolling only painted: no row worked out again, no widget made per row.
    QCOMPARE(table.model()->builtRows(), 1000);
    QCOMPARE(int(table.findChildren<QWidget*>().size()), widgets);

    // A further page appends its rows alone.
    table.appendOrders(manyOrders(20));
    // The 20 added orders repeat ids 1000 to 1019, and the model still counts them as rows of
    // their own. A full rebuild would bring the count to 2020 instead of 1020.
    QCOMPARE(table.model()->rowCount(), 1020);
    QCOMPARE(table.model()->builtRows(), 1020);
}

void OrderListsTest::narrowViewportScrollsSideways()
{
    OrderTable table(fixtureOrders(QStringLiteral("order_list.json")), QStringLiteral("admin"), nullptr);
    // The width below which the columns stop shrinking. At 600 pixels they keep 970 and the rest
    // is reached by scrolling; at 1300 they stretch to the viewport.
    table.setMinimumTableWidth(970);
    table.show();
    // Resized after show(), so the columns have to follow a live change of size in both
    // directions.
    table.resize(600, 400);
    QHeaderView* header = table.view()->horizontalHeader();
    QCOMPARE(header->length(), 970);
    QVERIFY(table.view()->horizontalScrollBar()->maximum() > 0);
    table.resize(1300, 400);
    QCOMPARE(header->length(), table.view()->viewport()->width());
    QCOMPARE(table.view()->horizontalScrollBar()->maximum(), 0);
}

void OrderListsTest::chipSendsItsStatus_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("status");
    QTest::newRow("own: dispatcher approval, two codes in one request")
        << "/repair/my-orders" << "调度审批" << "pending_dispatcher,pending_dispatcher_review";
    // The same chip means different things on the two pages: here "维修中" gathers three codes, on
    // the shop page it sends "repairing" alone.
    QTest::newRow("own: repairing gathers three") << "/repair/my-orders" << "维修中" << "approved,repairing,completed";
    // "已完成" stands for "accepted". The code "completed" falls under "维修中" on this page and under
    // "待验收" on the shop's.
    QTest::newRow("own: done means accepted") << "/repair/my-orders" << "已完成" << "accepted";
    QTest::newRow("own: section approval") << "/repair/my-orders" << "处室审批" << "pending_dept_approval";
    QTest::newRow("shop: approved") << "/repair/shop-orders" << "已通过" << "approved";
    QTest::newRow("shop: awaiting acceptance") << "/repair/shop-orders" << "待验收" << "completed";
    QTest::newRow("shop: repairing alone") << "/repair/shop-orders" << "维修中" << "repairing";
}

void OrderListsTest::chipSendsItsStatus()
{
    QFETCH(QString, location);
    QFETCH(QString, chip);
    QFETCH(QString, status);
    ListPageEnv env(listRoutes());
    const QString path = location == u"/repair/my-orders" ? kMine : kShop;
    env.server.on("GET", path, FakeResponse::json(fixtureBytes(QStringLiteral("order_list.json"))));
    // Both pages are handled as StatusOrderListPage, so one body covers the chips of either.
    auto* page = env.open<StatusOrderListPage>(location);
    QVERIFY(page);
    // "全部" first: no status parameter.
    QTRY_COMPARE(page->listArea()->state(), AsyncView::State::Data);
    QCOMPARE(sentStatuses(env.server, path), QStringList{"<none>"});

    QTest::mouseClick(page->chips()->chip(chip), Qt::LeftButton);
    // Comparing the whole list of requests also shows that several codes travel as one
    // comma-separated parameter: "维修中" adds one entry, not three.
    QTRY_COMPARE(sentStatuses(env.server, path), QStringList({"<none>", status}));
    QCOMPARE(page->selectedValue(), std::optional<QString>(status));
    QVERIFY(page->chips()->chip(chip)->isChecked());
    // Tapping the selected chip again changes nothing.
    QTest::mouseClick(page->chips()->chip(chip), Qt::LeftButton);
    // Lets a request that was wrongly queued go out before the count; without it the check could
    // pass too early.
    QCoreApplication::processEvents();
    QCOMPARE(env.server.count("GET", path), 2);
}

void OrderListsTest::switchingBackShowsCachedList()
{
    ListPageEnv env(listRoutes());
    const QByteArray all = fixtureBytes(QStringLiteral("order_list.json"));
    env.server.on("GET", kShop, FakeResponse::json(all));
    // This reply applies to status=rejected and holds a single order, so the row count tells which
    // list is on screen: 10 for "全部", 1 for "已驳回".
    env.server.on("GET", kShop,
                  FakeResponse::json(R"({"code":200,"data":[{"id":7,"order_no":"R7","status":"rejected"}]})"),
                  {{"status", "rejected"}});
    auto* page = env.open<ShopOrdersPage>(QStringLiteral("/repair/shop-orders"));
    QTRY_COMPARE(page->table()->model()->rowCount(), 10);
    // The shop's "全部" lists orders waiting for the dispatcher, which have no chip of their own.
    QVERIFY(rowOf(*page->table()->model(), 101) >= 0);

    QTest::mouseClick(page->chips()->chip(QStringLiteral("已驳回")), Qt::LeftButton);
    QTRY_COMPARE(page->table()->model()->rowCount(), 1);
    QTest::mouseClick(page->chips()->chip(QStringLiteral("全部")), Qt::LeftButton);
    // At once, from the cache.
    QCOMPARE(page->listArea()->state(), AsyncView::State::Data);
    // Compared without waiting, so a list that had to be fetched first would fail here.
    QCOMPARE(page->table()->model()->rowCount(), 10);
    QTest::mouseClick(page->chips()->chip(QStringLiteral("已驳回")), Qt::LeftButton);
    QCOMPARE(page->table()->model()->rowCount(), 1);
    QCoreApplication::processEvents();
    // Four lists shown, two requests: the second visit to each chip was served from the cache.
    QCOMPARE(sentStatuses(env.server, kShop), QStringList({"<none>", "rejected"}));

    // Invalidated meanwhile (an order event): fetched again when shown.
    env.store.invalidate(shopOrdersProvider);
    QTest::mouseClick(page->chips()->chip(QStringLiteral("全部")), Qt::LeftButton);
    // Invalidating reaches both cached lists. The one on screen, "已驳回", is fetched again first,
    // and "全部" follows when its chip is clicked.
    QTRY_COMPARE(sentStatuses(env.server, kShop), QStringList({"<none>", "rejected", "rejected", "<none>"}));
}

void OrderListsTest::failureOffersRetryAndF5()
{
    ListPageEnv env(listRoutes());
    // Replies are used up in order, one per request. The two failures carry different texts, so
    // the second can be told from the first still standing on screen.
    env.server.onSequence("GET", kMine,
                          {FakeResponse::json(R"({"code":500,"msg":"服务器繁忙"})"),
                           FakeResponse::json(R"({"code":500,"msg":"数据库超时"})"),
                           FakeResponse::json(fixtureBytes(QStringLiteral("order_list.json")))});
    auto* page = env.open<MyOrdersPage>(QStringLiteral("/repair/my-orders"));
    QTRY_COMPARE(page->listArea()->state(), AsyncView::State::Error);
    // The server's own message follows a fixed prefix.
    QCOMPARE(page->listArea()->errorText(), QStringLiteral("加载失败: 服务器繁忙"));
    QVERIFY(page->listArea()->retryButton()->isVisible());

    QTest::mouseClick(page->listArea()->retryButton(), Qt::LeftButton);
    // Checked without waiting: the click itself must replace the error with the loading state.
    QCOMPARE(page->listArea()->state(), AsyncView::State::Loading);
    QTRY_COMPARE(page->listArea()->errorText(), QStringLiteral("加载失败: 数据库超时"));

    // F5 from the error view does the same.
    page->listArea()->retryButton()->setFocus();
    // The key goes to the button inside the error view, so the shortcut has to work while a child
    // of the page has the focus.
    QTest::keyClick(page->listArea()->retryButton(), Qt::Key_F5);
    QTRY_COMPARE(page->listArea()->state(), AsyncView::State::Data);
    QCOMPARE(page->table()->model()->rowCount(), 10);
    // First load, retry button and F5 make one request each; nothing is repeated on its own.
    QCOMPARE(env.server.count("GET", kMine), 3);
}

// Opens five orders by five routes (a plain cell, the action cell, the Return key, and two
// accessibility actions) and goes back after the first four, so each opening starts from the list.
void OrderListsTest::rowsOpenTheDetailPage()
{
    ListPageEnv env(listRoutes());
    env.server.on("GET", kMine, FakeResponse::json(fixtureBytes(QStringLiteral("order_list.json"))));
    auto* page = env.open<MyOrdersPage>(QStringLiteral("/repair/my-orders"));
    QTRY_COMPARE(page->table()->model()->rowCount(), 10);
    OrderTable* table = page->table();
    const OrderTableModel& m = *table->model();

    clickRow(table, rowOf(m, 103), columnOf(m, QStringLiteral("故障描述")));
    QCOMPARE(env.router->pageLocations(), QStringList({"/home", "/repair/my-orders", "/repair/detail/103"}));
    // Back returns to the list as it was, without fetching again.
    QVERIFY(env.router->pop());
    // The same page object is back on top, not a new one built for the location.
    QCOMPARE(env.router->currentPage(), page);
    QVERIFY(page->appBar()->backButton()->isVisible());

    clickRow(table, rowOf(m, 107), columnOf(m, QStringLiteral("操作")));
    QCOMPARE(env.router->location(), QStringLiteral("/repair/detail/107"));
    env.router->pop();

    table->view()->setFocus();
    // Return acts on the current index, so the row is chosen here without a click.
    table->view()->setCurrentIndex(m.index(rowOf(m, 110), 0));
    QTest::keyClick(table->view(), Qt::Key_Return);
    QCOMPARE(env.router->location(), QStringLiteral("/repair/detail/110"));
    env.router->pop();

    // To screen readers a row is one item that says its cells: its own action opens it as a
    // click does, and so does its "详情" button.
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(table->view());
    // One child per order, not per cell as in a stock table view, so a model row number can be
    // used as the child number.
    QCOMPARE(rows->childCount(), 10);
    QAccessibleInterface* row = rows->child(rowOf(m, 105));
    QVERIFY(row->text(QAccessible::Name).startsWith(u"工单号 "));
    // The button's label is kept out of the row's name, since it is offered as an action and as a
    // child of its own.
    QVERIFY(!row->text(QAccessible::Name).contains(u"详情"));
    QCOMPARE(row->actionInterface()->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), "详情"}));
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(env.router->location(), QStringLiteral("/repair/detail/105"));
    env.router->pop();
    // The button is the first child of its row.
    QAccessibleInterface* detail = rows->child(rowOf(m, 106))->child(0);
    QCOMPARE(detail->text(QAccessible::Name), QStringLiteral("详情"));
    detail->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(env.router->location(), QStringLiteral("/repair/detail/106"));
    // Five openings and the returns between them cost no request beyond the first load.
    QCOMPARE(env.server.count("GET", kMine), 1);
}

// Uses empty lists, so the button is shown to be there even when there are no orders.
void OrderListsTest::reportButtonOnOwnPageOnly()
{
    ListPageEnv env(listRoutes());
    env.server.on("GET", kMine, FakeResponse::json(R"({"code":200,"data":[]})"));
    env.server.on("GET", kShop, FakeResponse::json(R"({"code":200,"data":[]})"));
    auto* mine = env.open<MyOrdersPage>(QStringLiteral("/repair/my-orders"));
    QTRY_VERIFY(mine->table()->isEmptyShown());
    QCOMPARE(mine->appBar()->title(), QStringLiteral("我的报修"));
    QVERIFY(mine->reportButton()->isVisible());
    QCOMPARE(mine->reportButton()->accessibleName(), QStringLiteral("故障报修"));
    QTest::mouseClick(mine->reportButton(), Qt::LeftButton);
    QCOMPARE(env.router->location(), QStringLiteral("/repair/report"));

    auto* shop = env.open<ShopOrdersPage>(QStringLiteral("/repair/shop-orders"));
    QCOMPARE(shop->appBar()->title(), QStringLiteral("我的工单"));
    // The search is limited to the shop page's own children, so a button on the other page can't
    // affect it.
    QVERIFY(shop->findChildren<QToolButton*>(QStringLiteral("reportFaultButton")).isEmpty());
}

void OrderListsTest::renderPages()
{
    ListPageEnv env(listRoutes());
    const QByteArray orders = fixtureBytes(QStringLiteral("order_list.json"));
    env.server.on("GET", kMine, FakeResponse::json(orders));
    env.server.on("GET", kShop, FakeResponse::json(orders));
    auto* mine = env.open<MyOrdersPage>(QStringLiteral("/repair/my-orders"));
    // Waits for the rows, so the picture shows a filled list and not the loading state.
    QTRY_COMPARE(mine->table()->model()->rowCount(), 10);
    // Checks that the picture was written, not what it looks like.
    QVERIFY(QFile::exists(env.snapshot(QStringLiteral("repair_my_orders"))));
    auto* shop = env.open<ShopOrdersPage>(QStringLiteral("/repair/shop-orders"));
    QTRY_COMPARE(shop->table()->model()->rowCount(), 10);
    QVERIFY(QFile::exists(env.snapshot(QStringLiteral("repair_shop_orders"))));
}

// The test class carries Q_OBJECT inside a .cpp, so the .moc include below must follow it; without
// it the class has no meta-object to link or to find its test slots by.
VARDELO_TEST_MAIN(OrderListsTest)
#include "order_lists_test.moc"
