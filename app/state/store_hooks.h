#pragma once
// What features register at start-up so that the core never names their definitions:
// - the user-scoped definitions, reset in registration order at every sign-in and sign-out;
// - the realtime handlers: event name -> handler given the event's data and the store.
//
//   void registerRepairHooks(StoreHooks& hooks) {
//       hooks.addUserScoped(dispatcherPendingProvider);
//       hooks.addUserScoped(orderDetailProvider);            // a family: every member
//       hooks.onRealtime("order_updated", [](const Json& data, Store& store) { ... });
//   }
// Include "state/store.h", which includes this file.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Store;

class APP_EXPORT StoreHooks {
public:
    using RealtimeHandler = std::function<void(const Json& data, Store& store)>;

    // Any definition, or a whole family.
    template<class Def>
    void addUserScoped(const Def& def)
    {
        // Generic, so that Store need only be complete where a feature registers (store.h).
        m_userScoped.append({QString::fromUtf8(def.name()), [&def](auto& store) { store.reset(def); }});
    }
    QStringList userScopedNames() const;
    // Resets every user-scoped definition (Store::reset), in registration order: a page
    // still watching one shows loading, never the previous user's value.
    void resetUserScoped(Store& store) const;

    void onRealtime(const QString& event, RealtimeHandler handler);
    // The events that have handlers, in order of first registration.
    QStringList realtimeEvents() const;
    // Runs the handlers of `event` in registration order; one that throws does not stop the
    // others, and the first failure is rethrown at the end. False when none is registered.
    bool dispatchRealtime(const QString& event, const Json& data, Store& store) const;

private:
    struct Scoped {
        QString name;
        std::function<void(Store&)> invalidate;
    };
    struct Handler {
        QString event;
        RealtimeHandler handler;
    };
    QList<Scoped> m_userScoped;
    QList<Handler> m_handlers;
};

