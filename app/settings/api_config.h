#pragma once
// Every server address derives from one host setting. The host is a deployment setting,
// looked up once (see resolveHost); tests point it at their own server with setHost.
#include "app_export.h"

#include <QString>
#include <functional>
#include <optional>

class QUrl;

// A position in decimal degrees.
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPoint&) const = default;
};

class APP_EXPORT ApiConfig {
public:
    // Used when neither the environment nor a configuration file names a host.
    static constexpr const char* defaultHost = "https://localhost:8443";

    // An origin such as "https://dispatch.example.com", without a trailing slash.
    static QString host();
    static QString apiBase();    // host + "/api"
    static QString uploadBase(); // host + "/uploads"
    static QString wsBase();     // host with its scheme http(s) replaced by ws(s)
    // The absolute address of a file path stored by the server.
    static QString fileUrl(const QString& path);

    static void setHost(const QString& host);
    // VARDELO_API_HOST, else "host" in the [api] section of api.ini in the user's
    // configuration folder, else of api.ini beside the executable, else defaultHost. A plain
    // http host is taken only on this machine (loopback) or with allowInsecureHttp(); any
    // other is skipped with a warning, and one taken by that setting is warned about.
    static QString resolveHost();
    // VARDELO_ALLOW_INSECURE_HTTP=1 (or true), else "allow_insecure_http = true" in [api] of
    // api.ini: plain http to a host other than this machine, which sends the password and
    // the token in the clear.
    static bool allowInsecureHttp();
    static constexpr const char* allowInsecureHttpVariable = "VARDELO_ALLOW_INSECURE_HTTP";
    // localhost, 127.0.0.0/8 and ::1.
    static bool isLoopbackHost(const QString& host);
    // Whether a (normalized) host may be used: https always, http for loopback or when
    // `allowInsecure`.
    static bool isAcceptedHost(const QString& host, bool allowInsecure);
    // A host setting cleaned up (blanks and trailing slashes removed); empty when it is
    // not an http(s) origin.
    static QString normalizeHost(const QString& value);
    static QString userConfigFile();
    // An absolute http(s) address with a host: what may be handed to the system's browser.
    static bool isWebAddress(const QUrl& url);

    // A deployment setting: the environment variable when set, else `key` ("section/name") of
    // api.ini in the user's configuration folder, else of api.ini beside the executable. Each
    // source that names a value is offered to `accept` in that order; the first value it keeps
    // (non-empty) wins, a source it rejects is skipped. Values are trimmed.
    static QString deploymentSetting(const char* variable, const QString& key,
                                     const std::function<QString(const QString&)>& accept = {});

    // The browser page that draws map markers: VARDELO_MAP_URL, else "url" in [map] of
    // api.ini; an address that is not an absolute http(s) URL is ignored with a warning.
    // Without one it is the static page on the file host, host() + "/map_fleet.html".
    // Resolved once; any fragment is dropped, since the markers travel in the fragment.
    static QString webMapUrl();
    static constexpr const char* mapUrlVariable = "VARDELO_MAP_URL";
    // The configured address only (empty when none is usable), read now.
    static QString resolveWebMapUrl();
    // An address usable as the web map's, or empty.
    static QString normalizeWebMapUrl(const QString& value);
    // Tests: a fixed address (empty: the file host's page); resetWebMapUrl() resolves again.
    static void setWebMapUrl(const QString& url);
    static void resetWebMapUrl();

    // Where the local weather is asked for when the device gives no position: the mine area.
    // VARDELO_WEATHER_LATITUDE and VARDELO_WEATHER_LONGITUDE, else "latitude" and "longitude"
    // in [weather] of api.ini; a value that is not a finite number within ±90 (±180) is
    // ignored with a warning. None unless both are usable. Resolved once.
    static std::optional<GeoPoint> weatherFallbackPosition();
    static constexpr const char* weatherLatitudeVariable = "VARDELO_WEATHER_LATITUDE";
    static constexpr const char* weatherLongitudeVariable = "VARDELO_WEATHER_LONGITUDE";
    // The configured position, read now.
    static std::optional<GeoPoint> resolveWeatherFallbackPosition();
    // A coordinate setting's value within ±limit, or none.
    static std::optional<double> parseCoordinate(const QString& value, double limit);
    // Tests: a fixed position (none: no fallback); resetWeatherFallbackPosition() resolves again.
    static void setWeatherFallbackPosition(std::optional<GeoPoint> position);
    static void resetWeatherFallbackPosition();
};
