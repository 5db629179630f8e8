#pragma once
// The capture page in a window: "/cam" (the page alone, in the camera theme), "/cam-only"
// (capture only) and the camera section with its shell, over the fake camera channel.
#include "navigation/router.h"
#include "features/camera/pages/capture/camera_capture_page.h"
#include "support/fake_camera_channel.h"
#include "support/page_world.h"

#include <QDateTime>
#include <QPointer>
#include <QSize>
#include <optional>

class QWidget;

class BrandLogos;
class CaptureFlow;
struct CaptureTuning;

// The page alone ("/cam", "/cam-only" for capture only, "/cam-only-photo" without video,
// "/cam-limit" with a 60 s recording limit), stand-ins for "/home", "/login" and the scan
// review and table pages, and the camera section's routes.
QList<RouteDef> captureRoutes();

struct CaptureWorld : testsupport::PageWorld {
    FakeCameraChannel channel;

    // withCamera false: the desktop, where nothing answers the camera channel. The brand hold
    // looks at the test clock every millisecond (0 would never let the world settle).
    explicit CaptureWorld(bool withCamera = true, QSize size = QSize(400, 900),
                          QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    ~CaptureWorld();

    CaptureFlow& flow() const;
    // The section's waits and logos in this world's context: set them before open().
    CaptureTuning& tuning() const;
    BrandLogos& logos() const;
    CameraCapturePage* page() const;
    CameraCapturePage* open(const QString& path = QStringLiteral("/cam"));
    // The page closed and deleted.
    bool gone(const QPointer<CameraCapturePage>& page);
    bool reaches(CameraCapturePage::Phase phase);
    // A tap on `shutter` that reaches the camera: the camera "writes" `bytes` (none: nothing)
    // where it was asked to, then answers `answer`. False when no photo was asked for.
    bool shoot(QWidget* shutter, const std::optional<QByteArray>& bytes, const ChannelValue& answer = {});
    // The file the last photo was asked into.
    QString lastPhotoPath() const;
};
