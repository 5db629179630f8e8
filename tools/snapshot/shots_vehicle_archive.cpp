// The vehicle archive list: the driver (no add, no sensor icons), the dispatcher and the
// administrator, wide and narrow, and the driver binding dialog.
#include "shot.h"

QList<Shot> vehicleArchiveShots(const DemoBackend&)
{
    return {
        {.role = "driver", .route = "/vehicle-archive/list"},
        {.role = "dispatcher", .route = "/vehicle-archive/list"},
        {.role = "admin", .route = "/vehicle-archive/list"},
        {.role = "driver", .route = "/vehicle-archive/list", .size = QSize(500, 800)},
        {.role = "admin", .route = "/vehicle-archive/list", .size = QSize(599, 800)},
        {.role = "admin", .route = "/vehicle-archive/list", .palette = "dark"},
        {.role = "dispatcher", .route = "/vehicle-archive/list", .click = "archiveBindButton"},
    };
}
