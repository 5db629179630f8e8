// The capture page's zoom (pinch, wheel and the pill), flash and camera flip.
#include "features/camera/pages/capture/camera_capture_page.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "features/camera/pages/capture/capture_controls.h"
#include "features/camera/services/haptics.h"

#include <QLineF>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kZoomSendGapMs = 50;

} // namespace

// ---- zoom ----------------------------------------------------------------------------------

bool CameraCapturePage::hasZoomRange() const
{
    // True guarantees that m_zoomInfo is set, so callers read its limits without a check of their
    // own. The 0.01 margin keeps a fixed lens out: 1.0 to 1.0 is no range.
    return m_zoomInfo && m_zoomInfo->maxRatio > m_zoomInfo->minRatio + 0.01;
}

// Changes only what the page shows; the camera hears of a ratio through sendZoom(). The layout
// runs again because the pill is centred by its size hint, which changes when "1×" becomes "1.5×".
void CameraCapturePage::showZoomRatio(double ratio)
{
    m_zoomRatio = ratio;
    m_zoomPill->setRatio(ratio);
    layoutWatermark();
}

QCoro::Task<void> CameraCapturePage::refreshZoomInfo()
{
    QPointer<CameraCapturePage> guard(this);
    std::optional<NativeZoomInfo> info;
    try {
        info = co_await m_controller.getZoomInfo();
    } catch (...) {
        info.reset(); // no zoom controls
    }
    if (!guard)
        co_return;
    // An empty info, after a failed query, makes hasZoomRange() false. That turns off pinch, wheel
    // and presets and hides the pill.
    m_zoomInfo = info;
    if (hasZoomRange()) {
        // Every start begins at 1× (or the nearest end of the range).
        const double ratio = std::clamp(1.0, info->minRatio, info->maxRatio);
        showZoomRatio(ratio);
        // Sent directly, past the throttle: m_pendingRatio and m_lastZoomSendMs stay as they are.
        spawn(this, sendZoom(ratio));
    } else {
        showZoomRatio(info ? info->currentRatio : 1.0);
    }
    render();
}

QCoro::Task<void> CameraCapturePage::sendZoom(double ratio)
{
    try {
        co_await m_controller.setZoomRatio(ratio);
    } catch (...) {
        // The picture keeps its zoom; nothing to tell.
    }
}

// Fixes the ratio that every scale of this gesture multiplies. Scales are measured from the start
// of the pinch, so multiplying the latest ratio instead would compound them.
void CameraCapturePage::zoomStart()
{
    if (hasZoomRange())
        m_pinchBase = m_zoomRatio;
}

void CameraCapturePage::zoomUpdate(double scale, int pointers)
{
    if (!hasZoomRange() || pointers < 2)
        return;
    // With a base of 2.0 and fingers moved from 200 to 300 apart, the scale is 1.5 and the ratio
    // 3.0, cut to the camera's limits.
    const double ratio = std::clamp(m_pinchBase * scale, m_zoomInfo->minRatio, m_zoomInfo->maxRatio);
    showZoomRatio(ratio);
    pushZoom(ratio);
}

void CameraCapturePage::zoomEnd() { flushZoom(); }

void CameraCapturePage::pushZoom(double ratio)
{
    m_pendingRatio = ratio;
    // At most one ratio every 50 ms goes to the camera; the last one waits for the next turn.
    if (m_lastZoomSendMs && Clock::nowMs() - *m_lastZoomSendMs < kZoomSendGapMs)
        return;
    flushZoom();
}

// Takes the waiting ratio out before sending it, so another call with nothing new does nothing.
// That lets the end of a pinch, the wheel's timers and the presets all call it freely.
void CameraCapturePage::flushZoom()
{
    if (!m_pendingRatio)
        return;
    const double ratio = *m_pendingRatio;
    m_pendingRatio.reset();
    m_lastZoomSendMs = Clock::nowMs();
    spawn(this, sendZoom(ratio));
}

void CameraCapturePage::cycleZoom()
{
    if (!hasZoomRange())
        return;
    // The range decides which presets exist: 0.5 to 2.5 leaves 1 and 2. The 0.001 allows for
    // rounding in the reported limits.
    QList<double> presets;
    for (double preset : {1.0, 2.0, 3.0})
        if (preset >= m_zoomInfo->minRatio - 0.001 && preset <= m_zoomInfo->maxRatio + 0.001)
            presets << preset;
    if (presets.isEmpty())
        return;
    Haptics::select();
    // The first preset clearly above the current ratio wins, otherwise it wraps to the first. With
    // 1 and 2 on offer, 1.5 goes to 2, and 2 goes back to 1.
    double next = presets.first();
    for (double preset : presets) {
        if (preset > m_zoomRatio + 0.05) {
            next = preset;
            break;
        }
    }
    showZoomRatio(next);
    pushZoom(next);
    // pushZoom() holds the ratio back if another went out less than 50 ms ago. A preset has no
    // later movement to carry it, so it is flushed here; if it was already sent, this does
    // nothing.
    flushZoom();
}

bool CameraCapturePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_previewBox)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate: {
        const auto* touch = static_cast<QTouchEvent*>(event);
        const QList<QEventPoint>& points = touch->points();
        int down = 0;
        for (const QEventPoint& point : points)
            if (point.state() != QEventPoint::Released)
                ++down;
        if (down >= 2) {
            const qreal distance = QLineF(points.at(0).position(), points.at(1).position()).length();
            // A start distance above zero marks a running pinch. It is at least 1, so the mark
            // holds and the division below is defined even for two touches at the same spot.
            if (m_pinchStartDistance <= 0) {
                m_pinchStartDistance = std::max<qreal>(1, distance);
                zoomStart();
            } else {
                zoomUpdate(distance / m_pinchStartDistance, down);
            }
        } else if (m_pinchStartDistance > 0) {
            zoomUpdate(1, down); // one finger left: nothing moves
        }
        // Accepting TouchBegin is what makes Qt deliver the updates and the end of the same touch.
        event->accept();
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (m_pinchStartDistance > 0)
            zoomEnd();
        m_pinchStartDistance = 0;
        event->accept();
        return true;
    case QEvent::Wheel: {
        // The desktop's pinch: each notch of the wheel zooms by a tenth; the last ratio is
        // sent once the wheel has rested for the throttle's gap.
        if (!hasZoomRange())
            return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const double notches = wheel->angleDelta().y() / 120.0;
        if (notches == 0)
            return false;
        // Each wheel event is a small pinch of its own, based on the ratio now shown: one notch up
        // at 2.0 gives 2.2. The 2 passed as pointer count gets it past the two-finger check.
        zoomStart();
        zoomUpdate(std::pow(1.1, notches), 2);
        QTimer::singleShot(kZoomSendGapMs, this, [this] { flushZoom(); });
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// ---- flash and flip ------------------------------------------------------------------------

QCoro::Task<void> CameraCapturePage::applyFlash()
{
    try {
        co_await m_controller.setFlash(m_flashMode);
    } catch (...) {
        // A camera without a flash still takes pictures.
    }
}

// Off, auto, torch, then off again. The button shows the new mode before the camera has answered,
// and a failure in applyFlash() does not turn it back.
void CameraCapturePage::cycleFlash()
{
    if (m_saving || m_recording)
        return;
    Haptics::select();
    switch (m_flashMode) {
    case NativeFlashMode::Off:
        m_flashMode = NativeFlashMode::Auto;
        break;
    case NativeFlashMode::Auto:
        m_flashMode = NativeFlashMode::Torch;
        break;
    case NativeFlashMode::Torch:
        m_flashMode = NativeFlashMode::Off;
        break;
    }
    render();
    spawn(this, applyFlash());
}

QCoro::Task<void> CameraCapturePage::flipCamera()
{
    if (m_saving || m_recording)
        co_return;
    Haptics::select();
    m_frontCamera = !m_frontCamera;
    co_await startCamera(m_frontCamera);
}
