/*
 * Runs the camera screen from start to teardown: it starts the camera, switches between start,
 * error and live views, and keeps a blurred copy of the picture behind the preview. Control runs
 * through setPhase(), which stores the phase and calls render(); render() derives the visibility
 * of the views, the preview widget and the geometry from the page's fields, so handlers change
 * fields first and render afterwards. Starts go through one task chain and carry a generation
 * number. Coroutines hold a guarded pointer, because the page can be deleted while they wait.
 */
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
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/haptics.h"
#include "features/camera/services/location_service.h"
#include "features/camera/shell/app_shell.h"
#include "features/camera/shell/floating_dock.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/scan_viewfinder.h"
#include "state/store.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/snack_bar.h"

#include <QCoro/QCoroFuture>
#include <QAbstractButton>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <algorithm>
#include <chrono>

namespace {

constexpr double kBackgroundSigma = 24;
constexpr int kTopBarPadding = 8;

// The arguments are taken by value because the coroutine can outlive the caller's variables. The
// blur itself runs on a thread pool thread, and the page keeps painting meanwhile.
QCoro::Task<QImage> blurInBackground(QImage frame, double sigma)
{
    co_return co_await QtConcurrent::run(&blurredFrame, frame, sigma);
}

// The timer lives in the coroutine's frame and so lasts as long as the wait. A negative time is
// treated as zero, since QTimer does not accept negative intervals.
QCoro::Task<void> waitMs(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::max(0, ms));
    co_await timer;
}

// Off leaves the switch, so it shares the final return with a value outside the enum. The text is
// UTF-8 and must be read with fromUtf8().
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
    // Points at the page's own picture instead of holding a copy, so after a new blur the page
    // just calls update().
    ViewfinderBackdrop(const QImage* blurred, QWidget* parent) : QWidget(parent), m_blurred(blurred)
    {
        setObjectName(QStringLiteral("cameraViewfinder"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        // Until the first blur is done, and again after a change of texture, the backdrop is plain
        // black.
        if (m_blurred->isNull())
            return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(rect());
        p.drawImage(CameraCapturePage::coverRect(size()), *m_blurred);
    }

private:
    const QImage* m_blurred;
};

// The transparent area over the watermark the preview draws: a tap opens the watermark panel.
class WatermarkTapTarget : public QAbstractButton {
public:
    explicit WatermarkTapTarget(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("cameraWatermarkTarget"));
        setCursor(Qt::PointingHandCursor);
        // The text is not drawn, because paintEvent() is empty; it serves as the accessible name.
        setText(QStringLiteral("点水印改备注"));
        setAccessibleName(text());
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

// ---- layout --------------------------------------------------------------------------------

int CameraCapturePage::dockReserve(bool captureOnly, int bottomInset)
{
    const int dockBottom = FloatingDock::bottomOf(nullptr, bottomInset);
    return captureOnly ? dockBottom : dockBottom + 68;
}

int CameraCapturePage::bottomChromeReserve(bool captureOnly, bool scanMode, int bottomInset)
{
    // Outside capture only this comes to dockBottom + 68 + 8 + 130 = dockBottom + 206 for photos,
    // and dockBottom + 248 in scan mode. layoutViews() places the bottom bar with the same
    // dockReserve() + 8, so the two have to change together.
    return dockReserve(captureOnly, bottomInset) + 8 + (scanMode ? 172 : 130);
}

// The largest upright 3:4 box that fits `size`. For 400 × 700 the width decides, as 400 / 0.75 ≈
// 533 is below 700, giving 400 × 533; for 900 × 600 the height decides, giving 450 × 600.
QSizeF CameraCapturePage::fitImageBox(QSizeF size)
{
    if (size.width() / 0.75 > size.height())
        return QSizeF(size.height() * 0.75, size.height());
    return QSizeF(size.width(), size.width() / 0.75);
}

QRectF CameraCapturePage::previewRect(QSizeF page, qreal reserve)
{
    // A page lower than the reserve gives an area of height 0, not a negative one, and so an empty
    // box.
    const QSizeF area(page.width(), std::max<qreal>(0, page.height() - reserve));
    const QSizeF box = fitImageBox(area);
    // Centred across, but resting on the reserve: a 400 × 900 page with a reserve of 200 gets a
    // box about 533 high whose top is near 167 and whose bottom is at 700.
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
    // The callback captures a guarded pointer and not `this`, so an event delivered after the page
    // is gone does nothing.
    m_controller.setOnEvent([guard](const NativeCameraEvent& event) {
        if (guard)
            guard->onNativeEvent(event);
    });
    // 3, 4. Scan mode, followed outside capture only.
    m_scanMode = m_params.captureOnly ? false : flow().scanMode();
    // The line above reads the current mode once; the signal reports later changes. With capture
    // only, scan mode stays off whatever the flow says.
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
    // Runs before boot(), which the zero timer holds back until control returns to the event loop.
    render();
}

CameraCapturePage::~CameraCapturePage()
{
    // 1-3. The listeners end with the page (their connections are tied to it).
    disconnect(&flow(), nullptr, this, nullptr);
    // 4. Leaving the camera ends scan mode and drops an unfinished scan session with its files.
    if (!m_params.captureOnly) {
        // The flow was disconnected above for this reason: signals sent while scan mode ends must
        // not call handlers of a page that is being destroyed.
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

const CaptureTuning& CameraCapturePage::tuning() const { return CameraServices::of(app()).captureTuning(); }

// ---- start-up ------------------------------------------------------------------------------

QCoro::Task<void> CameraCapturePage::boot()
{
    // After each co_await the page may have been deleted. The guard lives in the coroutine's frame
    // and can still be tested then, while touching a member would not be allowed.
    QPointer<CameraCapturePage> guard(this);
    // Taken before the start, so the time the camera needs counts towards the brand hold.
    m_bootAtMs = Clock::nowMs();
    // Must come before startCamera(), which hands the logo's bytes to the camera with its start
    // options.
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
    QFile file(CameraServices::of(app()).logos().whitePath());
    if (!file.open(QIODevice::ReadOnly))
        return; // the camera starts without a logo
    const QByteArray bytes = file.readAll();
    // An empty file is treated like a missing one.
    if (!bytes.isEmpty())
        m_logoBytes = bytes;
}

// Appends a start to the chain instead of running it directly. The guard is tested when the link's
// turn comes, so a start queued by a page that has since gone does nothing. Without `front` the
// side used last is kept.
QCoro::Task<void> CameraCapturePage::startCamera(std::optional<bool> front)
{
    QPointer<CameraCapturePage> guard(this);
    return TaskChain::append(m_startChain, [guard, front] {
        return guard ? guard->doStartCamera(front) : TaskChain::nothing();
    });
}

// One start of the camera, reached through startCamera(). It ends in the ready phase or, on an
// exception, in the error view, unless the page is gone or the generation has moved on.
QCoro::Task<void> CameraCapturePage::doStartCamera(std::optional<bool> front)
{
    QPointer<CameraCapturePage> guard(this);
    // This run's number. If it is 1 and m_startGeneration has become 2 by the time a wait ends,
    // the run is outdated and must leave the phase and the error text alone.
    const int generation = ++m_startGeneration;
    if (front)
        m_frontCamera = *front;
    // Cleared before setPhase(), because its render() compares the controller's texture with the
    // one on display and would otherwise keep the old preview.
    m_controller.clearTextureId();
    m_errorText.reset();
    setPhase(Phase::initializing);
    try {
        NativeCameraController::InitializeOptions options;
        // Scan mode uses the rear camera without changing m_frontCamera, so the chosen side
        // returns when a later start is no longer in scan mode. It also starts without watermark
        // lines or logo.
        options.frontFacing = m_scanMode ? false : m_frontCamera;
        options.lines = m_scanMode ? QList<CameraWatermarkLine>() : buildLines();
        options.liveEdgeDetection = m_scanMode;
        if (!m_scanMode)
            options.logoBytes = m_logoBytes;
        co_await m_controller.initialize(options);
        if (!guard)
            co_return;
        // The phase is still initializing here, so the start view stays up until the hold is over
        // even if the camera was quick.
        co_await holdBrandIfNeeded();
        if (!guard || generation != m_startGeneration)
            co_return;
        // This render() finds the texture of the finished start and builds its preview widget.
        setPhase(Phase::ready);
        // No watermark belongs on a scan, so the ticker and the rectangle left from photo mode are
        // dropped.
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
        // An outdated start that fails stays silent; its message would replace the state of a
        // newer one.
        if (!guard || generation != m_startGeneration)
            co_return;
        const QString prefix = startFailurePrefix();
        QString text = ::errorText(std::current_exception());
        // The prefix is added just once: a message that already begins with it is shown as it is.
        fail(text.startsWith(prefix) ? text : prefix + text);
    }
}

// Keeps the start view up for at least brandHoldMs counted from boot. With a hold of 1000 ms and
// 400 ms already spent, 600 ms are left; with a recheck of 250 ms the waits are 250, 250 and about
// 100. Since m_bootAtMs stays that of boot(), a restart made after the hold has passed does not
// wait.
QCoro::Task<void> CameraCapturePage::holdBrandIfNeeded()
{
    QPointer<CameraCapturePage> guard(this);
    const qint64 hold = tuning().brandHoldMs;
    const qint64 bootAt = m_bootAtMs.value_or(Clock::nowMs());
    for (;;) {
        const qint64 left = hold - (Clock::nowMs() - bootAt);
        if (left <= 0)
            co_return;
        // The clock is read again after each slice, so a clock that moves differently from the
        // timer is noticed within one recheck interval.
        co_await waitMs(int(std::min<qint64>(left, tuning().holdRecheckMs)));
        if (!guard)
            co_return;
    }
}

void CameraCapturePage::fail(const QString& message)
{
    // Set before the phase, because setPhase() renders at once and render() reads this text.
    m_errorText = message;
    setPhase(Phase::error);
}

// The field changes first, then the views, then the signal goes out, so a listener finds the page
// already showing the new phase. Setting the same phase again still renders and signals.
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
        // The camera's fixed red, not the kit's danger bar: the message also lasts 2 s and is
        // cut to three lines.
        options.background = PaletteColor(QColor::fromRgba(kCameraRedArgb));
        options.textColor = PaletteColor(Qt::white);
    } else {
        const ColorScheme scheme = colorSchemeOf(this);
        // A colour scheme without inverse colours falls back to its normal text and surface
        // colours, swapped.
        options.background = PaletteColor(scheme.inverseSurface.isValid() ? scheme.inverseSurface : scheme.onSurface);
        options.textColor = PaletteColor(scheme.onInverseSurface.isValid() ? scheme.onInverseSurface : scheme.surface);
    }
    // At most three lines at the width a bar takes in this window.
    const int windowWidth = window() ? window()->width() : width();
    // The bar is at most 560 wide, with 32 kept free beside it and 40 for its padding: a window of
    // 400 leaves 328 for text, one of 1000 leaves 520. The floor of 80 keeps very narrow windows
    // from giving a useless or negative width.
    const int textWidth = std::max(80, std::min(560, windowWidth - 32) - 40);
    const QStringList lines = wrapToLines(message, appFont(13), textWidth, 3);
    const QChar ellipsis(0x2026);
    // True when wrapping really shortened the text: three lines, the last ending in an ellipsis
    // the message did not end in. Otherwise the original message is shown without forced line
    // breaks.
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

// Passes on the three kinds of event the page handles and ignores others. A camera error is shown
// as a message here and does not switch to the error view.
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

// Only the change away from active matters, and only for a running recording; the preview goes on,
// and a return to active starts nothing.
void CameraCapturePage::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    // A desktop program is "in the background" as soon as it is no longer the active one.
    if (state != Qt::ApplicationActive && m_recording)
        spawn(this, stopRecording());
}

// ---- views ---------------------------------------------------------------------------------

void CameraCapturePage::buildViews()
{
    // Called first in the constructor, because the handlers connected after it use the widgets
    // made here.
    QPointer<CameraCapturePage> guard(this);
    m_startingView = new StartingView(CameraServices::of(app()).logos().colour(), this);
    m_errorView = new ErrorView([guard] { if (guard) spawn(guard.data(), guard->startCamera()); },
                                [guard] { if (guard) guard->openDrawer(); }, this);

    m_viewfinder = new ViewfinderBackdrop(&m_blurred, this);
    // The preview box, the top bar and the bottom slot are children of the viewfinder, so they
    // hide and show with it.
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
        // With capture only and no video allowed, both recording actions stay empty.
        actions.recordStart = [this] { spawn(this, startRecording()); };
        actions.recordEnd = [this] { spawn(this, stopRecording()); };
    }
    actions.openGallery = [this] { openGallery(); };
    m_bottomBar = new BottomBar(actions, m_bottomBarSlot);
    slotLayout->addWidget(m_bottomBar);

    // Over the picture: the zoom pill, the watermark's tap target and, beside the box, its hint.
    m_previewBox->setAttribute(Qt::WA_AcceptTouchEvents);
    // The filter lets the page see the box's touch and mouse events before the box itself does.
    m_previewBox->installEventFilter(this);
    m_zoomPill = new ZoomPill(m_previewBox);
    m_zoomPill->hide();
    connect(m_zoomPill, &QAbstractButton::clicked, this, [this] { cycleZoom(); });
    m_watermarkTarget = new WatermarkTapTarget(m_previewBox);
    m_watermarkTarget->hide();
    connect(m_watermarkTarget, &QAbstractButton::clicked, this, [this] { spawn(this, openWatermarkPanel()); });
    m_watermarkHint = new QLabel(QStringLiteral("点水印改备注"), m_viewfinder);
    m_watermarkHint->setObjectName(QStringLiteral("cameraWatermarkHint"));
    // Clicks on the hint go through to what lies under it.
    m_watermarkHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_watermarkHint->setFont(appFont(12, QFont::Medium));
    m_watermarkHint->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 54%); background: transparent;"));
    m_watermarkHint->hide();

    // A child of the page and not of the viewfinder, so that it can cover the whole page.
    m_savingLayer = new SavingLayer(QStringLiteral("正在保存…"), this);

    // Frames of another texture, or from before the page is ready, do not start a blur.
    connect(&app().cameraChannel(), &CameraChannel::frameAvailable, this, [this](qint64 id) {
        if (m_phase == Phase::ready && m_previewTexture == id)
            scheduleBlur();
    });
}

// Brings the widgets in line with the fields. It can be called after any change of state, as
// repeated calls with the same state lead to the same views.
void CameraCapturePage::render()
{
    const bool ready = m_phase == Phase::ready;
    // The scan layer is built the first time it is needed and then kept, so the pointer is null
    // until then and is tested below.
    if (ready && m_scanMode && !m_scanViewfinder)
        m_scanViewfinder = buildScanViewfinder();
    updateScanViewfinder();
    // Exactly one of the two viewfinders is live; the ordinary one also stands in when there is no
    // scan layer.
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
    // The scan layer may have been created later than this one and would then lie above it.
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
    // The viewfinder fills the page, so page coordinates also hold for its children.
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
    // render() runs often; keeping the widget while the texture is the same avoids rebuilding the
    // preview. The test of m_preview lets the first call through even without a texture.
    if (m_preview && texture == m_previewTexture)
        return;
    // Deleting the widget also takes it out of the box's layout; on the first call the pointer is
    // null, which delete accepts.
    delete m_preview;
    m_previewTexture = texture;
    m_preview = m_controller.buildPreview(m_previewBox);
    m_previewBox->layout()->addWidget(m_preview);
    m_preview->show();
    m_preview->lower(); // under the pill and the watermark's tap target
    // The old blur belongs to the previous texture and must not appear behind the new picture.
    m_blurred = QImage();
    if (texture && m_phase == Phase::ready)
        scheduleBlur();
    m_viewfinder->update();
}

// Blurs the current frame in the background, one at a time. Frames that arrive meanwhile just set
// m_blurAgain: if three come during one blur, a single further run follows, and it takes the frame
// that is current then.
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
    // A frame 300 wide stretched over a box 600 wide is doubled in size, so a sigma of 24 × 300 /
    // 600 = 12 in the frame looks like 24 on the page. The minimum of 1 avoids a division by zero
    // while the page has no size.
    const double sigma = kBackgroundSigma * frame.width() / std::max<qreal>(1, cover.width());
    m_blurRunning = true;
    m_blurAgain = false;
    const std::optional<qint64> texture = m_previewTexture;
    spawn(this, blurInBackground(frame, sigma), [this, texture](QImage blurred) {
        // Cleared before the texture test, because a dropped result must also let the next blur
        // start.
        m_blurRunning = false;
        // If the camera was restarted during the blur, the texture differs and the picture is
        // thrown away.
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
    // The blur is not made again here: the backdrop stretches the picture it has to the new size
    // when it paints.
    layoutViews();
}

void CameraCapturePage::paintEvent(QPaintEvent*)
{
    // The page is marked WA_OpaquePaintEvent, so Qt does not clear it first; this fill has to
    // cover the whole widget or old pixels would remain.
    QPainter(this).fillRect(rect(), Qt::black);
}

#include "moc_camera_capture_page.cpp"
