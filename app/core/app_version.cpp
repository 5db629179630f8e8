/*
 * Gives the build's version macros as strings; the two-step macro expands the number before
 * quoting.
 */
#include "core/app_version.h"

#define VARDELO_STR2(x) #x
#define VARDELO_STR(x) VARDELO_STR2(x)

QString appVersionName() { return QStringLiteral(VARDELO_VERSION_NAME); }

QString appBuildNumber() { return QStringLiteral(VARDELO_STR(VARDELO_BUILD_NUMBER)); }
