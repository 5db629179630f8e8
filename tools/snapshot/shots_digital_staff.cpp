// The digital staff's report centre for the leader (with its status filter), the administrator
// and the driver (published reports only, no filter); as the leader the daily report awaiting
// approval, the anomaly reminder with its hint group opened, the rejected report and the reject
// dialog.
#include "shot.h"

QList<Shot> digitalStaffShots(const DemoBackend&)
{
    QList<Shot> shots;
    for (const char* role : {"leader", "admin", "driver"})
        shots.append(Shot{.role = role, .route = "/digital-staff/reports"});
    shots.append(Shot{.role = "leader", .route = "/digital-staff/reports/1", .size = QSize(1280, 1100)});
    shots.append(Shot{.role = "leader", .route = "/digital-staff/reports/2", .click = "ruleHeader_1"});
    shots.append(Shot{.role = "leader", .route = "/digital-staff/reports/5"});
    shots.append(Shot{.role = "leader", .route = "/digital-staff/reports/1", .click = "rejectButton"});
    return shots;
}
