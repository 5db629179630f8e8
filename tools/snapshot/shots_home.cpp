// The home page beyond each role's landing (listed with the core): the bulletin board and the
// drawer it opens.
#include "shot.h"

QList<Shot> homeShots(const DemoBackend&)
{
    return {
        {.role = "safety_officer", .route = "/home", .click = "homeBulletinButton"},
        {.role = "driver", .route = "/home", .click = "homeDrawerButton"},
        {.role = "admin", .route = "/home", .click = "homeDrawerButton"},
    };
}
