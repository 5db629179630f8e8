#pragma once
// The app's route table and redirect rules: the one place that names every page. Pages
// include navigation/router.h, never this file. Each feature lists its routes in its own function
// in routes.cpp; appRoutes() only joins them, in the app's order.
#include "app_export.h"
#include "navigation/router.h"

#include <QList>
#include <QString>
#include <optional>

// The forms that are open without signing in.
APP_EXPORT bool isPublicFormPath(const QString& path);
// One run of the app's redirect for a path (no query): signed-out users go to "/login" except
// on the public forms, signed-in users leave "/login" for "/home", then the role guard.
APP_EXPORT std::optional<QString> appRedirect(const SignInSnapshot& signIn, const QString& path,
                                              const RoleGuard& roleGuard);

// The camera section's routes (its branch shell first), right after the core routes.
APP_EXPORT QList<RouteDef> cameraRoutes();

// The route table of the pages that exist, in the app's order.
APP_EXPORT QList<RouteDef> appRoutes();
