// The camera section: its first page and the drawer of every demo role (the header names the
// user, role and department), scan mode, and each of the other branches.
#include "shot.h"

QList<Shot> cameraShots(const DemoBackend&)
{
    QList<Shot> shots{{.role = "driver", .route = "/camera"}};
    for (const char* role : {"driver", "repair_shop", "dispatcher", "leader", "dept_leader", "admin", "ops",
                             "safety_officer", "applicant", "external_repair"})
        shots << Shot{.role = QString::fromLatin1(role), .route = "/camera", .click = "cameraMenuButton"};
    shots << Shot{.role = "driver", .route = "/camera", .click = "dockScan"}
          << Shot{.role = "driver", .route = "/camera/photos"}
          << Shot{.role = "driver", .route = "/camera/collage"}
          << Shot{.role = "driver", .route = "/camera/edit"}
          << Shot{.role = "driver", .route = "/camera", .size = QSize(420, 760)}
          << Shot{.role = "leader", .route = "/camera", .click = "cameraMenuButton", .size = QSize(300, 640)};
    return shots;
}
