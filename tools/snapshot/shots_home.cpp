// The home page beyond each role's landing (listed with the core): the bulletin board, the
// drawer it opens and the dashboards of the repair shop, the driver, the management roles, the
// leader, the dispatcher, the applicant, the safety officer (its closed hazards too) and the
// external requester in a tall wide window and a narrow one; every home shows the local
// weather card above its dashboard, once on the light palette.
#include "shot.h"

QList<Shot> homeShots(const DemoBackend&)
{
    return {
        {.role = "safety_officer", .route = "/home", .click = "homeBulletinButton"},
        {.role = "dispatcher", .route = "/home", .click = "homeBulletinButton,bulletinTabHazards"},
        {.role = "dispatcher", .route = "/home", .click = "homeBulletinButton,bulletinTabNotices"},
        {.role = "dispatcher", .route = "/home", .click = "homeBulletinButton,bulletinTabClosed"},
        {.role = "dispatcher", .route = "/home", .click = "homeBulletinButton,bulletinTabDuty"},
        {.role = "dispatcher", .route = "/home", .click = "homeBulletinButton,bulletinTabDuty,dutyRange_2"},
        {.role = "dispatcher", .route = "/home", .click = "homeBulletinButton,bulletinTabDuty,dutyRows#0"},
        {.role = "driver", .route = "/home", .click = "homeBulletinButton", .size = QSize(400, 800)},
        {.role = "driver", .route = "/home", .click = "homeBulletinButton,bulletinTabDuty", .size = QSize(400, 800)},
        {.role = "driver", .route = "/home", .click = "homeDrawerButton"},
        {.role = "admin", .route = "/home", .click = "homeDrawerButton"},
        // The drawer's export section open, its range question, range picker and year picker.
        {.role = "admin", .route = "/home", .click = "homeDrawerButton,exportDrawerToggle", .size = QSize(1280, 1400)},
        {.role = "safety_officer", .route = "/home", .click = "homeDrawerButton,exportDrawerToggle"},
        {.role = "admin", .route = "/home", .click = "homeDrawerButton,exportDrawerToggle,exportAttendance"},
        {.role = "admin", .route = "/home", .click = "homeDrawerButton,exportDrawerToggle,exportAttendance,exportRangePick"},
        {.role = "admin", .route = "/home", .click = "homeDrawerButton,exportDrawerToggle,exportPartsRestock"},
        {.role = "admin", .route = "/home", .click = "homeDrawerButton,exportDrawerToggle,exportDispatchDaily"},
        {.role = "repair_shop", .route = "/home", .size = QSize(1280, 1000)},
        {.role = "repair_shop", .route = "/home", .size = QSize(500, 1000)},
        {.role = "driver", .route = "/home", .size = QSize(1280, 1250)},
        {.role = "driver", .route = "/home", .size = QSize(400, 1500)},
        {.role = "admin", .route = "/home", .size = QSize(1280, 1000)},
        {.role = "admin", .route = "/home", .size = QSize(400, 1700)},
        {.role = "ops", .route = "/home", .size = QSize(1280, 1000)},
        {.role = "ops", .route = "/home", .size = QSize(400, 1700)},
        {.role = "dept_leader", .route = "/home", .size = QSize(1280, 1000)},
        {.role = "dept_leader", .route = "/home", .size = QSize(400, 1800)},
        {.role = "leader", .route = "/home", .size = QSize(1280, 1000)},
        {.role = "leader", .route = "/home", .size = QSize(400, 1700)},
        {.role = "dispatcher", .route = "/home", .size = QSize(1280, 1000)},
        {.role = "dispatcher", .route = "/home", .size = QSize(400, 1700)},
        {.role = "applicant", .route = "/home", .size = QSize(1280, 1200)},
        {.role = "applicant", .route = "/home", .size = QSize(400, 1500)},
        {.role = "applicant", .route = "/home", .click = "applicantCardButton"},
        {.role = "safety_officer", .route = "/home", .size = QSize(1280, 1400)},
        {.role = "safety_officer", .route = "/home", .size = QSize(400, 1700)},
        {.role = "safety_officer", .route = "/home", .click = "safetyTabClosed", .size = QSize(1280, 1700)},
        {.role = "external_repair", .route = "/home", .size = QSize(1280, 1000)},
        {.role = "external_repair", .route = "/home", .size = QSize(400, 1200)},
        // The local weather card on the light palette's overview background.
        {.role = "dispatcher", .route = "/home", .palette = "light"},
    };
}
