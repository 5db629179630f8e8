// The home page beyond each role's landing (listed with the core): the bulletin board, the
// drawer it opens and the repair shop's and the driver's dashboards in a tall wide window and
// a narrow one.
#include "shot.h"

QList<Shot> homeShots(const DemoBackend&)
{
    return {
        {.role = "safety_officer", .route = "/home", .click = "homeBulletinButton"},
        {.role = "driver", .route = "/home", .click = "homeDrawerButton"},
        {.role = "admin", .route = "/home", .click = "homeDrawerButton"},
        {.role = "repair_shop", .route = "/home", .size = QSize(1280, 1000)},
        {.role = "repair_shop", .route = "/home", .size = QSize(500, 1000)},
        {.role = "driver", .route = "/home", .size = QSize(1280, 1250)},
        {.role = "driver", .route = "/home", .size = QSize(400, 1500)},
    };
}
