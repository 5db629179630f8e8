/*
 * Converts server JSON into weather value records, maps their codes to display words, and writes
 * form drafts back to JSON. Reading runs top down: the dashboard and local weather readers call
 * the readers of their nested records, and a failure in one of those passes up uncaught, so no
 * half-read record is returned. Some integers are read and discarded purely for their type check,
 * so a malformed one still fails its record. A dashboard zone also indexes its readings by type
 * while it is read, and its later queries go to that index, not to the list.
 */
#include "models/weather.h"

#include "core/app_error.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// A text field: the value's text form, or none when absent or null.
std::optional<QString> weatherText(const Json& obj, std::string_view key)
{
    if (!jr::has(obj, key))
        return std::nullopt;
    return jr::textForm(*jr::member(obj, key));
}

// The default stands in only for an absent or null field. A level sent as "" stays "" and does not
// become "blue".
QString weatherTextOr(const Json& obj, std::string_view key, const QString& def)
{
    return weatherText(obj, key).value_or(def);
}

// The objects of an array field, each read as a T; absent or null is empty, any other kind of
// value or an element that is no object fails.
template<class T>
QList<T> weatherRecords(const Json& obj, std::string_view key, const char* what)
{
    // One bad element loses the whole list, since the failure leaves the function before anything
    // is returned.
    QList<T> out;
    if (const Json* items = jr::readArray(obj, key)) {
        for (const Json& e : *items) {
            jr::requireObject(e, what);
            out << T::fromJson(e);
        }
    }
    return out;
}

// An object field read as a T, or the T of an empty object when absent or null.
template<class T>
T weatherObjectOr(const Json& obj, std::string_view key, const char* what)
{
    // Going through T's own reader keeps the defaults in one place. T must therefore accept an
    // empty object, as WeatherZone and WeatherSummary do; LocalWeather would not, because it
    // insists on "current".
    const Json* v = jr::member(obj, key);
    if (!v || v->is_null())
        return T::fromJson(Json::object());
    jr::requireObject(*v, what);
    return T::fromJson(*v);
}

} // namespace

WeatherZone WeatherZone::fromJson(const Json& json)
{
    jr::requireObject(json, "监测区域");
    WeatherZone z;
    z.id = jr::readInt(json, "id").value_or(0);
    z.zoneName = weatherTextOr(json, "zone_name", {});
    z.zoneCode = weatherTextOr(json, "zone_code", {});
    z.latitude = jr::realFromText(json, "latitude").value_or(0);
    z.longitude = jr::realFromText(json, "longitude").value_or(0);
    z.altitude = weatherText(json, "altitude");
    z.description = weatherText(json, "description");
    // Only a missing status becomes 1; a sent 0 is kept.
    z.status = jr::readInt(json, "status").value_or(1);
    return z;
}

WeatherThreshold WeatherThreshold::fromJson(const Json& json)
{
    jr::requireObject(json, "预警阈值");
    WeatherThreshold t;
    t.id = jr::readInt(json, "id").value_or(0);
    // Left without a default on purpose of meaning: none marks a global threshold, which an id of
    // 0 would not.
    t.zoneId = jr::readInt(json, "zone_id");
    t.weatherType = weatherTextOr(json, "weather_type", {});
    t.level = weatherTextOr(json, "level", QStringLiteral("blue"));
    t.thresholdValue = jr::realFromText(json, "threshold_value").value_or(0);
    t.durationMinutes = jr::readInt(json, "duration_minutes").value_or(30);
    t.zoneName = weatherText(json, "zone_name");
    (void)jr::readInt(json, "enabled");
    return t;
}

// Accepts the list in two shapes. The array [1,"siren"] and the text holding that same array both
// give "1" and "siren".
QStringList WeatherWarning::parseAutoActions(const Json* value)
{
    if (!value)
        return {};
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        if (text.empty())
            return {};
        const Json decoded = jr::tryParse(QByteArray::fromStdString(text));
        // The recursive call is made only with an array, so it goes one level deep at most; a text
        // that decodes to another text ends here as an empty list.
        return decoded.is_array() ? parseAutoActions(&decoded) : QStringList();
    }
    // JSON null, numbers, flags and objects skip the loop and leave this list empty.
    QStringList out;
    if (value->is_array())
        for (const Json& e : *value)
            out << jr::textForm(e);
    return out;
}

// Does not check that the value is an object; WeatherWarning::fromJson filters its elements before
// calling.
WeatherActionLog WeatherActionLog::fromJson(const Json& json)
{
    WeatherActionLog entry;
    entry.actionType = jr::textOr(json, "action_type");
    entry.actionDetail = jr::textOr(json, "action_detail");
    entry.result = jr::textOr(json, "result");
    entry.executedAt = jr::textOr(json, "executed_at");
    return entry;
}

WeatherWarning WeatherWarning::fromJson(const Json& json)
{
    jr::requireObject(json, "天气预警");
    WeatherWarning w;
    w.id = jr::readInt(json, "id").value_or(0);
    w.weatherType = weatherTextOr(json, "weather_type", {});
    w.level = weatherTextOr(json, "level", QStringLiteral("blue"));
    w.title = weatherText(json, "title");
    w.description = weatherText(json, "description");
    // Stays optional so that a measured 0 can be told from no measurement.
    w.measuredValue = jr::realFromText(json, "measured_value");
    w.measuredUnit = weatherText(json, "measured_unit");
    w.status = weatherTextOr(json, "status", QStringLiteral("active"));
    w.warningNo = weatherText(json, "warning_no");
    w.triggeredAt = weatherText(json, "triggered_at");
    w.createdAt = weatherText(json, "created_at");
    w.resolvedAt = weatherText(json, "resolved_at");
    w.resolverName = weatherText(json, "resolver_name");
    // The member pointer may be null for an absent field, which parseAutoActions answers with an
    // empty list.
    w.autoActions = parseAutoActions(jr::member(json, "auto_actions"));
    // Read by hand because weatherRecords would fail the warning on an element that is no object,
    // while here such an element is skipped and the rest of the log survives.
    if (const Json* log = jr::readArray(json, "actions"))
        for (const Json& e : *log)
            if (e.is_object())
                w.actions << WeatherActionLog::fromJson(e);
    w.zoneName = weatherText(json, "zone_name");
    w.source = weatherTextOr(json, "source", QStringLiteral("threshold"));
    (void)jr::readInt(json, "zone_id");
    return w;
}

bool WeatherWarning::operator==(const WeatherWarning&) const = default;

WeatherData WeatherData::fromJson(const Json& json)
{
    jr::requireObject(json, "天气数据");
    WeatherData d;
    d.dataType = weatherTextOr(json, "data_type", {});
    // A value that does not parse becomes 0 and is then indexed by the zone as a real reading of
    // 0, not as a missing one.
    d.value = jr::realFromText(json, "value").value_or(0);
    return d;
}

WeatherDashboardZone WeatherDashboardZone::fromJson(const Json& json)
{
    jr::requireObject(json, "区域概况");
    WeatherDashboardZone z;
    z.zone = weatherObjectOr<WeatherZone>(json, "zone", "监测区域");
    z.latestData = weatherRecords<WeatherData>(json, "latestData", "天气数据");
    z.warnings = weatherRecords<WeatherWarning>(json, "warnings", "天气预警");
    // The count and the red flag are taken as sent, not derived from the warnings list, so they
    // can differ from it.
    z.warningCount = jr::readInt(json, "warningCount").value_or(0);
    z.hasRedWarning = jr::readBool(json, "hasRedWarning").value_or(false);
    // Must run after latestData is filled. Nothing refreshes the index later, so changing
    // latestData on a finished zone does not change what getReading returns.
    for (const WeatherData& d : z.latestData)
        z.m_lookup.insert(d.dataType, d.value);
    return z;
}

std::optional<double> WeatherDashboardZone::getReading(const QString& type) const
{
    const auto it = m_lookup.constFind(type);
    // A stored 0 comes back as 0; only a type that was not sent gives none.
    return it == m_lookup.cend() ? std::nullopt : std::optional<double>(*it);
}

// The first matching test wins, so the order is a priority: rainfall 6 with wind 40 gives
// "rainstorm". A missing reading counts as 0, which makes a zone without readings "clear".
QString WeatherDashboardZone::weatherType() const
{
    const auto reading = [this](const char* type) { return getReading(QString::fromLatin1(type)).value_or(0); };
    // Strictly above: rainfall of exactly 5 falls through to the next tests, as does a wind speed
    // of exactly 30 below.
    if (reading("rainfall") > 5)
        return QStringLiteral("rainstorm");
    if (reading("snowfall") > 0)
        return QStringLiteral("snowstorm");
    if (reading("wind_speed") > 30)
        return QStringLiteral("strong_wind");
    // The cloud limits are inclusive, unlike those above: 75 is "cloudy", 74.9 and 40 are
    // "partly_cloudy", 39.9 is "clear".
    const double cloud = reading("cloud_cover");
    if (cloud >= 75)
        return QStringLiteral("cloudy");
    if (cloud >= 40)
        return QStringLiteral("partly_cloudy");
    return QStringLiteral("clear");
}

// The lookup follows from latestData.
bool WeatherDashboardZone::operator==(const WeatherDashboardZone& o) const
{
    return zone == o.zone && latestData == o.latestData && warnings == o.warnings && warningCount == o.warningCount
        && hasRedWarning == o.hasRedWarning;
}

// Accepts an empty object, giving three zeros, which is what a dashboard without a "summary"
// relies on.
WeatherSummary WeatherSummary::fromJson(const Json& json)
{
    jr::requireObject(json, "预警统计");
    WeatherSummary s;
    s.totalActive = jr::readInt(json, "totalActive").value_or(0);
    s.redCount = jr::readInt(json, "redCount").value_or(0);
    s.orangeCount = jr::readInt(json, "orangeCount").value_or(0);
    return s;
}

WeatherDashboard WeatherDashboard::fromJson(const Json& json)
{
    jr::requireObject(json, "天气概况");
    WeatherDashboard d;
    // Each zone reads its own nested records, so a single malformed warning inside one zone fails
    // the entire dashboard.
    d.zones = weatherRecords<WeatherDashboardZone>(json, "zones", "区域概况");
    d.activeWarnings = weatherRecords<WeatherWarning>(json, "activeWarnings", "天气预警");
    d.summary = weatherObjectOr<WeatherSummary>(json, "summary", "预警统计");
    return d;
}

LocalForecast LocalForecast::fromJson(const Json& json)
{
    jr::requireObject(json, "天气预报");
    LocalForecast f;
    f.dayLabel = weatherTextOr(json, "dayLabel", {});
    f.weatherIcon = weatherTextOr(json, "weatherIcon", QStringLiteral("🌡️"));
    // A fractional temperature such as 21.5 fails this day and, through weatherRecords, the whole
    // local weather answer.
    f.tempMax = jr::readInt(json, "tempMax").value_or(0);
    f.tempMin = jr::readInt(json, "tempMin").value_or(0);
    (void)jr::readInt(json, "precipProb");
    return f;
}

LocalWeather LocalWeather::fromJson(const Json& json)
{
    jr::requireObject(json, "本地天气");
    // weatherObjectOr is not used here because it would turn a missing "current" into zero
    // degrees; the absence is reported as an error instead.
    const Json* current = jr::member(json, "current");
    if (!current || current->is_null())
        throw FormatError(QStringLiteral("数据格式错误: 缺少字段 current"));
    jr::requireObject(*current, "当前天气");
    LocalWeather w;
    // The city and the forecast sit beside "current" in the answer, while the remaining fields are
    // read from inside it.
    w.city = weatherTextOr(json, "city", QStringLiteral("当前位置"));
    w.temp = jr::readInt(*current, "temp").value_or(0);
    w.feelsLike = jr::readInt(*current, "feelsLike").value_or(0);
    w.humidity = jr::readInt(*current, "humidity").value_or(0);
    w.weatherDesc = weatherTextOr(*current, "weatherDesc", {});
    w.weatherIcon = weatherTextOr(*current, "weatherIcon", QStringLiteral("🌡️"));
    w.windDesc = weatherTextOr(*current, "windDesc", {});
    (void)jr::readInt(*current, "pressure");
    w.forecast = weatherRecords<LocalForecast>(json, "forecast", "天气预报");
    return w;
}

QString WeatherWords::levelLabel(const QString& level)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("red"), QStringLiteral("红色预警")},
        {QStringLiteral("orange"), QStringLiteral("橙色预警")},
        {QStringLiteral("yellow"), QStringLiteral("黄色预警")},
        {QStringLiteral("blue"), QStringLiteral("蓝色预警")},
    };
    // The lookup is exact and case-sensitive, so "Red" is an unknown level.
    return labels.value(level, QStringLiteral("未知"));
}

QString WeatherWords::statusLabel(const QString& status)
{
    if (status == u"active")
        return QStringLiteral("活跃");
    if (status == u"acknowledged")
        return QStringLiteral("已确认");
    return QStringLiteral("已解除");
}

QString WeatherWords::typeLabel(const QString& type)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("rainstorm"), QStringLiteral("暴雨")},
        {QStringLiteral("thunderstorm"), QStringLiteral("雷电")},
        {QStringLiteral("strong_wind"), QStringLiteral("大风")},
        {QStringLiteral("snowstorm"), QStringLiteral("暴雪")},
        {QStringLiteral("sandstorm"), QStringLiteral("沙尘暴")},
        {QStringLiteral("low_visibility"), QStringLiteral("大雾/低能见度")},
    };
    // The table holds the three warning types WeatherDashboardZone::weatherType can return, but
    // not "cloudy", "partly_cloudy" or "clear", which come back as those codes.
    return labels.value(type, type);
}

// Both limits are exclusive: 12 gives "微风", 24 gives "大风" and 24.1 gives "暴风". They are
// independent of the 30 used in weatherType, so 28 reads "暴风" here without counting as
// "strong_wind" there.
QString WeatherWords::windLabel(double speedKmh)
{
    if (speedKmh > 24)
        return QStringLiteral("暴风");
    if (speedKmh > 12)
        return QStringLiteral("大风");
    return QStringLiteral("微风");
}

// Writes every key even when its text is empty, so a blank altitude goes out as "" and is not left
// out.
Json WeatherZoneDraft::toJson() const
{
    Json out = Json::object();
    out["zone_name"] = jr::utf8(zoneName);
    out["zone_code"] = jr::utf8(zoneCode);
    out["latitude"] = latitude;
    out["longitude"] = longitude;
    out["altitude"] = jr::utf8(altitude);
    out["description"] = jr::utf8(description);
    return out;
}

Json WeatherThresholdDraft::toJson() const
{
    Json body = Json::object();
    body["weather_type"] = jr::utf8(weatherType);
    body["level"] = jr::utf8(level);
    body["threshold_value"] = thresholdValue;
    body["threshold_unit"] = jr::utf8(thresholdUnit);
    body["duration_minutes"] = durationMinutes;
    // The key is sent as an explicit null when there is no zone. Both branches are wrapped in Json
    // because the conditional needs one common type.
    body["zone_id"] = zoneId ? Json(*zoneId) : Json(nullptr);
    return body;
}
