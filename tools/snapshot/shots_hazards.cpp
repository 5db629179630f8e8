// The hazard pages: the report form for each role that reports, the list's three tabs for the
// safety officer and the leader, and the detail of a hazard waiting for assignment and of one
// waiting for acceptance (photos before and after, the reason of the rejected first attempt)
// for a manager and for the person responsible; the one sent back for rectification as the
// repair shop sees it, with the rectification card. The form with a restored draft is grabbed by
// its page test.
#include "shot.h"

QList<Shot> hazardsShots(const DemoBackend&)
{
    QList<Shot> shots;
    for (const char* role : {"safety_officer", "leader", "dispatcher"})
        shots.append(Shot{.role = role, .route = "/hazard/report"});
    for (const char* role : {"safety_officer", "leader"}) {
        shots.append(Shot{.role = role, .route = "/hazard/list"});
        shots.append(Shot{.role = role, .route = "/hazard/list", .click = "hazardTab_1"});
        shots.append(Shot{.role = role, .route = "/hazard/list", .click = "hazardTab_2"});
    }
    // 1031 waits for assignment; 1032 for acceptance, the demo driver responsible.
    shots.append(Shot{.role = "safety_officer", .route = "/hazard/detail/1031"});
    shots.append(Shot{.role = "safety_officer", .route = "/hazard/detail/1031", .click = "assignButton"});
    shots.append(Shot{.role = "safety_officer", .route = "/hazard/detail/1032", .size = QSize(1280, 1000)});
    shots.append(Shot{.role = "safety_officer", .route = "/hazard/detail/1032", .click = "rejectButton"});
    shots.append(Shot{.role = "safety_officer", .route = "/hazard/detail/1032", .click = "verifyButton"});
    shots.append(Shot{.role = "driver", .route = "/hazard/detail/1032", .size = QSize(1280, 1000)});
    shots.append(Shot{.role = "repair_shop", .route = "/hazard/detail/1005", .size = QSize(1280, 1000)});
    return shots;
}
