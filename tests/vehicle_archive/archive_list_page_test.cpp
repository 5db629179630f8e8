/*
 * Drives the vehicle archive list page through a fake HTTP server and checks what a user sees,
 * which requests go out and where clicks lead. Each test builds its own ArchivePageWorld, which
 * registers the server's default answers, starts the app for one role and window width, and stops
 * it again on destruction. A test then opens the page, acts through widgets or the store, and
 * waits on conditions, because answers arrive asynchronously. Answers registered later on the same
 * path replace the defaults, so a test must set them before the action that sends the request.
 * Checks that something did not happen come after settle(), which gives a stray request time to
 * show up.
 */
#include "support/test_main.h"

#include "widgets/ui/interface_timer.h"

#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/clock.h"
#include "pages/vehicle_archive/archive_list_page.h"
#include "pages/vehicle_archive/bind_driver_dialog.h"
#include "providers/admin_provider.h"
#include "providers/auth_provider.h"
#include "providers/vehicle_archive_provider.h"
#include "services/file_saver_io.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/snacks.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>
#include <nlohmann/json.hpp>

namespace {

// Splices the payload in as it stands, so it must already be valid JSON: "[]" becomes
// {"code":200,"data":[]}.
QByteArray archivePageOk(const QByteArray& data)
{
    return R"({"code":200,"data":)" + data + "}";
}

// Three cards: 40 engine hours left of 500 (breathes) on a fleet vehicle, 60 left (quiet) on
// an entry without one, and a plate with a slash and a blank.
const QByteArray kArchivePageList = R"([
  {"id":1,"vehicle_id":3,"plate_number":"蒙A·003","department":"运输队","vehicle_type":"挖掘机","maintenance_interval":500,"next_maintenance_hours":1000,"current_hours":960},
  {"id":2,"vehicle_id":0,"plate_number":"蒙A·004","department":"运输队","vehicle_type":"装载机","maintenance_interval":500,"next_maintenance_hours":1000,"current_hours":940,"vehicle_status":"repairing"},
  {"id":3,"vehicle_id":7,"plate_number":"A/1 x","vehicle_type":"随车吊 A&B","maintenance_interval_months":1,"next_maintenance_date":"2031-01-01"}
])";

// Answers true at once without opening anything, so a finished export brings up no file manager on
// the machine running the tests.
class NoRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString) override { co_return true; }
};

// Takes the place of the pages the list leads to. The label joins the raw location and the decoded
// path parameter with a bar, so one text shows both sides of the escaping:
// "/vehicle-archive/detail/A%2F1%20x|A/1 x".
QWidget* echoPage(const PageContext& ctx)
{
    auto* label = new QLabel(ctx.location + QStringLiteral("|") + ctx.params.value(QStringLiteral("plateNumber")));
    label->setObjectName(QStringLiteral("echo"));
    return label;
}

// The default answers hold three archives, two departments, two types, one driver and one vehicle;
// the counts and ids expected in the tests come from here. They are registered before start(), so
// a request made during startup already finds its answer.
struct ArchivePageWorld : testsupport::PageWorld {
    // QTemporaryDir deletes its directory when destroyed, and a member of the derived struct is
    // destroyed before the PageWorld base. The destructor therefore has to stop the world itself,
    // ahead of both.
    QTemporaryDir downloads;

    explicit ArchivePageWorld(const QString& role, int width = 900)
    {
        server.on("GET", "/api/vehicle-archives/list", FakeResponse::json(archivePageOk(kArchivePageList)));
        server.on("GET", "/api/vehicle-archives/departments", FakeResponse::json(archivePageOk(R"(["运输队","采掘队"])")));
        server.on("GET", "/api/vehicle-archives/vehicle-types", FakeResponse::json(archivePageOk(R"(["挖掘机","装载机"])")));
        server.on("GET", "/api/admin/users",
                  FakeResponse::json(archivePageOk(R"([{"id":11,"name":"张三","phone":"13900000011","role":"driver"}])")));
        server.on("GET", "/api/vehicles", FakeResponse::json(archivePageOk(R"([{"id":3,"plate_number":"蒙A·003"}])")));
        server.on("POST", "/api/admin/vehicles/bind", FakeResponse::json(R"({"code":200,"msg":"绑定成功"})"));
        start({.role = role,
               .features = {registerAdminFeature, registerVehicleArchiveFeature},
               .routes = {testsupport::pageRoute<ArchiveListPage>(QStringLiteral("/vehicle-archive/list")),
                          RouteDef::page(QStringLiteral("/vehicle-archive/add"), echoPage),
                          RouteDef::page(QStringLiteral("/vehicle-archive/detail/:plateNumber"), echoPage,
                                         QStringLiteral("vehicle-archive-detail")),
                          RouteDef::page(QStringLiteral("/inspection/machine-telemetry/:vehicleId"), echoPage)},
               .size = {width, 720},
               .user = {.id = 3, .phone = QStringLiteral("13800000003")}});
        // Exports land in the temporary directory, where a test can read the file back by its path
        // and nothing reaches the user's own folders.
        app->fileSaver().init(std::make_unique<DesktopFileSaver>(&platform.shareSheet, downloads.path(),
                                                                 std::make_shared<NoRevealer>()));
    }
    // The downloads stay until the pages that save there are gone.
    ~ArchivePageWorld() { stop(); }

    // Returns null when another page is on top or the world does not settle, so callers check the
    // result before using it. The wait ends as soon as the list leaves Loading, which means an
    // Error state counts as opened too. It does not look at the two dropdowns; tests that use them
    // wait for their stacks as well.
    ArchiveListPage* open()
    {
        router->push(QStringLiteral("/vehicle-archive/list"));
        auto* page = qobject_cast<ArchiveListPage*>(router->currentPage());
        if (page)
            waitUntil([page] { return page->listView()->state() != AsyncView::State::Loading; });
        return settle() ? page : nullptr;
    }

    void resize(int width)
    {
        window->resize(width, 720);
        router->resize(window->size());
        settle();
    }

    // Adds the "/api" prefix itself, so callers pass the path without it, unlike calls made
    // directly on server.
    int count(const QByteArray& method, const QString& path) const { return server.count(method, "/api" + path); }
    // The list requests so far in the order sent: index 0 is the load on opening, and a growing
    // size tells that the page fetched again.
    QList<FakeRequest> lists() const { return server.requests("GET", "/api/vehicle-archives/list"); }
};

// Works in viewport coordinates, as cardRect does. The plain click lands 20 pixels left of the
// centre and 8 below it, a spot that has to stay outside sensorRect, or a click meant for the card
// would open the telemetry page instead. The sensor spot is computed from the card alone, so it
// can be clicked even where no icon is drawn.
void clickCard(ArchiveGridView* grid, int row, bool onSensor = false)
{
    const QRect card = grid->cardRect(row);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      onSensor ? ArchiveGridView::sensorRect(card).center() : card.center() + QPoint(-20, 8));
}

// Picks an entry as a user would. The box must already be filled, so callers first wait for its
// stack to reach index 1. A missing text fails the test but returns only from this helper, and the
// calling test runs on.
void choose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // signal is sent by hand.
    Q_EMIT box->activated(index);
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds a slot from the one of the same
// name ending in _data, once for each row. Renaming one of such a pair without the other cuts the
// test off from its rows.
class ArchiveListPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gridColumnsFollowThePageWidth_data();
    void gridColumnsFollowThePageWidth();
    void roleDecidesSensorsAddAndBind_data();
    void roleDecidesSensorsAddAndBind();
    void cardAndSensorOpenTheirPagesWithThePlateWhole();
    void onlyDueCardsBreatheOnOnePulse();
    void backToAllTypesReusesTheCachedUnfilteredList();
    void dropdownsShowLabelSpinnerAndFailure();
    void listFailureAndEmptyList();
    void refreshReloadsListAndChoices();
    void updateReloadsTheFilteredListOnScreen();
    void exportPostsOnlyChosenFilters_data();
    void exportPostsOnlyChosenFilters();
    void exportTellsSavedPathOrFailure_data();
    void exportTellsSavedPathOrFailure();
    void bindingNeedsBothChoices();
    void bindingRefreshesOnlyTheUnfilteredList();
    void bindingRefusalAndLoadFailure();
};

// 599 and 600 sit on either side of the switch from two to four columns; 1280 shows that a wider
// page gets no further columns.
void ArchiveListPageTest::gridColumnsFollowThePageWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("599") << 599 << 2;
    QTest::newRow("600") << 600 << 4;
    QTest::newRow("1280") << 1280 << 4;
}

// The page must be exactly as wide as the window, otherwise the rows would not test the boundary
// they name.
void ArchiveListPageTest::gridColumnsFollowThePageWidth()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    ArchivePageWorld w(QStringLiteral("dispatcher"), width);
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->width(), width);
    QCOMPARE(page->grid()->columns(), columns);
    const QRect first = page->grid()->cardRect(0);
    const QRect second = page->grid()->cardRect(1);
    QCOMPARE(second.top(), first.top()); // side by side
    // With four columns a card has a fixed height of 56; with two its height follows its width.
    if (columns == 4) {
        QCOMPARE(first.height(), 56);
        QCOMPARE(page->grid()->cardRect(2).top(), first.top());
    } else {
        // The ratio is taken in double, since integer division would cut it to 3. The tolerance
        // absorbs rounding to whole pixels: 280 by 80 gives 3.5 and 280 by 82 gives about 3.41,
        // which still passes, while 280 by 83 gives about 3.37 and fails.
        QVERIFY(qAbs(double(first.width()) / first.height() - 3.5) < 0.1);
        QVERIFY(page->grid()->cardRect(2).top() > first.top()); // the third wraps
    }
    // The width is part of the name, so the three rows do not overwrite each other's picture.
    w.snapshot(QStringLiteral("archive_list_%1").arg(width));
}

// The approver column governs the sensor icon, the manages column the add and bind buttons. Leader
// is the row that keeps the two apart: it sees sensors but may neither add nor bind.
void ArchiveListPageTest::roleDecidesSensorsAddAndBind_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("approver");
    QTest::addColumn<bool>("manages");
    QTest::newRow("driver") << "driver" << false << false;
    QTest::newRow("repair shop") << "repair_shop" << false << false;
    QTest::newRow("leader") << "leader" << true << false;
    QTest::newRow("dispatcher") << "dispatcher" << true << true;
    QTest::newRow("dept_leader") << "dept_leader" << true << true;
    QTest::newRow("ops") << "ops" << true << true;
}

void ArchiveListPageTest::roleDecidesSensorsAddAndBind()
{
    QFETCH(QString, role);
    QFETCH(bool, approver);
    QFETCH(bool, manages);
    ArchivePageWorld w(role);
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    // The icon needs both an approving role and a linked vehicle. Row 1 has vehicle id 0 and stays
    // without it for every role.
    QCOMPARE(page->grid()->showsSensor(0), approver); // vehicle 3
    QVERIFY(!page->grid()->showsSensor(1));           // vehicle_id 0
    QCOMPARE(page->grid()->showsSensor(2), approver); // vehicle 7
    QCOMPARE(page->addButton()->isVisible(), manages);
    QCOMPARE(page->bindButton()->isVisible(), manages);
    QCOMPARE(page->addButton()->accessibleName(), QString("添加车辆"));
    QCOMPARE(page->bindButton()->accessibleName(), QString("绑定驾驶员"));
    QCOMPARE(page->model()->index(2, 0).data(Qt::AccessibleTextRole).toString(), QString("A/1 x"));
    if (manages) {
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return w.router->location() == "/vehicle-archive/add"; }));
        // The list has to be on top again before the card click below can reach its grid.
        w.router->pop();
        w.settle();
    }
    // Where no icon shows, its place opens the card like the rest of it.
    clickCard(page->grid(), 1, true);
    QVERIFY(w.waitUntil([&] { return w.router->location().startsWith("/vehicle-archive/detail/"); }));
}

// Uses the third card, whose plate "A/1 x" and type with an ampersand break any link that is put
// together without escaping.
void ArchiveListPageTest::cardAndSensorOpenTheirPagesWithThePlateWhole()
{
    ArchivePageWorld w(QStringLiteral("leader"));
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    clickCard(page->grid(), 2);
    QVERIFY(w.waitUntil([&] { return w.router->location() != "/vehicle-archive/list"; }));
    // Unescaped, the slash would split the plate into two path segments, and the location would no
    // longer fit the route's single :plateNumber.
    QCOMPARE(w.router->location(), QString("/vehicle-archive/detail/A%2F1%20x"));
    auto* echo = qobject_cast<QLabel*>(w.router->currentPage());
    QVERIFY(echo);
    // The page receives the plate decoded, exactly as the archive holds it.
    QVERIFY(echo->text().endsWith("|A/1 x"));
    w.router->pop();
    w.settle();

    clickCard(page->grid(), 2, true);
    QVERIFY(w.waitUntil([&] { return w.router->location() != "/vehicle-archive/list"; }));
    // The path carries the vehicle id, 7, and not the archive id, 3. The ampersand in the type
    // must travel as %26, or the query would end the value there and start a new parameter.
    QCOMPARE(w.router->location(),
             QString("/inspection/machine-telemetry/7?plate=A%2F1%20x&type=%E9%9A%8F%E8%BD%A6%E5%90%8A%20A%26B"));
    // The three are the page the list was pushed onto, the list and the telemetry page; a detail
    // page opened by the same click would make four.
    QCOMPARE(w.router->pageLocations().size(), 3); // the telemetry page alone, no detail page under it
    // These marks stay as they are in a query value, and a missing type still leaves its key with
    // nothing after it.
    QCOMPARE(ArchiveListPage::telemetryLocation(VehicleArchive{.vehicleId = 1, .plateNumber = "a!(b)*'~"}),
             QString("/inspection/machine-telemetry/1?plate=a!(b)*'~&type="));

    // Keyboard: Enter on the current card opens it.
    w.router->pop();
    w.settle();
    page->grid()->setFocus();
    page->grid()->setCurrentIndex(page->model()->index(0, 0));
    QTest::keyClick(page->grid(), Qt::Key_Return);
    QVERIFY(w.waitUntil([&] { return w.router->location() == QString("/vehicle-archive/detail/%E8%92%99A%C2%B7003"); }));
}

// A single animation drives all alerting cards through the grid, and it only advances while the
// list is the page on top.
void ArchiveListPageTest::onlyDueCardsBreatheOnOnePulse()
{
    ArchivePageWorld w(QStringLiteral("driver"));
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    // 40 hours left of 500 breathes, 60 does not; the far date does not.
    QCOMPARE(page->model()->alertRows(), QList<int>{0});
    QCOMPARE(page->model()->index(0, 0).data(ArchiveCardModel::AlertRole).toBool(), true);
    QVariantAnimation* pulse = page->pulseAnimation();
    // Stepped on the interface's frames while the page is on screen.
    auto* frames = page->findChild<InterfaceTimer*>(QStringLiteral("animationFrames"));
    QVERIFY(frames && frames->isTicking());
    // In Qt a loop count of -1 repeats until the animation is stopped.
    QCOMPARE(pulse->loopCount(), -1);
    // The value climbs from 0 to 1 over 700 ms and falls back over the next 700. The last point is
    // 1399 because a 1400 ms loop would already start over at 1400; on a straight ramp it gives
    // 1/700, about 0.0014, well inside the 0.01 allowed.
    const std::pair<int, double> points[] = {{0, 0.0}, {350, 0.5}, {700, 1.0}, {1050, 0.5}, {1399, 0.0}};
    for (const auto& [ms, value] : points) {
        pulse->setCurrentTime(ms);
        QVERIFY2(qAbs(pulse->currentValue().toDouble() - value) < 0.01, qPrintable(QString::number(ms)));
        // No wait comes in between: the grid must take over the new value as soon as the animation
        // changes.
        QCOMPARE(page->grid()->pulse(), pulse->currentValue().toReal());
    }
    w.snapshot(QStringLiteral("archive_list_alerting"));

    // Covered by another page, the pulse rests; back on top, it runs again.
    clickCard(page->grid(), 1);
    QVERIFY(w.waitUntil([&] { return !frames->isTicking(); }));
    // Stopped frames alone do not prove a resting pulse, so the time is noted and compared again
    // after settling.
    const int held = pulse->currentTime();
    w.settle();
    QCOMPARE(pulse->currentTime(), held);
    w.router->pop();
    QVERIFY(w.waitUntil([&] { return frames->isTicking(); }));
    QVERIFY(w.waitUntil([&] { return pulse->currentTime() != held; }));
}

// Lists are cached by filter. The "all" entry leads back to the empty filter the page opened with,
// so its list is still at hand.
void ArchiveListPageTest::backToAllTypesReusesTheCachedUnfilteredList()
{
    ArchivePageWorld w(QStringLiteral("dispatcher"));
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(w.lists().size(), 1);
    // Without a filter the request carries no query at all, not parameters with empty values.
    QVERIFY(w.lists()[0].query.isEmpty());

    // The stack beside each filter shows the spinner at index 0, the filled dropdown at 1 and the
    // failure label at 2.
    QVERIFY(w.waitUntil([&] { return page->typeStack()->currentIndex() == 1; }));
    choose(page->typeBox(), "装载机");
    QCOMPARE(page->filter(), (ArchiveFilter{std::nullopt, QString("装载机")}));
    QVERIFY(w.waitUntil([&] { return w.lists().size() == 2; }));
    QCOMPARE(w.lists()[1].queryValue("vehicle_type"), QString("装载机"));
    QVERIFY(!w.lists()[1].query.hasQueryItem("department"));
    QCOMPARE(page->typeBox()->currentText(), QString("装载机"));

    choose(page->typeBox(), "全部车型");
    QCOMPARE(page->filter(), ArchiveFilter{});
    // The "all" entry does not stay selected: the box returns to no selection, so the placeholder
    // names the filter again.
    QCOMPARE(page->typeBox()->currentIndex(), -1);
    QCOMPARE(page->typeBox()->placeholderText(), QString("车型"));
    w.settle();
    QCOMPARE(page->listView()->state(), AsyncView::State::Data);
    QCOMPARE(page->model()->rowCount(), 3);
    QCOMPARE(w.lists().size(), 2); // the cached list, no new request
}

// Pushes the page itself instead of using open(), which would wait and settle, so that the spinner
// can be seen first. The two choice lists load independently: one is held back while the other
// fails.
void ArchiveListPageTest::dropdownsShowLabelSpinnerAndFailure()
{
    ArchivePageWorld w(QStringLiteral("dispatcher"));
    // The departments answer is held until the gate opens, which keeps the spinner up for as long
    // as the test needs it.
    const auto departments = FakeGate::create();
    w.server.on("GET", "/api/vehicle-archives/departments", FakeResponse::json(archivePageOk("[]")).heldBy(departments));
    w.server.on("GET", "/api/vehicle-archives/vehicle-types", FakeResponse::empty(404));
    w.router->push(QStringLiteral("/vehicle-archive/list"));
    auto* page = qobject_cast<ArchiveListPage*>(w.router->currentPage());
    QVERIFY(page);
    QCOMPARE(page->departmentStack()->currentIndex(), 0); // spinner
    QVERIFY(w.waitUntil([&] { return page->typeStack()->currentIndex() == 2; }));
    auto* failed = qobject_cast<QLabel*>(page->typeStack()->currentWidget());
    QVERIFY(failed);
    QCOMPARE(failed->text(), QString("加载失败"));
    QCOMPARE(page->departmentStack()->currentIndex(), 0); // still the spinner
    departments->open();
    QVERIFY(w.waitUntil([&] { return page->departmentStack()->currentIndex() == 1; }));
    QComboBox* box = page->departmentBox();
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->placeholderText(), QString("部门"));
    QCOMPARE(box->accessibleName(), QString("部门"));
    // Even an empty choice list offers the "all" entry.
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->itemText(0), QString("全部部门"));
    // The list is unaffected by a failed choice list.
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));

    w.server.on("GET", "/api/vehicle-archives/departments", FakeResponse::json(archivePageOk(R"(["运输队","采掘队"])")));
    page->refreshButton()->trigger();
    // The "all" entry plus the two departments make three. This also shows that a refresh asks for
    // the choices again and not just for the list.
    QVERIFY(w.waitUntil([&] { return page->departmentBox()->count() == 3; }));
    QCOMPARE(page->departmentBox()->itemText(1), QString("运输队"));
    QCOMPARE(page->departmentBox()->itemText(2), QString("采掘队"));
}

// The answer arrives with code 200, but its id is the string "7" where a number belongs, and that
// puts the whole list in the error state.
void ArchiveListPageTest::listFailureAndEmptyList()
{
    ArchivePageWorld w(QStringLiteral("dispatcher"));
    w.server.on("GET", "/api/vehicle-archives/list", FakeResponse::json(archivePageOk(R"([{"id":"7"}])")));
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->listView()->state(), AsyncView::State::Error);
    QVERIFY(page->listView()->errorText().startsWith("加载失败: "));
    // The filters stay usable after a failed list, which is the way out taken next: another filter
    // means a new request.
    QVERIFY(page->departmentBox()->isEnabled());

    w.server.on("GET", "/api/vehicle-archives/list", FakeResponse::json(archivePageOk("[]")));
    QVERIFY(w.waitUntil([&] { return page->departmentStack()->currentIndex() == 1; }));
    choose(page->departmentBox(), "运输队");
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    QVERIFY(page->emptyState()->isVisible());
    QCOMPARE(page->emptyState()->text(), QString("暂无车辆"));
    QVERIFY(page->emptyAddButton()->isVisible());
    QTest::mouseClick(page->emptyAddButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.router->location() == "/vehicle-archive/add"; }));
}

// F5 reloads what is on screen: the list under the current filter and both choice lists. The third
// list request must be the filtered one; had the cached unfiltered list been reloaded too, there
// would be four.
void ArchiveListPageTest::refreshReloadsListAndChoices()
{
    ArchivePageWorld w(QStringLiteral("driver"));
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    QVERIFY(w.waitUntil([&] { return page->departmentStack()->currentIndex() == 1; }));
    choose(page->departmentBox(), "运输队");
    QVERIFY(w.waitUntil([&] { return w.lists().size() == 2; }));
    QTest::keyClick(page, Qt::Key_F5);
    QVERIFY(w.waitUntil([&] {
        return w.lists().size() == 3 && w.count("GET", "/vehicle-archives/departments") == 2
               && w.count("GET", "/vehicle-archives/vehicle-types") == 2;
    }));
    QCOMPARE(w.lists()[2].queryValue("department"), QString("运输队"));
    w.settle();
    QCOMPARE(w.lists().size(), 3); // the unfiltered member was not reloaded
    QCOMPARE(page->departmentBox()->currentText(), QString("运输队"));
}

// The change is made through the store's actions and not through the page, so the page has to
// notice it by itself. The filtered list must be fetched again, not just the unfiltered one.
void ArchiveListPageTest::updateReloadsTheFilteredListOnScreen()
{
    ArchivePageWorld w(QStringLiteral("dispatcher"));
    // The star stands for the plate, which is the last part of the path.
    w.server.on("PUT", "/api/vehicle-archives/*", FakeResponse::json(R"({"code":200})"));
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    // The type choices may still be on their way when the list is shown.
    QVERIFY(w.waitUntil([&] { return page->typeStack()->currentIndex() == 1; }));
    choose(page->typeBox(), "挖掘机");
    QVERIFY(w.waitUntil([&] { return w.lists().size() == 2; }));
    VehicleArchiveActions& actions = w.store->read(vehicleArchiveActionsProvider);
    const auto out = testsupport::outcomeOf(actions.update(QStringLiteral("蒙A·003"), Json::object()));
    QVERIFY(out.value && out.value->isDone());
    QVERIFY(w.waitUntil([&] { return w.lists().size() == 3; }));
    QCOMPARE(w.lists()[2].queryValue("vehicle_type"), QString("挖掘机"));
}

// The expected body holds a key only for a filter that was chosen; with none it is an empty
// object.
void ArchiveListPageTest::exportPostsOnlyChosenFilters_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("body");
    QTest::newRow("none") << "" << "" << "{}";
    QTest::newRow("department only") << "运输队" << "" << R"({"department":"运输队"})";
    QTest::newRow("both") << "采掘队" << "挖掘机" << R"({"department":"采掘队","vehicle_type":"挖掘机"})";
}

void ArchiveListPageTest::exportPostsOnlyChosenFilters()
{
    QFETCH(QString, department);
    QFETCH(QString, type);
    QFETCH(QString, body);
    ArchivePageWorld w(QStringLiteral("driver"));
    w.server.on("POST", "/api/vehicle-archives/export-xlsx", FakeResponse::bytes("PK\x03\x04xlsx", "application/octet-stream"));
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    // Both dropdowns must be filled first, since choose() looks its entry up at once.
    QVERIFY(w.waitUntil([&] { return page->departmentStack()->currentIndex() == 1 && page->typeStack()->currentIndex() == 1; }));
    if (!department.isEmpty())
        choose(page->departmentBox(), department);
    if (!type.isEmpty())
        choose(page->typeBox(), type);
    QTest::mouseClick(page->exportButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.count("POST", "/vehicle-archives/export-xlsx") == 1; }));
    const auto sent = w.server.requests("POST", "/api/vehicle-archives/export-xlsx");
    // Parsing and dumping the body again evens out its spacing, so the comparison is about
    // content.
    QCOMPARE(QString::fromUtf8(jr::dump(jr::parse(sent[0].body))), body);
    // An export shows two messages, one for progress and one for the result. The second waits
    // behind the first, so it is brought forward; having it means the export is over before the
    // world is taken down.
    QVERIFY(w.waitUntil([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.size() == 2;
    }));
}

void ArchiveListPageTest::exportTellsSavedPathOrFailure_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("told");
    // A workbook is a ZIP archive and starts with this signature. The text ends in a colon and a
    // blank because the saved path is appended to it.
    QTest::newRow("saved") << 200 << QByteArray("PK\x03\x04xlsx") << "已保存: ";
    QTest::newRow("no bytes") << 200 << QByteArray() << "导出失败：服务器无数据返回";
    QTest::newRow("error status") << 500 << QByteArray("oops") << "导出失败: 服务器响应异常(500)";
    // A success status is not enough: a web page in the answer must be refused and not saved as a
    // workbook.
    QTest::newRow("no workbook in a 200") << 200 << QByteArray("<html>维护中</html>")
                                          << "导出失败：服务器返回的不是表格文件";
}

void ArchiveListPageTest::exportTellsSavedPathOrFailure()
{
    QFETCH(int, status);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, told);
    ArchivePageWorld w(QStringLiteral("driver"));
    w.server.on("POST", "/api/vehicle-archives/export-xlsx", FakeResponse::bytes(bytes, "application/octet-stream", status));
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    QVERIFY(page->exportButton()->isVisible());
    QCOMPARE(page->exportButton()->accessibleName(), QString("导出档案明细"));
    QTest::mouseClick(page->exportButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.size() == 2;
    }, 8000));
    QCOMPARE(w.snacks[0], QString("正在生成车辆档案明细..."));
    // Singles out the saved row. The status 500 text has a colon as well, but not at its end, and
    // is compared as it stands.
    if (told.endsWith(": ") && status == 200) {
        const QString path = QDir(w.downloads.path()).filePath("车辆档案明细.xlsx");
        QCOMPARE(w.snacks[1], told + path);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The file must match the answer byte for byte.
        QCOMPARE(saved.readAll(), bytes);
    } else {
        QCOMPARE(w.snacks[1], told);
    }
    QVERIFY(w.currentSnack());
    QCOMPARE(w.currentSnack()->durationMs(), 2000);
}

void ArchiveListPageTest::bindingNeedsBothChoices()
{
    ArchivePageWorld w(QStringLiteral("dispatcher"));
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    QTest::mouseClick(page->bindButton(), Qt::LeftButton);
    auto* dialog = qobject_cast<BindDriverDialog*>(w.topEntry());
    QVERIFY(dialog);
    QCOMPARE(dialog->accessibleName(), QString("绑定驾驶员到车辆"));
    QVERIFY(w.waitUntil([&] { return !dialog->isLoading(); }));
    QCOMPARE(dialog->vehicleBox()->count(), 1);
    QCOMPARE(dialog->vehicleBox()->itemText(0), QString("蒙A·003"));
    QCOMPARE(dialog->driverBox()->itemText(0), QString("张三 (13900000011)"));
    // Qt selects the first entry when an empty box is filled, so both boxes have to be set back to
    // no selection. Otherwise a careless click would bind the first driver to the first vehicle.
    QCOMPARE(dialog->vehicleBox()->currentIndex(), -1);
    QCOMPARE(dialog->driverBox()->currentIndex(), -1);
    // The server is asked for drivers only; the dialog does not fetch all users and sort them out
    // itself.
    QCOMPARE(w.server.requests("GET", "/api/admin/users")[0].queryValue("role"), QString("driver"));
    w.snapshot(QStringLiteral("archive_bind_dialog"));

    // Only the vehicle is chosen, so the click must be refused on the page, with no request sent
    // and the dialog still open.
    dialog->vehicleBox()->setCurrentIndex(0);
    QTest::mouseClick(dialog->bindButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks.last(), QString("请选择驾驶员和车辆"));
    QCOMPARE(w.currentSnack()->durationMs(), 4000);
    w.settle();
    QCOMPARE(w.count("POST", "/admin/vehicles/bind"), 0);
    QCOMPARE(w.topEntry(), dialog);
}

// After a binding the filtered grid on screen stays as it is, and only the unfiltered list is
// dropped from the cache.
void ArchiveListPageTest::bindingRefreshesOnlyTheUnfilteredList()
{
    ArchivePageWorld w(QStringLiteral("admin"));
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    QVERIFY(w.waitUntil([&] { return page->departmentStack()->currentIndex() == 1; }));
    choose(page->departmentBox(), "运输队");
    // Waits for the data as well as the request, so that the list request count is at rest before
    // the binding starts.
    QVERIFY(w.waitUntil([&] { return w.lists().size() == 2 && page->listView()->state() == AsyncView::State::Data; }));

    QTest::mouseClick(page->bindButton(), Qt::LeftButton);
    auto* dialog = qobject_cast<BindDriverDialog*>(w.topEntry());
    QVERIFY(dialog);
    QVERIFY(w.waitUntil([&] { return !dialog->isLoading(); }));
    dialog->vehicleBox()->setCurrentIndex(0);
    dialog->driverBox()->setCurrentIndex(0);
    QTest::mouseClick(dialog->bindButton(), Qt::LeftButton);
    // A successful binding closes the dialog without further input.
    QVERIFY(w.waitUntil([&] { return w.topEntry() != dialog; }));
    const auto bound = w.server.requests("POST", "/api/admin/vehicles/bind");
    QCOMPARE(bound.size(), 1);
    // The ids come from the chosen entries' data, 11 for the driver and 3 for the vehicle, not
    // from their positions, which are both 0.
    QCOMPARE(QString::fromUtf8(jr::dump(jr::parse(bound[0].body))), QString(R"({"driver_id":11,"vehicle_id":3})"));
    w.settle();
    QCOMPARE(w.lists().size(), 2); // the filtered grid on screen keeps its content
    QVERIFY(w.snacks.isEmpty());   // the binding's own text is not shown

    // The unfiltered list was dropped: showing it again fetches it afresh.
    choose(page->departmentBox(), "全部部门");
    QVERIFY(w.waitUntil([&] { return w.lists().size() == 3; }));
    QVERIFY(w.lists()[2].query.isEmpty());
}

void ArchiveListPageTest::bindingRefusalAndLoadFailure()
{
    ArchivePageWorld w(QStringLiteral("dispatcher"));
    // The refusal sits in the body's code, and its msg is the text the user gets to read.
    w.server.on("POST", "/api/admin/vehicles/bind", FakeResponse::json(R"({"code":400,"msg":"该车辆已绑定驾驶员"})"));
    ArchiveListPage* page = w.open();
    QVERIFY(page);
    QTest::mouseClick(page->bindButton(), Qt::LeftButton);
    auto* dialog = qobject_cast<BindDriverDialog*>(w.topEntry());
    QVERIFY(dialog);
    QVERIFY(w.waitUntil([&] { return !dialog->isLoading(); }));
    dialog->vehicleBox()->setCurrentIndex(0);
    dialog->driverBox()->setCurrentIndex(0);
    QTest::mouseClick(dialog->bindButton(), Qt::LeftButton);
    // Checked straight after the click, before waiting lets the answer in. The disabled button
    // keeps a second click from sending the binding twice.
    QVERIFY(!dialog->bindButton()->isEnabled()); // while binding
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks.last(), QString("该车辆已绑定驾驶员"));
    // The dialog stays open after a refusal and its button comes back, so another pair can be
    // tried.
    QCOMPARE(w.topEntry(), dialog);
    QVERIFY(w.waitUntil([&] { return dialog->bindButton()->isEnabled(); }));
    dialog->dismiss();
    w.settle();

    // The choices cannot be had: told, and the dialog offers nothing to bind.
    w.snacks.clear();
    w.server.on("GET", "/api/vehicles", FakeResponse::json(R"({"code":500,"msg":"车辆服务异常"})"));
    // Has to stand before the click that causes the warning. Qt Test matches the text exactly and
    // fails the test if the message never comes.
    QTest::ignoreMessage(QtWarningMsg, "[ArchiveList] 驾驶员/车辆列表加载失败: 车辆服务异常");
    QTest::mouseClick(page->bindButton(), Qt::LeftButton);
    dialog = qobject_cast<BindDriverDialog*>(w.topEntry());
    QVERIFY(dialog);
    QVERIFY(w.waitUntil([&] { return !dialog->isLoading(); }));
    QVERIFY(w.waitUntil([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return !w.snacks.isEmpty();
    }));
    QCOMPARE(w.snacks.last(), QString("驾驶员/车辆列表加载失败，请下拉刷新重试"));
    // The drivers were answered normally, but without the vehicles there is nothing to bind.
    QCOMPARE(dialog->vehicleBox()->count(), 0);
    // The bind button still reacts and asks for both choices, as it does when one is left out.
    QTest::mouseClick(dialog->bindButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.last() == "请选择驾驶员和车辆";
    }));
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// at the end; without it the meta-object is undefined and the test does not link.
VARDELO_TEST_MAIN(ArchiveListPageTest)
#include "archive_list_page_test.moc"
