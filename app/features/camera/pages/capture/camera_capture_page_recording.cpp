// The capture page's videos: a long press records until it is let go or the limit is reached.
#include "features/camera/pages/capture/camera_capture_page.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/haptics.h"
#include "navigation/router.h"
#include "widgets/ui/interface_timer.h"

#include <QTimer>

// ---- videos --------------------------------------------------------------------------------

QCoro::Task<void> CameraCapturePage::startRecording()
{
    // 1. One recording at a time, only from a running picture and not while a photo is saved.
    if (m_saving || m_recording || m_phase != Phase::ready)
        co_return;
    QPointer<CameraCapturePage> guard(this);
    // 2.
    Haptics::lightImpact();
    m_stopRequested = false;
    try {
        // 3. A new ".mp4" in the library, or in the temporary capture folder for capture only.
        const PendingShot shot = flow().reserve(true, !m_params.captureOnly);
        m_recordingFile = shot.path;
        // 4.
        co_await m_controller.startRecording(shot.path);
        // 5.
        if (!guard)
            co_return;
        // 6.
        m_recording = true;
        m_recordingStartMs = Clock::nowMs();
        render();
        // 7. Let go while the camera was starting: stop at once.
        if (m_stopRequested) {
            co_await stopRecording();
            co_return;
        }
        // 8. The clock under the shutter.
        cancelRecordingTimers();
        m_recordingClock = new InterfaceTimer(this, tuning().recordingTickMs);
        connect(m_recordingClock, &InterfaceTimer::timeout, this, [this] { renderBottomBar(); });
        m_recordingClock->start();
        // 9. The length limit.
        const int maxSeconds = m_params.maxSeconds;
        if (maxSeconds > 0) {
            m_recordingLimit = new QTimer(this);
            m_recordingLimit->setObjectName(QStringLiteral("recordingLimit")); // a test fires it
            m_recordingLimit->setSingleShot(true);
            connect(m_recordingLimit, &QTimer::timeout, this, [this, maxSeconds] {
                if (!m_recording)
                    return;
                toast(QStringLiteral("已录满 %1 秒，正在保存").arg(maxSeconds));
                spawn(this, stopRecording());
            });
            m_recordingLimit->start(maxSeconds * tuning().limitSecondMs);
        }
        // 10.
        toast(QStringLiteral("正在录像，松手结束"));
    } catch (...) {
        // 11.
        if (guard) {
            removeBrokenCapture(guard->m_recordingFile);
            guard->m_recordingFile.clear();
            guard->toast(QStringLiteral("录像失败：") + ::errorText(std::current_exception()), true);
        }
    }
}

void CameraCapturePage::cancelRecordingTimers()
{
    // Later: the limit timer's own timeout may be what asks for the stop.
    if (m_recordingClock) {
        m_recordingClock->stop();
        m_recordingClock->deleteLater();
    }
    if (m_recordingLimit) {
        m_recordingLimit->stop();
        m_recordingLimit->deleteLater();
    }
    m_recordingClock = nullptr;
    m_recordingLimit = nullptr;
}

QCoro::Task<void> CameraCapturePage::stopRecording()
{
    // 1, 2.
    m_stopRequested = true;
    cancelRecordingTimers();
    // 3. A stop before the native start answered is taken up when it answers.
    if (!m_recording)
        co_return;
    QPointer<CameraCapturePage> guard(this);
    try {
        // 4.
        co_await m_controller.stopRecording();
    } catch (...) {
        // 5.
        if (guard) {
            m_recording = false;
            toast(QStringLiteral("停止录像失败：") + ::errorText(std::current_exception()), true);
        }
    }
    // 6. The file comes with the end event, not with the stop.
    if (!guard)
        co_return;
    m_recording = false;
    m_recordingStartMs.reset();
    render();
}

void CameraCapturePage::onRecordingStopped(const NativeRecordingStopped& event)
{
    // 1.
    qInfo().noquote() << QStringLiteral("[Camera] recordingStopped path=%1 error=%2 captureOnly=%3 mounted=true")
                             .arg(event.path.value_or(QStringLiteral("null")))
                             .arg(event.error)
                             .arg(m_params.captureOnly ? QStringLiteral("true") : QStringLiteral("false"));
    // 2. The name is taken from the path the camera reports, not from the one reserved.
    if (event.error == 0 && event.path && !event.path->isEmpty()) {
        m_recordingFile.clear();
        PendingShot shot;
        shot.path = *event.path;
        shot.name = shot.path.mid(shot.path.lastIndexOf(QLatin1Char('/')) + 1);
        shot.isVideo = true;
        finishRecording(shot);
        return;
    }
    // 3. Whatever the recording wrote is no video.
    if (event.path)
        removeBrokenCapture(*event.path);
    removeBrokenCapture(m_recordingFile);
    m_recordingFile.clear();
    toast(QStringLiteral("录像失败（错误码 %1）").arg(event.error), true);
}

void CameraCapturePage::finishRecording(const PendingShot& shot)
{
    // 1.
    qInfo().noquote() << QStringLiteral("[Camera] finishRecording captureOnly=%1 mounted=true path=%2")
                             .arg(m_params.captureOnly ? QStringLiteral("true") : QStringLiteral("false"), shot.path);
    // 2.
    if (!m_params.captureOnly) {
        CaptureFlow& flow = this->flow();
        flow.markLibraryChanged();
        spawn(this, refreshLastShot());
        const AlbumSaveResult result = flow.saveToAlbum(shot);
        toastAlbumResult(QStringLiteral("录像已保存"), result);
        return;
    }
    // 3. Capture only: the video goes back to the screen that asked for it.
    qInfo().noquote() << QStringLiteral("[Camera] pop recording result");
    if (m_router)
        m_router->pop(QVariant(shot.path));
}
