/*
 * Finds a position, asks the weather service for that place and turns every failure on the way
 * into an empty result. The position comes from the device first and from the configured fallback
 * second; the request is made only when one of them gave coordinates. Position and request have
 * separate try blocks, so a failed fix still leads to the fallback.
 */
#include "providers/local_weather_provider.h"

#include "settings/api_config.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "platform/platform.h"
#include "providers/weather_provider.h"
#include "state/store.h"

#include <QDebug>
#include <nlohmann/json.hpp>

namespace {

constexpr int kLocalWeatherFixTimeoutMs = 15000;

// Denied, DeniedForever and any other value count as not granted.
bool locationGranted(Geolocation::Permission p)
{
    return p == Geolocation::Permission::WhileInUse || p == Geolocation::Permission::Always;
}

// The device's position, or none: no geolocation, the permission not granted (after asking
// when denied), no fix in time, or a failure of the platform.
QCoro::Task<std::optional<GeoPoint>> localWeatherDevicePosition(Geolocation* geolocation)
{
    if (!geolocation)
        co_return std::nullopt;
    try {
        Geolocation::Permission permission = co_await geolocation->checkPermission();
        // DeniedForever is asked again too; the answer replaces the first result and is tested
        // below.
        if (permission == Geolocation::Permission::Denied || permission == Geolocation::Permission::DeniedForever)
            permission = co_await geolocation->requestPermission();
        if (!locationGranted(permission))
            co_return std::nullopt;
        const std::optional<Geolocation::Position> position = co_await geolocation->currentPosition(
            kLocalWeatherFixTimeoutMs, Geolocation::Accuracy::High, 0);
        if (!position)
            co_return std::nullopt;
        co_return GeoPoint{position->latitude, position->longitude};
    } catch (const std::exception& e) {
        qDebug().noquote() << "[LocalWeather] 定位失败，改用备用位置:" << errorText(e);
    } catch (...) {
        qDebug().noquote() << "[LocalWeather] 定位失败，改用备用位置";
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<LocalWeather>> fetchLocalWeather(Geolocation* geolocation, WeatherService service)
{
    std::optional<GeoPoint> at = co_await localWeatherDevicePosition(geolocation);
    // A refused permission and a missing fix look the same here, and both take the fallback.
    if (!at)
        at = ApiConfig::weatherFallbackPosition();
    if (!at) {
        qInfo().noquote() << QStringLiteral("[LocalWeather] 设备未给出位置，也未配置备用位置（%1 与 %2，或 api.ini 的 "
                                            "[weather] latitude 与 longitude），不显示本地天气")
                                 .arg(QLatin1String(ApiConfig::weatherLatitudeVariable),
                                      QLatin1String(ApiConfig::weatherLongitudeVariable));
        co_return std::nullopt;
    }
    // The parsing sits inside the try as well, so an exception from fromJson ends as none, just
    // like a failed request.
    try {
        const std::optional<Json> data = co_await service.getLocalWeather(at->latitude, at->longitude);
        if (!data)
            co_return std::nullopt;
        co_return LocalWeather::fromJson(*data);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[LocalWeather] 获取失败:" << errorText(e);
    } catch (...) {
        qDebug().noquote() << "[LocalWeather] 获取失败";
    }
    co_return std::nullopt;
}

} // namespace

const QueryDef<std::optional<LocalWeather>> localWeatherProvider{
    "localWeatherProvider",
    [](Deps& deps) -> QCoro::Task<std::optional<LocalWeather>> {
        const Platform* platform = deps.appContext().platform();
        // Either pointer may be null; the device step is then skipped and the fallback is used.
        Geolocation* geolocation = platform ? platform->geolocation : nullptr;
        WeatherService service = deps.read(localWeatherServiceProvider);
        co_return co_await fetchLocalWeather(geolocation, service);
    },
    Retain::WhileWatched};
