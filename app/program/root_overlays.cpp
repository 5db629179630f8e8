/*
 * Builds the bridge's sign-in reader and queue hooks from the store's services, and turns two
 * signals of the offline queue into messages for the user. createRealtimeBridge needs only a
 * store; mountRealtimeBridge adds the window and the messages. The hooks keep references to the
 * queue and the photo store, and the sign-in reader one to the store, so these must outlive the
 * bridge's use of them.
 */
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
#include "widgets/ui/dialogs.h"
#include "widgets/ui/snack_bar.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <QPointer>

namespace {

// Stays until the user has seen it: Esc or a click beside it counts as read, while a
// navigation that takes it away (the sign-in redirect) brings it back.
class KeptSubmissionsNotice final : public ModalDialog {
public:
    explicit KeptSubmissionsNotice(const QString& text) : ModalDialog(QStringLiteral("离线提交"))
    {
        setObjectName(QStringLiteral("keptSubmissionsNotice"));
        addMessage(text);
        addButton(QStringLiteral("知道了"), QVariant(true), DialogButton::Filled);
    }

protected:
    // Gives the same result as the button, so tellKeptSubmissions sees a value and ends.
    void cancelRequested() override { finish(true); }
};

// Both parameters are taken by value, so the suspended coroutine has its own copies, and the
// QPointer turns null if the window is destroyed.
QCoro::Task<void> tellKeptSubmissions(QPointer<VardeloApp> window, QString text)
{
    while (window) {
        const std::optional<QVariant> seen = co_await showOverlay(window, new KeptSubmissionsNotice(text));
        if (seen)
            co_return;
        // Taken away unseen: once the navigation has settled, again.
        QTimer settle;
        settle.setSingleShot(true);
        // A zero timeout waits for a turn of the event loop, not for a span of time.
        settle.start(0);
        co_await settle;
    }
}

} // namespace

RealtimeBridge* createRealtimeBridge(Store& store, QObject* parent)
{
    AppContext& ctx = store.appContext();
    OfflineQueue& queue = ctx.offlineQueue();
    LocalMediaStore& media = ctx.localMedia();

    auto signIn = [&store] {
        const AuthState& s = store.read(authProvider).state();
        RealtimeSignIn out;
        out.isLoggedIn = s.isLoggedIn;
        out.session = s.session;
        // Without a user the id stays empty, and the bridge's flush then sends nothing even when
        // isLoggedIn is true.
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
    // With bridge as the context, both connections end when it is destroyed; the window is checked
    // separately because it may go first.
    QObject::connect(&root.store().appContext().offlineQueue(), &OfflineQueue::submissionDiscarded, bridge,
                     [window](const QString& path, const QString& message) {
                         if (window)
                             showSnackBar(window, offlineDiscardText(path, message));
                     });
    QObject::connect(&root.store().appContext().offlineQueue(), &OfflineQueue::unreadableKept, bridge,
                     [window, bridge](int count, const QString& copyPath) {
                         spawn(bridge, tellKeptSubmissions(window, offlineUnreadableText(count, copyPath)));
                     });
    return bridge;
}
