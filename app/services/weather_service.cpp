/*
 * Fetches weather records over HTTP and turns the JSON answers into typed values, or sends changes
 * and checks that the server took them. A read awaits successDataOrNull() and hands the data to
 * weatherList() or weatherObject(), where null becomes an empty list or none. A change awaits the
 * client's ApiResponse and passes it to requireChangeDone(), so a refusal ends the task with an
 * exception. No results are kept between calls.
 */
#include "services/weather_service.h"

#include "core/app_error.h"
#include "services/api_data.h"
#include "services/http_client.h"
#include "utils/json_read.h"
#include "utils/number_text.h"

#include <nlohmann/json.hpp>

namespace {

// Null data means an empty list, but any other value that is not an array throws, so a malformed
// answer is not mistaken for "no records". One bad element fails the whole call, and the records
// converted before it are dropped. `what` is UTF-8 text that names the data in the error message.
template<class T>
QList<T> weatherList(const Json& data, const char* what)
{
    QList<T> out;
    if (data.is_null())
        return out;
    if (!data.is_array())
        throw FormatError(QStringLiteral("数据格式错误: %1应为列表").arg(QString::fromUtf8(what)));
    for (const Json& e : data) {
        jr::requireObject(e, what);
        out << T::fromJson(e);
    }
    return out;
}

// The single-record counterpart of weatherList(): null gives none, and a non-object is refused
// before T::fromJson() sees it.
template<class T>
std::optional<T> weatherObject(const Json& data, const char* what)
{
    if (data.is_null())
        return std::nullopt;
    jr::requireObject(data, what);
    return T::fromJson(data);
}

// Joins the pieces without adding separators, so the prefix must end in a slash and a suffix must
// begin with one: "/weather/warnings/", 7 and "/resolve" give "/weather/warnings/7/resolve".
QString weatherPath(const char* prefix, qint64 id, const char* suffix = "")
{
    return QString::fromLatin1(prefix) + QString::number(id) + QString::fromLatin1(suffix);
}

} // namespace

QCoro::Task<std::optional<WeatherDashboard>> WeatherService::getDashboard()
{
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/weather/dashboard"), {});
    co_return weatherObject<WeatherDashboard>(data, "天气概况");
}

QCoro::Task<QList<WeatherZone>> WeatherService::getZones()
{
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/weather/zones"), {});
    co_return weatherList<WeatherZone>(data, "监测区域");
}

QCoro::Task<QList<WeatherWarning>> WeatherService::getWarnings()
{
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/weather/warnings"), {});
    co_return weatherList<WeatherWarning>(data, "天气预警");
}

QCoro::Task<QList<WeatherWarning>> WeatherService::getActiveWarnings()
{
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/weather/warnings/active"), {});
    co_return weatherList<WeatherWarning>(data, "天气预警");
}

QCoro::Task<std::optional<WeatherWarning>> WeatherService::getWarningDetail(qint64 id)
{
    const Json data = co_await successDataOrNull(*m_client, weatherPath("/weather/warnings/", id), {});
    co_return weatherObject<WeatherWarning>(data, "天气预警");
}

QCoro::Task<QList<WeatherThreshold>> WeatherService::getThresholds()
{
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/weather/thresholds"), {});
    co_return weatherList<WeatherThreshold>(data, "预警阈值");
}

// Hands out the JSON itself, with no fromJson() step as in the other reads. Only the outer object
// is checked here; the caller must check the fields it reads.
QCoro::Task<std::optional<Json>> WeatherService::getLocalWeather(double lat, double lon)
{
    QueryParams query{{QStringLiteral("lat"), shortestRealText(lat)}, {QStringLiteral("lon"), shortestRealText(lon)}};
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/weather/local"), std::move(query));
    if (data.is_null())
        co_return std::nullopt;
    jr::requireObject(data, "本地天气");
    co_return data;
}

// `data` is taken by value so that the coroutine frame owns it while the task is suspended; it is
// then moved into the request.
QCoro::Task<void> WeatherService::createZone(Json data)
{
    const ApiResponse res = co_await m_client->post(QStringLiteral("/weather/zones"), std::move(data));
    requireChangeDone(res);
}

QCoro::Task<void> WeatherService::updateZone(qint64 id, Json data)
{
    const ApiResponse res = co_await m_client->put(weatherPath("/weather/zones/", id), std::move(data));
    requireChangeDone(res);
}

QCoro::Task<void> WeatherService::deleteZone(qint64 id)
{
    const ApiResponse res = co_await m_client->del(weatherPath("/weather/zones/", id));
    requireChangeDone(res);
}

QCoro::Task<void> WeatherService::saveThreshold(Json data)
{
    const ApiResponse res = co_await m_client->post(QStringLiteral("/weather/thresholds"), std::move(data));
    requireChangeDone(res);
}

QCoro::Task<void> WeatherService::updateThreshold(qint64 id, Json data)
{
    const ApiResponse res = co_await m_client->put(weatherPath("/weather/thresholds/", id), std::move(data));
    requireChangeDone(res);
}

QCoro::Task<void> WeatherService::deleteThreshold(qint64 id)
{
    const ApiResponse res = co_await m_client->del(weatherPath("/weather/thresholds/", id));
    requireChangeDone(res);
}

// The path alone carries the id and the action, so the body is a null Json.
QCoro::Task<void> WeatherService::acknowledgeWarning(qint64 id)
{
    const ApiResponse res = co_await m_client->post(weatherPath("/weather/warnings/", id, "/acknowledge"), Json());
    requireChangeDone(res);
}

QCoro::Task<void> WeatherService::resolveWarning(qint64 id)
{
    const ApiResponse res = co_await m_client->post(weatherPath("/weather/warnings/", id, "/resolve"), Json());
    requireChangeDone(res);
}
