#include "features/camera/pages/capture/camera_capture_page.h"
#include "features/camera/services/camera_services.h"

#include "theme/app_theme.h"
#include "navigation/router.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "core/task_chain.h"
#include "features/camera/pages/capture/capture_controls.h"
#include "features/camera/pages/capture/capture_views.h"
#include "features/camera/providers/watermark_settings_provider.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/haptics.h"
#include "features/camera/services/location_service.h"
#include "features/camera/services/scan_pdf_service.h"
#include "features/camera/services/watermark_service.h"
#include "features/camera/shell/app_shell.h"
#include "features/camera/shell/floating_dock.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/scan_viewfinder.h"
#include "features/camera/widgets/watermark_panel.h"
#include "native_camera/native_tools.h"
#include "state/store.h"
#include "utils/durable_file.h"
#include "utils/file_read.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/snack_bar.h"

#include <QCoro/QCoroFuture>
#include <QAbstractButton>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QLineF>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr double kBackgroundSigma = 24;
constexpr int kTopBarPadding = 8;
constexpr int kZoomSendGapMs = 50;

CameraCapturePage::Tuning defaultTuning()
{
    CameraCapturePage::Tuning t;
    t.whiteLogo = WatermarkService::kLogoPath;
    t.colourLogo = QStringLiteral(":/assets/brand/olvar_logo_color.png");
    return t;
}

QCoro::Task<QImage> blurInBackground(QImage frame, double sigma)
{
    co_return co_await QtConcurrent::run(&blurredFrame, frame, sigma);
}

QCoro::Task<void> waitMs(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::max(0, ms));
    co_await timer;
}

const char* flashLabel(NativeFlashMode mode)
{
    switch (mode) {
    case NativeFlashMode::Auto:
        return "闪光灯：自动";
    case NativeFlashMode::Torch:
        return "闪光灯：常亮";
    case NativeFlashMode::Off:
        break;
    }
    return "闪光灯：关";
}

// The live viewfinder's back layer: black, and the blurred picture in the box covering the page.
class ViewfinderBackdrop : public QWidget {
public:
    ViewfinderBackdrop(const QImage* blurred, QWidget* parent) : QWidget(parent), m_blurred(blurred)
    {
        setObjectName(QStringLiteral("cameraViewfinder"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (m_blurred->isNull())
            return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(rect());
        p.drawImage(CameraCapturePage::coverRect(size()), *m_blurred);
    }

private:
    const QImage* m_blurred;
};

void keepUnburnt(const QString& why)
{
    qWarning().noquote() << QStringLiteral("[Camera] 照片烧印失败，保留原图: ") + why;
}

// The transparent area over the watermark the preview draws: a tap opens the watermark panel.
class WatermarkTapTarget : public QAbstractButton {
public:
    explicit WatermarkTapTarget(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("cameraWatermarkTarget"));
        setCursor(Qt::PointingHandCursor);
        setText(QStringLiteral("点水印改备注"));
        setAccessibleName(text());
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

// ---- tuning and layout --------------------------------------------------------------------

CameraCapturePage::Tuning& CameraCapturePage::tuning()
{
    static Tuning t = defaultTuning();
    return t;
}

void CameraCapturePage::resetTuning() { tuning() = defaultTuning(); }

int CameraCapturePage::dockReserve(bool captureOnly, int bottomInset)
{
    const int dockBottom = FloatingDock::bottomOf(nullptr, bottomInset);
    return captureOnly ? dockBottom : dockBottom + 68;
}

int CameraCapturePage::bottomChromeReserve(bool captureOnly, bool scanMode, int bottomInset)
{
    return dockReserve(captureOnly, bottomInset) + 8 + (scanMode ? 172 : 130);
}

QSizeF CameraCapturePage::fitImageBox(QSizeF size)
{
    if (size.width() / 0.75 > size.height())
        return QSizeF(size.height() * 0.75, size.height());
    return QSizeF(size.width(), size.width() / 0.75);
}

QRectF CameraCapturePage::previewRect(QSizeF page, qreal reserve)
{
    const QSizeF area(page.width(), std::max<qreal>(0, page.height() - reserve));
    const QSizeF box = fitImageBox(area);
    return QRectF((area.width() - box.width()) / 2, area.height() - box.height(), box.width(), box.height());
}

QRectF CameraCapturePage::coverRect(QSizeF page) { return coverRectFor(page); }

// ---- set-up and tear-down ------------------------------------------------------------------

CameraCapturePage::CameraCapturePage(const PageContext& context, Params params, QWidget* parent)
    : QWidget(parent), m_store(context.store), m_router(context.router), m_params(std::move(params)),
      m_controller(&context.store->appContext()), m_startChain(std::make_shared<TaskChain>()),
      m_scanChain(std::make_shared<TaskChain>())
{
    setObjectName(QStringLiteral("cameraCapturePage"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    buildViews();

    // 1. The program's foreground and background.
    // qGuiApp, not qApp: see RealtimeBridge.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &CameraCapturePage::didChangeAppLifecycleState);
    // 2. Native events.
    QPointer<CameraCapturePage> guard(this);
    m_controller.setOnEvent([guard](const NativeCameraEvent& event) {
        if (guard)
            guard->onNativeEvent(event);
    });
    // 3, 4. Scan mode, followed outside capture only.
    m_scanMode = m_params.captureOnly ? false : flow().scanMode();
    if (!m_params.captureOnly)
        connect(&flow(), &CaptureFlow::scanModeChanged, this, [this] { onScanModeChanged(); });
    // The scan layer follows the session's pages and purpose.
    connect(&flow(), &CaptureFlow::scanPagesChanged, this, [this] { updateScanViewfinder(); });
    connect(&flow(), &CaptureFlow::scanForTableChanged, this, [this] { updateScanViewfinder(); });
    // 5. Another screen took the camera: start it again.
    connect(&flow(), &CaptureFlow::cameraSessionStolenChanged, this, [this] { onSessionStolen(); });
    // 6. The live position.
    connect(&CameraServices::of(app()).locationService(), &LocationService::liveChanged, this, [this] { onLiveFix(); });
    // 7. The desktop has no system back gesture to claim.
    // 8. Start-up, after the first frame has shown the start view.
    QTimer::singleShot(0, this, [this] { spawn(this, boot()); });
    render();
}

CameraCapturePage::~CameraCapturePage()
{
    // 1-3. The listeners end with the page (their connections are tied to it).
    disconnect(&flow(), nullptr, this, nullptr);
    // 4. Leaving the camera ends scan mode and drops an unfinished scan session with its files.
    if (!m_params.captureOnly) {
        flow().exitScanMode();
        flow().clearScanSession();
    }
    // 5. The timers.
    cancelWatermarkTicker();
    cancelRecordingTimers();
    delete m_locationRetry;
    // 7. Let the camera go; nobody waits for it.
    spawn(nullptr, m_controller.dispose());
}

AppContext& CameraCapturePage::app() const { return m_store->appContext(); }

CaptureFlow& CameraCapturePage::flow() const { return CameraServices::of(app()).captureFlow(); }

// ---- start-up ------------------------------------------------------------------------------

QCoro::Task<void> CameraCapturePage::boot()
{
    QPointer<CameraCapturePage> guard(this);
    m_bootAtMs = Clock::nowMs();
    loadLogo();
    co_await startCamera();
    if (!guard)
        co_return;
    // Also after a failed start.
    spawn(this, loadLocation());
    spawn(this, refreshLastShot());
}

void CameraCapturePage::loadLogo()
{
    QFile file(tuning().whiteLogo);
    if (!file.open(QIODevice::ReadOnly))
        return; // the camera starts without a logo
    const QByteArray bytes = file.readAll();
    if (!bytes.isEmpty())
        m_logoBytes = bytes;
}

QCoro::Task<void> CameraCapturePage::startCamera(std::optional<bool> front)
{
    QPointer<CameraCapturePage> guard(this);
    return TaskChain::append(m_startChain, [guard, front] {
        return guard ? guard->doStartCamera(front) : TaskChain::nothing();
    });
}

QCoro::Task<void> CameraCapturePage::doStartCamera(std::optional<bool> front)
{
    QPointer<CameraCapturePage> guard(this);
    const int generation = ++m_startGeneration;
    if (front)
        m_frontCamera = *front;
    m_controller.clearTextureId();
    m_errorText.reset();
    setPhase(Phase::initializing);
    try {
        NativeCameraController::InitializeOptions options;
        options.frontFacing = m_scanMode ? false : m_frontCamera;
        options.lines = m_scanMode ? QList<CameraWatermarkLine>() : buildLines();
        options.liveEdgeDetection = m_scanMode;
        if (!m_scanMode)
            options.logoBytes = m_logoBytes;
        co_await m_controller.initialize(options);
        if (!guard)
            co_return;
        co_await holdBrandIfNeeded();
        if (!guard || generation != m_startGeneration)
            co_return;
        setPhase(Phase::ready);
        if (m_scanMode) {
            cancelWatermarkTicker();
            m_watermarkRect.reset();
        } else {
            startWatermarkTicker();
            spawn(this, refreshWatermarkRect());
            spawn(this, refreshZoomInfo());
        }
        co_await applyFlash();
    } catch (...) {
        if (!guard || generation != m_startGeneration)
            co_return;
        const QString prefix = startFailurePrefix();
        QString text = ::errorText(std::current_exception());
        fail(text.startsWith(prefix) ? text : prefix + text);
    }
}

QCoro::Task<void> CameraCapturePage::holdBrandIfNeeded()
{
    QPointer<CameraCapturePage> guard(this);
    const qint64 hold = tuning().brandHoldMs;
    const qint64 bootAt = m_bootAtMs.value_or(Clock::nowMs());
    for (;;) {
        const qint64 left = hold - (Clock::nowMs() - bootAt);
        if (left <= 0)
            co_return;
        co_await waitMs(int(std::min<qint64>(left, tuning().holdRecheckMs)));
        if (!guard)
            co_return;
    }
}

void CameraCapturePage::fail(const QString& message)
{
    m_errorText = message;
    setPhase(Phase::error);
}

void CameraCapturePage::setPhase(Phase phase)
{
    m_phase = phase;
    render();
    Q_EMIT phaseChanged(phase);
}

// ---- messages, drawer, events --------------------------------------------------------------

void CameraCapturePage::toast(const QString& message, bool error)
{
    SnackBarOptions options;
    options.durationMs = 2000;
    if (error) {
        options.background = PaletteColor(QColor::fromRgba(0xFFE5484D));
        options.textColor = PaletteColor(Qt::white);
    } else {
        const ColorScheme scheme = colorSchemeOf(this);
        options.background = PaletteColor(scheme.inverseSurface.isValid() ? scheme.inverseSurface : scheme.onSurface);
        options.textColor = PaletteColor(scheme.onInverseSurface.isValid() ? scheme.onInverseSurface : scheme.surface);
    }
    // At most three lines at the width a bar takes in this window.
    const int windowWidth = window() ? window()->width() : width();
    const int textWidth = std::max(80, std::min(560, windowWidth - 32) - 40);
    const QStringList lines = wrapToLines(message, appFont(13), textWidth, 3);
    const QChar ellipsis(0x2026);
    const bool cut = lines.size() == 3 && lines.last().endsWith(ellipsis) && !message.endsWith(ellipsis);
    const QString shown = cut ? lines.join(u'\n') : message;
    showSnackBar(this, shown, options);
}

void CameraCapturePage::openDrawer()
{
    Haptics::select();
    // Outside the camera shell (capture only) there is no drawer.
    if (AppShellScope* scope = AppShellScope::maybeOf(this))
        scope->openDrawer();
}

void CameraCapturePage::closePage()
{
    if (m_router)
        m_router->pop();
}

void CameraCapturePage::onNativeEvent(const NativeCameraEvent& event)
{
    if (const auto* stopped = std::get_if<NativeRecordingStopped>(&event.value))
        onRecordingStopped(*stopped);
    else if (const auto* error = std::get_if<NativeCameraError>(&event.value))
        toast(error->message, true);
    else if (const auto* corners = std::get_if<NativeDocumentCorners>(&event.value))
        onDocumentCorners(corners->corners, corners->found);
}

void CameraCapturePage::onSessionStolen() { spawn(this, startCamera()); }

void CameraCapturePage::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    // A desktop program is "in the background" as soon as it is no longer the active one.
    if (state != Qt::ApplicationActive && m_recording)
        spawn(this, stopRecording());
}

// ---- views ---------------------------------------------------------------------------------

void CameraCapturePage::buildViews()
{
    QPointer<CameraCapturePage> guard(this);
    m_startingView = new StartingView(tuning().colourLogo, this);
    m_errorView = new ErrorView([guard] { if (guard) spawn(guard.data(), guard->startCamera()); },
                                [guard] { if (guard) guard->openDrawer(); }, this);

    m_viewfinder = new ViewfinderBackdrop(&m_blurred, this);
    m_previewBox = new QWidget(m_viewfinder);
    m_previewBox->setObjectName(QStringLiteral("cameraPreviewBox"));
    auto* previewLayout = new QVBoxLayout(m_previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);

    m_topBar = new QWidget(m_viewfinder);
    auto* bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(kTopBarPadding, kTopBarPadding, kTopBarPadding, 0);
    bar->setSpacing(8);
    if (m_params.captureOnly) {
        m_firstButton = new GlassIconButton(QStringLiteral("close"), QStringLiteral("取消"), m_topBar);
        m_firstButton->setObjectName(QStringLiteral("cameraCloseButton"));
        connect(m_firstButton, &QAbstractButton::clicked, this, [this] { closePage(); });
    } else {
        m_firstButton = new GlassIconButton(QStringLiteral("menu"), QStringLiteral("更多功能"), m_topBar);
        m_firstButton->setObjectName(QStringLiteral("cameraMenuButton"));
        connect(m_firstButton, &QAbstractButton::clicked, this, [this] { openDrawer(); });
    }
    bar->addWidget(m_firstButton);
    m_flashButton = new GlassIconButton(QStringLiteral("flash_on"), QString::fromUtf8(flashLabel(m_flashMode)), m_topBar);
    m_flashButton->setObjectName(QStringLiteral("cameraFlashButton"));
    connect(m_flashButton, &QAbstractButton::clicked, this, [this] { cycleFlash(); });
    bar->addWidget(m_flashButton);
    bar->addStretch(1);
    m_flipButton = new GlassIconButton(QStringLiteral("cameraswitch"), QStringLiteral("切换前后摄"), m_topBar);
    m_flipButton->setObjectName(QStringLiteral("cameraFlipButton"));
    connect(m_flipButton, &QAbstractButton::clicked, this, [this] { flipCamera(); });
    bar->addWidget(m_flipButton);

    // Where the bottom bar with the shutter goes.
    m_bottomBarSlot = new QWidget(m_viewfinder);
    m_bottomBarSlot->setObjectName(QStringLiteral("cameraBottomBarSlot"));
    auto* slotLayout = new QVBoxLayout(m_bottomBarSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    BottomBar::Actions actions;
    actions.shutter = [this] { spawn(this, capture()); };
    // Outside capture only video is always allowed.
    if (!m_params.captureOnly || m_params.allowVideo) {
        actions.recordStart = [this] { spawn(this, startRecording()); };
        actions.recordEnd = [this] { spawn(this, stopRecording()); };
    }
    actions.openGallery = [this] { openGallery(); };
    m_bottomBar = new BottomBar(actions, m_bottomBarSlot);
    slotLayout->addWidget(m_bottomBar);

    // Over the picture: the zoom pill, the watermark's tap target and, beside the box, its hint.
    m_previewBox->setAttribute(Qt::WA_AcceptTouchEvents);
    m_previewBox->installEventFilter(this);
    m_zoomPill = new ZoomPill(m_previewBox);
    m_zoomPill->hide();
    connect(m_zoomPill, &QAbstractButton::clicked, this, [this] { cycleZoom(); });
    m_watermarkTarget = new WatermarkTapTarget(m_previewBox);
    m_watermarkTarget->hide();
    connect(m_watermarkTarget, &QAbstractButton::clicked, this, [this] { spawn(this, openWatermarkPanel()); });
    m_watermarkHint = new QLabel(QStringLiteral("点水印改备注"), m_viewfinder);
    m_watermarkHint->setObjectName(QStringLiteral("cameraWatermarkHint"));
    m_watermarkHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_watermarkHint->setFont(appFont(12, QFont::Medium));
    m_watermarkHint->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 54%); background: transparent;"));
    m_watermarkHint->hide();

    m_savingLayer = new SavingLayer(QStringLiteral("正在保存…"), this);

    connect(&app().cameraChannel(), &CameraChannel::frameAvailable, this, [this](qint64 id) {
        if (m_phase == Phase::ready && m_previewTexture == id)
            scheduleBlur();
    });
}

void CameraCapturePage::render()
{
    const bool ready = m_phase == Phase::ready;
    if (ready && m_scanMode && !m_scanViewfinder)
        m_scanViewfinder = buildScanViewfinder();
    updateScanViewfinder();
    QWidget* live = ready && m_scanMode && m_scanViewfinder ? static_cast<QWidget*>(m_scanViewfinder) : m_viewfinder;
    m_startingView->setVisible(m_phase == Phase::initializing);
    m_errorView->setVisible(m_phase == Phase::error);
    m_errorView->setMessage(m_errorText.value_or(QStringLiteral("相机不可用")));
    m_viewfinder->setVisible(ready && live == m_viewfinder);
    if (m_scanViewfinder)
        m_scanViewfinder->setVisible(ready && live == m_scanViewfinder);

    m_flashButton->setLabel(QString::fromUtf8(flashLabel(m_flashMode)));
    m_flashButton->setActive(m_flashMode != NativeFlashMode::Off);
    m_savingLayer->setVisible(ready && m_saving && live == m_viewfinder);
    m_savingLayer->raise();
    renderBottomBar();
    refreshPreview();
    layoutViews();
}

int CameraCapturePage::bottomChromeReserve() const
{
    return bottomChromeReserve(m_params.captureOnly, m_scanMode);
}

void CameraCapturePage::layoutViews()
{
    const QRect all = rect();
    for (QWidget* view : {static_cast<QWidget*>(m_startingView), static_cast<QWidget*>(m_errorView), m_viewfinder,
                          static_cast<QWidget*>(m_scanViewfinder), static_cast<QWidget*>(m_savingLayer)})
        if (view)
            view->setGeometry(all);
    m_previewBox->setGeometry(previewRect(size(), bottomChromeReserve()).toRect());
    m_topBar->setGeometry(0, 0, width(), m_topBar->sizeHint().height());
    const int slotHeight = m_bottomBarSlot->sizeHint().height();
    const int slotBottom = height() - (dockReserve(m_params.captureOnly) + 8);
    m_bottomBarSlot->setGeometry(0, slotBottom - slotHeight, width(), slotHeight);
    layoutWatermark();
}

void CameraCapturePage::refreshPreview()
{
    // The preview follows the controller's texture: an empty box until a start has one.
    const std::optional<qint64> texture = m_controller.textureId();
    if (m_preview && texture == m_previewTexture)
        return;
    delete m_preview;
    m_previewTexture = texture;
    m_preview = m_controller.buildPreview(m_previewBox);
    m_previewBox->layout()->addWidget(m_preview);
    m_preview->show();
    m_preview->lower(); // under the pill and the watermark's tap target
    m_blurred = QImage();
    if (texture && m_phase == Phase::ready)
        scheduleBlur();
    m_viewfinder->update();
}

void CameraCapturePage::scheduleBlur()
{
    if (!m_previewTexture)
        return;
    if (m_blurRunning) {
        m_blurAgain = true;
        return;
    }
    const QImage frame = app().cameraChannel().textureFrame(*m_previewTexture);
    if (frame.isNull())
        return;
    // Sigma is in the page's units; the frame is stretched over the covering box.
    const QRectF cover = coverRect(size());
    const double sigma = kBackgroundSigma * frame.width() / std::max<qreal>(1, cover.width());
    m_blurRunning = true;
    m_blurAgain = false;
    const std::optional<qint64> texture = m_previewTexture;
    spawn(this, blurInBackground(frame, sigma), [this, texture](QImage blurred) {
        m_blurRunning = false;
        if (texture == m_previewTexture) {
            m_blurred = std::move(blurred);
            m_viewfinder->update();
            updateScanViewfinder();
        }
        if (m_blurAgain)
            scheduleBlur();
    });
}

void CameraCapturePage::resizeEvent(QResizeEvent*)
{
    layoutViews();
}

void CameraCapturePage::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

// ---- zoom ----------------------------------------------------------------------------------

bool CameraCapturePage::hasZoomRange() const
{
    return m_zoomInfo && m_zoomInfo->maxRatio > m_zoomInfo->minRatio + 0.01;
}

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
    m_zoomInfo = info;
    if (hasZoomRange()) {
        // Every start begins at 1× (or the nearest end of the range).
        const double ratio = std::clamp(1.0, info->minRatio, info->maxRatio);
        showZoomRatio(ratio);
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

void CameraCapturePage::zoomStart()
{
    if (hasZoomRange())
        m_pinchBase = m_zoomRatio;
}

void CameraCapturePage::zoomUpdate(double scale, int pointers)
{
    if (!hasZoomRange() || pointers < 2)
        return;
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
    QList<double> presets;
    for (double preset : {1.0, 2.0, 3.0})
        if (preset >= m_zoomInfo->minRatio - 0.001 && preset <= m_zoomInfo->maxRatio + 0.001)
            presets << preset;
    if (presets.isEmpty())
        return;
    Haptics::select();
    double next = presets.first();
    for (double preset : presets) {
        if (preset > m_zoomRatio + 0.05) {
            next = preset;
            break;
        }
    }
    showZoomRatio(next);
    pushZoom(next);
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
            if (m_pinchStartDistance <= 0) {
                m_pinchStartDistance = std::max<qreal>(1, distance);
                zoomStart();
            } else {
                zoomUpdate(distance / m_pinchStartDistance, down);
            }
        } else if (m_pinchStartDistance > 0) {
            zoomUpdate(1, down); // one finger left: nothing moves
        }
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

namespace {
// A capture that failed may have left part of its reserved file: a broken tile in the library.
void removeBrokenCapture(const QString& path)
{
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::remove(path);
}
} // namespace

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
            co_await burnPhoto(shot, data, captureOnly ? 2048 : 2560, mirror);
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

QCoro::Task<void> CameraCapturePage::burnPhoto(PendingShot shot, WatermarkData data, int maxSide, bool mirror)
{
    // Any failure keeps the photo as the camera wrote it; the road goes on as if burnt.
    QFile file(shot.path);
    if (!file.open(QIODevice::ReadOnly)) {
        keepUnburnt(QStringLiteral("无法读取 ") + shot.path + QStringLiteral("：") + file.errorString());
        co_return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QByteArray burnt = co_await WatermarkService::burn(bytes, std::move(data), maxSide, mirror);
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

#include "moc_camera_capture_page.cpp"
