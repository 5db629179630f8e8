#pragma once
// The weather records the server sends (zones, thresholds, warnings, readings, the dashboard)
// and the local weather of the home page, with the words the weather screens share for them.
//
// Field rules, one per field in the readers:
//   text     the value's text form (a number becomes its decimal text); absent or null gives
//            the default.
//   integer  a JSON integer only: 21.0, "21" or true fail the record, and with it the whole
//            answer.
//   real     read from the value's text form, so 12.5 and "12.5" both count; what does not
//            parse gives the default.
//   flag     a JSON boolean only.
// Colours of the levels live with the widgets (widgets/weather_colors.h).
#include "app_export.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct APP_EXPORT WeatherZone {
    qint64 id = 0;
    QString zoneName;
    QString zoneCode;
    double latitude = 0;
    double longitude = 0;
    std::optional<QString> altitude; // free text, never a number
    std::optional<QString> description;
    qint64 status = 1;

    static WeatherZone fromJson(const Json& json);
    bool operator==(const WeatherZone&) const = default;
};

// The reading at which the server raises a warning of a level for a weather type.
struct APP_EXPORT WeatherThreshold {
    qint64 id = 0;
    std::optional<qint64> zoneId; // none: a global threshold, for every zone
    QString weatherType;
    QString level = QStringLiteral("blue");
    double thresholdValue = 0;
    qint64 durationMinutes = 30;
    std::optional<QString> zoneName;

    bool isGlobal() const { return !zoneId.has_value(); }
    // "enabled", when present, must be an integer; the record keeps it not.
    static WeatherThreshold fromJson(const Json& json);
    bool operator==(const WeatherThreshold&) const = default;
};

// One entry of a warning's operation log. Each field is a text as sent, a number or flag as
// JSON writes it; anything else, absent included, is empty.
struct APP_EXPORT WeatherActionLog {
    QString actionType; // "acknowledge", "resolve", ... as the server names it
    QString actionDetail;
    QString result;
    QString executedAt; // as the server writes it

    static WeatherActionLog fromJson(const Json& json);
    bool operator==(const WeatherActionLog&) const = default;
};

struct APP_EXPORT WeatherWarning {
    qint64 id = 0;
    QString weatherType;
    QString level = QStringLiteral("blue");
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<double> measuredValue; // none also for a text that is not a number
    std::optional<QString> measuredUnit;
    QString status = QStringLiteral("active");
    std::optional<QString> warningNo;
    std::optional<QString> triggeredAt; // server times, as written
    std::optional<QString> createdAt;
    std::optional<QString> resolvedAt;
    std::optional<QString> resolverName;
    QStringList autoActions;
    // The operation log in the server's order; elements that are no objects are dropped.
    QList<WeatherActionLog> actions;
    std::optional<QString> zoneName;
    QString source = QStringLiteral("threshold");

    // "actions" other than an array, or a "zone_id" that is not an integer, fail the record.
    static WeatherWarning fromJson(const Json& json);
    // The automatic actions a warning set off, from an array or from a text holding a JSON
    // array: each element's text form. Anything else, absent included, is the empty list.
    static QStringList parseAutoActions(const Json* value);
    bool operator==(const WeatherWarning&) const;
};

// One latest reading of a zone.
struct APP_EXPORT WeatherData {
    QString dataType;
    double value = 0;

    static WeatherData fromJson(const Json& json);
    bool operator==(const WeatherData&) const = default;
};

struct APP_EXPORT WeatherDashboardZone {
    WeatherZone zone;
    QList<WeatherData> latestData;
    QList<WeatherWarning> warnings;
    qint64 warningCount = 0;
    bool hasRedWarning = false;

    static WeatherDashboardZone fromJson(const Json& json);
    // The value of a reading type (a later entry of the same type wins), or none.
    std::optional<double> getReading(const QString& type) const;
    // The weather the readings suggest: a warning type, "cloudy", "partly_cloudy" or "clear".
    QString weatherType() const;
    bool operator==(const WeatherDashboardZone& o) const;

private:
    QHash<QString, double> m_lookup;
};

struct APP_EXPORT WeatherSummary {
    qint64 totalActive = 0;
    qint64 redCount = 0;
    qint64 orangeCount = 0;

    static WeatherSummary fromJson(const Json& json);
    bool operator==(const WeatherSummary&) const = default;
};

struct APP_EXPORT WeatherDashboard {
    QList<WeatherDashboardZone> zones;
    QList<WeatherWarning> activeWarnings;
    WeatherSummary summary;

    static WeatherDashboard fromJson(const Json& json);
    bool operator==(const WeatherDashboard&) const = default;
};

// One day of the local forecast.
struct APP_EXPORT LocalForecast {
    QString dayLabel;
    QString weatherIcon = QStringLiteral("🌡️");
    qint64 tempMax = 0;
    qint64 tempMin = 0;

    static LocalForecast fromJson(const Json& json);
    bool operator==(const LocalForecast&) const = default;
};

// The weather at the device's position (or the mine area's).
struct APP_EXPORT LocalWeather {
    QString city = QStringLiteral("当前位置");
    qint64 temp = 0; // whole degrees Celsius
    qint64 feelsLike = 0;
    qint64 humidity = 0; // per cent
    QString weatherDesc;
    QString weatherIcon = QStringLiteral("🌡️"); // "qweather_<code>", or any other text
    QString windDesc;
    QList<LocalForecast> forecast;

    // Without the object "current" the record fails.
    static LocalWeather fromJson(const Json& json);
    bool operator==(const LocalWeather&) const = default;
};

// The words of the weather screens.
class APP_EXPORT WeatherWords {
public:
    WeatherWords() = delete;

    // "红色预警" … "蓝色预警"; "未知" for any other level.
    static QString levelLabel(const QString& level);
    // "活跃", "已确认", and "已解除" for every other status.
    static QString statusLabel(const QString& status);
    // A warning type's label; a type not in the table is shown unchanged.
    static QString typeLabel(const QString& type);
    // The wind-strength label of a speed in km/h: "暴风", "大风" or "微风".
    static QString windLabel(double speedKmh);
};

// A zone as the zone form sends it: "zone_name", "zone_code", "latitude" and "longitude" (reals),
// "altitude" and "description" (texts), in that order.
struct APP_EXPORT WeatherZoneDraft {
    QString zoneName;
    QString zoneCode;
    double latitude = 0;
    double longitude = 0;
    QString altitude;
    QString description;

    Json toJson() const;
};

// A threshold as the threshold form sends it: "weather_type", "level", "threshold_value" (a
// real), "threshold_unit", "duration_minutes" (an integer) and "zone_id" (null for a global
// threshold), in that order.
struct APP_EXPORT WeatherThresholdDraft {
    QString weatherType;
    QString level;
    double thresholdValue = 0;
    QString thresholdUnit;
    qint64 durationMinutes = 0;
    std::optional<qint64> zoneId;

    Json toJson() const;
};
