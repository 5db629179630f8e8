/*
 * Turns the updates of one Qt position source into single fixes and into streams of positions.
 * source() creates that source on first use, and the service check, the single fix and the streams
 * all share it, so the preferred methods set by one caller hold for the others as well.
 * currentPosition() waits on a Completion for a valid fix, an error, the end of the source or a
 * timer, whichever comes first. A stream forwards updates from start() until stop() or its own
 * destruction.
 */
#include "host/plugins/qt_geolocation.h"

#include "host/plugins/completion.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace {

Geolocation::Position toPosition(const QGeoPositionInfo& info)
{
    const QGeoCoordinate c = info.coordinate();
    Geolocation::Position p;
    p.latitude = c.latitude();
    p.longitude = c.longitude();
    // A fix without height carries NaN here; the field then keeps its default.
    if (!std::isnan(c.altitude()))
        p.altitude = c.altitude();
    if (info.hasAttribute(QGeoPositionInfo::VerticalAccuracy))
        p.verticalAccuracy = info.attribute(QGeoPositionInfo::VerticalAccuracy);
    p.at = info.timestamp();
    return p;
}

QGeoPositionInfoSource::PositioningMethods methodsFor(Geolocation::Accuracy accuracy)
{
    return accuracy == Geolocation::Accuracy::Low ? QGeoPositionInfoSource::NonSatellitePositioningMethods
                                                  : QGeoPositionInfoSource::AllPositioningMethods;
}

// Listens to the shared source without owning it. Neither flag is ever reset, so a stream that was
// started and stopped cannot be started again; ask for a new one.
class QtPositionStream final : public PositionStream {
public:
    QtPositionStream(QGeoPositionInfoSource* source, int intervalMs, Geolocation::Accuracy accuracy)
        : m_source(source), m_intervalMs(intervalMs), m_accuracy(accuracy)
    {
    }
    // A stream that is dropped without stop() still ends its updates.
    ~QtPositionStream() override { stop(); }

    void start() override
    {
        if (m_started)
            return;
        m_started = true;
        if (!m_source) {
            // Told on the next turn, so a listener connected after start() hears it too.
            QTimer::singleShot(0, this, [this] {
                // A stop() before this turn comes silences the message.
                if (!m_stopped)
                    Q_EMIT failed(QStringLiteral("没有可用的定位服务"));
            });
            return;
        }
        m_source->setPreferredPositioningMethods(methodsFor(m_accuracy));
        // A negative interval becomes 0, which Qt takes as the source's own default interval.
        m_source->setUpdateInterval(std::max(m_intervalMs, 0));
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
            if (info.isValid() && info.coordinate().isValid())
                Q_EMIT positionUpdated(toPosition(info));
        });
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error e) {
            if (e == QGeoPositionInfoSource::UpdateTimeoutError || e == QGeoPositionInfoSource::NoError)
                return;
            Q_EMIT failed(e == QGeoPositionInfoSource::AccessError ? QStringLiteral("没有定位权限")
                                                                    : QStringLiteral("定位服务出错"));
        });
        m_source->startUpdates();
    }

    void stop() override
    {
        if (m_stopped)
            return;
        m_stopped = true;
        if (m_source) {
            // Disconnecting comes first, so nothing the source sends while stopping is passed on.
            disconnect(m_source, nullptr, this, nullptr);
            if (m_started)
                m_source->stopUpdates();
        }
    }

private:
    // Turns null when the source is destroyed, which lets stop() run after the geolocation object
    // is gone.
    QPointer<QGeoPositionInfoSource> m_source;
    int m_intervalMs;
    Geolocation::Accuracy m_accuracy;
    bool m_started = false;
    bool m_stopped = false;
};

} // namespace

QtGeolocation::QtGeolocation(SourceFactory factory) : m_factory(std::move(factory)) {}

QtGeolocation::~QtGeolocation() = default;

QGeoPositionInfoSource* QtGeolocation::source()
{
    if (!m_tried) {
        // Set before the attempt: if no source can be made, that answer stays for the life of this
        // object.
        m_tried = true;
        m_owner = std::make_unique<QObject>();
        m_source = m_factory ? m_factory(m_owner.get())
                             : QGeoPositionInfoSource::createDefaultSource(m_owner.get());
    }
    return m_source;
}

QCoro::Task<bool> QtGeolocation::serviceEnabled()
{
    QGeoPositionInfoSource* s = source();
    // A source that exists but supports no method at the moment counts as switched off.
    co_return s && s->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

// A desktop program asks no one: the system's location switch is what serviceEnabled() sees.
QCoro::Task<Geolocation::Permission> QtGeolocation::checkPermission()
{
    co_return Permission::WhileInUse;
}

QCoro::Task<Geolocation::Permission> QtGeolocation::requestPermission()
{
    co_return Permission::WhileInUse;
}

QCoro::Task<std::optional<Geolocation::Position>> QtGeolocation::currentPosition(int timeoutMs, Accuracy accuracy,
                                                                               int)
{
    QPointer<QGeoPositionInfoSource> s = source();
    if (!s)
        co_return std::nullopt;
    // Zero would let the source choose its own timeout, so the least is 1 ms. For 10000 the source
    // gets 10000 ms and the timer below ends the wait after 10500 ms.
    const int limit = std::max(timeoutMs, 1);
    s->setPreferredPositioningMethods(methodsFor(accuracy));

    Completion done;
    std::optional<Position> result;
    // An invalid fix does not end the wait; a later valid one can still arrive within the limit.
    QObject::connect(s, &QGeoPositionInfoSource::positionUpdated, &done, [&](const QGeoPositionInfo& info) {
        if (!info.isValid() || !info.coordinate().isValid())
            return;
        result = toPosition(info);
        done.finish();
    });
    // An error leaves the result empty, so the caller gets none, not an exception.
    QObject::connect(s, &QGeoPositionInfoSource::errorOccurred, &done, &Completion::finish);
    QObject::connect(s, &QObject::destroyed, &done, &Completion::finish);
    // The source promises a timeout error, but not every back end keeps that promise.
    QTimer::singleShot(limit + 500, &done, &Completion::finish);
    // Asked only after the connections are made, so an answer given at once is not missed.
    s->requestUpdate(limit);
    co_await done.wait();
    co_return result;
}

std::unique_ptr<PositionStream> QtGeolocation::positionStream(int intervalMs, Accuracy accuracy, int)
{
    // The source may be null; the stream then reports the failure after start().
    return std::make_unique<QtPositionStream>(source(), intervalMs, accuracy);
}
