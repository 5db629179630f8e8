// The sign-in page and every demo role's home: a role whose pages are not built yet lands on
// "/home" too.
#include "shot.h"

#include "demo_server/demo_backend.h"

#include <QSet>

QList<Shot> coreShots(const DemoBackend& backend)
{
    QList<Shot> shots{{.role = "none", .route = "/login"}};
    QSet<QString> seen;
    for (const DemoBackend::Account& account : backend.accounts()) {
        if (seen.contains(account.role))
            continue;
        seen.insert(account.role);
        shots.append({.role = account.role, .route = "/home"});
    }
    shots.append({.role = "driver", .route = "/home", .palette = "light"});
    return shots;
}
