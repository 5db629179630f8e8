#include "host/plugins/qt_geolocation.h"

#include "host/plugins/completion.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTimer>
#include <cmath>

QtGeolocation::QtGeolocation(SourceFactory factory) : m_factory(std::move(factory)) {}

QtGeolocation::~QtGeolocation() = default;

QGeoPositionInfoSource* QtGeolocation::source()
{
    if (!m_tried) {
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
    const int limit = std::max(timeoutMs, 1);
    s->setPreferredPositioningMethods(accuracy == Accuracy::Low
                                          ? QGeoPositionInfoSource::NonSatellitePositioningMethods
                                          : QGeoPositionInfoSource::AllPositioningMethods);

    Completion done;
    std::optional<Position> result;
    QObject::connect(s, &QGeoPositionInfoSource::positionUpdated, &done, [&](const QGeoPositionInfo& info) {
        if (!info.isValid() || !info.coordinate().isValid())
            return;
        const QGeoCoordinate c = info.coordinate();
        Position p;
        p.latitude = c.latitude();
        p.longitude = c.longitude();
        if (!std::isnan(c.altitude()))
            p.altitude = c.altitude();
        p.at = info.timestamp();
        result = p;
        done.finish();
    });
    QObject::connect(s, &QGeoPositionInfoSource::errorOccurred, &done, &Completion::finish);
    QObject::connect(s, &QObject::destroyed, &done, &Completion::finish);
    // The source promises a timeout error, but not every back end keeps that promise.
    QTimer::singleShot(limit + 500, &done, &Completion::finish);
    s->requestUpdate(limit);
    co_await done.wait();
    co_return result;
}
