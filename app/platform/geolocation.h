#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class PositionStream;

class APP_EXPORT Geolocation {
public:
    struct Position {
        double latitude = 0;
        double longitude = 0;
        std::optional<double> altitude;
        // The receiver's vertical accuracy in metres, when it reports one.
        std::optional<double> verticalAccuracy;
        QDateTime at;
    };
    // UnableToDetermine: the platform cannot tell (counts as not granted).
    enum class Permission { Denied, DeniedForever, WhileInUse, Always, UnableToDetermine };
    enum class Accuracy { Low, Medium, High, Best };
    virtual ~Geolocation();
    virtual QCoro::Task<bool> serviceEnabled() = 0;
    virtual QCoro::Task<Permission> checkPermission() = 0;
    virtual QCoro::Task<Permission> requestPermission() = 0;
    // One current position within the time limit; nullopt when there is none. The distance
    // filter (metres) is what a platform that streams positions would skip between updates.
    // Overrides repeat these defaults, so a call through either type means the same.
    virtual QCoro::Task<std::optional<Position>> currentPosition(int timeoutMs, Accuracy accuracy = Accuracy::High,
                                                                 int distanceFilterMeters = 0) = 0;
    // A stream of positions about every `intervalMs`, not yet started: the caller connects to
    // it, then starts it, and stops it (or destroys it) when it has heard enough. Never null.
    virtual std::unique_ptr<PositionStream> positionStream(int intervalMs, Accuracy accuracy = Accuracy::Best,
                                                           int distanceFilterMeters = 0) = 0;
};

// Positions as the receiver produces them, and its failures, from start() until stop(). A
// failure does not end the stream by itself; whoever listens decides.
class APP_EXPORT PositionStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PositionStream() override;
    virtual void start() = 0;
    // Nothing is emitted after this; stopping twice is harmless.
    virtual void stop() = 0;

Q_SIGNALS:
    void positionUpdated(const Geolocation::Position& position);
    void failed(const QString& error);
};
