#pragma once
// The values of the watermark's automatic items: position, place, weather with temperature,
// and altitude. A receiver altitude is printed only when it is accurate and agrees with the
// terrain; otherwise the terrain value or a recent nearby value is printed as approximate,
// or nothing is. Nothing here throws to a caller: failures give no fix, an empty environment
// or no terrain value, and print a "[LocationService] " line. One lives in the AppContext.
//
// Ages are measured on Clock; the waits (receiver fix, terrain lookup, refinement) are limits
// a test may shorten.
#include "app_export.h"
#include "models/camera.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class AppContext;
class PositionStream;

// One location result.
struct APP_EXPORT GeoFix {
    double latitude = 0;
    double longitude = 0;
    std::optional<int> altitude; // whole metres
    // The altitude is not a measured receiver value (a terrain value, or one reused).
    bool altitudeApproximate = false;
    // The receiver's vertical accuracy in metres; only in fixes made directly from a reading.
    std::optional<double> altitudeAccuracy;
    std::optional<QString> city;
    std::optional<QString> weather;
    std::optional<int> temperature; // °C

    bool operator==(const GeoFix&) const = default;
};

class APP_EXPORT LocationService : public QObject {
    Q_OBJECT
public:
    // The waits, in milliseconds.
    struct Limits {
        int fix = 15000;        // the receiver's current position
        int terrainWait = 2500; // how long a caller waits for a terrain lookup
        int refinement = 25000; // the longest refinement
    };
    static constexpr qint64 kFixMaxAgeMs = 10 * 60 * 1000;
    static constexpr qint64 kEnvMaxAgeMs = 60 * 1000;
    static constexpr qint64 kAltMaxAgeMs = 30 * 60 * 1000;
    static constexpr qint64 kTerrainMaxAgeMs = 24 * 3600 * 1000;
    static constexpr qint64 kNoTerrainMaxAgeMs = 300 * 1000;
    static constexpr qint64 kLastAltMaxAgeMs = 24 * 3600 * 1000;
    static constexpr double kLastAltMaxKm = 20;
    static constexpr int kMaxDisagreementM = 300;
    static constexpr double kMaxVerticalAccuracyM = 50;
    static constexpr int kRefineIntervalMs = 500;

    explicit LocationService(AppContext* app, QObject* parent = nullptr);
    ~LocationService() override;

    void setLimits(const Limits& limits) { m_limits = limits; }

    // A fix with place, weather and altitude, or nothing; published in live(). An altitude
    // that is missing or approximate starts a refinement in the background.
    QCoro::Task<std::optional<GeoFix>> current();
    // The latest fix of current() or of a refinement; nothing before the first.
    const std::optional<GeoFix>& live() const { return m_live; }
    bool isRefining() const { return m_refine != nullptr; }

    // A city or a weather description (a temperature alone does not count).
    static bool shouldCacheEnv(const EnvInfo& env);
    // The 0.005-degree cell of a position: "<lat / 0.005>,<lon / 0.005>", each rounded.
    static QString gridKey(double latitude, double longitude);
    // Great-circle distance on a sphere of 6371 km.
    static double distanceKm(double lat1, double lon1, double lat2, double lon2);
    // A receiver altitude to print: finite and above 0, with a finite accuracy above 0 and
    // at most 50 m.
    static bool isTrusted(std::optional<double> altitude, std::optional<double> accuracy);

Q_SIGNALS:
    // Every new fix of current() and of a refinement, the same one again included.
    void liveChanged();

private:
    struct AltPoint {
        std::optional<int> altitude;
        qint64 atMs = 0;
        bool approximate = false;
    };
    struct Refinement;

    QCoro::Task<std::optional<GeoFix>> cachedFix();
    QCoro::Task<std::optional<GeoFix>> receiverFix();
    QCoro::Task<EnvInfo> cachedEnv(double latitude, double longitude);
    QCoro::Task<EnvInfo> resolveEnv(double latitude, double longitude);
    QCoro::Task<std::optional<int>> demElevation(double latitude, double longitude);
    QCoro::Task<std::optional<int>> lookupTerrain(QString key, double latitude, double longitude);
    QCoro::Task<std::optional<AltPoint>> altitudeFor(std::optional<int> altitude, std::optional<double> accuracy,
                                                     double latitude, double longitude);
    void remember(int altitude, double latitude, double longitude);
    void loadPersisted();
    void setLive(const GeoFix& fix);
    void refineAltitude();
    QCoro::Task<void> tryPosition(Refinement* run, double latitude, double longitude, int altitude,
                                  double accuracy);
    void finishRefinement();

    AppContext* m_app;
    Limits m_limits;
    std::optional<GeoFix> m_live;
    std::optional<GeoFix> m_fix;
    qint64 m_fixAtMs = 0;
    std::optional<EnvInfo> m_env;
    qint64 m_envAtMs = 0;
    QHash<QString, AltPoint> m_altCache;
    QHash<QString, AltPoint> m_demCache;
    std::optional<int> m_lastAlt;
    std::optional<qint64> m_lastAltAtMs;
    std::optional<double> m_lastLat;
    std::optional<double> m_lastLon;
    bool m_loaded = false;
    std::unique_ptr<Refinement> m_refine;
    quint64 m_runs = 0;
};
