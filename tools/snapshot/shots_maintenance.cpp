// The maintenance board: the driver (no export icon), the dispatcher and the administrator,
// and the board narrow and in the light palette.
#include "shot.h"

QList<Shot> maintenanceShots(const DemoBackend&)
{
    return {
        {.role = "driver", .route = "/ledger/maintenance"},
        {.role = "dispatcher", .route = "/ledger/maintenance"},
        {.role = "admin", .route = "/ledger/maintenance"},
        {.role = "dispatcher", .route = "/ledger/maintenance", .size = QSize(420, 800)},
        {.role = "admin", .route = "/ledger/maintenance", .palette = "light"},
    };
}
