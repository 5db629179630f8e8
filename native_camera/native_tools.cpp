/*
 * Turns three camera channel calls into coroutines: arguments go out as a map, and the reply is
 * read back field by field into a typed result. Shrinking shares state through the bridge's table
 * of running shrinks, so overlapping requests for one path wait on a single native call. Probing
 * and composing share nothing between calls. A failed shrink becomes false, whereas a failed probe
 * or compose call reaches the caller as an exception.
 */
#include "native_camera/native_tools.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "native_camera/channel_reply.h"
#include "native_camera/native_camera_bridge.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace {

constexpr int kShrinkMaxSide = 2200;
constexpr int kShrinkQuality = 88;
constexpr int kProbeThumbMaxSize = 480;
constexpr int kComposeMaxDurationMs = 60000;

// A failed call ends as false instead of an exception, so shrinkInPlace still gets to remove its
// table entry and wake the callers waiting on it.
QCoro::Task<bool> shrinkOnce(CameraChannel* channel, QString path)
{
    const ChannelMap args{{QStringLiteral("path"), path},
                          {QStringLiteral("maxSide"), kShrinkMaxSide},
                          {QStringLiteral("quality"), kShrinkQuality}};
    try {
        const ChannelValue reply = co_await channel->invokeMethod(QStringLiteral("shrinkImage"), args);
        co_return camreply::boolOrFalse(reply);
    } catch (const std::exception&) {
        co_return false;
    }
}

VideoProbeResult probeResultFrom(const ChannelMap& map)
{
    VideoProbeResult r;
    r.videoPath = camreply::text(map, QStringLiteral("videoPath")).value_or(QString());
    r.ok = camreply::isTrue(map, QStringLiteral("ok"));
    // A length of 0 or below leaves the duration empty; 1 gives 1 ms.
    if (const auto ms = camreply::integer(map, QStringLiteral("durationMs")); ms && *ms >= 1)
        r.duration = std::chrono::milliseconds(*ms);
    r.thumbPath = camreply::text(map, QStringLiteral("thumbPath"));
    r.width = camreply::integer(map, QStringLiteral("width"));
    r.height = camreply::integer(map, QStringLiteral("height"));
    return r;
}

} // namespace

QCoro::Task<bool> NativeImageTools::shrinkInPlace(AppContext* app, QString path)
{
    // Guarded because the bridge may be destroyed while the native call is awaited; the waiters
    // are still answered then.
    QPointer<NativeCameraBridge> bridge = &NativeCameraBridge::of(*app);
    if (const auto pending = bridge->runningShrinks().value(path)) {
        // Waiting for a signal that has already fired would never resume, so a finished shrink is
        // answered directly.
        if (!pending->done)
            co_await qCoro(pending.get(), &PendingShrink::finished);
        co_return pending->result;
    }
    const auto pending = std::make_shared<PendingShrink>();
    // Registered before this branch first suspends, so a second caller for the path cannot slip in
    // and start its own shrink.
    bridge->runningShrinks().insert(path, pending);
    const bool result = co_await shrinkOnce(&app->cameraChannel(), path);
    // Only this shrink's own entry goes: a later one for the path may have taken its place.
    if (bridge && bridge->runningShrinks().value(path) == pending)
        bridge->runningShrinks().remove(path);
    pending->finish(result);
    co_return result;
}

QCoro::Task<QList<VideoProbeResult>> NativeVideoProbe::probe(AppContext* app, QList<VideoProbeTarget> targets)
{
    if (targets.isEmpty())
        co_return QList<VideoProbeResult>{};
    ChannelList targetValues;
    for (const VideoProbeTarget& t : targets)
        targetValues << ChannelMap{{QStringLiteral("videoPath"), t.videoPath},
                                   {QStringLiteral("thumbPath"), t.thumbPath}};
    const ChannelMap args{{QStringLiteral("targets"), targetValues},
                          {QStringLiteral("maxSize"), kProbeThumbMaxSize}};
    const ChannelValue reply = co_await app->cameraChannel().invokeMethod(QStringLiteral("probeVideos"), args);
    QList<VideoProbeResult> results;
    if (const ChannelList* list = camreply::listOrNull(reply)) {
        for (const ChannelValue& element : *list) {
            // Entries that are not maps are dropped, so three targets may yield two results; match
            // them by videoPath, not by position.
            if (element.isMap())
                results << probeResultFrom(element.toMap());
        }
    }
    co_return results;
}

QCoro::Task<ComposedVideo> NativeVideoComposer::compose(AppContext* app, Request request)
{
    const auto& [left, top, right, bottom] = request.contentRect;
    const ChannelMap args{{QStringLiteral("baseLayerPng"), request.baseLayerPng},
                          {QStringLiteral("videoPath"), request.videoPath},
                          {QStringLiteral("outPath"), request.outPath},
                          {QStringLiteral("contentRect"), ChannelList{left, top, right, bottom}},
                          {QStringLiteral("radiusPx"), request.radiusPx},
                          {QStringLiteral("width"), request.width},
                          {QStringLiteral("height"), request.height},
                          {QStringLiteral("maxDurationMs"), kComposeMaxDurationMs}};
    const ChannelValue reply = co_await app->cameraChannel().invokeMethod(QStringLiteral("composeCollageVideo"), args);
    ComposedVideo video;
    // A reply that is not a map gives a result with every field empty, while a map without a path
    // is an error.
    if (const ChannelMap* map = camreply::mapOrNull(reply)) {
        video.durationMs = camreply::integer(*map, QStringLiteral("durationMs"));
        video.width = camreply::integer(*map, QStringLiteral("width"));
        video.height = camreply::integer(*map, QStringLiteral("height"));
        video.path = camreply::text(*map, QStringLiteral("path"));
        if (!video.path)
            throw FormatError(QStringLiteral("数据格式错误: 缺少字段 path"));
    }
    co_return video;
}
