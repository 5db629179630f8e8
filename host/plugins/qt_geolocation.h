#pragma once
// The device position through QtPositioning's default source (Windows location service,
// GeoClue on Linux). Without a source there is no position, never a made-up one.
#include "platform/geolocation.h"

#include <functional>

class QGeoPositionInfoSource;
class QObject;

class QtGeolocation : public Geolocation {
public:
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;
    // Tests pass a factory (an NMEA log); the program uses the system's default source.
    explicit QtGeolocation(SourceFactory factory = {});
    ~QtGeolocation() override;

    QCoro::Task<bool> serviceEnabled() override;
    QCoro::Task<Permission> checkPermission() override;
    QCoro::Task<Permission> requestPermission() override;
    // Low accuracy prefers the sources without satellites; a one-off fix has nothing for the
    // distance filter to skip.
    QCoro::Task<std::optional<Position>> currentPosition(int timeoutMs, Accuracy accuracy = Accuracy::High,
                                                         int distanceFilterMeters = 0) override;
    // The source's own updates (startUpdates / stopUpdates) at the interval asked for. A
    // source's "no update within the interval" is no failure of the stream: a stream has no
    // time limit of its own.
    std::unique_ptr<PositionStream> positionStream(int intervalMs, Accuracy accuracy = Accuracy::Best,
                                                   int distanceFilterMeters = 0) override;

private:
    QGeoPositionInfoSource* source();
    SourceFactory m_factory;
    std::unique_ptr<QObject> m_owner; // parent of the source
    QGeoPositionInfoSource* m_source = nullptr;
    bool m_tried = false;
};
