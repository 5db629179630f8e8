#pragma once
// Which pages a signed-in user may open, decided by the role code alone. Pages still check
// what a role may do on them; this only keeps roles away from pages not meant for them.
#include "app_export.h"
#include "models/user.h"

#include <QString>
#include <QStringList>
#include <optional>

// admin, ops and dept_leader pass every check made through these two.
APP_EXPORT bool hasRoleAccess(const QString& role, const QString& required);
APP_EXPORT bool hasAnyRole(const QString& role, const QStringList& allowed);

// The path to go to instead of `path` (no query), or none when the user may open it.
APP_EXPORT std::optional<QString> roleRouteGuard(const User& user, const QString& path);
