// The camera section: its first page and the drawer of every demo role (the header names the
// user, role and department), scan mode, each of the other branches, and photo editing for every
// role with its album segment, the editor and its crop, paint and text tools. Without a camera
// the first page ends in its error view, whose "更多功能 / 退出登录" opens the drawer.
#include "shot.h"

QList<Shot> cameraShots(const DemoBackend&)
{
    QList<Shot> shots{{.role = "driver", .route = "/camera"}};
    for (const char* role : {"driver", "repair_shop", "dispatcher", "leader", "dept_leader", "admin", "ops",
                             "safety_officer", "applicant", "external_repair"})
        shots << Shot{.role = QString::fromLatin1(role), .route = "/camera", .click = "cameraErrorDrawerButton"}
              << Shot{.role = QString::fromLatin1(role), .route = "/camera/edit"};
    shots << Shot{.role = "driver", .route = "/camera", .click = "dockScan"}
          << Shot{.role = "driver", .route = "/camera/photos"}
          << Shot{.role = "driver", .route = "/camera/collage"}
          << Shot{.role = "driver", .route = "/camera/edit", .click = "sourceSegmentSystem"}
          // The editor on a photo of the second day, its main screen and its crop tool.
          << Shot{.role = "driver", .route = "/camera/edit", .click = "photoEditGrid#3"}
          << Shot{.role = "driver", .route = "/camera/edit", .click = "photoEditGrid#3,editorCropTool"}
          // Its paint tool, the stroke width sheet and the text tool.
          << Shot{.role = "driver", .route = "/camera/edit", .click = "photoEditGrid#3,editorPaintTool"}
          << Shot{.role = "driver", .route = "/camera/edit", .click = "photoEditGrid#3,editorPaintTool,paintWidth"}
          << Shot{.role = "driver", .route = "/camera/edit", .click = "photoEditGrid#3,editorTextTool"}
          << Shot{.role = "driver", .route = "/camera", .size = QSize(420, 760)}
          << Shot{.role = "leader", .route = "/camera", .click = "cameraErrorDrawerButton", .size = QSize(300, 640)};
    return shots;
}
