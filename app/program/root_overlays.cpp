#include "program/root_overlays.h"

#include "program/app.h"
#include "services/app_context.h"
#include "services/http_client.h"
#include "core/spawn.h"
#include "providers/auth_provider.h"
#include "program/realtime_bridge.h"
#include "services/local_media_store.h"
#include "services/offline_queue.h"
#include "state/store.h"
#include "widgets/ui/snack_bar.h"

#include <QPointer>

RealtimeBridge* createRealtimeBridge(Store& store, QObject* parent)
{
    AppContext& ctx = store.appContext();
    OfflineQueue& queue = ctx.offlineQueue();
    LocalMediaStore& media = ctx.localMedia();

    auto signIn = [&store, &ctx] {
        const AuthState& s = store.read(authProvider).state();
        RealtimeSignIn out;
        out.isLoggedIn = s.isLoggedIn;
        out.token = s.isLoggedIn ? ctx.http().token() : std::nullopt;
        if (s.user)
            out.userId = s.user->id;
        return out;
    };

    RealtimeQueueHooks hooks;
    hooks.load = [&queue] { queue.load(); };
    // The photo store lives as long as the queue.
    hooks.cleanupMedia = [&queue, &media] { spawn(&queue, media.cleanupOlderThan()); };
    hooks.setCurrentUserId = [&queue](std::optional<qint64> id) { queue.setCurrentUserId(id); };
    hooks.flush = [&queue] { return queue.flush(); };
    auto* bridge = new RealtimeBridge(store, std::move(signIn), std::move(hooks), parent);
    store.watch(authProvider, bridge, [bridge] { bridge->signInChanged(); });
    return bridge;
}

RealtimeBridge* mountRealtimeBridge(VardeloApp& root)
{
    RealtimeBridge* bridge = createRealtimeBridge(root.store());
    root.setRealtimeBridge(bridge);
    QPointer<VardeloApp> window(&root);
    QObject::connect(&root.store().appContext().offlineQueue(), &OfflineQueue::submissionDiscarded, bridge,
                     [window](const QString& path, const QString& message) {
                         if (window)
                             showSnackBar(window, offlineDiscardText(path, message));
                     });
    return bridge;
}
