#pragma once
// The camera screen: the first branch of the camera section ("/camera"), where photos and
// videos go into the library, and the stand-alone capture screen ("/capture") that takes one
// photo or video and hands its file back (capture only).
//
// It starts the native camera at once and shows one of three views on black: the start view
// while the camera starts (held at least 1.5 s after start-up when the first start succeeds
// sooner), the live viewfinder, or the error view with "重试". Starts queue one after another;
// a start that a later one has overtaken changes nothing. On this desktop no native camera
// answers, so every start ends in the error view.
#include "app_export.h"
#include "features/camera/models/media_item.h"
#include "features/camera/models/watermark.h"
#include "features/camera/services/camera_photo_saver.h"
#include "features/camera/services/location_service.h"
#include "native_camera/native_camera.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class BottomBar;
class CaptureFlow;
struct CaptureTuning;
class ErrorView;
class QAbstractButton;
class GlassIconButton;
class PageContext;
class QLabel;
class QTimer;
class InterfaceTimer;
class Router;
class SavingLayer;
class ScanViewfinder;
class StartingView;
class Store;
class TaskChain;
class ZoomPill;
struct PendingShot;

class APP_EXPORT CameraCapturePage : public QWidget {
    Q_OBJECT
public:
    struct Params {
        // "/capture": one photo or video, handed back instead of saved; no scan mode, no drawer.
        bool captureOnly = false;
        // Capture only: whether a long press records video (always allowed otherwise).
        bool allowVideo = true;
        // The recording limit in seconds; 0 or less: none.
        int maxSeconds = 0;
        // Printed as the first watermark line.
        std::optional<QString> title;
        Params() {}
    };

    enum class Phase { initializing, ready, error };

    CameraCapturePage(const PageContext& context, Params params = Params(), QWidget* parent = nullptr);
    ~CameraCapturePage() override;

    const Params& params() const { return m_params; }
    Phase phase() const { return m_phase; }
    std::optional<QString> errorText() const { return m_errorText; }
    bool scanMode() const { return m_scanMode; }
    bool frontCamera() const { return m_frontCamera; }
    NativeFlashMode flashMode() const { return m_flashMode; }
    bool isSaving() const { return m_saving; }
    int startGeneration() const { return m_startGeneration; }
    const std::optional<QByteArray>& logoBytes() const { return m_logoBytes; }
    NativeCameraController& controller() { return m_controller; }

    // The views (for tests and the snapshot tool): one of the first three shows at a time.
    StartingView* startingView() const { return m_startingView; }
    ErrorView* errorView() const { return m_errorView; }
    QWidget* viewfinder() const { return m_viewfinder; }
    QWidget* previewBox() const { return m_previewBox; }
    QWidget* bottomBarSlot() const { return m_bottomBarSlot; }
    GlassIconButton* firstButton() const { return m_firstButton; }
    GlassIconButton* flashButton() const { return m_flashButton; }
    GlassIconButton* flipButton() const { return m_flipButton; }
    SavingLayer* savingLayer() const { return m_savingLayer; }
    BottomBar* bottomBar() const { return m_bottomBar; }
    ZoomPill* zoomPill() const { return m_zoomPill; }
    // The tap target over the drawn watermark and the hint above it; hidden without a rectangle.
    QAbstractButton* watermarkTarget() const { return m_watermarkTarget; }
    QLabel* watermarkHint() const { return m_watermarkHint; }

    // Zoom: the running camera's range (a real one only when max > min + 0.01) and the ratio shown.
    const std::optional<NativeZoomInfo>& zoomInfo() const { return m_zoomInfo; }
    bool hasZoomRange() const;
    double zoomRatio() const { return m_zoomRatio; }
    // A pinch over the preview: its start, each change of scale with the pointers on the
    // screen, and its end. The preview's touch events come here.
    void zoomStart();
    void zoomUpdate(double scale, int pointers);
    void zoomEnd();
    // A tap on the zoom pill: 1×, 2×, 3× as far as the range allows.
    void cycleZoom();

    // The live watermark.
    const std::optional<WatermarkRect>& watermarkRect() const { return m_watermarkRect; }
    const std::optional<GeoFix>& locationFix() const { return m_locationFix; }
    // What the watermark says at `at` (now when not given).
    WatermarkData buildWatermarkData(std::optional<QDateTime> at = std::nullopt) const;
    QList<CameraWatermarkLine> buildLines() const;
    // The hint's top in a preview box `height` high for a watermark whose top is `top`.
    static int watermarkHintTop(double top, int height);

    // Photos. A tap on the shutter: takes, burns when needed and files one photo (in capture
    // only hands it back); ends when done; never fails.
    QCoro::Task<void> capture();
    const std::optional<MediaItem>& lastShot() const { return m_lastShot; }
    // The message after a save: "<prefix>（App + 相册）", "<prefix> 到 App", ... by the result.
    void toastAlbumResult(const QString& prefix, AlbumSaveResult result);
    // The line under the shutter when not recording.
    QString shutterHint() const;
    // Videos: a recording runs between the native start answering and the stop.
    bool isRecording() const { return m_recording; }
    bool recordingClockRuns() const { return m_recordingClock != nullptr; }
    // The blurred picture behind the viewfinder; null until the first one is made.
    const QImage& blurredBackground() const { return m_blurred; }

    // Scan mode: the layer shown instead of the photo controls (built when first shown), the
    // smoothed document corners it draws and the next page takes, and the pages' processing.
    ScanViewfinder* scanViewfinder() const { return m_scanViewfinder; }
    const std::optional<QList<double>>& corners() const { return m_corners; }
    // Pages taken and not processed yet (the one under way included).
    int scanPagesPending() const;
    // The most pages one scan session takes.
    static constexpr int kMaxScanPages = 30;

    // Starts (or restarts) the camera after every start asked for before; `front` chooses the
    // camera, else the current choice stays. Ends when this start has ended; never fails.
    QCoro::Task<void> startCamera(std::optional<bool> front = std::nullopt);
    // The program went to the background (or came back).
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // Layout. The bottom inset stands for a phone's home indicator; 0 on this desktop.
    // Height at the bottom taken by the section's dock (none in capture only).
    static int dockReserve(bool captureOnly, int bottomInset = 0);
    // The space at the bottom the preview leaves to the bars.
    static int bottomChromeReserve(bool captureOnly, bool scanMode, int bottomInset = 0);
    // The largest 3:4 (width to height) box inside `size`.
    static QSizeF fitImageBox(QSizeF size);
    // The preview's box in a page of `page`: fitted above `reserve`, at the bottom of that area.
    static QRectF previewRect(QSizeF page, qreal reserve);
    // The smallest 3:4 box covering the page, centred (the blurred background).
    static QRectF coverRect(QSizeF page);

    static QString startFailurePrefix() { return QStringLiteral("相机启动失败："); }

Q_SIGNALS:
    // The phase or what a view shows changed.
    void phaseChanged(CameraCapturePage::Phase phase);

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    AppContext& app() const;
    CaptureFlow& flow() const;
    // The section's waits and limits (what tests shorten).
    const CaptureTuning& tuning() const;

    // Start-up.
    QCoro::Task<void> boot();
    void loadLogo();
    QCoro::Task<void> doStartCamera(std::optional<bool> front);
    QCoro::Task<void> holdBrandIfNeeded();
    void fail(const QString& message);
    void setPhase(Phase phase);

    // Messages and the drawer.
    void toast(const QString& message, bool error = false);
    void openDrawer();
    void closePage();
    void onNativeEvent(const NativeCameraEvent& event);
    void onSessionStolen();

    // The views.
    void buildViews();
    void render();
    void layoutViews();
    void refreshPreview();
    void scheduleBlur();
    int bottomChromeReserve() const;

    // Zoom, flash, flip and the live watermark.
    void onLiveFix();
    QCoro::Task<void> loadLocation(int attempt = 0);
    QCoro::Task<void> refreshLastShot();
    void startWatermarkTicker();
    void cancelWatermarkTicker();
    QCoro::Task<void> pushWatermark();
    QCoro::Task<void> refreshWatermarkRect();
    void storeWatermarkRect(const std::optional<WatermarkRect>& rect);
    void layoutWatermark();
    QCoro::Task<void> openWatermarkPanel();
    QCoro::Task<void> refreshZoomInfo();
    QCoro::Task<void> sendZoom(double ratio);
    void showZoomRatio(double ratio);
    void pushZoom(double ratio);
    void flushZoom();
    QCoro::Task<void> applyFlash();
    void cycleFlash();
    QCoro::Task<void> flipCamera();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Photos.
    // Static: it runs on after the page is closed mid-capture, so it takes all it needs.
    static QCoro::Task<void> burnPhoto(PendingShot shot, WatermarkData data, int maxSide, bool mirror, QImage logo);
    // A capture that failed may have left part of its reserved file: a broken tile in the library.
    static void removeBrokenCapture(const QString& path);
    void openGallery();
    void renderBottomBar();

    // Videos.
    QCoro::Task<void> startRecording();
    QCoro::Task<void> stopRecording();
    void onRecordingStopped(const NativeRecordingStopped& event);
    void finishRecording(const PendingShot& shot);
    void cancelRecordingTimers();

    // Scan mode.
    void onScanModeChanged();
    void onDocumentCorners(const QList<double>& corners, bool found);
    void setCorners(std::optional<QList<double>> corners);
    ScanViewfinder* buildScanViewfinder();
    void updateScanViewfinder();
    void exitScanMode();
    QCoro::Task<void> openScanReview();
    QCoro::Task<void> captureScanPage();
    QCoro::Task<void> processScanPage(QString path, std::optional<QList<double>> corners);

    Store* m_store;
    QPointer<Router> m_router;
    Params m_params;
    NativeCameraController m_controller;

    Phase m_phase = Phase::initializing;
    std::optional<QString> m_errorText;
    NativeFlashMode m_flashMode = NativeFlashMode::Off;
    bool m_frontCamera = false;
    bool m_saving = false;
    bool m_scanMode = false;
    int m_startGeneration = 0;
    bool m_recording = false;
    // The file reserved for the running recording, until the camera reports it done or failed.
    QString m_recordingFile;
    std::optional<qint64> m_recordingStartMs;
    bool m_stopRequested = false;
    InterfaceTimer* m_recordingClock = nullptr;
    QTimer* m_recordingLimit = nullptr;
    std::optional<WatermarkRect> m_watermarkRect;
    InterfaceTimer* m_watermarkTicker = nullptr;
    std::optional<GeoFix> m_locationFix;
    QTimer* m_locationRetry = nullptr;
    std::optional<NativeZoomInfo> m_zoomInfo;
    double m_zoomRatio = 1;
    double m_pinchBase = 1;
    std::optional<double> m_pendingRatio;
    std::optional<qint64> m_lastZoomSendMs;
    qreal m_pinchStartDistance = 0;
    std::optional<MediaItem> m_lastShot;
    std::optional<QByteArray> m_logoBytes;
    std::optional<qint64> m_bootAtMs; // the boot stopwatch, on the program's clock
    std::shared_ptr<TaskChain> m_startChain;
    std::optional<QList<double>> m_corners;         // what the guide shows and the next page takes
    std::optional<QList<double>> m_smoothedCorners; // the last set published
    std::shared_ptr<TaskChain> m_scanChain;

    StartingView* m_startingView = nullptr;
    ErrorView* m_errorView = nullptr;
    QWidget* m_viewfinder = nullptr;
    ScanViewfinder* m_scanViewfinder = nullptr;
    QWidget* m_previewBox = nullptr;
    QPointer<QWidget> m_preview;
    std::optional<qint64> m_previewTexture;
    QWidget* m_topBar = nullptr;
    GlassIconButton* m_firstButton = nullptr;
    GlassIconButton* m_flashButton = nullptr;
    GlassIconButton* m_flipButton = nullptr;
    QWidget* m_bottomBarSlot = nullptr;
    SavingLayer* m_savingLayer = nullptr;
    BottomBar* m_bottomBar = nullptr;
    ZoomPill* m_zoomPill = nullptr;
    QAbstractButton* m_watermarkTarget = nullptr;
    QLabel* m_watermarkHint = nullptr;
    QImage m_blurred;
    bool m_blurRunning = false;
    bool m_blurAgain = false;
};
