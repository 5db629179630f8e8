// The capture page's live watermark: what it says, its ticker, its tap target, and the position it prints.
#include "features/camera/pages/capture/camera_capture_page.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "features/camera/pages/capture/capture_controls.h"
#include "features/camera/providers/watermark_settings_provider.h"
#include "features/camera/services/camera_services.h"
#include "features/camera/services/haptics.h"
#include "features/camera/services/location_service.h"
#include "features/camera/widgets/watermark_panel.h"
#include "state/store.h"
#include "widgets/ui/interface_timer.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>
#include <algorithm>

// ---- the live watermark --------------------------------------------------------------------

WatermarkData CameraCapturePage::buildWatermarkData(std::optional<QDateTime> at) const
{
    // Read once: the watermark follows the settings at the next push, not on every change.
    const WatermarkSettings settings = m_store->read(watermarkSettingsProvider).state();
    WatermarkData data;
    data.captureTime = at.value_or(Clock::now());
    if (m_params.title && !m_params.title->trimmed().isEmpty())
        data.title = m_params.title->trimmed();
    if (m_locationFix) {
        data.placeName = m_locationFix->city;
        data.latitude = m_locationFix->latitude;
        data.longitude = m_locationFix->longitude;
        data.altitude = m_locationFix->altitude;
        data.altitudeApproximate = m_locationFix->altitude && m_locationFix->altitudeApproximate;
        data.weather = m_locationFix->weather;
        data.temperature = m_locationFix->temperature;
    }
    if (!settings.note.trimmed().isEmpty())
        data.note = settings.note.trimmed();
    // A page with a title of its own leaves the weather out.
    data.items = data.title ? settings.items.copyWith(std::nullopt, std::nullopt, std::nullopt, false) : settings.items;
    return data;
}

QList<CameraWatermarkLine> CameraCapturePage::buildLines() const
{
    QList<CameraWatermarkLine> lines;
    for (const WatermarkLine& line : buildWatermarkData().lines())
        lines << CameraWatermarkLine(line.text, line.strong);
    return lines;
}

void CameraCapturePage::startWatermarkTicker()
{
    cancelWatermarkTicker();
    m_watermarkTicker = new InterfaceTimer(this, tuning().watermarkTickMs);
    connect(m_watermarkTicker, &InterfaceTimer::timeout, this, [this] {
        // Only while the page is on the screen with a running picture; pushes may overlap.
        if (isVisible() && m_phase == Phase::ready && !m_scanMode)
            spawn(this, pushWatermark());
    });
    m_watermarkTicker->start();
}

void CameraCapturePage::cancelWatermarkTicker()
{
    delete m_watermarkTicker;
    m_watermarkTicker = nullptr;
}

QCoro::Task<void> CameraCapturePage::pushWatermark()
{
    if (m_scanMode)
        co_return;
    QPointer<CameraCapturePage> guard(this);
    try {
        const std::optional<WatermarkRect> rect = co_await m_controller.updateWatermark(buildLines());
        if (guard)
            storeWatermarkRect(rect);
    } catch (...) {
        // The preview keeps the watermark it has.
    }
}

QCoro::Task<void> CameraCapturePage::refreshWatermarkRect()
{
    QPointer<CameraCapturePage> guard(this);
    try {
        const std::optional<WatermarkRect> rect = co_await m_controller.getWatermarkRect();
        if (guard)
            storeWatermarkRect(rect);
    } catch (...) {
        // Without a rectangle there is no tap target yet.
    }
}

void CameraCapturePage::storeWatermarkRect(const std::optional<WatermarkRect>& rect)
{
    if (!rect || (m_watermarkRect && *m_watermarkRect == *rect))
        return;
    m_watermarkRect = rect;
    layoutWatermark();
}

int CameraCapturePage::watermarkHintTop(double top, int height)
{
    return int(std::clamp(top * height - 22, 0.0, std::max(0.0, double(height) - 20)));
}

void CameraCapturePage::layoutWatermark()
{
    const QRect box = m_previewBox->geometry();
    const bool shown = m_watermarkRect.has_value() && !m_scanMode;
    m_watermarkTarget->setVisible(shown);
    m_watermarkHint->setVisible(shown);
    m_zoomPill->setVisible(hasZoomRange() && !m_scanMode);
    if (m_zoomPill->isVisible()) {
        const QSize pill = m_zoomPill->sizeHint();
        m_zoomPill->setGeometry((box.width() - pill.width()) / 2, box.height() - 14 - pill.height(), pill.width(),
                                pill.height());
        m_zoomPill->raise();
    }
    if (!shown)
        return;
    const WatermarkRect& r = *m_watermarkRect;
    const double w = box.width();
    const double h = box.height();
    m_watermarkTarget->setGeometry(QRectF(r.left * w, r.top * h, (r.right - r.left) * w, (r.bottom - r.top) * h).toRect());
    m_watermarkTarget->raise();
    m_watermarkHint->adjustSize();
    m_watermarkHint->move(box.left() + 14, box.top() + watermarkHintTop(r.top, box.height()));
    m_watermarkHint->raise();
}

QCoro::Task<void> CameraCapturePage::openWatermarkPanel()
{
    QPointer<CameraCapturePage> guard(this);
    Haptics::select();
    co_await showWatermarkPanel(this, *m_store);
    // The preview shows the new settings at once, not at the next tick.
    if (guard)
        co_await pushWatermark();
}

// ---- position ------------------------------------------------------------------------------

QCoro::Task<void> CameraCapturePage::loadLocation(int attempt)
{
    QPointer<CameraCapturePage> guard(this);
    const std::optional<GeoFix> fix = co_await CameraServices::of(app()).locationService().current();
    if (!guard)
        co_return;
    m_locationFix = fix;
    const auto& delays = tuning().locationRetryMs;
    // A fix without a city or an altitude is asked for again, three times at most.
    if (fix && (!fix->city || !fix->altitude) && attempt < int(delays.size())) {
        delete m_locationRetry;
        m_locationRetry = new QTimer(this);
        m_locationRetry->setSingleShot(true);
        connect(m_locationRetry, &QTimer::timeout, this, [this, attempt] { spawn(this, loadLocation(attempt + 1)); });
        m_locationRetry->start(delays[size_t(attempt)]);
    }
}

void CameraCapturePage::onLiveFix()
{
    // A live "no position" keeps the fix there is.
    if (const std::optional<GeoFix>& live = CameraServices::of(app()).locationService().live())
        m_locationFix = live;
}
