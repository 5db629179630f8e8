// The external repair pages, for each role that uses them. The request form is open without
// signing in (the sign-in page's "外部报修"), so it is rendered signed out too. The requester's
// home also with its drawer open, the all-orders page also on its second page.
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
        {.role = "external_repair", .route = "/external-repair/home"},
        {.role = "external_repair", .route = "/external-repair/home", .click = "homeDrawerButton"},
        {.role = "driver", .route = "/external-repair/home"},
        {.role = "applicant", .route = "/external-repair/home"},
        {.role = "external_repair", .route = "/external-repair/my-requests"},
        {.role = "external_repair", .route = "/external-repair/my-requests?status=completed"},
        {.role = "driver", .route = "/external-repair/my-requests"},
        {.role = "applicant", .route = "/external-repair/my-requests"},
        {.role = "repair_shop", .route = "/external-repair/shop-orders"},
        {.role = "repair_shop", .route = "/external-repair/pending-accept"},
        {.role = "external_repair", .route = "/external-repair/pending-approval"},
        {.role = "leader", .route = "/external-repair/pending-approval"},
        {.role = "leader", .route = "/external-repair/all-orders"},
        {.role = "admin", .route = "/external-repair/all-orders"},
        {.role = "admin", .route = "/external-repair/all-orders", .click = "allOrdersNext"},
    };
}
