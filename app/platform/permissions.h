#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>

class APP_EXPORT Permissions {
public:
    virtual ~Permissions();
    // Opens the system's settings page of this program; false where there is none.
    virtual QCoro::Task<bool> openAppSettings() = 0;
    // Whether the system has such a page at all, so a screen offers no button that does nothing.
    virtual bool hasAppSettings() const { return true; }
};
