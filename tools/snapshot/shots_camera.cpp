// The camera section: its first page and the drawer of every demo role (the header names the
// user, role and department), scan mode, each of the other branches, the gallery, storage,
// appearance and collage pages and photo editing for every role, with the gallery's other
// sources, a cleanup's confirmation, a second accent, the collage's photo pickers, the album
// segment, the editor and its crop, paint and text tools. Without a camera the first page ends
// in its error view, whose "更多功能 / 退出登录" opens the drawer.
#include "shot.h"

QList<Shot> cameraShots(const DemoBackend&)
{
    QList<Shot> shots{{.role = "driver", .route = "/camera"}};
    for (const char* role : {"driver", "repair_shop", "dispatcher", "leader", "dept_leader", "admin", "ops",
                             "safety_officer", "applicant", "external_repair"})
        shots << Shot{.role = QString::fromLatin1(role), .route = "/camera", .click = "cameraErrorDrawerButton"}
              << Shot{.role = QString::fromLatin1(role), .route = "/camera/edit"}
              << Shot{.role = QString::fromLatin1(role), .route = "/camera/photos"}
              << Shot{.role = QString::fromLatin1(role), .route = "/camera/storage"}
              << Shot{.role = QString::fromLatin1(role), .route = "/camera/appearance"}
              << Shot{.role = QString::fromLatin1(role), .route = "/camera/collage"};
    shots << Shot{.role = "driver", .route = "/camera", .click = "dockScan"}
          // The gallery's collages and its empty device album; a photo in the viewer.
          // (a branch keeps its chosen source between shots, so the photo comes first).
          << Shot{.role = "driver", .route = "/camera/photos", .click = "galleryGrid#3"}
          << Shot{.role = "driver", .route = "/camera/photos", .click = "sourceSegmentCollages"}
          << Shot{.role = "driver", .route = "/camera/photos", .click = "sourceSegmentSystem"}
          // A cleanup's confirmation, and the appearance page in a second accent.
          << Shot{.role = "driver", .route = "/camera/storage", .click = "storageCleanup0"}
          << Shot{.role = "driver", .route = "/camera/appearance", .click = "accentSwatchFF1565C0"}
          // The collage page's photo picker with a photo chosen, and the collage-only picker.
          << Shot{.role = "driver", .route = "/camera/collage", .click = "collagePick,pickerGrid#3"}
          << Shot{.role = "driver", .route = "/camera/collage", .click = "collageOpen"}
          // The editor on a photo of the second day, its main screen and its crop tool.
          << Shot{.role = "driver", .route = "/camera/edit", .click = "photoEditGrid#3"}
          << Shot{.role = "driver", .route = "/camera/edit", .click = "photoEditGrid#3,editorCropTool"}
          // Its paint tool, the stroke width sheet and the text tool.
          << Shot{.role = "driver", .route = "/camera/edit", .click = "photoEditGrid#3,editorPaintTool"}
          << Shot{.role = "driver", .route = "/camera/edit", .click = "photoEditGrid#3,editorPaintTool,paintWidth"}
          << Shot{.role = "driver", .route = "/camera/edit", .click = "photoEditGrid#3,editorTextTool"}
          // The editing branch's empty device album (it stays chosen, so after the editor shots).
          << Shot{.role = "driver", .route = "/camera/edit", .click = "sourceSegmentSystem"}
          << Shot{.role = "driver", .route = "/camera", .size = QSize(420, 760)}
          << Shot{.role = "leader", .route = "/camera", .click = "cameraErrorDrawerButton", .size = QSize(300, 640)};
    return shots;
}
