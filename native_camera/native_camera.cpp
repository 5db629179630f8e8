/*
 * Drives the native camera by named method calls over a channel and shows its frames in a widget.
 * initialize() subscribes to the event bridge, sends the options and keeps the texture id from the
 * reply, which buildPreview() needs for a live view. Events come the other way: the bridge
 * publishes raw values, NativeCameraEvent::fromMap() decodes them and the handler set with
 * setOnEvent() receives them. Both ways meet in the shared State, which pending calls hold
 * strongly and the event connection weakly. dispose() drops the id and the connection before it
 * tells the native side.
 */
#include "native_camera/native_camera.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "native_camera/channel_reply.h"
#include "native_camera/native_camera_bridge.h"

#include <QDebug>
#include <QHashFunctions>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

// Keeps the order of the lines; without lines the native side gets an empty list, not null.
ChannelList lineValues(const QList<CameraWatermarkLine>& lines)
{
    ChannelList out;
    for (const CameraWatermarkLine& line : lines)
        out << line.toValue();
    return out;
}

// The box of a "setWatermark" / "getWatermarkRect" reply; none when a side is missing.
std::optional<WatermarkRect> rectFrom(const ChannelValue& reply)
{
    const ChannelMap* map = camreply::mapOrNull(reply);
    if (!map)
        return std::nullopt;
    const auto left = camreply::number(*map, QStringLiteral("left"));
    const auto top = camreply::number(*map, QStringLiteral("top"));
    const auto right = camreply::number(*map, QStringLiteral("right"));
    const auto bottom = camreply::number(*map, QStringLiteral("bottom"));
    // Only absent or null sides end here; one of the wrong kind has already thrown in number().
    if (!left || !top || !right || !bottom)
        return std::nullopt;
    return WatermarkRect{*left, *top, *right, *bottom};
}

// Paints what the channel shows for one texture, stretched over the widget as the engine
// stretches a texture over its box.
class CameraTextureView : public QWidget {
public:
    CameraTextureView(CameraChannel* channel, qint64 textureId, QWidget* parent)
        : QWidget(parent), m_channel(channel), m_textureId(textureId)
    {
        setObjectName(QStringLiteral("cameraTexture"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(channel, &CameraChannel::frameAvailable, this, [this](qint64 id) {
            // The signal serves all textures of the channel, so other ids are ignored.
            if (id == m_textureId)
                update();
        });
    }

    qint64 textureId() const { return m_textureId; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The view does not own the channel and may outlive it; it then paints nothing.
        if (!m_channel)
            return;
        const QImage frame = m_channel->textureFrame(m_textureId);
        if (frame.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The aspect ratio is not kept: a 1600x1200 frame in a 400x400 widget shrinks to a quarter
        // across and a third down. Whoever lays out the widget decides the proportions.
        p.drawImage(rect(), frame);
    }

private:
    QPointer<CameraChannel> m_channel;
    qint64 m_textureId;
};

} // namespace

ChannelValue CameraWatermarkLine::toValue() const
{
    return ChannelMap{{QStringLiteral("text"), text}, {QStringLiteral("strong"), strong}};
}

size_t qHash(const WatermarkRect& rect, size_t seed) noexcept
{
    return qHashMulti(seed, rect.left, rect.top, rect.right, rect.bottom);
}

// Gives none for a missing or unknown type. An AppError from reading the fields is logged and
// drops the event, because this runs inside a signal handler, where no caller is waiting for an
// exception.
std::optional<NativeCameraEvent> NativeCameraEvent::fromMap(const ChannelMap& map)
{
    const ChannelValue* type = map.find(QStringLiteral("type"));
    if (!type || type->kind() != ChannelValue::Kind::Text)
        return std::nullopt;
    const QString kind = type->toText();
    try {
        if (kind == QLatin1String("recordingStopped")) {
            NativeRecordingStopped e;
            // An absent path stays none, while an absent error code reads as 0.
            e.path = camreply::text(map, QStringLiteral("path"));
            e.error = camreply::integer(map, QStringLiteral("error")).value_or(0);
            return NativeCameraEvent{e};
        }
        if (kind == QLatin1String("error")) {
            NativeCameraError e;
            e.message = camreply::text(map, QStringLiteral("message")).value_or(QStringLiteral("未知错误"));
            return NativeCameraEvent{e};
        }
    } catch (const AppError& error) {
        qWarning().noquote() << "[Camera] " + kind + u' ' + error.message();
        return std::nullopt;
    }
    if (kind == QLatin1String("documentCorners")) {
        NativeDocumentCorners e;
        QList<double> numbers;
        if (const ChannelValue* corners = map.find(QStringLiteral("corners"))) {
            for (const ChannelValue& v : corners->toList()) {
                if (v.isNumber())
                    numbers << v.toDouble();
            }
        }
        // Corners count only with a true "found" and exactly 8 numbers. Entries that are not
        // numbers were skipped above, so 7 numbers and a text make 7, and the event goes out with
        // its defaults.
        if (camreply::isTrue(map, QStringLiteral("found")) && numbers.size() == 8) {
            e.found = true;
            e.corners = numbers;
        }
        return NativeCameraEvent{e};
    }
    return std::nullopt;
}

// Lives as long as the controller or a pending call holds it. The app pointer is borrowed: it must
// be set and alive whenever a method is called, as channel() goes through it.
struct NativeCameraController::State {
    AppContext* app = nullptr;
    std::function<void(const NativeCameraEvent&)> onEvent;
    std::optional<qint64> textureId;
    // Set by dispose() and never cleared, not even by a later initialize().
    bool disposed = false;
    QMetaObject::Connection subscription;

    CameraChannel& channel() const { return app->cameraChannel(); }

    // Takes the shared pointer to this same object, because the connection needs a weak pointer
    // made from it.
    void subscribe(const std::shared_ptr<State>& self)
    {
        NativeCameraBridge& bridge = NativeCameraBridge::of(*app);
        bridge.ensureEventBus(&channel());
        if (!onEvent)
            onEvent = [](const NativeCameraEvent&) {};
        // A repeated initialize() keeps the first connection; a second one would deliver each
        // event twice.
        if (subscription)
            return;
        // A strong pointer in the connection would keep the state alive after the controller is
        // gone.
        std::weak_ptr<State> weak = self;
        subscription = QObject::connect(&bridge, &NativeCameraBridge::published, [weak](const ChannelValue& event) {
            // Holds the state while the handler runs, even if the handler destroys the controller.
            const auto state = weak.lock();
            if (!state || !event.isMap())
                return;
            const auto decoded = NativeCameraEvent::fromMap(event.toMap());
            // Tested again because setOnEvent() may have put in an empty function since.
            if (decoded && state->onEvent)
                state->onEvent(*decoded);
        });
    }
};

NativeCameraController::NativeCameraController(AppContext* app) : m_state(std::make_shared<State>())
{
    m_state->app = app;
}

NativeCameraController::~NativeCameraController()
{
    // Only ends the events. The native side is told nothing here; letting the camera go takes
    // dispose().
    QObject::disconnect(m_state->subscription);
}

void NativeCameraController::setOnEvent(std::function<void(const NativeCameraEvent&)> onEvent)
{
    // The handler is looked up at each event, so a new one takes effect without subscribing again.
    m_state->onEvent = std::move(onEvent);
}

std::optional<qint64> NativeCameraController::textureId() const
{
    return m_state->textureId;
}

void NativeCameraController::clearTextureId()
{
    // Later previews will be empty widgets; a view already built has its own copy of the id and
    // goes on painting.
    m_state->textureId.reset();
}

bool NativeCameraController::isDisposed() const
{
    return m_state->disposed;
}

bool NativeCameraController::isSubscribed() const
{
    return bool(m_state->subscription);
}

// The calls keep the state alive by a copy of its pointer, so a reply that comes after the
// controller is gone lands in a state nobody reads.
QCoro::Task<void> NativeCameraController::initialize(InitializeOptions options)
{
    const std::shared_ptr<State> state = m_state;
    // Comes before the call, so events raised while the camera starts are already heard.
    state->subscribe(state);
    ChannelMap args{{QStringLiteral("frontFacing"), options.frontFacing},
                    {QStringLiteral("lines"), lineValues(options.lines)}};
    // Without a logo the key is left out altogether, not sent as null.
    if (options.logoBytes)
        args.insert(QStringLiteral("logoBytes"), *options.logoBytes);
    args.insert(QStringLiteral("liveEdgeDetection"), options.liveEdgeDetection);
    const ChannelValue reply = co_await state->channel().invokeMethod(QStringLiteral("initialize"), args);
    const ChannelMap* map = camreply::mapOrNull(reply);
    // A null reply or one without the id clears an id from an earlier call. A value of the wrong
    // kind throws first and leaves the old id in place.
    state->textureId = map ? camreply::integer(*map, QStringLiteral("textureId")) : std::nullopt;
}

QCoro::Task<std::optional<WatermarkRect>> NativeCameraController::updateWatermark(QList<CameraWatermarkLine> lines)
{
    const std::shared_ptr<State> state = m_state;
    // After dispose() the answer is none and no call is made. The check comes before the wait
    // only, so a call already under way still returns its reply.
    if (state->disposed)
        co_return std::nullopt;
    const ChannelMap args{{QStringLiteral("lines"), lineValues(lines)}};
    const ChannelValue reply = co_await state->channel().invokeMethod(QStringLiteral("setWatermark"), args);
    co_return rectFrom(reply);
}

QCoro::Task<std::optional<WatermarkRect>> NativeCameraController::getWatermarkRect()
{
    const std::shared_ptr<State> state = m_state;
    if (state->disposed)
        co_return std::nullopt;
    const ChannelValue reply = co_await state->channel().invokeMethod(QStringLiteral("getWatermarkRect"), {});
    co_return rectFrom(reply);
}

QCoro::Task<std::optional<NativeZoomInfo>> NativeCameraController::getZoomInfo()
{
    const std::shared_ptr<State> state = m_state;
    if (state->disposed)
        co_return std::nullopt;
    const ChannelValue reply = co_await state->channel().invokeMethod(QStringLiteral("getZoomInfo"), {});
    const ChannelMap* map = camreply::mapOrNull(reply);
    if (!map)
        co_return std::nullopt;
    const auto minRatio = camreply::number(*map, QStringLiteral("minRatio"));
    const auto maxRatio = camreply::number(*map, QStringLiteral("maxRatio"));
    const auto currentRatio = camreply::number(*map, QStringLiteral("currentRatio"));
    // Both limits are required, but the current ratio is not: with limits 1 and 8 and no current
    // value, the result says 1.
    if (!minRatio || !maxRatio)
        co_return std::nullopt;
    NativeZoomInfo info;
    info.minRatio = *minRatio;
    info.maxRatio = *maxRatio;
    info.currentRatio = currentRatio.value_or(*minRatio);
    co_return info;
}

QCoro::Task<void> NativeCameraController::setZoomRatio(double ratio)
{
    const std::shared_ptr<State> state = m_state;
    // Sent as given; keeping it within the limits from getZoomInfo() is up to the caller.
    const ChannelMap args{{QStringLiteral("ratio"), ratio}};
    co_await state->channel().invokeMethod(QStringLiteral("setZoomRatio"), args);
}

QCoro::Task<void> NativeCameraController::setFlash(NativeFlashMode mode)
{
    const std::shared_ptr<State> state = m_state;
    // The mode travels as its enumerator's number, so reordering NativeFlashMode would change what
    // the native side is told.
    const ChannelMap args{{QStringLiteral("mode"), int(mode)}};
    co_await state->channel().invokeMethod(QStringLiteral("setFlash"), args);
}

QCoro::Task<bool> NativeCameraController::takePhoto(QString outputPath, bool burn)
{
    const std::shared_ptr<State> state = m_state;
    const ChannelMap args{{QStringLiteral("outputPath"), outputPath}, {QStringLiteral("burn"), burn}};
    const ChannelValue reply = co_await state->channel().invokeMethod(QStringLiteral("takePhoto"), args);
    // A null reply counts as not taken; a reply that is no boolean throws.
    co_return camreply::boolOrFalse(reply);
}

QCoro::Task<void> NativeCameraController::startRecording(QString outputPath)
{
    const std::shared_ptr<State> state = m_state;
    const ChannelMap args{{QStringLiteral("outputPath"), outputPath}};
    co_await state->channel().invokeMethod(QStringLiteral("startRecording"), args);
}

QCoro::Task<void> NativeCameraController::stopRecording()
{
    const std::shared_ptr<State> state = m_state;
    // The reply's content is not used. The path and the error code are read from the
    // "recordingStopped" event, so the subscription must still be there when it arrives.
    co_await state->channel().invokeMethod(QStringLiteral("stopRecording"), {});
}

QCoro::Task<void> NativeCameraController::dispose()
{
    const std::shared_ptr<State> state = m_state;
    if (state->disposed)
        co_return;
    // Set before the wait, so a second dispose() meanwhile returns at once and the native side is
    // told only once.
    state->disposed = true;
    state->textureId.reset();
    QObject::disconnect(state->subscription);
    state->subscription = {};
    try {
        co_await state->channel().invokeMethod(QStringLiteral("dispose"), {});
    } catch (const std::exception&) {
        // The camera is being let go; there is nobody left to tell.
    }
}

QWidget* NativeCameraController::buildPreview(QWidget* parent) const
{
    // Without an id there is nothing to paint, so the layout gets a blank widget that expands in
    // the same way.
    if (!m_state->textureId) {
        auto* empty = new QWidget(parent);
        empty->setObjectName(QStringLiteral("cameraPreviewEmpty"));
        empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        return empty;
    }
    // The view copies the id; after an initialize() that brings a new one, a new preview has to be
    // built.
    return new CameraTextureView(&m_state->channel(), *m_state->textureId, parent);
}
