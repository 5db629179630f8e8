// The notification page of every demo role, in the wide form and in the narrow one (swiped
// tiles, no buttons).
#include "shot.h"

#include "demo_server/demo_backend.h"

#include <QSet>

QList<Shot> notificationsShots(const DemoBackend& backend)
{
    QList<Shot> shots;
    QSet<QString> seen;
    for (const DemoBackend::Account& account : backend.accounts()) {
        if (seen.contains(account.role))
            continue;
        seen.insert(account.role);
        shots.append({.role = account.role, .route = "/notifications", .size = QSize(1280, 720)});
        shots.append({.role = account.role, .route = "/notifications", .size = QSize(500, 720)});
    }
    return shots;
}
