// The photo history of the roles whose menu offers it: wide for each, and one narrow.
#include "shot.h"

QList<Shot> photosShots(const DemoBackend&)
{
    return {
        {.role = "leader", .route = "/photos", .size = QSize(1280, 720)},
        {.role = "dispatcher", .route = "/photos", .size = QSize(1280, 720)},
        {.role = "safety_officer", .route = "/photos", .size = QSize(1280, 720)},
        {.role = "leader", .route = "/photos", .size = QSize(500, 720)},
        {.role = "leader", .route = "/photos", .click = "photoRangeChip", .size = QSize(1280, 720)},
    };
}
