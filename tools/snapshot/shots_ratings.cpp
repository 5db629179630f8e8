// The reputation page with received ratings (the repair shop) and without (the administrator),
// and the icon export page for each role that may open it.
#include "shot.h"

QList<Shot> ratingsShots(const DemoBackend&)
{
    QList<Shot> shots{
        {.role = "repair_shop", .route = "/rating/mine"},
        {.role = "admin", .route = "/rating/mine"},
    };
    for (const char* role : {"admin", "ops", "dept_leader"})
        shots << Shot{.role = QString::fromLatin1(role), .route = "/dev/export-icon"};
    return shots;
}
