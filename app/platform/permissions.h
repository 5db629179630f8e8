#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>

class APP_EXPORT Permissions {
public:
    virtual ~Permissions();
    // Opens the system's settings page of this program; false where there is none.
    virtual QCoro::Task<bool> openAppSettings() = 0;
};
