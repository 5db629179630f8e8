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
#include "native_camera/native_camera.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class AppContext;
class CaptureFlow;
class ErrorView;
class GlassIconButton;
class PageContext;
class Router;
class SavingLayer;
class StartingView;
class Store;
class TaskChain;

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

    // What tests may change before a page is built: the logos' resources and the brand hold.
    struct Tuning {
        QString whiteLogo;
        QString colourLogo;
        int brandHoldMs = 1500;
        // How often the hold looks at the clock again (0: every turn of the event loop, for
        // tests that move a fixed clock on).
        int holdRecheckMs = 50;
    };
    static Tuning& tuning();
    static void resetTuning();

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
    // The blurred picture behind the viewfinder; null until the first one is made.
    const QImage& blurredBackground() const { return m_blurred; }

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

    // Filled in by the photo, recording, zoom/flash/watermark and scan features; until then
    // they do nothing (a start sends no watermark lines).
    QList<CameraWatermarkLine> buildLines() const;
    void onLiveFix();
    QCoro::Task<void> loadLocation();
    QCoro::Task<void> refreshLastShot();
    void startWatermarkTicker();
    void cancelWatermarkTicker();
    QCoro::Task<void> refreshWatermarkRect();
    QCoro::Task<void> refreshZoomInfo();
    QCoro::Task<void> applyFlash();
    void cycleFlash();
    void flipCamera();
    QCoro::Task<void> stopRecording();
    void onRecordingStopped(const NativeRecordingStopped& event);
    void onScanModeChanged();
    void onDocumentCorners(const QList<double>& corners, bool found);
    QWidget* buildScanViewfinder();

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
    std::optional<WatermarkRect> m_watermarkRect;
    std::optional<QByteArray> m_logoBytes;
    std::optional<qint64> m_bootAtMs; // the boot stopwatch, on the program's clock
    std::shared_ptr<TaskChain> m_startChain;

    StartingView* m_startingView = nullptr;
    ErrorView* m_errorView = nullptr;
    QWidget* m_viewfinder = nullptr;
    QWidget* m_scanViewfinder = nullptr;
    QWidget* m_previewBox = nullptr;
    QPointer<QWidget> m_preview;
    std::optional<qint64> m_previewTexture;
    QWidget* m_topBar = nullptr;
    GlassIconButton* m_firstButton = nullptr;
    GlassIconButton* m_flashButton = nullptr;
    GlassIconButton* m_flipButton = nullptr;
    QWidget* m_bottomBarSlot = nullptr;
    SavingLayer* m_savingLayer = nullptr;
    QImage m_blurred;
    bool m_blurRunning = false;
    bool m_blurAgain = false;
};
