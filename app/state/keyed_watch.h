#pragma once
// A page that follows one member of a query family at a time, the one its filters name: moving
// to another key ends the watch of the old member and watches the new one.
#include "state/store.h"

#include <functional>
#include <optional>

// Watches `family(key)` for `context` unless `watched` already holds that key, ending the
// watch of the member `watched` held before.
template<class K, class T>
void watchFamilyMember(Store& store, const QueryFamilyDef<K, T>& family, std::optional<K>& watched, const K& key,
                       QObject* context, std::function<void()> callback)
{
    if (watched && *watched == key)
        return;
    if (watched)
        store.unwatch(family(*watched), context);
    watched = key;
    store.watch(family(key), context, std::move(callback));
}
