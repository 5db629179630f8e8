// The demo backend's weather, read and changed through the program's own service and actions:
// the dashboard shows a red zone, a zone without readings and the warnings in force; warnings
// come in every status with their log, thresholds globally and per zone, the local weather for
// any position; changes move the demo's state, and a refusal fails the action and leaves the
// lists alone.
#include "features/camera/services/camera_services.h"
#include "support/test_main.h"
#include "weather/weather_helpers.h"

#include "demo/backend_helpers.h"

#include "features/camera/services/location_service.h"
#include "providers/auth_provider.h"
#include "providers/weather_provider.h"
#include "services/weather_service.h"
#include "state/store.h"
#include "utils/json_read.h"

#include <QSet>
#include <nlohmann/json.hpp>

namespace {

// Early on a leap day: the warnings of today are still behind the demo's clock.
const QDateTime kWeatherNow(QDate(2028, 2, 29), QTime(6, 20));

QDateTime weatherStamp(const std::optional<QString>& text)
{
    return QDateTime::fromString(text.value_or(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class WeatherDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dashboardWarningsAndThresholds();
    void localWeatherForAnyPosition();
    void watermarkPlaceAndAltitude();
    void changesMoveTheStateAndRefusalsFail();
};

void WeatherDemoTest::dashboardWarningsAndThresholds()
{
    DemoBackendEnv env(kWeatherNow);
    QVERIFY(!env.signIn(QStringLiteral("driver")).isEmpty());
    WeatherService service(env.http());
    QString error;

    const auto dashboard = demoRead(service.getDashboard(), &error);
    QVERIFY2(dashboard && *dashboard, qPrintable(error));
    const WeatherDashboard& d = **dashboard;
    QVERIFY(d.zones.size() >= 3);
    const auto zone = [&d](const QString& name) -> const WeatherDashboardZone* {
        for (const WeatherDashboardZone& z : d.zones)
            if (z.zone.zoneName == name)
                return &z;
        return nullptr;
    };
    QVERIFY(zone("A区") && zone("D区"));
    QVERIFY(zone("A区")->hasRedWarning);
    QCOMPARE(zone("A区")->weatherType(), QString("strong_wind"));
    QVERIFY(zone("D区")->latestData.isEmpty());
    QVERIFY(zone("D区")->warnings.isEmpty());
    // The summary counts what the pages label "活跃" (an acknowledged warning is not); the
    // zones show every warning in force, acknowledged ones too.
    QCOMPARE(d.summary.totalActive, qint64(d.activeWarnings.size()));
    qint64 red = 0, orange = 0;
    for (const WeatherWarning& w : d.activeWarnings) {
        QCOMPARE(w.status, QString("active"));
        red += w.level == u"red";
        orange += w.level == u"orange";
    }
    QCOMPARE(d.summary.redCount, red);
    QCOMPARE(d.summary.orangeCount, orange);
    QVERIFY(red >= 1);
    qsizetype inZones = 0, acknowledged = 0;
    for (const WeatherDashboardZone& z : d.zones) {
        QCOMPARE(z.warningCount, qint64(z.warnings.size()));
        inZones += z.warnings.size();
        for (const WeatherWarning& w : z.warnings)
            acknowledged += w.status == u"acknowledged";
    }
    QVERIFY(acknowledged >= 1);
    QCOMPARE(inZones, d.activeWarnings.size() + acknowledged);

    const auto warnings = demoRead(service.getWarnings(), &error);
    QVERIFY2(warnings, qPrintable(error));
    QSet<QString> statuses;
    QSet<QString> sources;
    QString newer;
    for (const WeatherWarning& w : *warnings) {
        statuses << w.status;
        sources << w.source;
        QVERIFY(w.zoneName && !w.zoneName->isEmpty());
        // Newest first, nothing ahead of the clock, the log in order.
        const QDateTime at = weatherStamp(w.triggeredAt);
        QVERIFY2(at.isValid() && at <= kWeatherNow, qPrintable(w.triggeredAt.value_or(QString())));
        QVERIFY(newer.isEmpty() || *w.triggeredAt <= newer);
        newer = *w.triggeredAt;
        QDateTime previous = at;
        for (const WeatherActionLog& entry : w.actions) {
            const QDateTime done = weatherStamp(entry.executedAt);
            QVERIFY2(done >= previous && done <= kWeatherNow, qPrintable(entry.executedAt));
            previous = done;
        }
        if (w.status == u"resolved")
            QVERIFY(w.resolverName && w.resolvedAt);
    }
    QCOMPARE(statuses, (QSet<QString>{"active", "acknowledged", "resolved"}));
    QCOMPARE(sources, (QSet<QString>{"threshold", "qweather"}));

    const auto active = demoRead(service.getActiveWarnings(), &error);
    QVERIFY2(active, qPrintable(error));
    QCOMPARE(active->size(), d.activeWarnings.size());
    const auto detail = demoRead(service.getWarningDetail(102), &error);
    QVERIFY2(detail && *detail, qPrintable(error));
    QCOMPARE((*detail)->autoActions, QStringList{"suspend_dispatch"});
    QCOMPARE((*detail)->measuredValue, std::optional<double>(800));
    const auto missing = demoRead(service.getWarningDetail(999));
    QVERIFY(missing && !*missing);

    const auto thresholds = demoRead(service.getThresholds(), &error);
    QVERIFY2(thresholds, qPrintable(error));
    bool global = false;
    bool perZone = false;
    for (const WeatherThreshold& t : *thresholds) {
        global = global || t.isGlobal();
        if (!t.isGlobal()) {
            perZone = true;
            QVERIFY(t.zoneName && !t.zoneName->isEmpty());
        }
    }
    QVERIFY(global && perZone);
}

void WeatherDemoTest::localWeatherForAnyPosition()
{
    DemoBackendEnv env(kWeatherNow);
    QVERIFY(!env.signIn(QStringLiteral("safety_officer")).isEmpty());
    WeatherService service(env.http());
    const auto near = demoRead(service.getLocalWeather(41.2, 108.5));
    QVERIFY(near && *near);
    const LocalWeather mine = LocalWeather::fromJson(**near);
    QCOMPARE(mine.city, QString("演示矿区"));
    QVERIFY(mine.forecast.size() > 3);
    QCOMPARE(mine.forecast[0].dayLabel, QString("今天"));
    QCOMPARE(mine.forecast[1].dayLabel, QString("明天"));
    QCOMPARE(mine.forecast[2].dayLabel, QString("周四")); // 2028-03-02
    QVERIFY(mine.weatherIcon.startsWith("qweather_"));

    // Elsewhere the server names no city.
    const auto far = demoRead(service.getLocalWeather(30.0, 120.0));
    QVERIFY(far && *far);
    QCOMPARE(LocalWeather::fromJson(**far).city, QString("当前位置"));
}

// The camera watermark's place, weather and altitude against the demo: in the mine area a
// receiver altitude that agrees with the terrain; elsewhere no city and the terrain's height.
void WeatherDemoTest::watermarkPlaceAndAltitude()
{
    DemoBackendEnv env(kWeatherNow);
    QVERIFY(!env.signIn(QStringLiteral("driver")).isEmpty());
    LocationService& location = CameraServices::of(*env.ctx).locationService();
    location.setLimits({5000, 5000, 50});
    Geolocation::Position here;
    here.latitude = 41.21;
    here.longitude = 108.51;
    here.altitude = 1330;
    here.verticalAccuracy = 10;
    env.platform.geolocation.position = here;
    const std::optional<GeoFix> mine = QCoro::waitFor(location.current());
    QVERIFY(mine);
    QCOMPARE(mine->city, std::optional<QString>(QStringLiteral("演示矿区")));
    QCOMPARE(mine->weather, std::optional<QString>(QStringLiteral("晴")));
    QCOMPARE(mine->temperature, std::optional<int>(-1));
    QCOMPARE(mine->altitude, std::optional<int>(1330));
    QVERIFY(!mine->altitudeApproximate);

    const auto height = [&env](const QString& lat, const QString& lon) {
        const auto answer = demoRead(env.http().get(QStringLiteral("/weather/elevation"),
                                                    {{QStringLiteral("lat"), lat}, {QStringLiteral("lon"), lon}}));
        return answer ? std::optional<ApiResponse>(*answer) : std::nullopt;
    };
    const auto far = height(QStringLiteral("30"), QStringLiteral("120"));
    QVERIFY(far && far->code() == 200);
    QVERIFY(TerrainElevation::fromJson(far->data()).metres.value_or(0) >= 20);
    const auto wrong = height(QStringLiteral("91"), QStringLiteral("120"));
    QVERIFY(wrong && wrong->code() == 400);
}

void WeatherDemoTest::changesMoveTheStateAndRefusalsFail()
{
    DemoBackendEnv env(kWeatherNow);
    Store store(env.ctx.get());
    registerWeatherFeature(store);
    QVERIFY(!env.signIn(QStringLiteral("driver")).isEmpty());
    WeatherService service(env.http());
    QObject page;
    const auto& zones = store.watch(weatherZonesProvider, &page, [] {});
    QVERIFY(env.server.waitFor([&] { return zones.hasValue(); }));
    const qsizetype zoneCount = zones.value().size();

    // A driver may acknowledge, not resolve nor manage zones: the refusal fails the action.
    auto& actions = store.read(weatherActionsProvider);
    ActionState outcome = weathertest::settled(actions.resolveWarning(101));
    QVERIFY(outcome.isFailed());
    QCOMPARE(outcome.errorMessage(), QString("无权解除预警"));
    Json zone = Json::object();
    zone["zone_name"] = "F区";
    outcome = weathertest::settled(actions.createZone(zone));
    QCOMPARE(outcome.errorMessage(), QString("无权管理监测区域"));
    // The refusal still reloads the list it touched, which stays as it was.
    QVERIFY(env.server.waitFor(
        [&] { return env.server.count("GET", "/api/weather/zones") == 2 && !zones.isFetching(); }));
    QCOMPARE(zones.value().size(), zoneCount);
    QVERIFY(weathertest::settled(actions.acknowledgeWarning(101)).isDone());
    auto warning = demoRead(service.getWarningDetail(101));
    QVERIFY(warning && *warning);
    QCOMPARE((*warning)->status, QString("acknowledged"));
    QCOMPARE((*warning)->actions.last().actionDetail, QString("演示驾驶员 确认预警"));

    // The safety officer resolves it; the administrator adds a zone, which the list then shows.
    QVERIFY(!env.signIn(QStringLiteral("safety_officer")).isEmpty());
    QVERIFY(weathertest::settled(actions.resolveWarning(101)).isDone());
    warning = demoRead(service.getWarningDetail(101));
    QCOMPARE((*warning)->status, QString("resolved"));
    QCOMPARE((*warning)->resolverName, std::optional<QString>("演示安全员"));
    QVERIFY(!env.signIn(QStringLiteral("admin")).isEmpty());
    QVERIFY(weathertest::settled(actions.createZone(zone)).isDone());
    QVERIFY(env.server.waitFor([&] { return !zones.isFetching() && zones.value().size() == zoneCount + 1; }));
    QCOMPARE(zones.value().last().zoneName, QString("F区"));
    // A code already in use is refused inside the envelope.
    zone["zone_code"] = "ZONE-A";
    outcome = weathertest::settled(actions.createZone(zone));
    QCOMPARE(outcome.errorMessage(), QString("区域编码已存在"));
    testsupport::finishRequests(*env.ctx);
}

VARDELO_TEST_MAIN(WeatherDemoTest)
#include "weather_demo_test.moc"
