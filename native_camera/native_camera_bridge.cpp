/*
 * Keeps one camera bridge per application context, relays channel events to listeners through a
 * queued call, and ends a shared shrink by storing its answer before signalling the waiters.
 */
#include "native_camera/native_camera_bridge.h"

#include "services/app_context.h"

void PendingShrink::finish(bool answer)
{
    // Both fields are set before the signal because a waiter reads the result as soon as it
    // resumes.
    done = true;
    result = answer;
    Q_EMIT finished();
}

NativeCameraBridge::NativeCameraBridge() = default;

NativeCameraBridge::~NativeCameraBridge() = default;

namespace {
struct KeptBridge : AppContext::Extension {
    NativeCameraBridge bridge;
};
} // namespace

NativeCameraBridge& NativeCameraBridge::of(AppContext& app)
{
    auto& kept = static_cast<KeptBridge&>(
        app.extension("camera.bridge", [] { return std::make_unique<KeptBridge>(); }));
    return kept.bridge;
}

void NativeCameraBridge::ensureEventBus(CameraChannel* channel)
{
    if (m_subscribed)
        return;
    m_subscribed = true;
    connect(channel, &CameraChannel::eventReceived, this, [this](const ChannelValue& event) {
        // Listeners hear it after the turn that brought it, never inside the sender's call.
        QMetaObject::invokeMethod(this, [this, event] { Q_EMIT published(event); }, Qt::QueuedConnection);
    });
}

#include "moc_native_camera_bridge.cpp"
