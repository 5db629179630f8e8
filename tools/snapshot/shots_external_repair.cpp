// The external repair pages, for each role that uses them. The request form is open without
// signing in (the sign-in page's "外部报修"), so it is rendered signed out too.
#include "shot.h"

QList<Shot> externalRepairShots(const DemoBackend&)
{
    return {
        {.role = "none", .route = "/external-repair/report"},
        {.role = "none", .route = "/external-repair/report", .size = QSize(640, 1200)},
        {.role = "external_repair", .route = "/external-repair/report"},
        {.role = "external_repair", .route = "/external-repair/report", .click = "costCenterField"},
        {.role = "applicant", .route = "/external-repair/report"},
        {.role = "driver", .route = "/external-repair/report"},
    };
}
