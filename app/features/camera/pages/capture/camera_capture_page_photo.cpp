// The capture page's photos: the shutter, the burnt watermark, the album and the last shot.
#include "features/camera/pages/capture/camera_capture_page.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "features/camera/pages/capture/capture_controls.h"
#include "features/camera/services/camera_services.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/haptics.h"
#include "features/camera/services/watermark_service.h"
#include "navigation/router.h"
#include "utils/durable_file.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

void keepUnburnt(const QString& why)
{
    qWarning().noquote() << QStringLiteral("[Camera] 照片烧印失败，保留原图: ") + why;
}

} // namespace

// ---- photos --------------------------------------------------------------------------------

QString CameraCapturePage::shutterHint() const
{
    if (!m_params.captureOnly)
        return QStringLiteral("轻触拍照　长按录像");
    return m_params.allowVideo ? QStringLiteral("轻触拍照　长按录像　拍完自动带回") : QStringLiteral("轻触拍照　拍完自动带回");
}

void CameraCapturePage::renderBottomBar()
{
    BottomBar::State state;
    state.saving = m_saving;
    state.recording = m_recording;
    if (m_recording && m_recordingStartMs)
        state.elapsed = int(std::max<qint64>(0, Clock::nowMs() - *m_recordingStartMs) / 1000);
    state.lastShot = m_lastShot;
    state.hint = shutterHint();
    m_bottomBar->setState(state);
}

void CameraCapturePage::removeBrokenCapture(const QString& path)
{
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::remove(path);
}

QCoro::Task<void> CameraCapturePage::capture()
{
    // 1. One photo at a time, only from a running picture.
    if (m_saving || m_recording || m_phase != Phase::ready)
        co_return;
    // 2. Scan mode takes a document page instead.
    if (m_scanMode) {
        co_await captureScanPage();
        co_return;
    }
    QPointer<CameraCapturePage> guard(this);
    CaptureFlow& flow = this->flow();
    // Taken now: the burn may run after the page is gone.
    const QImage logo = CameraServices::of(app()).logos().white();
    const bool captureOnly = m_params.captureOnly;
    const bool mirror = m_frontCamera;
    QPointer<Router> router = m_router;
    // 3.
    Haptics::lightImpact();
    m_saving = true;
    render();
    QString reserved;
    try {
        // 4, 5. A JPEG in the library, or in the temporary capture folder for capture only.
        const PendingShot shot = flow.reserve(false, !captureOnly);
        reserved = shot.path;
        // Kept for a page closed while the camera works: the burn still gets its content.
        WatermarkData data = buildWatermarkData();
        const bool burnt = co_await m_controller.takePhoto(shot.path);
        // 6.
        if (!burnt) {
            if (guard)
                data = guard->buildWatermarkData(Clock::now());
            co_await burnPhoto(shot, data, captureOnly ? 2048 : 2560, mirror, logo);
        }
        reserved.clear(); // the photo is whole
        // 7.
        if (!captureOnly) {
            const AlbumSaveResult result = flow.saveToAlbum(shot);
            flow.markLibraryChanged();
            if (guard)
                toastAlbumResult(QStringLiteral("已保存"), result);
        } else if (guard && router) {
            router->pop(QVariant(shot.path));
        }
    } catch (...) {
        // 8.
        removeBrokenCapture(reserved);
        if (guard)
            toast(QStringLiteral("拍照失败：") + ::errorText(std::current_exception()), true);
    }
    // 9.
    if (!guard)
        co_return;
    m_saving = false;
    render();
    spawn(this, refreshLastShot());
}

QCoro::Task<void> CameraCapturePage::burnPhoto(PendingShot shot, WatermarkData data, int maxSide, bool mirror,
                                               QImage logo)
{
    // Any failure keeps the photo as the camera wrote it; the road goes on as if burnt.
    QFile file(shot.path);
    if (!file.open(QIODevice::ReadOnly)) {
        keepUnburnt(QStringLiteral("无法读取 ") + shot.path + QStringLiteral("：") + file.errorString());
        co_return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QByteArray burnt = co_await WatermarkService::burn(bytes, std::move(data), maxSide, mirror, logo);
    // Through a temporary file: a write that fails part-way never leaves half a photo.
    if (!writeFileDurably(shot.path, burnt))
        keepUnburnt(QStringLiteral("无法写回 ") + shot.path);
}

void CameraCapturePage::toastAlbumResult(const QString& prefix, AlbumSaveResult result)
{
    switch (result) {
    case AlbumSaveResult::Saved:
        toast(prefix + QStringLiteral("（App + 相册）"));
        return;
    case AlbumSaveResult::Unsupported:
        toast(prefix + QStringLiteral(" 到 App"));
        return;
    case AlbumSaveResult::Denied:
        toast(prefix + QStringLiteral(" 到 App。相册没权限 —— 去系统设置里打开就能同时存相册"), true);
        return;
    case AlbumSaveResult::Failed:
        toast(prefix + QStringLiteral(" 到 App。") + albumSaveLabel(result), true);
        return;
    }
}

QCoro::Task<void> CameraCapturePage::refreshLastShot()
{
    QPointer<CameraCapturePage> guard(this);
    const QList<MediaItem> items = flow().listMedia();
    if (items.isEmpty()) {
        m_lastShot.reset();
        renderBottomBar();
        co_return;
    }
    m_lastShot = items.first();
    renderBottomBar();
    if (!m_lastShot->isVideo() || m_lastShot->thumb())
        co_return;
    // A video without its still yet: the placeholder shows until one is made.
    QList<MediaItem> newest;
    newest << items.first();
    const QList<MediaItem> enriched = co_await flow().enrichVideos(newest);
    if (!guard || enriched.isEmpty())
        co_return;
    m_lastShot = enriched.first();
    renderBottomBar();
}

void CameraCapturePage::openGallery()
{
    if (m_router)
        m_router->push(QStringLiteral("/camera/photos"));
}
