/*
 * Builds a position with altitude, city and weather, and improves the altitude afterwards. A
 * request goes through the receiver, the surroundings lookup and the altitude choice in turn,
 * publishes the result as the live fix, and starts a refinement when the altitude is missing or
 * approximate. The refinement feeds streamed positions through the same altitude choice until one
 * is accepted, the stream fails or time runs out. Fix, surroundings, terrain and altitudes are
 * cached with their times, and the last altitude also goes to the preferences. Coroutines that
 * touch members after a wait first check through a QPointer that the service still exists.
 */
#include "features/camera/services/location_service.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "core/within.h"
#include "platform/geolocation.h"
#include "platform/platform.h"
#include "services/preferences.h"
#include "utils/number_text.h"
#include "utils/stored_json.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <numbers>

namespace {

// These four values form one record: remember() writes them together, and altitudeFor() uses them
// only when all four are present.
const QString kLastAltKey = QStringLiteral("loc_last_alt_v2");
const QString kLastAltAtKey = QStringLiteral("loc_last_alt_at_v2");
const QString kLastLatKey = QStringLiteral("loc_last_lat_v2");
const QString kLastLonKey = QStringLiteral("loc_last_lon_v2");

void print(const QString& text)
{
    qWarning().noquote() << QStringLiteral("[LocationService] ") + text;
}

QString errorOf(std::exception_ptr e)
{
    return errorText(std::move(e));
}

bool granted(Geolocation::Permission p)
{
    return p == Geolocation::Permission::WhileInUse || p == Geolocation::Permission::Always;
}

QueryParams positionQuery(double latitude, double longitude)
{
    return {{QStringLiteral("lat"), shortestRealText(latitude)}, {QStringLiteral("lon"), shortestRealText(longitude)}};
}

QString at(double latitude, double longitude)
{
    return QStringLiteral("lat=%1 lon=%2").arg(shortestRealText(latitude), shortestRealText(longitude));
}

// A stored number; none when absent. Another type than a number fails the read.
std::optional<double> storedNumber(const Preferences& prefs, const QString& key)
{
    const StoredJson value = StoredJson::read(prefs.getString(key));
    if (!value.isJson() || value.isNull())
        return std::nullopt;
    if (!value.number())
        throw FormatError(QStringLiteral("%1 应为数字").arg(key));
    return value.number();
}

} // namespace

// A running refinement: its stream, its time limit and which run it is.
struct LocationService::Refinement {
    // Lets a coroutine compare a number after a wait, when the Refinement it was started for may
    // already be deleted.
    quint64 run = 0;
    std::unique_ptr<PositionStream> stream;
    std::unique_ptr<QTimer> limit = std::make_unique<QTimer>();
};

LocationService::LocationService(AppContext* app, QObject* parent) : QObject(parent), m_app(app) {}

LocationService::~LocationService()
{
    // Stopped explicitly before the members, and with them the stream, are destroyed.
    if (m_refine && m_refine->stream)
        m_refine->stream->stop();
}

bool LocationService::shouldCacheEnv(const EnvInfo& env)
{
    // A temperature alone is not enough, and neither is the empty result of a failed lookup, so
    // the next request asks again.
    return env.city.has_value() || env.weather.has_value();
}

QString LocationService::gridKey(double latitude, double longitude)
{
    // Cells are 0.005 degrees wide, about 550 m north to south. 31.2304, 121.4737 gives
    // "6246,24295". Rounding picks the nearest grid point, so two close positions on either side
    // of a cell edge get different keys.
    return QString::number(qint64(std::round(latitude / 0.005))) + u','
        + QString::number(qint64(std::round(longitude / 0.005)));
}

double LocationService::distanceKm(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kRadiusKm = 6371;
    constexpr double kRad = std::numbers::pi / 180;
    const double dLat = (lat2 - lat1) * kRad;
    const double dLon = (lon2 - lon1) * kRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kRadiusKm * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

bool LocationService::isTrusted(std::optional<double> altitude, std::optional<double> accuracy)
{
    // Zero or negative heights count as unusable, as does a missing or non-positive accuracy. The
    // finite test matters for an infinite altitude, which would pass the comparison with 0.
    return altitude && std::isfinite(*altitude) && *altitude > 0 && accuracy && std::isfinite(*accuracy)
        && *accuracy > 0 && *accuracy <= kMaxVerticalAccuracyM;
}

// Gives nothing when there is no position or the service is destroyed during a wait. Missing
// surroundings or a missing altitude still leave a usable fix.
QCoro::Task<std::optional<GeoFix>> LocationService::current()
{
    QPointer<LocationService> self(this);
    try {
        const std::optional<GeoFix> fix = co_await cachedFix();
        if (!self || !fix)
            co_return std::nullopt;
        const EnvInfo env = co_await cachedEnv(fix->latitude, fix->longitude);
        if (!self)
            co_return std::nullopt;
        const std::optional<AltPoint> chosen =
            co_await altitudeFor(fix->altitude, fix->altitudeAccuracy, fix->latitude, fix->longitude);
        if (!self)
            co_return std::nullopt;
        GeoFix result;
        result.latitude = fix->latitude;
        result.longitude = fix->longitude;
        if (chosen && chosen->altitude) {
            result.altitude = chosen->altitude;
            result.altitudeApproximate = chosen->approximate;
        }
        result.city = env.city;
        result.weather = env.weather;
        result.temperature = env.temperature;
        // Published before the refinement starts, because tryPosition() copies city, weather and
        // temperature from the live fix.
        setLive(result);
        if (!result.altitude || result.altitudeApproximate)
            refineAltitude();
        co_return result;
    } catch (...) {
        // Every step handles its own failures; this only keeps a surprise from the caller.
        reportUncaught(std::current_exception());
        co_return std::nullopt;
    }
}

void LocationService::setLive(const GeoFix& fix)
{
    // Stored before the signal, so that slots reading the live fix see the new one.
    m_live = fix;
    Q_EMIT liveChanged();
}

QCoro::Task<std::optional<GeoFix>> LocationService::cachedFix()
{
    if (m_fix && Clock::nowMs() - m_fixAtMs < kFixMaxAgeMs)
        co_return m_fix;
    QPointer<LocationService> self(this);
    const std::optional<GeoFix> fix = co_await receiverFix();
    // A failed read is returned as nothing but leaves the older fix and its time untouched. The
    // age counts from the arrival of the answer, not from the request.
    if (self && fix) {
        m_fix = fix;
        m_fixAtMs = Clock::nowMs();
    }
    co_return fix;
}

QCoro::Task<std::optional<GeoFix>> LocationService::receiverFix()
{
    Geolocation* geo = m_app->platform() ? m_app->platform()->geolocation : nullptr;
    if (!geo)
        co_return std::nullopt;
    // Copied before the first wait: this coroutine does not check whether the service still
    // exists, so the code after the waits must not read its fields.
    const int limit = m_limits.fix;
    try {
        Geolocation::Permission permission = co_await geo->checkPermission();
        // A refusal, even a permanent one, leads to one request; its answer then decides.
        if (permission == Geolocation::Permission::Denied || permission == Geolocation::Permission::DeniedForever)
            permission = co_await geo->requestPermission();
        if (!granted(permission))
            co_return std::nullopt;
        const bool enabled = co_await geo->serviceEnabled();
        if (!enabled)
            co_return std::nullopt;
        const std::optional<Geolocation::Position> position =
            co_await geo->currentPosition(limit, Geolocation::Accuracy::Best, 0);
        if (!position)
            co_return std::nullopt;
        GeoFix fix;
        fix.latitude = position->latitude;
        fix.longitude = position->longitude;
        // An untrusted altitude is dropped while the position is kept. The accuracy is passed on
        // either way, and altitudeFor() judges the pair again.
        if (isTrusted(position->altitude, position->verticalAccuracy))
            fix.altitude = roundedToInt(*position->altitude);
        fix.altitudeAccuracy = position->verticalAccuracy;
        co_return fix;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<EnvInfo> LocationService::cachedEnv(double latitude, double longitude)
{
    // Only the age is tested; the coordinates matter just for a new lookup.
    if (m_env && Clock::nowMs() - m_envAtMs < kEnvMaxAgeMs)
        co_return *m_env;
    QPointer<LocationService> self(this);
    const EnvInfo env = co_await resolveEnv(latitude, longitude);
    if (self && shouldCacheEnv(env)) {
        m_env = env;
        m_envAtMs = Clock::nowMs();
    }
    co_return env;
}

QCoro::Task<EnvInfo> LocationService::resolveEnv(double latitude, double longitude)
{
    // Failures end in a log line and an empty EnvInfo, so a missing weather answer does not cost
    // current() its position.
    try {
        const ApiResponse answer = co_await m_app->http().get(QStringLiteral("/weather/local"),
                                                               positionQuery(latitude, longitude));
        const std::optional<EnvInfo> env =
            answer.isSuccess() && answer.hasData() ? EnvInfo::fromAnswerData(answer.data()) : std::nullopt;
        if (env)
            co_return *env;
        print(QStringLiteral("反查失败 %1 code=%2 msg=%3")
                  .arg(at(latitude, longitude), QString::number(answer.code()), answer.msg().value_or(QString())));
    } catch (...) {
        print(QStringLiteral("反查异常 %1: %2").arg(at(latitude, longitude), errorOf(std::current_exception())));
    }
    co_return EnvInfo{};
}

QCoro::Task<std::optional<int>> LocationService::demElevation(double latitude, double longitude)
{
    const QString key = gridKey(latitude, longitude);
    const auto hit = m_demCache.constFind(key);
    if (hit != m_demCache.constEnd()) {
        const qint64 age = Clock::nowMs() - hit->atMs;
        // An answer without a height is cached too, but with its own age limit.
        if (age < (hit->altitude ? kTerrainMaxAgeMs : kNoTerrainMaxAgeMs))
            co_return hit->altitude;
    }
    // The lookup outlives a wait that runs out and still fills the cache.
    const std::optional<std::optional<int>> answer =
        co_await within(lookupTerrain(key, latitude, longitude), m_limits.terrainWait);
    // The outer optional is empty when the wait ran out, the inner one when the lookup found no
    // height. Callers see both as no terrain.
    co_return answer.value_or(std::nullopt);
}

QCoro::Task<std::optional<int>> LocationService::lookupTerrain(QString key, double latitude, double longitude)
{
    QPointer<LocationService> self(this);
    std::optional<int> metres;
    try {
        const ApiResponse answer = co_await m_app->http().get(QStringLiteral("/weather/elevation"),
                                                               positionQuery(latitude, longitude));
        if (answer.isSuccess())
            metres = TerrainElevation::fromJson(answer.data()).metres;
    } catch (...) {
        print(QStringLiteral("地形海拔查询失败 %1: %2").arg(at(latitude, longitude), errorOf(std::current_exception())));
    }
    // The service may be gone by now, as this lookup can run longer than its caller waits.
    // Failures are stored as an empty height, which keeps demElevation() from asking at once
    // again.
    if (self)
        m_demCache.insert(key, AltPoint{metres, Clock::nowMs(), false});
    co_return metres;
}

QCoro::Task<std::optional<LocationService::AltPoint>>
LocationService::altitudeFor(std::optional<int> altitude, std::optional<double> accuracy, double latitude,
                             double longitude)
{
    // Sources are tried in order: the measured altitude checked against the terrain, the altitude
    // cached for this grid cell, the terrain itself, then the last altitude if recent and near
    // enough. Only a measured altitude that passes the check is returned as exact.
    QPointer<LocationService> self(this);
    // Tested again on the whole number, since rounding can turn a small positive height into 0.
    const bool trusted = altitude && *altitude > 0 && isTrusted(double(*altitude), accuracy);
    const std::optional<int> terrain = co_await demElevation(latitude, longitude);
    if (!self)
        co_return std::nullopt;
    const qint64 now = Clock::nowMs();
    if (trusted) {
        // Without a terrain height of at least 1 there is nothing to contradict the measurement.
        // Otherwise measured 52 against terrain 48 differs by 4, and 52 is kept if the limit
        // allows 4.
        if (!terrain || *terrain < 1 || std::abs(*terrain - *altitude) <= kMaxDisagreementM) {
            remember(*altitude, latitude, longitude);
            co_return AltPoint{altitude, now, false};
        }
        // On a larger difference the terrain wins and is marked approximate.
        remember(*terrain, latitude, longitude);
        co_return AltPoint{terrain, now, true};
    }
    const auto cached = m_altCache.constFind(gridKey(latitude, longitude));
    // Marked approximate even if it was once measured, since it belongs to the cell and not to
    // this exact position. Reading it does not extend its life in the cache.
    if (cached != m_altCache.constEnd() && now - cached->atMs < kAltMaxAgeMs)
        co_return AltPoint{cached->altitude, now, true};
    if (terrain && *terrain >= 1) {
        remember(*terrain, latitude, longitude);
        co_return AltPoint{terrain, now, true};
    }
    // Read only here, when the other sources have failed.
    loadPersisted();
    if (m_lastAlt && *m_lastAlt >= 1 && m_lastAltAtMs && now - *m_lastAltAtMs < kLastAltMaxAgeMs && m_lastLat
        && m_lastLon && distanceKm(*m_lastLat, *m_lastLon, latitude, longitude) <= kLastAltMaxKm)
        co_return AltPoint{m_lastAlt, now, true};
    co_return std::nullopt;
}

// Memory is updated before the preferences, so a failed save costs only the copy kept for the next
// start.
void LocationService::remember(int altitude, double latitude, double longitude)
{
    const qint64 now = Clock::nowMs();
    m_altCache.insert(gridKey(latitude, longitude), AltPoint{altitude, now, false});
    m_lastAlt = altitude;
    m_lastAltAtMs = now;
    m_lastLat = latitude;
    m_lastLon = longitude;
    try {
        Preferences& prefs = m_app->preferences();
        prefs.setString(kLastAltKey, StoredJson::ofInteger(altitude));
        prefs.setString(kLastAltAtKey, StoredJson::ofInteger(now));
        prefs.setString(kLastLatKey, StoredJson::ofReal(latitude));
        prefs.setString(kLastLonKey, StoredJson::ofReal(longitude));
    } catch (...) {
        print(QStringLiteral("保存上次海拔失败: ") + errorOf(std::current_exception()));
    }
}

void LocationService::loadPersisted()
{
    if (m_loaded)
        return;
    m_loaded = true; // before reading: a failed read is not repeated
    try {
        const Preferences& prefs = m_app->preferences();
        if (const std::optional<double> alt = storedNumber(prefs, kLastAltKey); alt && *alt > 0)
            m_lastAlt = roundedToInt(*alt);
        // Converting an infinite or NaN double to an integer is undefined, hence the finite test.
        if (const std::optional<double> atMs = storedNumber(prefs, kLastAltAtKey); atMs && std::isfinite(*atMs))
            m_lastAltAtMs = qint64(*atMs);
        m_lastLat = storedNumber(prefs, kLastLatKey);
        m_lastLon = storedNumber(prefs, kLastLonKey);
    } catch (...) {
        print(QStringLiteral("读取上次海拔失败: ") + errorOf(std::current_exception()));
    }
}

void LocationService::refineAltitude()
{
    // One refinement at a time; later requests leave the running one and its time limit alone.
    if (m_refine)
        return;
    Geolocation* geo = m_app->platform() ? m_app->platform()->geolocation : nullptr;
    if (!geo)
        return;
    auto refine = std::make_unique<Refinement>();
    refine->run = ++m_runs;
    try {
        // m_refine is still empty here, so after a failure a later request can try again.
        refine->stream = geo->positionStream(kRefineIntervalMs, Geolocation::Accuracy::Best, 0);
    } catch (...) {
        print(QStringLiteral("海拔精修失败: ") + errorOf(std::current_exception()));
        return;
    }
    if (!refine->stream)
        return;
    Refinement* run = refine.get();
    // Must be set before the stream starts: if the stream reports failure or a position from
    // within start(), finishRefinement() and tryPosition() need to find it.
    m_refine = std::move(refine);
    run->limit->setSingleShot(true);
    connect(run->limit.get(), &QTimer::timeout, this, &LocationService::finishRefinement);
    connect(run->stream.get(), &PositionStream::failed, this, &LocationService::finishRefinement);
    connect(run->stream.get(), &PositionStream::positionUpdated, this,
            [this, run](const Geolocation::Position& p) {
                // An untrusted position is skipped without ending the run; the next one gets its
                // chance until the limit.
                if (!isTrusted(p.altitude, p.verticalAccuracy))
                    return;
                const std::optional<int> altitude = roundedToInt(*p.altitude);
                // isTrusted() has established that the accuracy is present. Several positions may
                // be under judgement at once, and the run number sorts out the late ones.
                if (altitude)
                    spawn(this, tryPosition(run, p.latitude, p.longitude, *altitude, *p.verticalAccuracy));
            });
    // A negative limit counts as 0, which ends the run at the next turn of the event loop.
    run->limit->start(std::max(m_limits.refinement, 0));
    try {
        run->stream->start();
    } catch (...) {
        print(QStringLiteral("海拔精修失败: ") + errorOf(std::current_exception()));
        finishRefinement();
    }
}

QCoro::Task<void> LocationService::tryPosition(Refinement* run, double latitude, double longitude, int altitude,
                                               double accuracy)
{
    QPointer<LocationService> self(this);
    // Taken before the wait; `run` must not be dereferenced after it.
    const quint64 id = run->run;
    std::optional<AltPoint> chosen;
    try {
        chosen = co_await altitudeFor(altitude, accuracy, latitude, longitude);
    } catch (...) {
        // A late failure must not end a newer refinement, so only the run that started this
        // judgement is finished.
        if (self && m_refine && m_refine->run == id) {
            print(QStringLiteral("海拔精修失败: ") + errorOf(std::current_exception()));
            finishRefinement();
        }
        co_return;
    }
    // A position still being judged when the refinement ended (another one won, the time ran
    // out) no longer speaks.
    if (!self || !m_refine || m_refine->run != id || !chosen || !chosen->altitude)
        co_return;
    GeoFix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.altitude = chosen->altitude;
    fix.altitudeApproximate = chosen->approximate;
    fix.altitudeAccuracy = accuracy;
    // The streamed position brings no surroundings, so those already shown are carried over
    // instead of vanishing.
    if (m_live) {
        fix.city = m_live->city;
        fix.weather = m_live->weather;
        fix.temperature = m_live->temperature;
    }
    setLive(fix);
    // The first position that yields an altitude ends the run, even when that altitude is
    // approximate.
    finishRefinement();
}

void LocationService::finishRefinement()
{
    if (!m_refine)
        return;
    // Emptied first, so a signal raised by the stop calls below re-enters this method and returns
    // at once.
    std::unique_ptr<Refinement> done = std::move(m_refine);
    done->limit->stop();
    done->stream->stop();
    // Deletion is deferred, so without this the stream could still deliver positions to a lambda
    // holding a pointer to the freed Refinement.
    disconnect(done->stream.get(), nullptr, this, nullptr);
    // Not deleted here: this may run inside one of the stream's or the timer's own signals.
    done->limit.release()->deleteLater();
    done->stream.release()->deleteLater();
}

#include "moc_location_service.cpp"
