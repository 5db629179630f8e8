// The camera section: its first page and the drawer of every demo role (the header names the
// user, role and department), scan mode, each of the other branches, the gallery, storage,
// appearance and collage pages and photo editing for every role, with the gallery's other
// sources, a cleanup's confirmation, a second accent, the collage's photo pickers, the album
// segment, the editor and its crop, paint and text tools. Without a camera the first page ends
// in its error view, whose "更多功能 / 退出登录" opens the drawer. The scan review with a
// session of three pages for every role, the export's result, a narrow window and the page
// without pages (the export overlay is drawn by the page's test). Table extraction on that
// session for every role, before and after the newest page is recognised. The about page and
// "/capture" (on this desktop in its error view, without "取消") for every role, and "/camera"
// signed out, which lands on the sign-in page.
#include "features/camera/services/camera_services.h"
#include "shot.h"

#include "services/app_context.h"
#include "demo_session.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/scan_pdf_service.h"
#include "state/store.h"
#include "utils/durable_file.h"
#include "utils/file_read.h"

#include <QDir>

namespace {

const char* const kRoles[] = {"driver", "repair_shop", "dispatcher", "leader", "dept_leader", "admin", "ops",
                              "safety_officer", "applicant", "external_repair"};

// The demo's page pictures (camera/scan/) with the corners of the sheet as drawn.
struct ScanPicture {
    const char* file;
    QList<double> corners;
};

// Leaving the camera section ends its scan session (the capture page drops it as it closes), so
// the session is made outside it.
void leaveCameraSection(DemoSession& session)
{
    if (session.router().location().startsWith(QStringLiteral("/camera")))
        session.open(QStringLiteral("/home"));
}

// A scan session of three pages, taken and processed as the capture page does it.
void seedScanSession(DemoSession& session)
{
    static const QList<ScanPicture> pictures{
        {"page_1.jpg", {0.13, 0.10, 0.86, 0.14, 0.83, 0.88, 0.16, 0.85}},
        {"page_2.jpg", {0.10, 0.12, 0.84, 0.09, 0.88, 0.86, 0.12, 0.89}},
        {"page_3.jpg", {0.15, 0.11, 0.88, 0.12, 0.85, 0.90, 0.11, 0.87}},
    };
    leaveCameraSection(session);
    AppContext& app = session.store().appContext();
    CaptureFlow& flow = CameraServices::of(app).captureFlow();
    flow.clearScanPages();
    const QDir folder(QDir(session.dataDir()).filePath(QStringLiteral("camera/scan")));
    for (const ScanPicture& picture : pictures) {
        const std::optional<QByteArray> bytes = readWholeFileNow(folder.filePath(QString::fromLatin1(picture.file)));
        if (!bytes)
            continue;
        const PendingShot shot = flow.reserveScanPage();
        if (!writeFileDurably(shot.path, *bytes))
            continue;
        flow.addScanPage(shot.path, picture.corners, shot.path);
        const ScanOptions options = CameraServices::of(app).scanOptions();
        const std::optional<QByteArray> page = ScanPdfService::processPage(*bytes, picture.corners, options.crop,
                                                                           options.enhance, ScanPdfService::kCaptureSide);
        const QString target = flow.claimPath(flow.scanDir(), QStringLiteral("jpg"), QStringLiteral("SCAN_P_"));
        if (page && writeFileDurably(target, *page))
            flow.updateScanPageDisplay(shot.path, options.crop, target, options.enhance);
        else
            flow.finishScanPageProcessing(shot.path);
    }
}

void clearScanSession(DemoSession& session)
{
    leaveCameraSection(session);
    CameraServices::of(session.store().appContext()).captureFlow().clearScanPages();
}

} // namespace

ShotSetUp scanSessionSetUp()
{
    return ShotSetUp{QStringLiteral("scan-session"), seedScanSession};
}

QList<Shot> cameraShots(const DemoBackend&)
{
    QList<Shot> shots{{.role = "driver", .route = "/camera"}};
    for (const char* role : kRoles)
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
    // The scan review: three pages for every role, the export's result, a narrow window, and
    // the page without pages.
    for (const char* role : kRoles)
        shots << Shot{.role = QString::fromLatin1(role), .route = "/camera/scan/review", .setUp = scanSessionSetUp()};
    shots << Shot{.role = "driver", .route = "/camera/scan/review", .click = "scanExport", .setUp = scanSessionSetUp()}
          << Shot{.role = "driver", .route = "/camera/scan/review", .size = QSize(420, 760), .setUp = scanSessionSetUp()}
          << Shot{.role = "driver", .route = "/camera/scan/review",
                  .setUp = ShotSetUp{QStringLiteral("no-scan"), clearScanSession}};
    // Table extraction on the same session for every role: opened from the review (nothing
    // recognised), and from the capture page's table mode once the newest page's table is in.
    for (const char* role : kRoles)
        shots << Shot{.role = QString::fromLatin1(role), .route = "/camera/scan/table", .setUp = scanSessionSetUp()}
              << Shot{.role = QString::fromLatin1(role), .route = "/camera/scan/table?focus=last&ocr=1",
                      .setUp = scanSessionSetUp()};
    // The about page and the capture-only screen (video, a limit and a title from the query)
    // for every role; signed out, the section leads to the sign-in page.
    for (const char* role : kRoles)
        shots << Shot{.role = QString::fromLatin1(role), .route = "/camera/about"}
              << Shot{.role = QString::fromLatin1(role), .route = "/capture"}
              << Shot{.role = QString::fromLatin1(role), .route = "/capture?allowVideo=1&maxSeconds=15&title=巡检"};
    shots << Shot{.role = "none", .route = "/camera"};
    return shots;
}
