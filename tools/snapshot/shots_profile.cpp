// The personal centre: the profile page of every demo role (each with its own role summary) in
// a tall window, its palette sheet, password, suggestion and About dialogs, and the leader's
// suggestion inbox.
#include "shot.h"

QList<Shot> profileShots(const DemoBackend&)
{
    QList<Shot> shots;
    for (const char* role : {"driver", "repair_shop", "dispatcher", "leader", "dept_leader", "admin", "ops",
                             "safety_officer", "applicant", "external_repair"})
        shots << Shot{.role = QString::fromLatin1(role), .route = "/profile", .size = QSize(520, 1750)};
    shots << Shot{.role = "driver", .route = "/profile", .click = "profileAppearance"}
          << Shot{.role = "driver", .route = "/profile", .click = "profileChangePassword"}
          << Shot{.role = "driver", .route = "/profile", .click = "profileSuggestion"}
          << Shot{.role = "admin", .route = "/profile", .click = "profileAbout"}
          << Shot{.role = "leader", .route = "/suggestions"};
    return shots;
}
