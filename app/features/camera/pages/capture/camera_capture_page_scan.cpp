// The capture page's scan mode: the document guide, the pages taken and their processing.
#include "features/camera/pages/capture/camera_capture_page.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "core/task_chain.h"
#include "features/camera/services/camera_services.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/haptics.h"
#include "features/camera/services/scan_pdf_service.h"
#include "features/camera/widgets/scan_viewfinder.h"
#include "native_camera/native_tools.h"
#include "navigation/router.h"
#include "services/app_context.h"
#include "utils/durable_file.h"
#include "utils/file_read.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

// ---- scan mode -----------------------------------------------------------------------------

void CameraCapturePage::onScanModeChanged()
{
    // 1. Re-read at every try: the notifier may have moved on since the change that asked.
    const bool on = flow().scanMode();
    if (on == m_scanMode)
        return;
    // 2. A picture being saved finishes in the mode it was taken in.
    if (m_saving) {
        QTimer::singleShot(tuning().scanSwitchSavingMs, this, [this] { onScanModeChanged(); });
        return;
    }
    // 3. A recording ends first.
    if (m_recording) {
        spawn(this, stopRecording());
        QTimer::singleShot(tuning().scanSwitchRecordingMs, this, [this] { onScanModeChanged(); });
        return;
    }
    // 4.
    m_smoothedCorners.reset();
    setCorners(std::nullopt);
    m_scanMode = on;
    if (on) {
        m_frontCamera = false;
        m_watermarkRect.reset();
        cancelWatermarkTicker();
    }
    render();
    // 5. Scanning always uses the back camera; photos go on with the camera chosen before.
    spawn(this, on ? startCamera(false) : startCamera());
}

void CameraCapturePage::onDocumentCorners(const QList<double>& corners, bool found)
{
    if (!m_scanMode)
        return;
    // 4. Nothing found: the guide falls back to its frame and the next page has no corners.
    if (!found || corners.size() != 8) {
        m_smoothedCorners.reset();
        setCorners(std::nullopt);
        return;
    }
    // 1.
    QList<double> next;
    next.reserve(8);
    for (double v : corners)
        next << std::clamp(v, 0.0, 1.0);
    // 2. Large jumps are taken at once, small movements eased to 18 % per detection.
    double largest = 0;
    if (m_smoothedCorners) {
        for (qsizetype i = 0; i < next.size(); ++i) {
            const double previous = m_smoothedCorners->at(i);
            const double d = next[i] - previous;
            largest = std::max(largest, std::abs(d));
            next[i] = previous + d * (std::abs(d) > 0.25 ? 1.0 : 0.18);
        }
    }
    // 3. Below 0.01 in every number the set stays, so a slow drift adds up until it shows.
    if (m_smoothedCorners && largest < 0.01)
        return;
    m_smoothedCorners = next;
    setCorners(next);
}

void CameraCapturePage::setCorners(std::optional<QList<double>> corners)
{
    if (corners == m_corners)
        return;
    m_corners = std::move(corners);
    updateScanViewfinder();
}

ScanViewfinder* CameraCapturePage::buildScanViewfinder()
{
    ScanViewfinder::Actions actions;
    actions.exit = [this] { exitScanMode(); };
    actions.flash = [this] { cycleFlash(); };
    actions.shutter = [this] { spawn(this, capture()); };
    actions.review = [this] { spawn(this, openScanReview()); };
    actions.purpose = [this](bool table) {
        Haptics::select();
        flow().setScanForTable(table);
    };
    auto* view = new ScanViewfinder(actions, this);
    view->setObjectName(QStringLiteral("cameraScanViewfinder"));
    return view;
}

void CameraCapturePage::updateScanViewfinder()
{
    if (!m_scanViewfinder)
        return;
    ScanViewfinder::Inputs inputs;
    inputs.pages = flow().scanPages();
    inputs.corners = m_corners;
    inputs.flashMode = m_flashMode;
    inputs.busy = m_saving;
    inputs.dockReserve = dockReserve(m_params.captureOnly);
    inputs.forTable = flow().scanForTable();
    m_scanViewfinder->setInputs(inputs);
    const QImage frame = m_previewTexture ? app().cameraChannel().textureFrame(*m_previewTexture) : QImage();
    m_scanViewfinder->setPreview(frame, m_blurred);
}

void CameraCapturePage::exitScanMode()
{
    Haptics::select();
    // Scan mode and the table purpose end; the pages stay. The listener restarts the camera.
    flow().exitScanMode();
}

QCoro::Task<void> CameraCapturePage::openScanReview()
{
    if (flow().scanPages().isEmpty())
        co_return;
    Haptics::lightImpact();
    QPointer<Router> router = m_router;
    if (router)
        co_await router->pushForResult(QStringLiteral("/camera/scan/review"));
}

int CameraCapturePage::scanPagesPending() const { return m_scanChain->pending(); }

QCoro::Task<void> CameraCapturePage::captureScanPage()
{
    QPointer<CameraCapturePage> guard(this);
    CaptureFlow& flow = this->flow();
    // 1.
    if (flow.scanPages().size() >= kMaxScanPages) {
        toast(QStringLiteral("最多 30 页，先完成这一批"), true);
        co_return;
    }
    // 2. The outline shown at the tap goes with the page.
    Haptics::lightImpact();
    const std::optional<QList<double>> corners = m_corners;
    m_saving = true;
    render();
    QPointer<Router> router = m_router;
    const std::shared_ptr<TaskChain> chain = m_scanChain;
    QString reserved;
    try {
        // 3, 4. A photo without watermark; whether the camera burnt anything does not matter.
        const PendingShot shot = flow.reserveScanPage();
        reserved = shot.path;
        co_await m_controller.takePhoto(shot.path, false);
        // 5.
        flow.addScanPage(shot.path, corners, shot.path);
        reserved.clear(); // the session's page now
        // 6. Processed after every page taken before it; the shutter does not wait for it.
        const QString path = shot.path;
        spawn(nullptr, TaskChain::append(chain, [guard, path, corners] {
                  return guard ? guard->processScanPage(path, corners) : TaskChain::nothing();
              }));
        // 7.
        Haptics::select();
        // 8. Table extraction opens on the new page; the shutter stays busy until it closes.
        if (guard && router && flow.scanForTable())
            co_await router->pushForResult(QStringLiteral("/camera/scan/table?focus=last&ocr=1"));
    } catch (...) {
        // 9.
        removeBrokenCapture(reserved);
        if (guard)
            toast(QStringLiteral("拍摄失败：") + ::errorText(std::current_exception()), true);
    }
    // 10.
    if (!guard)
        co_return;
    m_saving = false;
    render();
}

QCoro::Task<void> CameraCapturePage::processScanPage(QString path, std::optional<QList<double>> corners)
{
    QPointer<CameraCapturePage> guard(this);
    AppContext* app = &this->app();
    CaptureFlow& flow = CameraServices::of(*app).captureFlow();
    // 1. The options as they stand now, not as they stood at the shot.
    const ScanOptions options = CameraServices::of(*app).scanOptions();
    try {
        // 2. Without a native side the photo stays as it is.
        co_await NativeImageTools::shrinkInPlace(app, path);
        if (!guard)
            co_return; // the page's end took the session with it
        // 3.
        const std::optional<QByteArray> bytes = co_await readWholeFile(path);
        if (!guard)
            co_return;
        if (!bytes) {
            flow.finishScanPageProcessing(path);
            co_return;
        }
        // 4.
        ScanJob job(*bytes, corners, options.crop, options.enhance, ScanPdfService::kCaptureSide);
        const std::optional<QByteArray> processed = co_await ScanPdfService::processInWorker(std::move(job));
        if (!guard)
            co_return;
        // 5.
        if (!processed || processed->isEmpty()) {
            flow.finishScanPageProcessing(path);
            co_return;
        }
        // 6.
        const QString target = flow.claimPath(flow.scanDir(), QStringLiteral("jpg"), QStringLiteral("SCAN_P_"));
        if (!writeFileDurably(target, *processed)) {
            flow.finishScanPageProcessing(path);
            co_return;
        }
        // 7.
        flow.updateScanPageDisplay(path, options.crop, target, options.enhance);
    } catch (...) {
        // 8. The page keeps its raw photo; nothing to tell.
        if (guard)
            flow.finishScanPageProcessing(path);
    }
}
