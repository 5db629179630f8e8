/*
 * Drives a MachineTelemetryPage against a fake server with the clock held at one moment, and
 * compares its visible widgets with the JSON it was served. reading() builds an answer,
 * TelemetryPageWorld serves it and opens the page, and settled() has to pass before a test looks
 * at the widgets. The two reload tests shorten the refresh interval, swap the served answer while
 * the page is open and follow the state of its AsyncView. Clock is shared by the whole process, so
 * the world sets it before the page exists and resets it on the way out.
 */
#include "support/wait.h"
#include "support/test_main.h"

#include "core/clock.h"
#include "inspection/polled_answer.h"
#include "pages/inspection/machine_telemetry_page.h"
#include "providers/inspection_provider.h"
#include "repair/repair_helpers.h"
#include "state/store.h"
#include "widgets/fleet_map_panel.h"
#include "widgets/silent_auto_refresh.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/async_view.h"

#include <QSignalSpy>
#include <QLabel>
#include <QPushButton>

using namespace repairtest;
using namespace std::chrono_literals;

namespace {

// The last segment equals the vehicleId put into PageContext below; the two must agree for the
// page's request to reach the handler.
const QString kPath = QStringLiteral("/api/inspection/machine-telemetry/5");

// One reading as the server relays it, with `changes` applied (a null value drops the key);
// "now" in these tests is 2026-05-01 08:30:00.
QByteArray reading(const QString& recordedAt, const QByteArray& changes = "{}")
{
    Json t = Json::parse(R"({"source":"cat","gps_lat":39.62151,"gps_lng":109.98234,"speed_kmh":12.4,)"
                         R"("engine_rpm":1450,"engine_hours":5141.2,"coolant_temp_c":101,"oil_pressure_kpa":410,)"
                         R"("total_fuel_l":82310,"fuel_rate_lh":21.4,"dtc_codes":["P0217","SPN 110"]})");
    // A null string leaves the key out altogether; an empty but non-null one would still be sent
    // as "".
    if (!recordedAt.isNull())
        t["recorded_at"] = recordedAt.toStdString();
    // Applied last, so a change wins over the defaults above: {"gps_lng":null} erases the
    // longitude and leaves the latitude in place.
    const Json changed = Json::parse(changes.toStdString());
    for (const auto& [key, value] : changed.items()) {
        if (value.is_null())
            t.erase(key);
        else
            t[key] = value;
    }
    const Json body{{"code", 200}, {"data", {{"telemetry", t}, {"current_driver", nullptr}}}};
    return QByteArray::fromStdString(body.dump());
}

// Member order matters: env takes its origin from server and store takes its context from env, so
// each must be declared after what it uses.
struct TelemetryPageWorld {
    FakeServer server;
    PolledAnswer answer;
    Env env{server.origin()};
    Store store{env.ctx.get()};
    std::unique_ptr<MachineTelemetryPage> page;

    // With the 10 s default a short test sees just the first answer; the reload tests pass 40 ms
    // to get many beats.
    explicit TelemetryPageWorld(FakeResponse first, const QString& type = QStringLiteral("挖掘机"),
                                std::chrono::milliseconds interval = 10s)
        : answer(std::move(first))
    {
        // Must precede the page, because the age of a reading is judged against this time: one
        // from 08:28:30 is 90 seconds old.
        Clock::setNow(QDateTime(QDate(2026, 5, 1), QTime(8, 30)));
        server.onHandler("GET", kPath, answer.handler());
        registerInspectionFeature(store);
        PageContext ctx;
        ctx.store = &store;
        ctx.params.insert(QStringLiteral("vehicleId"), QStringLiteral("5"));
        ctx.query.insert(QStringLiteral("plate"), QStringLiteral("演A·00001"));
        ctx.query.insert(QStringLiteral("type"), type);
        page = std::make_unique<MachineTelemetryPage>(ctx);
        page->autoRefresh()->setInterval(interval);
        page->resize(420, 800);
        page->show();
    }
    // The page goes first, so its refresh cannot start another request while the open ones are
    // being finished.
    ~TelemetryPageWorld()
    {
        page.reset();
        testsupport::finishRequests(*env.ctx);
        Clock::reset();
    }
    AsyncView* area() const { return page->telemetryArea(); }
    // Leaving Loading only means the first answer was taken in, as data or as an error; the second
    // step then lets the remaining traffic come to rest.
    bool settled() const
    {
        return server.waitFor([this] { return area()->state() != AsyncView::State::Loading; }) && testsupport::settle(server, *env.ctx);
    }
    QStringList texts(const QString& objectName) const
    {
        QStringList out;
        for (QLabel* l : page->findChildren<QLabel*>(objectName))
            if (l->isVisible()) // a replaced view lingers hidden until deleted
                out << l->text();
        return out;
    }
    // Each metric card as its accessible name: label and value.
    QStringList cards() const
    {
        QStringList out;
        for (QWidget* w : page->findChildren<QWidget*>("metricCard"))
            if (w->isVisible())
                out << w->accessibleName();
        return out;
    }
    // The space after the label keeps it from matching a longer label with the same beginning. For
    // "转速 1450 rpm" the label has 2 characters, so mid(3) gives "1450 rpm". Without a matching
    // visible card the result is null, which fails a comparison with "--".
    QString card(const QString& label) const
    {
        for (const QString& c : cards())
            if (c.startsWith(label + ' '))
                return c.mid(label.size() + 1);
        return {};
    }
};

} // namespace

// QTest runs the private slots as tests, and a slot ending in _data fills the table for its
// namesake. Each test builds its own world, so no page or server carries over.
class MachineTelemetryPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void liveReadingInFull();
    void offlineStates_data();
    void offlineStates();
    void noTelemetry_data();
    void noTelemetry();
    void slowReloadKeepsTheReadingAndArrives();
    void failedReloadShowsTheErrorUntilOneSucceeds();
};

void MachineTelemetryPageTest::liveReadingInFull()
{
    // 90 seconds old, which still counts as online; the row in offlineStates_data that is 5
    // minutes old does not.
    TelemetryPageWorld w(FakeResponse::json(reading("2026-05-01 08:28:30")));
    QVERIFY(w.settled());
    QCOMPARE(w.area()->state(), AsyncView::State::Data);
    QCOMPARE(w.texts("liveText"), QStringList{"设备在线 · 数据实时更新中"});
    QCOMPARE(w.texts("telemetryInfo"),
             QStringList({"数据来源: J1939广播", "当前驾驶员: —", "采集时间: 2026-05-01 08:28:30"}));
    QCOMPARE(w.texts("telemetrySection"), QStringList({"发动机", "油耗", "定位", "故障码"}));
    QCOMPARE(w.cards(), QStringList({"发动机工时 5141.2 h", "转速 1450 rpm", "冷却液温度 101°C", "机油压力 410 kPa",
                                     "累计油耗 82310 L", "瞬时油耗 21.4 L/h", "纬度 39.62151", "经度 109.98234",
                                     "地面速度 12.4 km/h"}));
    QCOMPARE(w.texts("faultCodeText"), QStringList({"P0217", "SPN 110"}));

    // One blue marker with the plate, on a panel 40 % of the window high.
    FleetMapPanel* map = w.page->mapPanel();
    QVERIFY(map);
    QCOMPARE(map->markers(), QList<MapMarker>({{39.62151, 109.98234, "演A·00001", "#2980b9"}}));
    QCOMPARE(map->mode(), FleetMapPanel::Mode::Vehicles);
    // 40 % of 800 is 320, and of 600 is 240. The height is polled because layout follows a resize
    // through the event loop.
    QTRY_COMPARE(map->height(), 320);
    w.page->resize(420, 600);
    QTRY_COMPARE(map->height(), 240);
}

void MachineTelemetryPageTest::offlineStates_data()
{
    QTest::addColumn<QString>("recordedAt"); // null: absent
    QTest::addColumn<QByteArray>("changes");
    // Whether the time line is expected: an unreadable time is still shown as text, while an
    // absent one drops the line.
    QTest::addColumn<bool>("timeRow");
    QTest::addColumn<bool>("map");
    QTest::newRow("read 5 minutes ago") << "2026-05-01 08:25:00" << QByteArray("{}") << true << true;
    QTest::newRow("no reading time") << QString() << QByteArray("{}") << false << true;
    QTest::newRow("unreadable time") << "上午八点" << QByteArray("{}") << true << true;
    QTest::newRow("latitude without longitude")
        << "2026-05-01 06:00:00" << QByteArray(R"({"gps_lng":null})") << true << false;
}

void MachineTelemetryPageTest::offlineStates()
{
    QFETCH(QString, recordedAt);
    QFETCH(QByteArray, changes);
    QFETCH(bool, timeRow);
    QFETCH(bool, map);
    // Has to be registered before the world is built, since the warning comes while the first
    // answer is parsed. QTest also fails the test if the announced message never arrives.
    if (recordedAt == u"上午八点")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Telemetry\\] 解析遥测失败: "));
    TelemetryPageWorld w(FakeResponse::json(reading(recordedAt, changes)));
    QVERIFY(w.settled());
    QCOMPARE(w.area()->state(), AsyncView::State::Data);
    QCOMPARE(w.texts("liveText"), QStringList{"设备离线 · 显示最后位置"});
    // Source and driver make two lines; the reading time is the third.
    QCOMPARE(w.texts("telemetryInfo").size(), timeRow ? 3 : 2);
    // Only the readings of the moment go; totals, position, codes and map stay.
    QCOMPARE(w.card("转速"), QString("--"));
    QCOMPARE(w.card("冷却液温度"), QString("--"));
    QCOMPARE(w.card("机油压力"), QString("--"));
    QCOMPARE(w.card("瞬时油耗"), QString("--"));
    QCOMPARE(w.card("发动机工时"), QString("5141.2 h"));
    QCOMPARE(w.card("累计油耗"), QString("82310 L"));
    QCOMPARE(w.texts("faultCodeText").size(), 2);
    QCOMPARE(w.texts("telemetrySection").contains("定位"), map);
    QCOMPARE(w.page->mapPanel() != nullptr, map);
}

void MachineTelemetryPageTest::noTelemetry_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("hint");
    // A driver is named here, yet the view must hold just the two lines compared below.
    const QByteArray none = R"({"code":200,"data":{"telemetry":null,"current_driver":"王师傅"}})";
    QTest::newRow("with a type") << "挖掘机" << none << "挖掘机 尚未接入遥测终端或数据暂未上报";
    // An empty type leaves the hint with its leading space.
    QTest::newRow("without a type") << "" << none << " 尚未接入遥测终端或数据暂未上报";
    // A failure code in an answer that did arrive ends in the same no-data view, without its msg;
    // a dropped connection gives the Error state instead, as the last test shows.
    QTest::newRow("a failure code") << "挖掘机" << QByteArray(R"({"code":404,"msg":"无此车辆"})")
                                    << "挖掘机 尚未接入遥测终端或数据暂未上报";
}

void MachineTelemetryPageTest::noTelemetry()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, body);
    QFETCH(QString, hint);
    TelemetryPageWorld w(FakeResponse::json(body), type);
    QVERIFY(w.settled());
    QCOMPARE(w.area()->state(), AsyncView::State::Data);
    QWidget* view = w.page->findChild<QWidget*>("telemetryNoData");
    QVERIFY(view && view->isVisible());
    QStringList lines;
    for (QLabel* l : view->findChildren<QLabel*>())
        if (l->isVisible())
            lines << l->text();
    QCOMPARE(lines, QStringList({"暂无遥测数据", hint}));
    QVERIFY(!w.page->mapPanel());
}

void MachineTelemetryPageTest::slowReloadKeepsTheReadingAndArrives()
{
    // The answer is held over several of the 40 ms beats.
    TelemetryPageWorld w(FakeResponse::json(reading("2026-05-01 08:29:00")), "挖掘机", 40ms);
    QVERIFY(w.settled());
    QCOMPARE(w.card("冷却液温度"), QString("101°C"));
    // Direct children only, so this is the refresh's own timer and not one nested deeper.
    auto* beat = w.page->autoRefresh()->findChild<InterfaceTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(beat);
    const auto slow = FakeGate::create();
    const int before = w.answer.count();
    w.answer.set(FakeResponse::json(reading("2026-05-01 08:29:00", R"({"coolant_temp_c":88})")).heldBy(slow));
    bool flickered = false;
    // Sampled at each poll below and sticky: a single look that finds another state or no live
    // text fails the test at the end.
    const auto look = [&] {
        flickered = flickered || w.area()->state() != AsyncView::State::Data || w.texts("liveText").isEmpty();
    };
    // A count above `before` shows that a beat's request has reached the server while the gate
    // still holds its answer.
    QVERIFY(w.server.waitFor([&] { look(); return w.answer.count() > before; }));
    // Created only now, so it counts beats that fall while the answer is held; three of them take
    // about 120 ms.
    QSignalSpy beats(beat, &InterfaceTimer::timeout);
    QVERIFY(w.server.waitFor([&] { look(); return beats.count() >= 3; }));
    slow->open();
    QVERIFY(w.server.waitFor(
        [&] {
            look();
            return w.card("冷却液温度") == u"88°C";
        },
        5000));
    QVERIFY(!flickered);
    // Refreshing must go on after the slow answer: the first read, the held one and at least one
    // more. oneAtATime() comes last so that it covers them.
    QVERIFY(w.server.waitFor([&] { return w.answer.count() >= 3; }));
    QVERIFY(w.answer.oneAtATime());
}

void MachineTelemetryPageTest::failedReloadShowsTheErrorUntilOneSucceeds()
{
    // The clock stands still, so this reading stays 60 seconds old and cannot slip offline during
    // the test.
    TelemetryPageWorld w(FakeResponse::json(reading("2026-05-01 08:29:00")), "挖掘机", 40ms);
    QVERIFY(w.settled());
    w.answer.set(FakeResponse::drop());
    QVERIFY(w.server.waitFor([&] { return w.area()->state() == AsyncView::State::Error; }));
    QVERIFY(!w.area()->errorText().isEmpty());
    QVERIFY(!w.area()->retryButton()->isVisible()); // the beat retries by itself
    // Nothing is clicked after this; the next beat has to fetch the new answer and bring the data
    // back.
    w.answer.set(FakeResponse::json(reading("2026-05-01 08:29:00")));
    QVERIFY(w.server.waitFor([&] { return w.area()->state() == AsyncView::State::Data; }));
    QCOMPARE(w.texts("liveText"), QStringList{"设备在线 · 数据实时更新中"});
}

// Q_OBJECT inside a .cpp needs the moc output included below, after the class it describes.
VARDELO_TEST_MAIN(MachineTelemetryPageTest)
#include "machine_telemetry_page_test.moc"
