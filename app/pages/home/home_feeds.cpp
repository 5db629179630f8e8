/*
 * Builds two home widgets that draw once on creation and again whenever the store reports a change
 * in their provider. One lambda does both, and each watch is bound to the widget it feeds. Without
 * a store the widget is still returned, only unfed, and without a router a tap opens nothing.
 */
#include "pages/home/home_feeds.h"

#include "navigation/router.h"
#include "providers/external_repair_provider.h"
#include "providers/notification_provider.h"
#include "state/store.h"
#include "widgets/external_repair_overview.h"
#include "widgets/home_bar_buttons.h"

MailButton* newUnreadMailButton(const PageContext& ctx, QWidget* parent)
{
    auto* button = new MailButton(parent);
    Store* store = ctx.store;
    Router* router = ctx.router;
    QObject::connect(button, &QToolButton::clicked, button, [store, router] {
        if (router)
            router->push(QStringLiteral("/notifications"));
        // Fresh when the user comes back; the page above does not wait for it.
        if (store)
            store->read(unreadCountProvider).fetch();
    });
    if (!store)
        return button;
    const auto show = [button, store] {
        const QueryState<int>& count = store->read(unreadCountProvider).state();
        // The error test stands beside the value test, so a failed read shows no count even if an
        // older value is still held. A count of 0 is passed on as 0, not as nullopt.
        button->setUnreadCount(count.hasValue() && !count.hasError() ? std::optional<int>(count.value())
                                                                     : std::nullopt);
    };
    store->watch(unreadCountProvider, button, show);
    show();
    return button;
}

ExternalRepairOverview* newMyRequestsOverview(const PageContext& ctx, QWidget* parent)
{
    Store* store = ctx.store;
    Router* router = ctx.router;
    auto* overview = new ExternalRepairOverview(
        [router](const QString& location) {
            if (router)
                router->push(location);
        },
        parent);
    if (!store)
        return overview;
    const auto show = [overview, store] { overview->render(store->read(externalMyRequestsProvider(std::nullopt))); };
    store->watch(externalMyRequestsProvider(std::nullopt), overview, show);
    show();
    return overview;
}
