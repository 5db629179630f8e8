/*
 * Replays two lists that only grow: one resets registered definitions in a given store, the other
 * hands event data to handlers whose name matches exactly.
 */
#include "state/store_hooks.h"

#include <nlohmann/json.hpp>

QStringList StoreHooks::userScopedNames() const
{
    QStringList names;
    for (const Scoped& s : m_userScoped)
        names.append(s.name);
    return names;
}

void StoreHooks::resetUserScoped(Store& store) const
{
    // Each entry captured its definition by reference, so those definitions must still be alive
    // here.
    for (const Scoped& s : m_userScoped)
        s.invalidate(store);
}

void StoreHooks::onRealtime(const QString& event, RealtimeHandler handler)
{
    m_handlers.append({event, std::move(handler)});
}

QStringList StoreHooks::realtimeEvents() const
{
    QStringList events;
    for (const Handler& h : m_handlers) {
        // Two handlers for "order_updated" yield one name, whereas userScopedNames() keeps
        // duplicates.
        if (!events.contains(h.event))
            events.append(h.event);
    }
    return events;
}

bool StoreHooks::dispatchRealtime(const QString& event, const Json& data, Store& store) const
{
    bool any = false;
    std::exception_ptr first;
    // A copy: a handler may register further handlers.
    const QList<Handler> handlers = m_handlers;
    // A handler added during this loop first runs on the next dispatch.
    for (const Handler& h : handlers) {
        if (h.event != event)
            continue;
        any = true;
        try {
            h.handler(data, store);
        } catch (...) {
            // Later exceptions are dropped.
            if (!first)
                first = std::current_exception();
        }
    }
    // After a failure the caller gets the exception instead of true.
    if (first)
        std::rethrow_exception(first);
    return any;
}
