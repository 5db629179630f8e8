#pragma once
// The program's side of the native camera plug-in: typed records over the channel's maps, and
// one controller per capture page (preview, capture, recording, zoom, flash, live watermark).
#include "app_export.h"
#include "platform/camera_channel.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class AppContext;
class QWidget;

// One line of the live watermark; `strong` lines are drawn emphasised.
struct APP_EXPORT CameraWatermarkLine {
    QString text;
    bool strong = false;
    CameraWatermarkLine() = default;
    CameraWatermarkLine(QString t, bool s) : text(std::move(t)), strong(s) {}
    ChannelValue toValue() const;
};

struct APP_EXPORT NativeZoomInfo {
    double minRatio = 1;
    double maxRatio = 1;
    double currentRatio = 1;
};

// The live watermark's box as fractions (0 to 1) of the displayed preview.
struct APP_EXPORT WatermarkRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    // Compared as doubles: a NaN is never equal, not even to itself.
    friend bool operator==(const WatermarkRect& a, const WatermarkRect& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};
APP_EXPORT size_t qHash(const WatermarkRect& rect, size_t seed = 0) noexcept;

// Sent as its index.
enum class NativeFlashMode { Off, Auto, Torch };

struct APP_EXPORT NativeRecordingStopped {
    std::optional<QString> path;
    qint64 error = 0; // 0: success
};

struct APP_EXPORT NativeCameraError {
    QString message;
};

// Four points normalised to the camera frame (x of the width, y of the height): top-left,
// top-right, bottom-right, bottom-left; 8 numbers when found, none otherwise.
struct APP_EXPORT NativeDocumentCorners {
    bool found = false;
    QList<double> corners;
};

struct APP_EXPORT NativeCameraEvent {
    std::variant<NativeRecordingStopped, NativeCameraError, NativeDocumentCorners> value;
    // The event a map from the event channel stands for; none for an unknown "type" or a
    // field of the wrong kind.
    static std::optional<NativeCameraEvent> fromMap(const ChannelMap& map);
};

class APP_EXPORT NativeCameraController {
public:
    struct InitializeOptions {
        bool frontFacing = false;
        QList<CameraWatermarkLine> lines;
        bool liveEdgeDetection = false;
        std::optional<QByteArray> logoBytes; // sent only when given
        InitializeOptions() {}
    };

    explicit NativeCameraController(AppContext* app);
    ~NativeCameraController();
    NativeCameraController(const NativeCameraController&) = delete;
    NativeCameraController& operator=(const NativeCameraController&) = delete;

    // Receives each decoded event; the owner sets it, and may leave it unset.
    void setOnEvent(std::function<void(const NativeCameraEvent&)> onEvent);
    // The engine texture of the live preview, set by initialize().
    std::optional<qint64> textureId() const;
    // The owner clears it before a restart, so the preview shows an empty area meanwhile.
    void clearTextureId();
    bool isDisposed() const;
    bool isSubscribed() const;

    // Every call below may fail with AppError (no camera, a native failure, a reply of the
    // wrong kind); replies the native side gives for the void calls are dropped.
    QCoro::Task<void> initialize(InitializeOptions options);
    QCoro::Task<std::optional<WatermarkRect>> updateWatermark(QList<CameraWatermarkLine> lines);
    QCoro::Task<std::optional<WatermarkRect>> getWatermarkRect();
    QCoro::Task<std::optional<NativeZoomInfo>> getZoomInfo();
    QCoro::Task<void> setZoomRatio(double ratio);
    QCoro::Task<void> setFlash(NativeFlashMode mode);
    // True: the watermark was drawn in natively; false: the photo is plain.
    QCoro::Task<bool> takePhoto(QString outputPath, bool burn = true);
    // The end of a recording arrives only as the "recordingStopped" event.
    QCoro::Task<void> startRecording(QString outputPath);
    QCoro::Task<void> stopRecording();
    // Releases the camera once; never fails.
    QCoro::Task<void> dispose();

    // The live preview: the texture's picture, or an empty box that fills its space.
    QWidget* buildPreview(QWidget* parent = nullptr) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
