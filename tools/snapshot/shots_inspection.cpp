// The inspection pages, for each role that uses them.
#include "shot.h"

QList<Shot> inspectionShots(const DemoBackend&)
{
    return {
        {"driver", "/inspection/morning-check"},
        {"driver", "/inspection/morning-check", "submitButton"}, // the first check's message
        {"admin", "/inspection/morning-check"},                  // admitted, without vehicles
        {"driver", "/inspection/attendance"},                    // today already reported: locked
        {"driver", "/inspection/attendance", "historyMonthChip"},
        {"driver", "/inspection/attendance/overtime"},           // prefilled vehicle, overtime history
        {"driver", "/inspection/attendance/overtime", "overtimeStart"},
        {.role = "driver", .route = "/inspection/attendance/overtime", .size = QSize(420, 800)},
        {"admin", "/inspection/attendance"},                     // nothing reported today
        {"driver", "/inspection/mid-check"},                     // today's vehicle chosen
        {"driver", "/inspection/evening-check"},                 // today's vehicle and its start
        {"driver", "/inspection/evening-check", "submitButton"}, // the confirm sheet
        // Side by side at full width, stacked below 900.
        {.role = "leader", .route = "/inspection/parking-overview", .size = QSize(1280, 720)},
        {.role = "leader", .route = "/inspection/parking-overview", .size = QSize(800, 720)},
        {.role = "dispatcher", .route = "/inspection/parking-overview", .size = QSize(1280, 720)},
        {.role = "dispatcher", .route = "/inspection/parking-overview", .size = QSize(800, 720)},
        {.role = "admin", .route = "/inspection/parking-overview", .size = QSize(1280, 720)},
        {.role = "admin", .route = "/inspection/parking-overview", .size = QSize(800, 720)},
        {"driver", "/inspection/parts/requisition/1"},
        {"driver", "/inspection/parts/requisition/2"}, // low stock
        {"driver", "/inspection/parts/requisition/4"}, // disabled
    };
}
