/*
 * Shows the vehicle locations page against a fake server and follows it through repeated polling:
 * markers and counts, an empty answer, a failure with its retry button, and a slow answer.
 * LocationsPageWorld holds a PolledAnswer that a test can replace while the page is running, so
 * the next request sees the new answer. The polling interval decides who fetches: with 40 ms the
 * beat brings the change, and with the default of 10 s it stays out of the way.
 */
#include "support/wait.h"
#include "support/test_main.h"

#include "inspection/polled_answer.h"
#include "pages/inspection/vehicle_locations_page.h"
#include "providers/inspection_provider.h"
#include "repair/repair_helpers.h"
#include "state/store.h"
#include "widgets/fleet_map_panel.h"
#include "widgets/silent_auto_refresh.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/async_view.h"

#include <QSignalSpy>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>

using namespace repairtest;
using namespace std::chrono_literals;

namespace {

const QString kPath = QStringLiteral("/api/inspection/machine-telemetry/positions");

// Wraps a JSON list in the envelope the page expects, with the success code and the list under
// data.
QByteArray positions(const QByteArray& list)
{
    return R"({"code":200,"data":)" + list + "}";
}

// Moving and running; idle; no engine speed; a negative one; running without longitude.
const QByteArray kFleet = positions(R"([
    {"id":1,"plate_number":"演A·00001","gps_lat":39.62,"gps_lng":109.98,"speed_kmh":12.6,"engine_rpm":800},
    {"id":2,"plate_number":"演A·00002","gps_lat":39.61,"gps_lng":109.99,"speed_kmh":0,"engine_rpm":0},
    {"id":3,"plate_number":"演A·00003","gps_lat":39.60,"gps_lng":109.97},
    {"id":4,"plate_number":"演A·00004","gps_lat":39.63,"gps_lng":109.96,"engine_rpm":-1},
    {"id":5,"plate_number":"演A·00005","gps_lat":39.64,"engine_rpm":650}
])");

// Members are declared in the order they depend on each other. The page is last, since it needs
// the store, which needs the context, which needs the server's address.
struct LocationsPageWorld {
    FakeServer server;
    PolledAnswer answer;
    Env env{server.origin()};
    Store store{env.ctx.get()};
    std::unique_ptr<VehicleLocationsPage> page;

    explicit LocationsPageWorld(FakeResponse first, std::chrono::milliseconds interval = 10s) : answer(std::move(first))
    {
        // The handler and the feature are registered before the page is built, so the first
        // request meets both.
        server.onHandler("GET", kPath, answer.handler());
        registerInspectionFeature(store);
        PageContext ctx;
        ctx.store = &store;
        page = std::make_unique<VehicleLocationsPage>(ctx);
        // Set before the page is shown, so a test never starts with the page's own interval.
        page->autoRefresh()->setInterval(interval);
        page->resize(480, 800);
        page->show();
    }
    ~LocationsPageWorld()
    {
        // Without the page no new beat can start a request; those still open are then finished
        // while the server lives.
        page.reset();
        testsupport::finishRequests(*env.ctx);
    }
    AsyncView* area() const { return page->positionsArea(); }
    // True once the first answer, good or bad, has been taken in and the requests have come to
    // rest.
    bool settled() const
    {
        return server.waitFor([this] { return area()->state() != AsyncView::State::Loading; }) && testsupport::settle(server, *env.ctx);
    }
    // The label must exist: ask for a count after the page has shown its data.
    QString text(const char* objectName) const { return page->findChild<QLabel*>(objectName)->text(); }
    bool showsMap() const { return page->mapPanel()->isVisible(); }
};

} // namespace

class VehicleLocationsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markersAndCounts();
    void emptyAnswerThenPositionsArrive();
    void failureThenRetry();
    void slowReloadKeepsTheMapAndArrives();
};

// Five positions, one without longitude. The markers take 12.6 km/h as 13KM, and vehicles without
// a speed above 0 show the plate alone.
void VehicleLocationsPageTest::markersAndCounts()
{
    LocationsPageWorld w(FakeResponse::json(kFleet));
    QVERIFY(w.settled());
    QVERIFY(w.showsMap());
    // The position without longitude is counted but not drawn.
    QCOMPARE(w.page->mapPanel()->markers(),
             QList<MapMarker>({{39.62, 109.98, "演A·00001/13KM", "#5a9e5f"},
                               {39.61, 109.99, "演A·00002", "#2980b9"},
                               {39.60, 109.97, "演A·00003", "#2980b9"},
                               {39.63, 109.96, "演A·00004", "#2980b9"}}));
    // The map counts what it draws, four vehicles, while the total below counts all five.
    QCOMPARE(w.page->mapPanel()->countText(), QString("4 辆车在线"));
    // Vehicles 1 and 5 run, the latter although it is not drawn. Vehicles 2 and 3 are idle, and
    // the negative engine speed of vehicle 4 puts it in neither count. The two blanks at the end
    // belong to the text.
    QCOMPARE(w.text("runningCount"), QString("在线: 2 台  "));
    QCOMPARE(w.text("idleCount"), QString("待机: 2 台"));
    QCOMPARE(w.text("totalCount"), QString("共 5 台设备"));
}

// Starts with an empty list, which is a success and not a failure, and lets the short beat find
// the vehicles later.
void VehicleLocationsPageTest::emptyAnswerThenPositionsArrive()
{
    LocationsPageWorld w(FakeResponse::json(positions("[]")), 40ms);
    QVERIFY(w.settled());
    QVERIFY(w.page->isShowingEmpty());
    QStringList lines;
    for (QLabel* l : w.page->findChild<QWidget*>("locationsEmpty")->findChildren<QLabel*>())
        if (l->isVisible())
            lines << l->text();
    QCOMPARE(lines, QStringList({"暂无车辆位置数据", "等待遥测设备上报GPS坐标"}));
    // The beat goes on, and the map replaces the empty view by itself.
    w.answer.set(FakeResponse::json(kFleet));
    QVERIFY(w.server.waitFor([&] { return w.showsMap(); }));
    QCOMPARE(w.text("totalCount"), QString("共 5 台设备"));
}

void VehicleLocationsPageTest::failureThenRetry()
{
    LocationsPageWorld w(FakeResponse::drop()); // the beat is far off: only the button fetches
    QVERIFY(w.settled());
    QWidget* failure = w.page->findChild<QWidget*>("locationsFailure");
    QVERIFY(failure->isVisible());
    QVERIFY(!w.page->errorText().isEmpty());
    QStringList lines;
    for (QLabel* l : failure->findChildren<QLabel*>())
        lines << l->text();
    QCOMPARE(lines, QStringList({"加载失败", w.page->errorText()}));
    auto* retry = w.page->findChild<QPushButton*>("retryButton");
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(retry);
    // The button is found by its object name; this checks the name that a screen reader gets for
    // it.
    QCOMPARE(spoken->text(QAccessible::Name), QString("重试"));

    w.answer.set(FakeResponse::json(kFleet));
    // Read after the answer is replaced and before the click. The check for exactly one more
    // request then shows that a click fetches once.
    const int before = w.answer.count();
    QTest::mouseClick(retry, Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] { return w.showsMap(); }));
    QCOMPARE(w.answer.count(), before + 1);
    // A successful load must also clear the old error text, not just cover it with the map.
    QVERIFY(w.page->errorText().isEmpty());
}

void VehicleLocationsPageTest::slowReloadKeepsTheMapAndArrives()
{
    LocationsPageWorld w(FakeResponse::json(kFleet), 40ms);
    QVERIFY(w.settled());
    // One vehicle instead of five, so the total text shows which answer is on the page.
    const QByteArray fewer = positions(R"([{"id":1,"plate_number":"演A·00001","gps_lat":39.62,"gps_lng":109.98}])");
    // The answer is held over several of the 40 ms beats.
    auto* beat = w.page->autoRefresh()->findChild<InterfaceTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(beat);
    const auto slow = FakeGate::create();
    const int before = w.answer.count();
    w.answer.set(FakeResponse::json(fewer).heldBy(slow));
    bool flickered = false;
    // Runs inside each wait below, because a brief return to the loading state would be gone by
    // the end. Once set, the flag stays set.
    const auto look = [&] { flickered = flickered || w.area()->state() != AsyncView::State::Data || !w.showsMap(); };
    // Waits until the held request has reached the server; only then do the beats counted next
    // fall into the time it is open.
    QVERIFY(w.server.waitFor([&] { look(); return w.answer.count() > before; }));
    QSignalSpy beats(beat, &InterfaceTimer::timeout);
    // Three beats pass, about 120 ms, while the answer is held back.
    QVERIFY(w.server.waitFor([&] { look(); return beats.count() >= 3; }));
    slow->open();
    QVERIFY(w.server.waitFor([&] {
        look();
        return w.text("totalCount") == u"共 1 台设备";
    }));
    QVERIFY(!flickered);
    // The first load, the held request and at least one more: polling has to go on after the slow
    // answer.
    QVERIFY(w.server.waitFor([&] { return w.answer.count() >= 3; }));
    // Asked last, so that it covers the beats during the hold, when a second request could have
    // overlapped the open one.
    QVERIFY(w.answer.oneAtATime());
}

VARDELO_TEST_MAIN(VehicleLocationsPageTest)
#include "vehicle_locations_page_test.moc"
