#pragma once
// The keys in use of the query families that realtime events refresh. Each such family
// registers its key every time its fetch runs:
//
//   deps.read(realtimeFamilyRegistryProvider).registerKey(myOrdersProvider, status);
//
// and an event handler refreshes them:
//
//   store.read(realtimeFamilyRegistryProvider).invalidateRegistered(store, myOrdersProvider);
//
// A set that already holds 60 keys or more is emptied before the next key is added, so older
// members stay as they are until their pages refresh them.
#include "app_export.h"
#include "state/store.h"

#include <QList>
#include <type_traits>
#include <memory>
#include <unordered_map>

class APP_EXPORT RealtimeFamilyRegistry {
public:
    static constexpr int kMaxKeys = 60;

    RealtimeFamilyRegistry();
    ~RealtimeFamilyRegistry();
    RealtimeFamilyRegistry(const RealtimeFamilyRegistry&) = delete;
    RealtimeFamilyRegistry& operator=(const RealtimeFamilyRegistry&) = delete;

    template<class K, class T>
    void registerKey(const QueryFamilyDef<K, T>& family, std::type_identity_t<K> key)
    {
        QList<K>& keys = set(family);
        if (keys.size() >= kMaxKeys)
            keys.clear();
        if (!keys.contains(key))
            keys.append(std::move(key));
    }

    // Registered keys in insertion order (compared with the family's own key equality).
    template<class K, class T>
    QList<K> keys(const QueryFamilyDef<K, T>& family) const
    {
        auto it = m_sets.find(&family);
        return it == m_sets.end() ? QList<K>{} : static_cast<const Set<K>&>(*it->second).keys;
    }

    // Invalidates the member of every registered key, in insertion order; a key whose member
    // the store no longer holds costs nothing.
    template<class K, class T>
    void invalidateRegistered(Store& store, const QueryFamilyDef<K, T>& family) const
    {
        for (const K& key : keys(family))
            store.invalidate(family(key));
    }

private:
    struct SetBase {
        virtual ~SetBase() = default;
    };
    template<class K>
    struct Set final : SetBase {
        QList<K> keys;
    };

    template<class K, class T>
    QList<K>& set(const QueryFamilyDef<K, T>& family)
    {
        auto& slot = m_sets[&family];
        if (!slot)
            slot = std::make_unique<Set<K>>();
        return static_cast<Set<K>&>(*slot).keys;
    }

    std::unordered_map<const void*, std::unique_ptr<SetBase>> m_sets;
};

// One registry per store.
extern APP_EXPORT const ObjectDef<RealtimeFamilyRegistry> realtimeFamilyRegistryProvider;
