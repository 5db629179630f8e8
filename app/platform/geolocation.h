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
    enum class Permission { Denied, DeniedForever, WhileInUse, Always };
    virtual ~Geolocation();
    virtual QCoro::Task<bool> serviceEnabled() = 0;
    virtual QCoro::Task<Permission> checkPermission() = 0;
    virtual QCoro::Task<Permission> requestPermission() = 0;
    // One current position within the time limit; nullopt when there is none.
    virtual QCoro::Task<std::optional<Position>> currentPosition(int timeoutMs) = 0;
};
