// The watermark's position, place, weather and altitude: which altitude is printed and when it
// is approximate, the caches and their ages, the remembered last altitude, the refinement, and
// that no failure reaches the caller.
#include "features/camera/services/camera_services.h"
#include "services/app_context.h"
#include "core/clock.h"
#include "features/camera/services/location_service.h"
#include "services/preferences.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <nlohmann/json.hpp>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// Drives the location service against a scripted receiver, a scripted server and a clock fixed at
// this time. A test sets the receiver's position or the server's answers in a LocationWorld, calls
// current(), and compares the returned fix with live(), the request counts and the stored
// preferences. Cache ages are reached with Clock::advance, whereas the position timeout, the
// terrain wait and the refinement's limit run in real milliseconds, so tests shorten those through
// Limits.
const QDateTime kNow(QDate(2026, 7, 14), QTime(10, 30, 0));
constexpr double kLat = 41.2;
constexpr double kLon = 108.5;
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
const QString kLocal = u"/api/weather/local"_s;
const QString kElevation = u"/api/weather/elevation"_s;

const QByteArray kEnvAnswer = R"({"code":200,"data":{"city":"演示矿区","current":{"weatherDesc":"晴","temp":12}}})";

QByteArray elevationAnswer(double metres)
{
    // QByteArray::number ignores the locale and writes 1e300 as "1e+300", which is still a JSON
    // number. The closing braces end both objects opened in the prefix.
    return R"({"code":200,"data":{"elevation":)" + QByteArray::number(metres) + "}}";
}

// Degrees of latitude for a distance north on the 6371 km sphere.
double northKm(double km)
{
    // One degree is about 111.195 km, so 5 km comes to roughly 0.045 degrees.
    return km / (6371 * std::numbers::pi / 180);
}

// The reading's own time stays kNow even when a test has advanced the clock before handing it out.
Geolocation::Position reading(double lat, double lon, std::optional<double> altitude, std::optional<double> accuracy)
{
    Geolocation::Position p;
    p.latitude = lat;
    p.longitude = lon;
    p.altitude = altitude;
    p.verticalAccuracy = accuracy;
    p.at = kNow;
    return p;
}

// Absent values print as "-" and an approximate altitude gets a "~", for example "alt=3700~".
QString describe(const std::optional<GeoFix>& fix)
{
    if (!fix)
        return u"none"_s;
    return u"%1,%2 alt=%3%4 city=%5 weather=%6 temp=%7"_s.arg(fix->latitude)
        .arg(fix->longitude)
        .arg(fix->altitude ? QString::number(*fix->altitude) : u"-"_s)
        .arg(fix->altitudeApproximate ? u"~"_s : QString())
        .arg(fix->city.value_or(u"-"_s), fix->weather.value_or(u"-"_s))
        .arg(fix->temperature ? QString::number(*fix->temperature) : u"-"_s);
}

// A service over the fake receiver and the fake server, at a fixed "now".
struct LocationWorld {
    // The directory, the server and the platform are declared before the context because it is
    // built from them, and members are destroyed in reverse order.
    QTemporaryDir dir;
    FakeServer server;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    // A reference into platform, which therefore has to stay declared above it.
    FakeGeolocation& geo = platform.geolocation;

    // The limits are, in order, the wait for a position, the wait for the terrain and the length
    // of a refinement. A test shortens the one it wants to see expire.
    explicit LocationWorld(LocationService::Limits limits = {5000, 2000, 60000})
    {
        // Fixed before the context is built, so nothing created with it starts from the real time.
        Clock::setNow(kNow);
        app = std::make_unique<AppContext>(platform.contextOptions(server.origin(), dir.path(), 3000));
        service().setLimits(limits);
        server.on("GET", kLocal, FakeResponse::json(kEnvAnswer));
        server.on("GET", kElevation, FakeResponse::json(elevationAnswer(3700)));
        // The default reading is a trusted one: 8 m accuracy and only 50 m from the terrain's
        // 3700, so it yields an exact 3650 and no refinement.
        geo.position = reading(kLat, kLon, 3650, 8);
    }
    // Requests still under way end while the context exists, and the real clock returns only after
    // the context is gone, so late work cannot see a different time.
    ~LocationWorld()
    {
        testsupport::finishRequests(*app);
        app.reset();
        Clock::reset();
    }
    LocationService& service() { return CameraServices::of(*app).locationService(); }
    Preferences& prefs() { return app->preferences(); }
    // Runs the event loop until the call ends. A refinement started by the call goes on
    // afterwards, and tests wait for isRefining() to follow it.
    std::optional<GeoFix> current() { return QCoro::waitFor(service().current()); }
    // Counts what reached the server, which tells a cached answer from a new lookup.
    int asked(const QString& path) const { return server.count("GET", path); }
    // Writes the four values the service remembers. The age is counted back from kNow, not from an
    // advanced clock, and the values have to be stored before the first current(), since the
    // service reads them once per run.
    void storeLast(int altitude, qint64 ageMs, double lat, double lon)
    {
        prefs().setJson(u"loc_last_alt_v2"_s, altitude);
        prefs().setJson(u"loc_last_alt_at_v2"_s, kNow.toMSecsSinceEpoch() - ageMs);
        prefs().setJson(u"loc_last_lat_v2"_s, lat);
        prefs().setJson(u"loc_last_lon_v2"_s, lon);
    }
};

} // namespace

// Apart from the arithmetic test, each test builds its own world, so caches, stored altitudes and
// running refinements do not carry over between tests or data rows.
class LocationServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gridKeyAndDistance();
    void altitudeChoice_data();
    void altitudeChoice();
    void environmentAnswers_data();
    void environmentAnswers();
    void environmentIsKeptAMinute();
    void noFixWithoutPermissionOrReceiver_data();
    void noFixWithoutPermissionOrReceiver();
    void fixIsKeptTenMinutes();
    void terrainAnswersAreKept();
    void slowTerrainIsUsedOnceItArrives();
    void acceptedAltitudeIsRememberedAndReused();
    void persistedValuesAreReadOncePerRun();
    void overlappingCallsLastToEndWins();
    void refinementTakesFirstTrustedPosition();
    void refinementEndsOnErrorOrTimeLimit();
    void lateJudgedPositionDoesNotSpeakAfterTheEnd();
};

// A grid key is latitude and longitude divided by 0.005 degrees and rounded: 41.2 / 0.005 = 8240
// and 108.5 / 0.005 = 21700. Positions with the same key share their cached terrain and accepted
// altitude.
void LocationServiceTest::gridKeyAndDistance()
{
    // Halves away from zero on both sides of the equator and the meridian.
    QCOMPARE(LocationService::gridKey(41.2, 108.5), u"8240,21700"_s);
    QCOMPARE(LocationService::gridKey(0.0075, -0.0075), u"2,-2"_s);
    // These are 2.5 cells, which tells rounding away from zero from rounding to even, where the
    // result would be 2.
    QCOMPARE(LocationService::gridKey(0.0125, -0.0125), u"3,-3"_s);
    // -1.48 and 0.48 cells stay below the half and round to -1 and 0.
    QCOMPARE(LocationService::gridKey(-0.0074, 0.0024), u"-1,0"_s);
    QCOMPARE(LocationService::gridKey(41.2024, 108.5024), LocationService::gridKey(41.2, 108.5));

    // Compared in whole metres, so floating-point noise does not matter.
    QCOMPARE(qRound(LocationService::distanceKm(kLat, kLon, kLat + northKm(5), kLon) * 1000), 5000);
    // One degree of longitude at 60° north is half of one at the equator.
    QCOMPARE(qRound(LocationService::distanceKm(60, 10, 60, 11) * 10), qRound(111.195 / 2 * 10));
}

// Receiver altitude and accuracy, the terrain's answer (a number, or -1: the lookup fails), the
// stored last altitude (0: none) with its age and distance → the printed altitude (-1: none),
// its approximate flag and whether a refinement starts.
void LocationServiceTest::altitudeChoice_data()
{
    QTest::addColumn<double>("altitude");
    QTest::addColumn<double>("accuracy");
    QTest::addColumn<double>("terrain");
    QTest::addColumn<int>("last");
    QTest::addColumn<double>("lastAgeHours");
    QTest::addColumn<double>("lastKm");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("approximate");
    QTest::addColumn<bool>("refines");
    // Stands for a value the receiver did not give; altitudeChoice() turns it into nullopt.
    const double nan = std::nan("");

    QTest::newRow("receiver agrees with terrain") << 3650.0 << 8.0 << 3700.0 << 0 << 0.0 << 0.0 << 3650 << false << false;
    QTest::newRow("receiver 450 m off the terrain") << 3650.0 << 8.0 << 4100.0 << 0 << 0.0 << 0.0 << 4100 << true << true;
    // The limit is inclusive: a difference of 300 m still leaves the receiver's value exact, while
    // 301 m in the next row hands over to the terrain, marks the result approximate and starts a
    // refinement.
    QTest::newRow("exactly 300 m off") << 3650.0 << 8.0 << 3950.0 << 0 << 0.0 << 0.0 << 3650 << false << false;
    QTest::newRow("301 m off") << 3650.0 << 8.0 << 3951.0 << 0 << 0.0 << 0.0 << 3951 << true << true;
    QTest::newRow("receiver rounded") << 3650.5 << 8.0 << 3700.0 << 0 << 0.0 << 0.0 << 3651 << false << false;
    // Without a usable terrain height nothing contradicts a trusted receiver, so its value stays
    // exact.
    QTest::newRow("trusted, terrain fails") << 3650.0 << 8.0 << -1.0 << 0 << 0.0 << 0.0 << 3650 << false << false;
    QTest::newRow("trusted, terrain 0") << 3650.0 << 8.0 << 0.0 << 0 << 0.0 << 0.0 << 3650 << false << false;
    // 50 m is still trusted and 80 m is not. A missing accuracy or one of 0 counts as untrusted,
    // however plausible the altitude is.
    QTest::newRow("accuracy 50 m is trusted") << 3650.0 << 50.0 << 3700.0 << 0 << 0.0 << 0.0 << 3650 << false << false;
    QTest::newRow("accuracy 80 m, terrain used") << 3650.0 << 80.0 << 3700.0 << 0 << 0.0 << 0.0 << 3700 << true << true;
    QTest::newRow("no accuracy, terrain used") << 3650.0 << nan << 3700.0 << 0 << 0.0 << 0.0 << 3700 << true << true;
    QTest::newRow("accuracy 0, terrain used") << 3650.0 << 0.0 << 3700.0 << 0 << 0.0 << 0.0 << 3700 << true << true;
    QTest::newRow("no receiver altitude, terrain rounded") << nan << 8.0 << 3700.6 << 0 << 0.0 << 0.0 << 3701 << true << true;
    // A receiver altitude of 0 counts as none, even at 8 m accuracy. With the terrain failing too,
    // the stored altitude is the last resort, and the rows below show it dropped when it is too
    // far away or too old.
    QTest::newRow("last altitude 3 h ago 5 km away") << 0.0 << 8.0 << -1.0 << 3600 << 3.0 << 5.0 << 3600 << true << true;
    // No altitude at all is not marked approximate, yet it still starts a refinement.
    QTest::newRow("last altitude 30 km away") << 0.0 << 8.0 << -1.0 << 3600 << 3.0 << 30.0 << -1 << false << true;
    QTest::newRow("last altitude 25 h ago") << 0.0 << 8.0 << -1.0 << 3600 << 25.0 << 5.0 << -1 << false << true;
    QTest::newRow("terrain 0 is none, last used") << nan << nan << 0.0 << 3600 << 1.0 << 1.0 << 3600 << true << true;
    QTest::newRow("terrain negative is none") << nan << nan << -35.0 << 0 << 0.0 << 0.0 << -1 << false << true;
    // Does not fit an int, so it has to be dropped before the conversion, whose result would be
    // undefined.
    QTest::newRow("terrain beyond any height") << nan << nan << 1e300 << 0 << 0.0 << 0.0 << -1 << false << true;
    QTest::newRow("nothing at all") << nan << nan << -1.0 << 0 << 0.0 << 0.0 << -1 << false << true;
}

void LocationServiceTest::altitudeChoice()
{
    QFETCH(double, altitude);
    QFETCH(double, accuracy);
    QFETCH(double, terrain);
    QFETCH(int, last);
    QFETCH(double, lastAgeHours);
    QFETCH(double, lastKm);
    QFETCH(int, expected);
    QFETCH(bool, approximate);
    QFETCH(bool, refines);

    LocationWorld w;
    const auto given = [](double v) { return std::isnan(v) ? std::nullopt : std::optional<double>(v); };
    w.geo.position = reading(kLat, kLon, given(altitude), given(accuracy));
    // QTest::ignoreMessage also fails the test when the warning does not appear, so this checks
    // the logged text too. It has to be registered before the call.
    if (terrain == -1.0) {
        w.server.on("GET", kElevation, FakeResponse::empty(500));
        QTest::ignoreMessage(QtWarningMsg, "[LocationService] 地形海拔查询失败 lat=41.2 lon=108.5: 服务器响应异常(500)");
    } else if (terrain != 3700.0) {
        w.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(terrain)));
    }
    if (last > 0)
        w.storeLast(last, qint64(lastAgeHours * kHour), kLat + northKm(lastKm), kLon);

    // Created before the call, so the size check below proves that one call sends one signal.
    QSignalSpy told(&w.service(), &LocationService::liveChanged);
    const std::optional<GeoFix> fix = w.current();
    // A fix is returned in every row, even without an altitude: position and place do not depend
    // on it.
    QVERIFY(fix);
    QCOMPARE(fix->altitude, expected < 0 ? std::nullopt : std::optional<int>(expected));
    QCOMPARE(fix->altitudeApproximate, approximate);
    // The accuracy stays empty here even for a trusted receiver; a refined fix is the one that
    // carries it.
    QCOMPARE(fix->altitudeAccuracy, std::nullopt);
    QCOMPARE(fix->city, std::optional<QString>(u"演示矿区"_s));
    QCOMPARE(w.service().live(), fix);
    QCOMPARE(told.size(), 1);
    // The stream has no script, so a refinement started by the call is still running when it is
    // counted.
    QCOMPARE(w.geo.streamsStarted, refines ? 1 : 0);
    QCOMPARE(w.service().isRefining(), refines);
    QCOMPARE(w.asked(kElevation) > 0, true); // the terrain is asked for every choice
}

// The answer of "/weather/local" → city, weather, temperature, and whether it is kept.
void LocationServiceTest::environmentAnswers_data()
{
    // The expected text is "city|weather|temperature" with "-" for none. The last column is a
    // pattern for the warning, empty when none is expected.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("printed");

    QTest::newRow("full") << kEnvAnswer << u"演示矿区|晴|12"_s << true << QString();
    // Both placeholder texts count as no value. The temperature is still shown, but alone it does
    // not make the answer worth keeping.
    QTest::newRow("placeholders") << QByteArray(R"({"code":200,"data":{"city":"当前位置","current":{"weatherDesc":"未知","temp":9}}})")
                                  << u"-|-|9"_s << false << QString();
    // Code 202 is accepted like 200, a weather text without a city is enough to keep the answer,
    // and -3.5 rounds away from zero to -4.
    QTest::newRow("empty texts, weather trimmed")
        << QByteArray(R"({"code":202,"data":{"city":"","current":{"weatherDesc":"  多云 ","temp":-3.5}}})")
        << u"-|多云|-4"_s << true << QString();
    // A temperature that is not a number, or is too large, is dropped without spoiling the rest:
    // the city is still shown and the answer is kept.
    QTest::newRow("temperature as text") << QByteArray(R"({"code":200,"data":{"city":"包头","current":{"temp":"12"}}})")
                                         << u"包头|-|-"_s << true << QString();
    QTest::newRow("temperature beyond any") << QByteArray(R"({"code":200,"data":{"city":"包头","current":{"temp":1e300}}})")
                                            << u"包头|-|-"_s << true << QString();
    QTest::newRow("current not an object") << QByteArray(R"({"code":200,"data":{"city":"包头","current":"晴"}})")
                                           << u"包头|-|-"_s << true << QString();
    QTest::newRow("refused") << QByteArray(R"({"code":500,"msg":"天气服务异常"})") << u"-|-|-"_s << false
                             << u"^\\[LocationService\\] 反查失败 lat=41\\.2 lon=108\\.5 code=500 msg=天气服务异常$"_s;
    QTest::newRow("no data") << QByteArray(R"({"code":200,"data":null})") << u"-|-|-"_s << false
                             << u"^\\[LocationService\\] 反查失败 lat=41\\.2 lon=108\\.5 code=200 msg=$"_s;
    // An answer of the wrong shape gives a different warning from a refused one. The text after
    // the colon only has to be present.
    QTest::newRow("city of the wrong type") << QByteArray(R"({"code":200,"data":{"city":7}})") << u"-|-|-"_s << false
                                            << u"^\\[LocationService\\] 反查异常 lat=41\\.2 lon=108\\.5: .+"_s;
    QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":[1]})") << u"-|-|-"_s << false
                                 << u"^\\[LocationService\\] 反查异常 lat=41\\.2 lon=108\\.5: .+"_s;
}

void LocationServiceTest::environmentAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    QFETCH(bool, kept);
    QFETCH(QString, printed);

    LocationWorld w;
    w.server.on("GET", kLocal, FakeResponse::json(answer));
    // One registration covers one warning, so it is repeated before the second call whenever that
    // call fails again.
    if (!printed.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(printed));
    const std::optional<GeoFix> fix = w.current();
    // A failed place lookup does not cost the caller the position.
    QVERIFY(fix);
    const QString seen = fix->city.value_or(u"-"_s) + u'|' + fix->weather.value_or(u"-"_s) + u'|'
        + (fix->temperature ? QString::number(*fix->temperature) : u"-"_s);
    QCOMPARE(seen, expected);
    const auto sent = w.server.requests("GET", kLocal);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].queryValue(u"lat"_s), u"41.2"_s);
    // The coordinates go out as they are, not rounded to a grid cell.
    QCOMPARE(sent[0].queryValue(u"lon"_s), u"108.5"_s);

    // An answer worth keeping is used again; any other is asked for again at the next call.
    if (!printed.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(printed));
    QVERIFY(w.current());
    // No time passes between the two calls, so the count depends only on whether the first answer
    // was kept.
    QCOMPARE(w.asked(kLocal), kept ? 1 : 2);
}

void LocationServiceTest::environmentIsKeptAMinute()
{
    LocationWorld w;
    QCOMPARE(w.current()->city, std::optional<QString>(u"演示矿区"_s));
    // Kept for the whole process, wherever the next fix is.
    w.server.on("GET", kLocal, FakeResponse::json(R"({"code":200,"data":{"city":"包头","current":{}}})"));
    Clock::advance(59 * 1000);
    QCOMPARE(w.current()->city, std::optional<QString>(u"演示矿区"_s));
    QCOMPARE(w.asked(kLocal), 1);
    // At exactly 60 s the answer has expired. The position is still cached at that point, so the
    // place is renewed independently of it.
    Clock::advance(1000);
    QCOMPARE(w.current()->city, std::optional<QString>(u"包头"_s));
    QCOMPARE(w.asked(kLocal), 2);
}

void LocationServiceTest::noFixWithoutPermissionOrReceiver_data()
{
    using P = Geolocation::Permission;
    QTest::addColumn<int>("permission");
    QTest::addColumn<int>("afterRequest"); // -1: the request changes nothing
    QTest::addColumn<QString>("receiver"); // "ok", "fails", "times out", "none", "off"
    QTest::addColumn<bool>("fix");
    QTest::addColumn<int>("requests");

    QTest::newRow("granted") << int(P::WhileInUse) << -1 << u"ok"_s << true << 0;
    QTest::newRow("always") << int(P::Always) << -1 << u"ok"_s << true << 0;
    QTest::newRow("denied, then granted") << int(P::Denied) << int(P::WhileInUse) << u"ok"_s << true << 1;
    QTest::newRow("stays denied") << int(P::Denied) << -1 << u"ok"_s << false << 1;
    // Even a permanent denial leads to one request, whereas a permission that cannot be determined
    // ends the call without asking.
    QTest::newRow("denied for good") << int(P::DeniedForever) << -1 << u"ok"_s << false << 1;
    QTest::newRow("cannot tell") << int(P::UnableToDetermine) << -1 << u"ok"_s << false << 0;
    QTest::newRow("receiver fails") << int(P::WhileInUse) << -1 << u"fails"_s << false << 0;
    QTest::newRow("receiver times out") << int(P::WhileInUse) << -1 << u"times out"_s << false << 0;
    QTest::newRow("no position") << int(P::WhileInUse) << -1 << u"none"_s << false << 0;
    QTest::newRow("location service off") << int(P::WhileInUse) << -1 << u"off"_s << false << 0;
}

void LocationServiceTest::noFixWithoutPermissionOrReceiver()
{
    QFETCH(int, permission);
    QFETCH(int, afterRequest);
    QFETCH(QString, receiver);
    QFETCH(bool, fix);
    QFETCH(int, requests);

    // The 40 ms limit is for the row that times out, where the receiver takes 200 ms.
    LocationWorld w({40, 2000, 60000});
    // A fix from before, so "unchanged" means something.
    QVERIFY(w.current());
    const std::optional<GeoFix> before = w.service().live();
    // Longer than the ten minutes a position is kept; otherwise the old fix would answer and the
    // receiver's new state would never be tried.
    Clock::advance(11 * kMinute);
    w.geo.position = reading(kLat + 0.1, kLon, 3650, 8);
    w.geo.permission = Geolocation::Permission(permission);
    if (afterRequest >= 0)
        w.geo.afterRequest = Geolocation::Permission(afterRequest);
    w.geo.positionFails = receiver == u"fails";
    w.geo.positionDelayMs = receiver == u"times out" ? 200 : 0;
    w.geo.enabled = receiver != u"off";
    if (receiver == u"none")
        w.geo.position.reset();

    // Starts after the first fix, so it hears only what the second call says.
    QSignalSpy told(&w.service(), &LocationService::liveChanged);
    const std::optional<GeoFix> got = w.current();
    QCOMPARE(got.has_value(), fix);
    QCOMPARE(w.geo.permissionRequests, requests);
    if (fix) {
        QCOMPARE(got->latitude, kLat + 0.1);
        QCOMPARE(w.service().live(), got);
    } else {
        // A failed call neither signals nor clears the fix that was already there.
        QCOMPARE(told.size(), 0);
        QCOMPARE(w.service().live(), before);
    }
    if (receiver == u"times out")
        QCOMPARE(w.geo.positionRequests.last().timeoutMs, 40);
    // In the denied rows this is still the first call's request, which is why the list is never
    // empty.
    QCOMPARE(w.geo.positionRequests.last().accuracy, Geolocation::Accuracy::Best);
}

void LocationServiceTest::fixIsKeptTenMinutes()
{
    LocationWorld w;
    QCOMPARE(w.current()->latitude, kLat);
    w.geo.position = reading(kLat + 0.2, kLon, 3650, 8); // the device has moved
    // One millisecond short of the limit; the next advance reaches exactly ten minutes, and the
    // receiver is asked again.
    Clock::advance(10 * kMinute - 1);
    QCOMPARE(w.current()->latitude, kLat);
    QCOMPARE(w.geo.calls, 1);
    Clock::advance(1);
    QCOMPARE(w.current()->latitude, kLat + 0.2);
    QCOMPARE(w.geo.calls, 2);

    // A failed fix is not kept: the next call asks the receiver again.
    Clock::advance(10 * kMinute);
    w.geo.position.reset();
    QCOMPARE(w.current(), std::nullopt);
    w.geo.position = reading(kLat, kLon, 3650, 8);
    QVERIFY(w.current());
    // Two successful fixes, the failed one and the retry at the same instant make four.
    QCOMPARE(w.geo.calls, 4);
}

// A terrain value is used for 24 h; no value (0, negative, a failure) for 300 s.
void LocationServiceTest::terrainAnswersAreKept()
{
    LocationWorld w;
    // Without a receiver altitude the printed value shows what the terrain lookup and the
    // remembered altitudes give.
    w.geo.position = reading(kLat, kLon, std::nullopt, std::nullopt);
    w.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(0)));
    QCOMPARE(w.current()->altitude, std::nullopt);
    QCOMPARE(w.asked(kElevation), 1);

    // Within 300 s the empty answer stands, although the server now knows a height.
    w.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(1296)));
    Clock::advance(299 * 1000);
    QCOMPARE(w.current()->altitude, std::nullopt);
    QCOMPARE(w.asked(kElevation), 1);
    Clock::advance(1000);
    // The position is only five minutes old and still cached, but its altitude is chosen anew at
    // each call, so the new terrain height shows at once.
    QCOMPARE(w.current()->altitude, std::optional<int>(1296));
    QCOMPARE(w.asked(kElevation), 2);

    // A height stands for 24 h.
    w.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(1500)));
    // Counted from the answer at 300 s, one second short of its 24 h. This call accepts 1296
    // again, which is why that value still wins a second later.
    Clock::advance(24 * kHour - 1000);
    QCOMPARE(w.current()->altitude, std::optional<int>(1296));
    QCOMPARE(w.asked(kElevation), 2);
    Clock::advance(1000);
    // Asked again; the cell's value accepted a second ago still comes first ...
    QCOMPARE(w.current()->altitude, std::optional<int>(1296));
    QCOMPARE(w.asked(kElevation), 3);
    // ... until it is 30 minutes old.
    Clock::advance(30 * kMinute);
    // The 1500 comes from the cache filled by the previous request, so the count stays at 3.
    QCOMPARE(w.current()->altitude, std::optional<int>(1500));
    QCOMPARE(w.asked(kElevation), 3);
}

void LocationServiceTest::slowTerrainIsUsedOnceItArrives()
{
    // The terrain may take 100 ms, and the 80 m accuracy makes the choice depend on it.
    LocationWorld w({5000, 100, 60000});
    w.geo.position = reading(kLat, kLon, 3650, 80);
    auto gate = FakeGate::create();
    w.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(3700)).heldBy(gate));
    QElapsedTimer waited;
    waited.start();
    const std::optional<GeoFix> first = w.current();
    QVERIFY(first);
    QCOMPARE(first->altitude, std::nullopt); // went on without the terrain
    // A generous bound for slow machines; the held answer cannot arrive before the gate opens.
    QVERIFY(waited.elapsed() < 2000);

    gate->open();
    testsupport::finishRequests(*w.app); // the lookup ends and fills the cache
    const std::optional<GeoFix> second = w.current();
    QCOMPARE(second->altitude, std::optional<int>(3700));
    QVERIFY(second->altitudeApproximate);
    // Still one request: an answer that comes after its caller has gone on is cached all the same.
    QCOMPARE(w.asked(kElevation), 1);
}

void LocationServiceTest::acceptedAltitudeIsRememberedAndReused()
{
    LocationWorld w;
    QCOMPARE(w.current()->altitude, std::optional<int>(3650));
    QCOMPARE(w.prefs().getJson(u"loc_last_alt_v2"_s), std::optional<Json>(3650));
    QCOMPARE(w.prefs().getJson(u"loc_last_alt_at_v2"_s), std::optional<Json>(kNow.toMSecsSinceEpoch()));
    QCOMPARE(w.prefs().getJson(u"loc_last_lat_v2"_s), std::optional<Json>(kLat));
    QCOMPARE(w.prefs().getJson(u"loc_last_lon_v2"_s), std::optional<Json>(kLon));

    // A poor reading in the same cell within 30 minutes gets the accepted value, approximate,
    // even when the terrain now says otherwise.
    Clock::advance(20 * kMinute);
    // 41.201 / 0.005 = 8240.2 rounds to 8240, the same cell as before.
    w.geo.position = reading(kLat + 0.001, kLon, 3000, 80);
    w.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(3900)));
    const std::optional<GeoFix> reused = w.current();
    QCOMPARE(reused->altitude, std::optional<int>(3650));
    QVERIFY(reused->altitudeApproximate);
    // Nothing remembered again: the stored time is still the first one.
    QCOMPARE(w.prefs().getJson(u"loc_last_alt_at_v2"_s), std::optional<Json>(kNow.toMSecsSinceEpoch()));

    // After 30 minutes the terrain decides and is remembered.
    Clock::advance(11 * kMinute);
    const std::optional<GeoFix> later = w.current();
    QCOMPARE(later->altitude, std::optional<int>(3700)); // the cell's terrain, kept 24 h
    // An approximate altitude taken from the terrain is remembered as well, not just a trusted
    // reading.
    QCOMPARE(w.prefs().getJson(u"loc_last_alt_v2"_s), std::optional<Json>(3700));
}

void LocationServiceTest::persistedValuesAreReadOncePerRun()
{
    LocationWorld w;
    w.geo.position = reading(kLat, kLon, std::nullopt, std::nullopt);
    w.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(0)));
    // Text where a number belongs makes the read fail, which is logged but does not fail the fix.
    w.prefs().setJson(u"loc_last_alt_v2"_s, "3600");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[LocationService\\] 读取上次海拔失败: .+"_s));
    QCOMPARE(w.current()->altitude, std::nullopt);

    // Usable values now, but the failed read is not repeated in this run.
    w.storeLast(3600, kHour, kLat, kLon);
    // By now the cached position and the empty terrain answer have both expired, so only the
    // earlier read keeps the stored value from being used.
    Clock::advance(11 * kMinute);
    QCOMPARE(w.current()->altitude, std::nullopt);

    // The next run reads them.
    LocationWorld next;
    next.geo.position = reading(kLat, kLon, std::nullopt, std::nullopt);
    next.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(0)));
    // The new world has its own directory and has set the clock back to kNow, so the stored value
    // is exactly one hour old.
    next.storeLast(3600, kHour, kLat, kLon);
    QCOMPARE(next.current()->altitude, std::optional<int>(3600));
}

void LocationServiceTest::overlappingCallsLastToEndWins()
{
    LocationWorld w;
    // The first answer to arrive is held back, so its call ends last.
    auto gate = FakeGate::create();
    // Which call's request arrives first is not fixed, so the server decides by arrival. The
    // handler shares ownership of the counter, and the atomic holds even if it runs on another
    // thread.
    auto arrivals = std::make_shared<QAtomicInt>(0);
    w.server.onHandler("GET", kLocal, [gate, arrivals](const FakeRequest&) {
        if (arrivals->fetchAndAddOrdered(1) == 0)
            return FakeResponse::json(R"({"code":200,"data":{"city":"先问","current":{}}})").heldBy(gate);
        return FakeResponse::json(R"({"code":200,"data":{"city":"后问","current":{}}})");
    });
    auto first = w.service().current();
    auto second = w.service().current();
    // Both requests have to be in before going on; otherwise the second call could find the first
    // one's answer cached.
    QVERIFY(w.server.waitFor([&] { return w.asked(kLocal) == 2; }));
    std::optional<GeoFix> endedFirst;
    // Whichever call got the quick answer ends first and sets live first.
    QVERIFY(QTest::qWaitFor([&] { return w.service().live().has_value(); }, 5000));
    endedFirst = w.service().live();
    QCOMPARE(endedFirst->city, std::optional<QString>(u"后问"_s));
    gate->open();
    const std::optional<GeoFix> a = QCoro::waitFor(std::move(first));
    const std::optional<GeoFix> b = QCoro::waitFor(std::move(second));
    QVERIFY(a && b);
    // Compared as a set, because either call may have got the held answer.
    QCOMPARE(QSet<QString>({*a->city, *b->city}), QSet<QString>({u"先问"_s, u"后问"_s}));
    // The held call ended last, so its fix replaces the quicker one whichever call began first.
    QCOMPARE(w.service().live()->city, std::optional<QString>(u"先问"_s));
}

void LocationServiceTest::refinementTakesFirstTrustedPosition()
{
    LocationWorld w;
    // An accuracy of 80 m leaves the first fix approximate, and that starts the refinement.
    w.geo.position = reading(kLat, kLon, 3650, 80);
    w.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(3700)));
    // 60 m is too poor and is passed over. The next reading ends the refinement, so the one after
    // it is not used although it is more accurate.
    const Geolocation::Position poor = reading(kLat + 0.001, kLon, 3655, 60);
    const Geolocation::Position good = reading(kLat + 0.002, kLon, 3660.4, 6);
    const Geolocation::Position later = reading(kLat + 0.003, kLon, 3670, 4);
    w.geo.streamScript = {{poor, {}}, {good, {}}, {later, {}}};

    QSignalSpy told(&w.service(), &LocationService::liveChanged);
    const std::optional<GeoFix> first = w.current();
    QCOMPARE(first->altitude, std::optional<int>(3700));
    QVERIFY(first->altitudeApproximate);
    QVERIFY(QTest::qWaitFor([&] { return !w.service().isRefining(); }, 5000));

    const std::optional<GeoFix> refined = w.service().live();
    QVERIFY2(refined, qPrintable(describe(refined)));
    // The whole position is replaced, not just the altitude, while place, weather and temperature
    // are carried over from the first fix.
    QCOMPARE(refined->latitude, good.latitude);
    QCOMPARE(refined->altitude, std::optional<int>(3660));
    QVERIFY(!refined->altitudeApproximate);
    QCOMPARE(refined->altitudeAccuracy, std::optional<double>(6));
    QCOMPARE(refined->city, first->city);
    QCOMPARE(refined->weather, first->weather);
    QCOMPARE(refined->temperature, first->temperature);
    // One signal for the first fix and one for the refined one; the poor reading adds none.
    QCOMPARE(told.size(), 2);
    QCOMPARE(w.geo.streamIntervals, QList<int>{500});
    QCOMPARE(w.geo.streamsStopped, 1);
    QCOMPARE(w.geo.runningStreams(), 0);

    // One at a time: calls while one runs start no other.
    Clock::advance(11 * kMinute);
    // With no script the new stream stays open, so the second call meets a running refinement.
    w.geo.streamScript.clear();
    w.current();
    w.current();
    // One stream from before and one shared by both calls.
    QCOMPARE(w.geo.streamsStarted, 2);
    QCOMPARE(w.geo.runningStreams(), 1);
}

void LocationServiceTest::refinementEndsOnErrorOrTimeLimit()
{
    LocationWorld w({5000, 2000, 100});
    w.geo.position = reading(kLat, kLon, std::nullopt, std::nullopt);
    w.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(0)));
    // The trusted reading comes after the error on purpose: it would change the fix if the stream
    // were still heard.
    w.geo.streamScript = {{reading(kLat, kLon, 3650, 80), {}}, {std::nullopt, u"定位服务出错"_s},
                          {reading(kLat, kLon, 3650, 5), {}}};
    const std::optional<GeoFix> fix = w.current();
    QCOMPARE(fix->altitude, std::nullopt);
    QVERIFY(QTest::qWaitFor([&] { return !w.service().isRefining(); }, 5000));
    QCOMPARE(w.service().live(), fix); // the trusted position after the error is never heard
    QCOMPARE(w.geo.streamsStopped, 1);

    // Without a trusted position the time limit ends it; a later call may start another.
    w.geo.streamScript = {{reading(kLat, kLon, 3650, 80), {}}};
    // The position comes from the cache here, yet the missing altitude still starts a new
    // refinement.
    w.current();
    QCOMPARE(w.geo.streamsStarted, 2);
    QVERIFY(w.service().isRefining());
    QVERIFY(QTest::qWaitFor([&] { return !w.service().isRefining(); }, 5000));
    QCOMPARE(w.geo.runningStreams(), 0);
    QCOMPARE(w.service().live(), fix);
    w.current();
    // A refinement that ran out of time does not block the next one.
    QCOMPARE(w.geo.streamsStarted, 3);
}

// A position whose terrain is still being looked up when the refinement ends (its time ran
// out) does not overwrite the fix afterwards.
void LocationServiceTest::lateJudgedPositionDoesNotSpeakAfterTheEnd()
{
    // The terrain may take 3000 ms but the refinement only 100, so the refinement ends while the
    // reading is still being judged.
    LocationWorld w({5000, 3000, 100});
    w.geo.position = reading(kLat, kLon, std::nullopt, std::nullopt);
    w.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(0)));
    auto gate = FakeGate::create();
    // Half a degree away is another grid cell, so the height already cached does not answer for
    // it.
    const double farLat = kLat + 0.5;
    // Answers only requests for this latitude; the first fix still gets the plain answer above.
    w.server.on("GET", kElevation, FakeResponse::json(elevationAnswer(4300)).heldBy(gate),
                {{u"lat"_s, QString::number(farLat)}});
    // The terrain's 4300 is 650 m from this reading, more than the 300 allowed, so 4300 is the
    // value remembered in the end.
    w.geo.streamScript = {{reading(farLat, kLon, 3650, 5), {}}};
    const std::optional<GeoFix> fix = w.current();
    // The second terrain request proves that judging has begun before the refinement ends.
    QVERIFY(QTest::qWaitFor([&] { return w.asked(kElevation) == 2; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return !w.service().isRefining(); }, 5000));
    // Created after the end and before the gate opens, so any signal it hears would come from the
    // late judgement.
    QSignalSpy told(&w.service(), &LocationService::liveChanged);
    gate->open();
    // The late judgement runs to its end (it still keeps what it learnt) ...
    QVERIFY(QTest::qWaitFor([&] { return w.prefs().getJson(u"loc_last_alt_v2"_s) == std::optional<Json>(4300); }, 5000));
    // ... but says nothing.
    QCOMPARE(told.size(), 0);
    QCOMPARE(w.service().live(), fix);
}

VARDELO_TEST_MAIN(LocationServiceTest)
#include "location_service_test.moc"
