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
        {"driver", "/inspection/my-records"},
        {"driver", "/inspection/my-records", "recordsMonthButton"},
        {"leader", "/inspection/all-records"},
        {"leader", "/inspection/all-records", "departmentChip"},
        {"dispatcher", "/inspection/all-records"},
        {"admin", "/inspection/all-records"},
        // 演A·00001: every kind of check over the month.
        {"leader", "/inspection/vehicle-records/1/%E6%BC%94A%C2%B700001"},
        {"dispatcher", "/inspection/vehicle-records/1/%E6%BC%94A%C2%B700001"},
        {"admin", "/inspection/vehicle-records/2/%E6%BC%94A%C2%B700002"},
        {"driver", "/inspection/detail/1?type=morning"},
        {"driver", "/inspection/detail/1?type=mid"},
        {"driver", "/inspection/detail/1?type=evening"},
        {"dispatcher", "/inspection/detail/11?type=morning"}, // abnormal, toolkit missing
        {"dispatcher", "/inspection/detail/10?type=mid"},
        {"dispatcher", "/inspection/detail/12?type=evening"},
        // The store's history: managers issue, reject and export; a driver reads only.
        {"dispatcher", "/inspection/parts/management"},
        {"leader", "/inspection/parts/management"},
        {"admin", "/inspection/parts/management"},
        {"admin", "/inspection/parts/management", "export1"}, // the restock export's year
        {"driver", "/inspection/parts/management"},
        // Today's checks: the counts and the vehicles still waiting (a hired one without type or driver).
        {"leader", "/inspection/today-summary"},
        {"dispatcher", "/inspection/today-summary"},
        {"admin", "/inspection/today-summary"},
        {"driver", "/inspection/today-summary"},
        // The month's work per vehicle: the department menu and the export's first message.
        {"leader", "/inspection/vehicle-work-stats"},
        {"leader", "/inspection/vehicle-work-stats", "workStatsDepartment"},
        {"dispatcher", "/inspection/vehicle-work-stats"},
        {"admin", "/inspection/vehicle-work-stats"},
        {"admin", "/inspection/vehicle-work-stats", "workStatsExport"},
        {"driver", "/inspection/vehicle-work-stats"},
        // The month's attendance by person; a driver reads it without the exports.
        {"leader", "/inspection/attendance-report"},
        {"leader", "/inspection/attendance-report", "groupHead"}, // the first person unfolded
        {"dispatcher", "/inspection/attendance-report"},
        {"admin", "/inspection/attendance-report"},
        {"admin", "/inspection/attendance-report", "export_1"}, // the overtime sheet's first message
        {"safety_officer", "/inspection/attendance-report"},
        {"driver", "/inspection/attendance-report"},
        // Check-in: today's record prefills the form (the safety officer's with a photo).
        {"driver", "/inspection/staff-checkin"},
        {"dispatcher", "/inspection/staff-checkin"},
        {"safety_officer", "/inspection/staff-checkin"},
        {"safety_officer", "/inspection/staff-checkin", "historyMonthChip"},
        // Telemetry: 演A·00001 read just now, 演A·00003 hours ago, 演A·00002 never.
        {"leader", "/inspection/machine-telemetry/1?plate=%E6%BC%94A%C2%B700001&type=%E7%9F%BF%E7%94%A8%E5%8D%A1%E8%BD%A6"},
        {"leader", "/inspection/machine-telemetry/3?plate=%E6%BC%94A%C2%B700003&type=%E6%8C%96%E6%8E%98%E6%9C%BA"},
        {"dispatcher", "/inspection/machine-telemetry/1?plate=%E6%BC%94A%C2%B700001&type=%E7%9F%BF%E7%94%A8%E5%8D%A1%E8%BD%A6"},
        {"dispatcher", "/inspection/machine-telemetry/3?plate=%E6%BC%94A%C2%B700003&type=%E6%8C%96%E6%8E%98%E6%9C%BA"},
        {"admin", "/inspection/machine-telemetry/1?plate=%E6%BC%94A%C2%B700001&type=%E7%9F%BF%E7%94%A8%E5%8D%A1%E8%BD%A6"},
        {"admin", "/inspection/machine-telemetry/3?plate=%E6%BC%94A%C2%B700003&type=%E6%8C%96%E6%8E%98%E6%9C%BA"},
        {"admin", "/inspection/machine-telemetry/2?plate=%E6%BC%94A%C2%B700002&type=%E8%A3%85%E8%BD%BD%E6%9C%BA"},
        // Running, idle, and one position without longitude (counted, not drawn).
        {"leader", "/inspection/vehicle-locations"},
        {"dispatcher", "/inspection/vehicle-locations"},
        {"admin", "/inspection/vehicle-locations"},
        // The catalogue: managers keep it, a driver requests from it, a repair shop only reads.
        {"dispatcher", "/inspection/parts"},
        {.role = "dispatcher", .route = "/inspection/parts", .palette = "light"},
        {"driver", "/inspection/parts"},
        {"repair_shop", "/inspection/parts"},
        {"driver", "/inspection/parts", "partsHistoryButton"}, // the driver's own requisitions
        {"dispatcher", "/inspection/parts", "addPartButton"},
        {"dispatcher", "/inspection/parts", "editPartButton"},
        {"dispatcher", "/inspection/parts", "editPartButton,partAdjustButton"},
        {"dispatcher", "/inspection/parts", "editPartButton,partDeleteButton"},
        {"dispatcher", "/inspection/parts", "restockPartButton"},
        {"dispatcher", "/inspection/parts", "thresholdsButton"},
    };
}
