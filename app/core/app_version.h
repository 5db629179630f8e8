#pragma once
// The program's own version, fixed at build time (the same constants as the host's
// version block).
#include "app_export.h"

#include <QString>

APP_EXPORT QString appVersionName();  // "1.0.77"
APP_EXPORT QString appBuildNumber();   // "88"
