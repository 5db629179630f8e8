// Weather warnings (weather.json): the monitored zones of the mine area with their latest
// readings, the warnings (raised from thresholds, or passed on from QWeather) with their
// operation log, the thresholds (global and per zone), the dashboard counted from them, the
// local weather for any position (the home page's card, the camera watermark's place and
// weather) and the terrain height of any position (the watermark's altitude check).
// Acknowledging a warning is open to everyone, resolving it to the roles that may resolve
// warnings; zones and thresholds are for the administrators (admin, ops, dept_leader).
// Refusals are envelopes with code 403, as the server sends them; a new zone whose code is
// taken is refused with code 400. Changes stay in memory.
//
// "*_minutes_ago" in the data stands for a time that many minutes before the demo starts
// ("triggered_minutes_ago" becomes "triggered_at"), so today's warnings are never in the
// future.
#include "demo_core.h"

#include <QDate>
#include <QDateTime>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace demo;

namespace {

class DemoWeather final : public DemoFeature {
public:
    DemoCore* core = nullptr;
    DJson site = DJson::object();
    DJson local = DJson::object();
    DJson zones = DJson::array();
    DJson readings = DJson::array();
    DJson warnings = DJson::array();
    DJson thresholds = DJson::array();
    qint64 nextZoneId = 100;
    qint64 nextThresholdId = 100;
};

// Each "<name>_minutes_ago" of `value` (at any depth) becomes "<name>_at", stamped that many
// minutes before `now`; readings' plain "minutes_ago" becomes "recorded_at".
void weatherResolveAgo(DJson& value, const QDateTime& now)
{
    if (value.is_array()) {
        for (DJson& e : value)
            weatherResolveAgo(e, now);
        return;
    }
    if (!value.is_object())
        return;
    DJson out = DJson::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        const std::string suffix = "minutes_ago";
        if (key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0
            && it.value().is_number()) {
            std::string name = key.substr(0, key.size() - suffix.size());
            name = name.empty() ? "recorded_at" : name + "at";
            out[name] = utf8(now.addSecs(-60 * it.value().get<qint64>()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            continue;
        }
        DJson inner = it.value();
        weatherResolveAgo(inner, now);
        out[key] = inner;
    }
    value = out;
}

const DJson* weatherZone(const DemoWeather& w, qint64 id)
{
    for (const DJson& z : w.zones)
        if (integer(z, "id") == id)
            return &z;
    return nullptr;
}

// The id at the end of a path such as "/api/weather/zones/5" (or before `suffix`); 0 when it
// is none.
qint64 weatherIdOf(const FakeRequest& req, const QString& prefix, const QString& suffix = {})
{
    QString rest = req.path.mid(QStringLiteral("/api").size() + prefix.size());
    if (!suffix.isEmpty()) {
        if (!rest.endsWith(suffix))
            return 0;
        rest.chop(suffix.size());
    }
    bool ok = false;
    const qint64 id = rest.toLongLong(&ok);
    return ok ? id : 0;
}

// A warning as the server sends it: its zone's name and code beside its zone id.
DJson weatherWarningShown(const DemoWeather& w, const DJson& warning)
{
    DJson out = warning;
    if (const DJson* zone = weatherZone(w, integer(warning, "zone_id"))) {
        out["zone_name"] = (*zone)["zone_name"];
        out["zone_code"] = (*zone)["zone_code"];
    }
    // The server records a warning's creation in UTC; the trigger time stays local, as written.
    if (!out.contains("created_at")) {
        const QDateTime local = QDateTime::fromString(text(out, "triggered_at"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        out["created_at"] =
            local.isValid() ? DJson(utf8(local.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))) : DJson();
    }
    return out;
}

bool weatherInForce(const DJson& warning)
{
    return text(warning, "status") != u"resolved";
}

// Newest first; `inForce` keeps only the warnings not resolved.
DJson weatherWarningList(const DemoWeather& w, bool inForce)
{
    DJson out = DJson::array();
    for (const DJson& warning : w.warnings)
        if (!inForce || weatherInForce(warning))
            out.push_back(weatherWarningShown(w, warning));
    std::stable_sort(out.begin(), out.end(), [](const DJson& a, const DJson& b) {
        return text(a, "triggered_at") > text(b, "triggered_at");
    });
    return out;
}

// The warnings of `list` whose status is still "active" (what the pages label "活跃").
DJson weatherActiveOnly(const DJson& list)
{
    DJson out = DJson::array();
    for (const DJson& warning : list)
        if (text(warning, "status") == u"active")
            out.push_back(warning);
    return out;
}

DJson weatherThresholdShown(const DemoWeather& w, const DJson& threshold)
{
    DJson out = threshold;
    const DJson* zone = weatherZone(w, integer(threshold, "zone_id"));
    out["zone_name"] = zone ? (*zone)["zone_name"] : DJson();
    return out;
}

DJson weatherDashboard(const DemoWeather& w)
{
    DJson zones = DJson::array();
    const DJson inForce = weatherWarningList(w, true);
    for (const DJson& zone : w.zones) {
        if (integer(zone, "status") != 1)
            continue;
        const qint64 id = integer(zone, "id");
        DJson latest = DJson::array();
        for (const DJson& r : w.readings)
            if (integer(r, "zone_id") == id)
                latest.push_back(r);
        DJson mine = DJson::array();
        for (const DJson& warning : inForce)
            if (integer(warning, "zone_id") == id)
                mine.push_back(warning);
        const bool red = std::any_of(mine.begin(), mine.end(), [](const DJson& x) { return text(x, "level") == u"red"; });
        zones.push_back({{"zone", zone},
                         {"latestData", latest},
                         {"warnings", mine},
                         {"warningCount", mine.size()},
                         {"hasRedWarning", red}});
    }
    // The summary and its rows count what the pages label "活跃", not the acknowledged
    // warnings a zone card goes on showing.
    const DJson active = weatherActiveOnly(inForce);
    const auto count = [&active](const char* level) {
        return std::count_if(active.begin(), active.end(),
                             [level](const DJson& x) { return text(x, "level") == QLatin1String(level); });
    };
    return {{"zones", zones},
            {"activeWarnings", active},
            {"summary", {{"totalActive", active.size()}, {"redCount", count("red")}, {"orangeCount", count("orange")}}}};
}

// A coordinate of the query, when it is a number within ±limit.
std::optional<double> weatherCoordinate(const FakeRequest& req, const char* key, double limit)
{
    bool ok = false;
    const double v = req.query.queryItemValue(QString::fromLatin1(key)).toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > limit)
        return std::nullopt;
    return v;
}

// The forecast's day labels: today, tomorrow, then the weekday.
QString weatherDayLabel(const QDate& today, int offset)
{
    if (offset == 0)
        return QStringLiteral("今天");
    if (offset == 1)
        return QStringLiteral("明天");
    static const char* const names[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    return QString::fromUtf8(names[today.addDays(offset).dayOfWeek() - 1]);
}

bool weatherNearSite(const DemoWeather& w, double lat, double lon)
{
    return std::abs(lat - w.site.value("latitude", 0.0)) < 0.5 && std::abs(lon - w.site.value("longitude", 0.0)) < 0.5;
}

// The terrain height of a position: the mine area's own height, rising 40 m per 0.01° north
// of its centre; elsewhere an invented height that follows the coordinates, never below 20 m.
double weatherElevation(const DemoWeather& w, double lat, double lon)
{
    if (weatherNearSite(w, lat, lon))
        return w.site.value("elevation", 0.0) + (lat - w.site.value("latitude", 0.0)) * 4000;
    return 20 + std::fmod(std::abs(lat * 97.3 + lon * 41.9), 2400.0);
}

DJson weatherLocal(const DemoWeather& w, double lat, double lon)
{
    DJson out = DJson::object();
    // Near the mine area the answer names it; elsewhere the server knows no city name and
    // says "当前位置", as it does for a position it cannot place.
    out["city"] = weatherNearSite(w, lat, lon) ? w.site["city"] : DJson("当前位置");
    out["current"] = w.local.value("current", DJson::object());
    DJson forecast = DJson::array();
    int offset = 0;
    for (DJson day : w.local.value("forecast", DJson::array())) {
        day["dayLabel"] = utf8(weatherDayLabel(w.core->today(), offset++));
        forecast.push_back(day);
    }
    out["forecast"] = forecast;
    return out;
}

// The payload's fields over a record, "id" kept.
void weatherMerge(DJson& record, const DJson& body)
{
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "id")
            record[it.key()] = it.value();
}

FakeResponse weatherChangeWarning(DemoWeather& w, const DJson& user, qint64 id, bool resolve)
{
    for (DJson& warning : w.warnings) {
        if (integer(warning, "id") != id)
            continue;
        const QString status = text(warning, "status");
        if (status == u"resolved")
            return envelope(nullptr, 400, QStringLiteral("预警已解除"));
        if (!resolve && status == u"acknowledged")
            return envelope(nullptr, 400, QStringLiteral("预警已确认"));
        const QString name = text(user, "name");
        const std::string now = utf8(w.core->stamp());
        DJson entry = DJson::object();
        entry["action_type"] = resolve ? "resolve" : "acknowledge";
        entry["action_detail"] = utf8(name + (resolve ? QStringLiteral(" 解除预警") : QStringLiteral(" 确认预警")));
        entry["result"] = resolve ? "resolved" : "acknowledged";
        entry["executed_at"] = now;
        if (!warning["actions"].is_array())
            warning["actions"] = DJson::array();
        warning["actions"].push_back(entry);
        warning["status"] = resolve ? "resolved" : "acknowledged";
        if (resolve) {
            warning["resolved_at"] = now;
            warning["resolver_name"] = utf8(name);
        }
        return envelope(nullptr, 200, resolve ? QStringLiteral("预警已解除") : QStringLiteral("预警已确认"));
    }
    return envelope(nullptr, 404, QStringLiteral("预警不存在"));
}

} // namespace

std::shared_ptr<DemoFeature> makeWeatherDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoWeather>();
    feature->core = &core;
    DJson data = core.loadData(QStringLiteral("weather.json"));
    for (const char* key : {"zones", "readings", "warnings", "thresholds"})
        if (!data.is_object() || !data.value(key, DJson()).is_array())
            throw std::runtime_error(std::string("demo data: weather.json must hold the list ") + key);
    if (!data.value("local", DJson()).is_object() || !data.value("site", DJson()).is_object())
        throw std::runtime_error("demo data: weather.json must hold the objects local and site");
    weatherResolveAgo(data, core.now());
    feature->site = data["site"];
    feature->local = data["local"];
    feature->zones = data["zones"];
    feature->readings = data["readings"];
    feature->warnings = data["warnings"];
    feature->thresholds = data["thresholds"];

    // Who may send each write: the administration pages for zones and thresholds; resolving for
    // those who may resolve warnings (acknowledging is open to every signed-in user).
    const char* admins = "admin ops dept_leader";
    core.admitWrites({
        {"POST", "/weather/zones", admins, "无权管理监测区域"},
        {"PUT", "/weather/zones/*", admins, "无权管理监测区域"},
        {"DELETE", "/weather/zones/*", admins, "无权管理监测区域"},
        {"POST", "/weather/thresholds", admins, "无权管理预警阈值"},
        {"PUT", "/weather/thresholds/*", admins, "无权管理预警阈值"},
        {"DELETE", "/weather/thresholds/*", admins, "无权管理预警阈值"},
        {"POST", "/weather/warnings/*/resolve", "admin ops dept_leader safety_officer dispatcher", "无权解除预警"},
    });

    std::weak_ptr<DemoWeather> weak = feature;
    auto route = [&core, weak](const QByteArray& method, const QString& path,
                               std::function<FakeResponse(DemoWeather&, const DJson&, const FakeRequest&)> h) {
        core.route(method, path, [weak, h](const DJson& user, const FakeRequest& req) {
            auto self = weak.lock();
            return self ? h(*self, user, req) : envelope(nullptr, 500, QStringLiteral("服务不可用"));
        });
    };

    route("GET", QStringLiteral("/weather/dashboard"),
          [](DemoWeather& w, const DJson&, const FakeRequest&) { return envelope(weatherDashboard(w)); });
    route("GET", QStringLiteral("/weather/local"), [](DemoWeather& w, const DJson&, const FakeRequest& req) {
        const std::optional<double> lat = weatherCoordinate(req, "lat", 90);
        const std::optional<double> lon = weatherCoordinate(req, "lon", 180);
        if (!lat || !lon)
            return envelope(nullptr, 400, QStringLiteral("经纬度无效"));
        return envelope(weatherLocal(w, *lat, *lon));
    });
    route("GET", QStringLiteral("/weather/elevation"), [](DemoWeather& w, const DJson&, const FakeRequest& req) {
        const std::optional<double> lat = weatherCoordinate(req, "lat", 90);
        const std::optional<double> lon = weatherCoordinate(req, "lon", 180);
        if (!lat || !lon)
            return envelope(nullptr, 400, QStringLiteral("经纬度无效"));
        return envelope(DJson{{"elevation", std::round(weatherElevation(w, *lat, *lon) * 10) / 10}});
    });

    // Zones. The prefix routes first: a later route wins where both match.
    route("PUT", QStringLiteral("/weather/zones/*"), [](DemoWeather& w, const DJson&, const FakeRequest& req) {
        const qint64 id = weatherIdOf(req, QStringLiteral("/weather/zones/"));
        for (DJson& zone : w.zones)
            if (integer(zone, "id") == id) {
                weatherMerge(zone, bodyOf(req));
                return envelope(zone, 200, QStringLiteral("更新成功"));
            }
        return envelope(nullptr, 404, QStringLiteral("监测区域不存在"));
    });
    route("DELETE", QStringLiteral("/weather/zones/*"), [](DemoWeather& w, const DJson&, const FakeRequest& req) {
        const qint64 id = weatherIdOf(req, QStringLiteral("/weather/zones/"));
        const auto gone = [id](const DJson& x) { return integer(x, "zone_id") == id; };
        const auto it = std::find_if(w.zones.begin(), w.zones.end(), [id](const DJson& z) { return integer(z, "id") == id; });
        if (it == w.zones.end())
            return envelope(nullptr, 404, QStringLiteral("监测区域不存在"));
        w.zones.erase(it);
        // Its readings and own thresholds go with it; its warnings stay on record.
        w.readings.erase(std::remove_if(w.readings.begin(), w.readings.end(), gone), w.readings.end());
        w.thresholds.erase(std::remove_if(w.thresholds.begin(), w.thresholds.end(), gone), w.thresholds.end());
        return envelope(nullptr, 200, QStringLiteral("删除成功"));
    });
    route("GET", QStringLiteral("/weather/zones"),
          [](DemoWeather& w, const DJson&, const FakeRequest&) { return envelope(w.zones); });
    route("POST", QStringLiteral("/weather/zones"), [](DemoWeather& w, const DJson&, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        if (text(body, "zone_name").trimmed().isEmpty())
            return envelope(nullptr, 400, QStringLiteral("区域名称不能为空"));
        const QString code = text(body, "zone_code").trimmed();
        if (!code.isEmpty() && std::any_of(w.zones.begin(), w.zones.end(),
                                           [&code](const DJson& z) { return text(z, "zone_code") == code; }))
            return envelope(nullptr, 400, QStringLiteral("区域编码已存在"));
        DJson zone = {{"id", w.nextZoneId++}, {"status", 1}};
        weatherMerge(zone, body);
        w.zones.push_back(zone);
        return envelope(zone, 200, QStringLiteral("创建成功"));
    });

    // Thresholds.
    route("PUT", QStringLiteral("/weather/thresholds/*"), [](DemoWeather& w, const DJson&, const FakeRequest& req) {
        const qint64 id = weatherIdOf(req, QStringLiteral("/weather/thresholds/"));
        for (DJson& threshold : w.thresholds)
            if (integer(threshold, "id") == id) {
                weatherMerge(threshold, bodyOf(req));
                return envelope(weatherThresholdShown(w, threshold), 200, QStringLiteral("更新成功"));
            }
        return envelope(nullptr, 404, QStringLiteral("预警阈值不存在"));
    });
    route("DELETE", QStringLiteral("/weather/thresholds/*"), [](DemoWeather& w, const DJson&, const FakeRequest& req) {
        const qint64 id = weatherIdOf(req, QStringLiteral("/weather/thresholds/"));
        const auto it = std::find_if(w.thresholds.begin(), w.thresholds.end(),
                                     [id](const DJson& t) { return integer(t, "id") == id; });
        if (it == w.thresholds.end())
            return envelope(nullptr, 404, QStringLiteral("预警阈值不存在"));
        w.thresholds.erase(it);
        return envelope(nullptr, 200, QStringLiteral("删除成功"));
    });
    route("GET", QStringLiteral("/weather/thresholds"), [](DemoWeather& w, const DJson&, const FakeRequest&) {
        DJson out = DJson::array();
        for (const DJson& t : w.thresholds)
            out.push_back(weatherThresholdShown(w, t));
        return envelope(out);
    });
    route("POST", QStringLiteral("/weather/thresholds"), [](DemoWeather& w, const DJson&, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        if (text(body, "weather_type").isEmpty())
            return envelope(nullptr, 400, QStringLiteral("请选择天气类型"));
        DJson threshold = {{"id", w.nextThresholdId++}, {"zone_id", nullptr}, {"level", "blue"},
                           {"duration_minutes", 30}, {"enabled", 1}};
        weatherMerge(threshold, body);
        w.thresholds.push_back(threshold);
        return envelope(weatherThresholdShown(w, threshold), 200, QStringLiteral("保存成功"));
    });

    // Warnings: the list, the ones in force, one by id, and acknowledging or resolving one.
    route("GET", QStringLiteral("/weather/warnings/*"), [](DemoWeather& w, const DJson&, const FakeRequest& req) {
        const qint64 id = weatherIdOf(req, QStringLiteral("/weather/warnings/"));
        for (const DJson& warning : w.warnings)
            if (integer(warning, "id") == id)
                return envelope(weatherWarningShown(w, warning));
        return envelope(nullptr, 404, QStringLiteral("预警不存在"));
    });
    route("POST", QStringLiteral("/weather/warnings/*"), [](DemoWeather& w, const DJson& user, const FakeRequest& req) {
        const QString prefix = QStringLiteral("/weather/warnings/");
        if (const qint64 id = weatherIdOf(req, prefix, QStringLiteral("/acknowledge")))
            return weatherChangeWarning(w, user, id, false);
        if (const qint64 id = weatherIdOf(req, prefix, QStringLiteral("/resolve")))
            return weatherChangeWarning(w, user, id, true);
        return envelope(nullptr, 404, QStringLiteral("接口不存在"));
    });
    route("GET", QStringLiteral("/weather/warnings"),
          [](DemoWeather& w, const DJson&, const FakeRequest&) { return envelope(weatherWarningList(w, false)); });
    route("GET", QStringLiteral("/weather/warnings/active"),
          [](DemoWeather& w, const DJson&, const FakeRequest&) { return envelope(weatherActiveOnly(weatherWarningList(w, true))); });
    return feature;
}
