#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <optional>

class APP_EXPORT Geolocation {
public:
    struct Position {
        double latitude = 0;
        double longitude = 0;
        std::optional<double> altitude;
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
};
