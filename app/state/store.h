#pragma once
// The store: every query, notifier, actions object and plain value of the app lives in one
// Store (one per app, one per test). Definitions (definitions.h) are global constants; the
// store holds their state.
//
// A page:
//   OrdersPage::OrdersPage(PageContext ctx) : m_store(ctx.store) {
//       buildSkeleton();
//       m_store.watch(myOrdersProvider, this, [this] { renderOrders(); });  // ends with `this`
//       renderOrders();                                   // callbacks come on changes only
//   }
//   void OrdersPage::renderOrders() {
//       const auto& q = m_store.read(myOrdersProvider);   // fetched or fetching since the watch
//       if (q.isLoading()) showSpinner();                                 // first load
//       else if (q.hasError()) showError(q.errorMessage(), q.isReloading());  // "加载失败" + retry
//       else showList(q.value(), q.isReloading());        // the old list stays while reloading
//   }
//   m_store.invalidate(myOrdersProvider);                 // pull-to-refresh
//   m_store.invalidate(orderDetailProvider(orderId));     // one member; orderDetailProvider: all
//   auto todos = co_await m_store.fetch(myRatingTodosProvider);  // refresh and wait; throws
//   auto& actions = m_store.read(repairActionsProvider);         // an object
//   m_store.set(shellTabProvider, 2);                            // a value
//   m_store.unwatch(allOrdersProvider(oldParams), this);         // the page moved to new keys
//
// A query:
//   const QueryFamilyDef<int, OrderDetail> orderDetailProvider{"orderDetailProvider",
//       [](Deps& deps, int id) -> QCoro::Task<OrderDetail> {
//           co_return co_await deps.read(repairServiceProvider).getOrderDetail(id);
//       }};
//   `deps` stays valid for the whole fetch; the key comes by value. Inside a fetch,
//   deps.watch(def) reads and re-runs this query whenever `def` changes (co_await
//   deps.watch(someQuery) for a query's value); deps.read(def) reads only. The first
//   argument is the definition's name, by which registrations are listed and compared.
//
// Rules: a query fetches on its first read or watch and keeps its value (or error) until
// invalidated; invalidating re-fetches at once when something watches it, otherwise drops the
// value so the next read fetches; a result that arrives after a newer invalidation is dropped;
// concurrent reads share one fetch. Watchers hear once per event-loop turn, after the state
// has settled, and may read or invalidate from their callback. A watch ends with its context.
// References returned by watch() stay valid (and current) while watched; for an object,
// re-read it in the callback, since an invalidation replaces the instance.
#include "app_export.h"
#include "state/definitions.h"
#include "state/query_state.h"
#include "state/store_hooks.h"

#include <QList>
#include <QObject>
#include <QtGlobal>
#include <algorithm>
#include <concepts>
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

class AppContext;
class Store;

namespace storedetail {

class NodeBase;

// One subscription on a node: a page's watch (context + callback), a definition that watches
// another (owner, no callback: the owner re-runs) or listens to it (owner + callback).
struct Sub {
    std::weak_ptr<NodeBase> node;
    QObject* context = nullptr;
    std::weak_ptr<NodeBase> owner;
    std::function<void()> callback;
    quint64 since = 0; // changes up to this one happened before the subscription
    bool restart = false; // the owner re-runs from the loading state (reset), not keeping its value
    bool active = true;
};

class APP_EXPORT NodeBase : public std::enable_shared_from_this<NodeBase> {
public:
    NodeBase(Store* store, const char* name);
    virtual ~NodeBase();
    NodeBase(const NodeBase&) = delete;
    NodeBase& operator=(const NodeBase&) = delete;

    // Query: fetch again or drop the value; object/value: reset.
    virtual void invalidate() = 0;
    // As invalidate(), never held back by the refetch pacing (a query only).
    virtual void invalidateNow() { invalidate(); }
    virtual bool isFetching() const { return false; }
    // As invalidate(), but a query also forgets what it shows: it loads as if for the first time.
    virtual void reset() { invalidate(); }
    virtual bool isWatched() const { return !subs.empty(); }
    virtual void dropIfUnwatched() {}
    // Teardown of the store: release the instance now.
    virtual void destroyValue() {}
    // What reads reach through this base, so that a file that only reads a definition does
    // not compile its node's code. A query: its first fetch unless one has run; a new run.
    virtual void ensureFetched() {}
    virtual void start() {}
    // What a listener needs to exist: a query fetching, an object or value created.
    virtual void makeLive() {}
    // An object (a T*, created on first use); a value (a const T*); a new value (a T*, moved from).
    virtual void* object() { return nullptr; }
    virtual const void* value() { return nullptr; }
    virtual void assign(void* value) { (void)value; }
    // The store is gone: forget it and anything waiting.
    virtual void detach() { store = nullptr; }

    // This node changed: its watchers hear of it at the end of the turn; with `cascade`,
    // whatever watches it through Deps re-runs first.
    void changed(bool cascade);
    // Ends the subscriptions this node holds on others (before it re-runs or resets).
    void releaseUpstream();

    Store* store;
    const char* name;
    quint64 epoch = 0; // bumped at every re-run and reset: work of an older run compares it
    quint64 seq = 0;   // creation order
    std::vector<std::shared_ptr<Sub>> subs;
    std::vector<std::shared_ptr<Sub>> upstream;
    quint64 lastChange = 0;
    bool notifyPending = false;
    bool cascadePending = false;
    // Paced refetches (Store::PacedRefetches): one waits while one runs or the pause lasts.
    bool refetchPending = false;
    bool refetchPausing = false;
    qint64 refetchStartedMs = 0;
};

template<class K>
size_t hashKey(const K& key)
{
    return size_t(qHash(key));
}

template<class K>
size_t hashKey(const std::optional<K>& key)
{
    return key ? hashKey(*key) ^ size_t(0x9e3779b97f4a7c15ULL) : 0;
}

template<class K>
struct KeyHash {
    size_t operator()(const K& key) const { return hashKey(key); }
};

template<class T> class QueryNode;
template<class T> class ObjectNode;
template<class T> class ValueNode;

} // namespace storedetail

// What a fetch (or an object's or value's initialiser) reads other definitions through.
class APP_EXPORT Deps {
public:
    Store& store() const;
    AppContext& appContext() const;

    // Read and re-run this definition whenever `def` changes (a query: when it is
    // invalidated; an object: on its changed() signal or reset; a value: when set or reset).
    template<class T> QCoro::Task<T> watch(const QueryDef<T>& def) const;
    template<class K, class T> QCoro::Task<T> watch(const FamilyMember<K, T>& member) const;
    template<class T> T& watch(const ObjectDef<T>& def) const;
    template<class T> const T& watch(const ValueDef<T>& def) const;
    // As watch(), but each change of `def` starts this query again from the loading state: what
    // it showed is dropped at once (e.g. what was fetched for the previous signed-in user).
    // A plain invalidation still keeps the shown value while it fetches again.
    template<class T> T& watchRestarting(const ObjectDef<T>& def) const;

    // Call `callback` after each change of `def` while this definition lives (until it
    // re-runs or resets), without re-running it.
    template<class D> void listen(const D& def, std::function<void()> callback) const;

    // Without a dependency: the same as the store's read() and load().
    template<class D> decltype(auto) read(const D& def) const;
    template<class D> auto load(const D& def) const;

private:
    friend class Store;
    template<class> friend class storedetail::QueryNode;
    template<class> friend class storedetail::ObjectNode;
    template<class> friend class storedetail::ValueNode;
    Deps(std::weak_ptr<storedetail::NodeBase> owner, quint64 epoch)
        : m_owner(std::move(owner)), m_epoch(epoch) {}
    std::shared_ptr<storedetail::NodeBase> owner() const;
    // Subscribes the owner to `upstream` unless this run is no longer the current one.
    void link(const std::shared_ptr<storedetail::NodeBase>& upstream, std::function<void()> callback,
              bool restart = false) const;

    std::weak_ptr<storedetail::NodeBase> m_owner;
    quint64 m_epoch;
};

class APP_EXPORT Store : public QObject {
public:
    explicit Store(AppContext* app = nullptr, QObject* parent = nullptr);
    ~Store() override;

    // The current state, without watching: starts a query's first fetch, creates an object.
    template<class T> const QueryState<T>& read(const QueryDef<T>& def);
    template<class K, class T> const QueryState<T>& read(const FamilyMember<K, T>& member);
    template<class T> T& read(const ObjectDef<T>& def);
    template<class T> const T& read(const ValueDef<T>& def);

    // As read(), and `callback` runs after every change while `context` lives. One watch per
    // context and definition: watching again replaces the callback.
    template<class T>
    const QueryState<T>& watch(const QueryDef<T>& def, QObject* context, std::function<void()> callback);
    template<class K, class T>
    const QueryState<T>& watch(const FamilyMember<K, T>& member, QObject* context, std::function<void()> callback);
    template<class T> T& watch(const ObjectDef<T>& def, QObject* context, std::function<void()> callback);
    template<class T> const T& watch(const ValueDef<T>& def, QObject* context, std::function<void()> callback);
    // Ends `context`'s watches of one definition (e.g. a list page moving to another key).
    template<class D> void unwatch(const D& def, QObject* context);

    // A query's value: the cached one, or the one being fetched; a failure is thrown.
    template<class T> QCoro::Task<T> load(const QueryDef<T>& def);
    template<class K, class T> QCoro::Task<T> load(const FamilyMember<K, T>& member);
    // Fetches again now (the old value stays shown, reloading) and waits for the new value.
    template<class T> QCoro::Task<T> fetch(const QueryDef<T>& def);
    template<class K, class T> QCoro::Task<T> fetch(const FamilyMember<K, T>& member);

    template<class T> void set(const ValueDef<T>& def, T value);

    template<class T> void invalidate(const QueryDef<T>& def);
    // Every live member of the family.
    template<class K, class T> void invalidate(const QueryFamilyDef<K, T>& family);
    // One member; nothing happens when the store does not hold it.
    template<class K, class T> void invalidate(const FamilyMember<K, T>& member);
    template<class T> void invalidate(const ObjectDef<T>& def);
    template<class T> void invalidate(const ValueDef<T>& def);

    // As invalidate(), but a query (every live member of a family) also drops its value or
    // error at once, so its watchers see loading rather than the old value while it fetches
    // again: what was fetched for one signed-in user is never shown to the next.
    template<class T> void reset(const QueryDef<T>& def);
    template<class K, class T> void reset(const QueryFamilyDef<K, T>& family);
    template<class K, class T> void reset(const FamilyMember<K, T>& member);
    template<class T> void reset(const ObjectDef<T>& def) { invalidate(def); }
    template<class T> void reset(const ValueDef<T>& def) { invalidate(def); }

    // The keys of the members the store holds now, oldest first.
    template<class K, class T> QList<K> members(const QueryFamilyDef<K, T>& family) const;

    // Invalidations made while one of these lives are paced per query (each query and each
    // family member): while it fetches, or within the pause after a paced fetch began, one
    // more fetch waits and further invalidations join it. The realtime events go through it,
    // so a server sending thousands of events refetches each query at most about twice a
    // second. Reading, resetting and invalidations outside are not held back.
    class PacedRefetches {
    public:
        explicit PacedRefetches(Store& store) : m_store(store) { ++m_store.m_pacing; }
        ~PacedRefetches() { --m_store.m_pacing; }
        PacedRefetches(const PacedRefetches&) = delete;
        PacedRefetches& operator=(const PacedRefetches&) = delete;

    private:
        Store& m_store;
    };
    static constexpr int kRefetchPauseMs = 500;
    // Tests: the pause (it also ends when the test clock has moved past it).
    void setRefetchPauseMs(int ms) { m_refetchPauseMs = ms; }
    int refetchPauseMs() const { return m_refetchPauseMs; }

    // Registrations of the features (user-scoped definitions, realtime handlers).
    StoreHooks& hooks() { return m_hooks; }
    const StoreHooks& hooks() const { return m_hooks; }
    // The app's long-lived services; throws std::logic_error when the store has none.
    AppContext& appContext() const;

private:
    friend class Deps;
    friend class storedetail::NodeBase;
    template<class> friend class storedetail::QueryNode;
    template<class> friend class storedetail::ObjectNode;
    template<class> friend class storedetail::ValueNode;

    struct FamilyBase {
        virtual ~FamilyBase() = default;
        virtual void collect(std::vector<std::shared_ptr<storedetail::NodeBase>>& out) const = 0;
    };
    template<class K, class T> struct Family;

    template<class T> friend std::shared_ptr<storedetail::NodeBase> storedetail::makeQueryNode(Store&, const void*);
    template<class K, class T>
    friend std::shared_ptr<storedetail::NodeBase> storedetail::familyMemberNode(Store&, const void*, const void*, bool);
    template<class T> friend std::shared_ptr<storedetail::NodeBase> storedetail::makeObjectNode(Store&, const void*);
    template<class T> friend std::shared_ptr<storedetail::NodeBase> storedetail::makeValueNode(Store&, const void*);

    // `apply` on every live member of the family, oldest first.
    void forEachMember(const void* family, void (storedetail::NodeBase::*apply)());
    // A definition's node, made through the definition when `create` and the store has none.
    std::shared_ptr<storedetail::NodeBase> nodeOf(const void* def, storedetail::MakeNode make, bool create);
    template<class K, class T>
    std::shared_ptr<storedetail::NodeBase> memberOf(const FamilyMember<K, T>& member, bool create)
    {
        return member.family->memberNode()(*this, member.family, &member.key, create);
    }
    template<class T> std::shared_ptr<storedetail::QueryNode<T>> node(const QueryDef<T>& def, bool create);
    template<class K, class T>
    std::shared_ptr<storedetail::QueryNode<T>> node(const FamilyMember<K, T>& member, bool create);
    template<class T> std::shared_ptr<storedetail::ObjectNode<T>> node(const ObjectDef<T>& def, bool create);
    template<class T> std::shared_ptr<storedetail::ValueNode<T>> node(const ValueDef<T>& def, bool create);
    // The makers' work, compiled where the definition is defined.
    template<class T> std::shared_ptr<storedetail::NodeBase> createNode(const QueryDef<T>& def);
    template<class K, class T>
    std::shared_ptr<storedetail::NodeBase> familyNode(const QueryFamilyDef<K, T>& def, const K& key, bool create);
    template<class T> std::shared_ptr<storedetail::NodeBase> createNode(const ObjectDef<T>& def);
    template<class T> std::shared_ptr<storedetail::NodeBase> createNode(const ValueDef<T>& def);
    template<class N, class... A> std::shared_ptr<N> makeNode(A&&... args);

    void addWatch(const std::shared_ptr<storedetail::NodeBase>& node, QObject* context, std::function<void()> callback);
    void removeWatches(const std::shared_ptr<storedetail::NodeBase>& node, QObject* context);
    void contextDestroyed(QObject* context);
    void link(const std::shared_ptr<storedetail::NodeBase>& owner, const std::shared_ptr<storedetail::NodeBase>& upstream,
              std::function<void()> callback, bool restart = false);
    void unlink(const std::shared_ptr<storedetail::Sub>& sub);
    void noteChanged(storedetail::NodeBase* node, bool cascade);
    void resumeLater(std::coroutine_handle<> handle);
    bool pacesRefetches() const { return m_pacing > 0; }
    void pacedRefetch(storedetail::NodeBase& node);
    void resumePacedRefetch(storedetail::NodeBase& node);
    void startPacedRefetch(storedetail::NodeBase& node);
    void checkDrop(storedetail::NodeBase* node);
    void bury(std::shared_ptr<void> retired);
    void scheduleFlush();
    void flush();
    std::vector<std::shared_ptr<storedetail::NodeBase>> allNodes() const;

    AppContext* m_app;
    StoreHooks m_hooks;
    std::unordered_map<const void*, std::shared_ptr<storedetail::NodeBase>> m_nodes;
    std::unordered_map<const void*, std::unique_ptr<FamilyBase>> m_families;
    std::unordered_map<QObject*, std::vector<std::weak_ptr<storedetail::Sub>>> m_contexts;
    std::vector<std::shared_ptr<storedetail::NodeBase>> m_cascade;
    std::vector<std::shared_ptr<storedetail::NodeBase>> m_notify;
    std::vector<std::coroutine_handle<>> m_resume;
    std::vector<std::weak_ptr<storedetail::NodeBase>> m_dropChecks;
    std::vector<std::shared_ptr<void>> m_graveyard;
    quint64 m_nextSeq = 0;
    quint64 m_changeSeq = 0;
    bool m_flushScheduled = false;
    bool m_dying = false;
    int m_pacing = 0;
    int m_refetchPauseMs = kRefetchPauseMs;
};

// ---- implementation -------------------------------------------------------------------------

namespace storedetail {

template<class T>
struct ValueAwaiter;

template<class T>
class QueryNode : public NodeBase {
public:
    using Fetch = std::function<QCoro::Task<T>(Deps&)>;
    QueryNode(Store* store, const char* name, Fetch fetch, Retain retain)
        : NodeBase(store, name), m_fetch(std::move(fetch)), m_retain(retain) {}

    QueryState<T> state;

    bool isWatched() const override { return !subs.empty() || !m_waiters.empty(); }
    bool isSettled() const { return !m_needsFetch && !state.m_fetching && !state.isLoading(); }

    void ensureFetched() override
    {
        if (m_needsFetch)
            start();
    }

    // A new run: the state keeps what it shows and marks the fetch.
    void start() override;
    void makeLive() override { ensureFetched(); }

    bool isFetching() const override { return state.m_fetching; }

    void invalidate() override
    {
        if (isWatched() && store && store->pacesRefetches()) {
            store->pacedRefetch(*this);
            return;
        }
        invalidateNow();
    }

    void invalidateNow() override
    {
        if (isWatched()) {
            start();
            return;
        }
        ++epoch;
        releaseUpstream();
        m_needsFetch = true;
        state = QueryState<T>{};
    }

    void reset() override
    {
        state = QueryState<T>{};
        invalidateNow(); // a watched query announces the loading state as it starts again
    }

    void dropIfUnwatched() override
    {
        if (m_retain == Retain::WhileWatched && !isWatched() && eraser) {
            ++epoch;
            releaseUpstream();
            auto erase = std::move(eraser);
            erase();
        }
    }

    void detach() override
    {
        store = nullptr;
        m_waiters.clear();
    }

    void settle(quint64 run, std::optional<T> value, std::exception_ptr error);

    std::function<void()> eraser; // removes this node from its store (dropped when unwatched)

private:
    friend struct ValueAwaiter<T>;
    Fetch m_fetch;
    Retain m_retain;
    bool m_needsFetch = true;
    std::vector<ValueAwaiter<T>*> m_waiters;

    static QCoro::Task<void> run(std::weak_ptr<QueryNode> weak, quint64 runEpoch, Deps deps);
};

template<class T>
struct ValueAwaiter {
    std::shared_ptr<QueryNode<T>> node;
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> handle;

    void take(const QueryState<T>& state)
    {
        if (state.hasError())
            error = state.error();
        else
            value = state.value();
    }
    bool await_ready()
    {
        if (!node->isSettled())
            return false;
        take(node->state);
        return true;
    }
    void await_suspend(std::coroutine_handle<> h)
    {
        handle = h;
        node->m_waiters.push_back(this);
    }
    T await_resume()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template<class T>
QCoro::Task<T> awaitValue(std::shared_ptr<QueryNode<T>> node)
{
    ValueAwaiter<T> awaiter{std::move(node), std::nullopt, nullptr, {}};
    T value = co_await awaiter;
    co_return value;
}

template<class T>
void QueryNode<T>::start()
{
    ++epoch;
    releaseUpstream();
    m_needsFetch = false;
    state.m_fetching = true;
    changed(true);
    run(std::static_pointer_cast<QueryNode>(shared_from_this()), epoch, Deps(weak_from_this(), epoch));
}

template<class T>
QCoro::Task<void> QueryNode<T>::run(std::weak_ptr<QueryNode> weak, quint64 runEpoch, Deps deps)
{
    std::optional<T> value;
    std::exception_ptr error;
    try {
        QCoro::Task<T> task = weak.lock()->m_fetch(deps);
        T result = co_await task;
        value.emplace(std::move(result));
    } catch (...) {
        error = std::current_exception();
    }
    if (auto node = weak.lock())
        node->settle(runEpoch, std::move(value), error);
}

template<class T>
void QueryNode<T>::settle(quint64 run, std::optional<T> value, std::exception_ptr error)
{
    if (run != epoch || !store)
        return; // superseded by a newer invalidation, or the store is gone
    state.m_fetching = false;
    if (error) {
        if (state.m_value)
            state.m_last = std::exchange(state.m_value, std::nullopt);
        state.m_message = errorText(error);
        state.m_error = std::move(error);
    } else {
        state.m_value = std::move(value);
        state.m_last.reset();
        state.m_error = nullptr;
        state.m_message.clear();
    }
    auto waiters = std::exchange(m_waiters, {});
    for (ValueAwaiter<T>* w : waiters) {
        w->take(state);
        store->resumeLater(w->handle);
    }
    changed(false);
    if (refetchPending)
        store->resumePacedRefetch(*this);
    if (store && m_retain == Retain::WhileWatched)
        store->checkDrop(this);
}

template<class T>
class ObjectNode : public NodeBase {
public:
    using Create = std::function<std::unique_ptr<T>(Deps&)>;
    ObjectNode(Store* store, const char* name, const Create& create) : NodeBase(store, name), m_create(create) {}

    T& get()
    {
        if (m_instance)
            return *m_instance;
        if (m_creating)
            throw std::logic_error(std::string("the creation of ") + name + " reads itself");
        m_creating = true;
        Deps deps(weak_from_this(), epoch);
        try {
            m_instance = m_create(deps);
        } catch (...) {
            m_creating = false;
            releaseUpstream();
            throw;
        }
        m_creating = false;
        if (!m_instance)
            throw std::logic_error(std::string(name) + " created no object");
        if constexpr (std::is_base_of_v<QObject, T>) {
            if constexpr (requires { &T::changed; }) {
                m_connection = QObject::connect(m_instance.get(), &T::changed, store,
                                                [weak = weak_from_this()] {
                                                    if (auto node = weak.lock())
                                                        node->changed(true);
                                                });
            }
        }
        return *m_instance;
    }

    void invalidate() override
    {
        ++epoch;
        releaseUpstream();
        if (!m_instance)
            return;
        QObject::disconnect(m_connection);
        if constexpr (std::is_base_of_v<QObject, T>)
            m_instance.release()->deleteLater(); // code holding it across a co_await keeps a QPointer
        else
            store->bury(std::shared_ptr<T>(std::move(m_instance)));
        changed(true);
    }

    void destroyValue() override
    {
        QObject::disconnect(m_connection);
        m_instance.reset();
    }

    void makeLive() override { get(); }
    void* object() override { return std::addressof(get()); }

private:
    const Create& m_create;
    std::unique_ptr<T> m_instance;
    QMetaObject::Connection m_connection;
    bool m_creating = false;
};

template<class T>
class ValueNode : public NodeBase {
public:
    using Initial = std::function<T(Deps&)>;
    ValueNode(Store* store, const char* name, const Initial& initial) : NodeBase(store, name), m_initial(initial) {}

    const T& get()
    {
        if (!m_value) {
            Deps deps(weak_from_this(), epoch);
            T v = m_initial(deps);
            m_value.emplace(std::move(v));
        }
        return *m_value;
    }

    void set(T value)
    {
        if (!m_value) {
            m_value.emplace(std::move(value));
        } else {
            if constexpr (std::equality_comparable<T>) {
                if (*m_value == value)
                    return;
            }
            *m_value = std::move(value); // in place: references handed out stay valid
        }
        changed(true);
    }

    void invalidate() override
    {
        ++epoch;
        releaseUpstream();
        if (!m_value)
            return;
        Deps deps(weak_from_this(), epoch);
        set(m_initial(deps));
    }

    void makeLive() override { get(); }
    const void* value() override { return std::addressof(get()); }
    void assign(void* value) override { set(std::move(*static_cast<T*>(value))); }

private:
    const Initial& m_initial;
    std::optional<T> m_value;
};

} // namespace storedetail

template<class K, class T>
struct Store::Family final : Store::FamilyBase {
    std::unordered_map<K, std::shared_ptr<storedetail::QueryNode<T>>, storedetail::KeyHash<K>> members;

    void collect(std::vector<std::shared_ptr<storedetail::NodeBase>>& out) const override
    {
        for (const auto& [key, node] : members)
            out.push_back(node);
    }
    std::vector<std::pair<quint64, const K*>> ordered() const
    {
        std::vector<std::pair<quint64, const K*>> out;
        out.reserve(members.size());
        for (const auto& [key, node] : members)
            out.emplace_back(node->seq, &key);
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return out;
    }
};

template<class N, class... A>
std::shared_ptr<N> Store::makeNode(A&&... args)
{
    auto n = std::make_shared<N>(this, std::forward<A>(args)...);
    n->seq = m_nextSeq++;
    return n;
}

// ---- the makers: instantiated where a definition is defined, through its constructor --------

template<class T>
std::shared_ptr<storedetail::NodeBase> Store::createNode(const QueryDef<T>& def)
{
    auto n = makeNode<storedetail::QueryNode<T>>(def.name(), def.fetch(), def.retain());
    m_nodes.emplace(&def, n);
    if (def.retain() == Retain::WhileWatched) {
        n->eraser = [this, key = static_cast<const void*>(&def)] { m_nodes.erase(key); };
        checkDrop(n.get());
    }
    return n;
}

template<class K, class T>
std::shared_ptr<storedetail::NodeBase> Store::familyNode(const QueryFamilyDef<K, T>& def, const K& key, bool create)
{
    auto fit = m_families.find(&def);
    if (fit == m_families.end()) {
        if (!create)
            return nullptr;
        fit = m_families.emplace(&def, std::make_unique<Family<K, T>>()).first;
    }
    auto& family = static_cast<Family<K, T>&>(*fit->second);
    auto it = family.members.find(key);
    if (it != family.members.end())
        return it->second;
    if (!create)
        return nullptr;
    const QueryFamilyDef<K, T>* d = &def;
    auto n = makeNode<storedetail::QueryNode<T>>(
        d->name(), [d, key](Deps& deps) { return d->fetch()(deps, key); }, d->retain());
    family.members.emplace(key, n);
    if (d->retain() == Retain::WhileWatched) {
        n->eraser = [&family, key] { family.members.erase(key); };
        checkDrop(n.get());
    }
    return n;
}

template<class T>
std::shared_ptr<storedetail::NodeBase> Store::createNode(const ObjectDef<T>& def)
{
    auto n = makeNode<storedetail::ObjectNode<T>>(def.name(), def.create());
    m_nodes.emplace(&def, n);
    return n;
}

template<class T>
std::shared_ptr<storedetail::NodeBase> Store::createNode(const ValueDef<T>& def)
{
    auto n = makeNode<storedetail::ValueNode<T>>(def.name(), def.initial());
    m_nodes.emplace(&def, n);
    return n;
}

namespace storedetail {

template<class T>
std::shared_ptr<NodeBase> makeQueryNode(Store& store, const void* def)
{
    return store.createNode(*static_cast<const QueryDef<T>*>(def));
}

template<class K, class T>
std::shared_ptr<NodeBase> familyMemberNode(Store& store, const void* family, const void* key, bool create)
{
    return store.familyNode(*static_cast<const QueryFamilyDef<K, T>*>(family), *static_cast<const K*>(key), create);
}

template<class T>
std::shared_ptr<NodeBase> makeObjectNode(Store& store, const void* def)
{
    return store.createNode(*static_cast<const ObjectDef<T>*>(def));
}

template<class T>
std::shared_ptr<NodeBase> makeValueNode(Store& store, const void* def)
{
    return store.createNode(*static_cast<const ValueDef<T>*>(def));
}

} // namespace storedetail

// ---- what readers compile: lookups and calls through NodeBase --------------------------------

template<class T>
std::shared_ptr<storedetail::QueryNode<T>> Store::node(const QueryDef<T>& def, bool create)
{
    return std::static_pointer_cast<storedetail::QueryNode<T>>(nodeOf(&def, def.makeNode(), create));
}

template<class K, class T>
std::shared_ptr<storedetail::QueryNode<T>> Store::node(const FamilyMember<K, T>& member, bool create)
{
    return std::static_pointer_cast<storedetail::QueryNode<T>>(memberOf(member, create));
}

template<class T>
std::shared_ptr<storedetail::ObjectNode<T>> Store::node(const ObjectDef<T>& def, bool create)
{
    return std::static_pointer_cast<storedetail::ObjectNode<T>>(nodeOf(&def, def.makeNode(), create));
}

template<class T>
std::shared_ptr<storedetail::ValueNode<T>> Store::node(const ValueDef<T>& def, bool create)
{
    return std::static_pointer_cast<storedetail::ValueNode<T>>(nodeOf(&def, def.makeNode(), create));
}

template<class T>
const QueryState<T>& Store::read(const QueryDef<T>& def)
{
    auto n = node(def, true);
    static_cast<storedetail::NodeBase&>(*n).ensureFetched();
    return n->state;
}

template<class K, class T>
const QueryState<T>& Store::read(const FamilyMember<K, T>& member)
{
    auto n = node(member, true);
    static_cast<storedetail::NodeBase&>(*n).ensureFetched();
    return n->state;
}

template<class T>
T& Store::read(const ObjectDef<T>& def)
{
    return *static_cast<T*>(nodeOf(&def, def.makeNode(), true)->object());
}

template<class T>
const T& Store::read(const ValueDef<T>& def)
{
    return *static_cast<const T*>(nodeOf(&def, def.makeNode(), true)->value());
}

template<class T>
const QueryState<T>& Store::watch(const QueryDef<T>& def, QObject* context, std::function<void()> callback)
{
    auto n = node(def, true);
    static_cast<storedetail::NodeBase&>(*n).ensureFetched(); // first, so that the watcher does not hear of the fetch it started
    addWatch(n, context, std::move(callback));
    return n->state;
}

template<class K, class T>
const QueryState<T>& Store::watch(const FamilyMember<K, T>& member, QObject* context, std::function<void()> callback)
{
    auto n = node(member, true);
    static_cast<storedetail::NodeBase&>(*n).ensureFetched(); // first, so that the watcher does not hear of the fetch it started
    addWatch(n, context, std::move(callback));
    return n->state;
}

template<class T>
T& Store::watch(const ObjectDef<T>& def, QObject* context, std::function<void()> callback)
{
    auto n = nodeOf(&def, def.makeNode(), true);
    auto& value = *static_cast<T*>(n->object());
    addWatch(n, context, std::move(callback));
    return value;
}

template<class T>
const T& Store::watch(const ValueDef<T>& def, QObject* context, std::function<void()> callback)
{
    auto n = nodeOf(&def, def.makeNode(), true);
    auto& value = *static_cast<const T*>(n->value());
    addWatch(n, context, std::move(callback));
    return value;
}

template<class D>
void Store::unwatch(const D& def, QObject* context)
{
    if (auto n = node(def, false))
        removeWatches(n, context);
}

template<class T>
QCoro::Task<T> Store::load(const QueryDef<T>& def)
{
    auto n = node(def, true);
    static_cast<storedetail::NodeBase&>(*n).ensureFetched();
    return storedetail::awaitValue<T>(std::move(n));
}

template<class K, class T>
QCoro::Task<T> Store::load(const FamilyMember<K, T>& member)
{
    auto n = node(member, true);
    static_cast<storedetail::NodeBase&>(*n).ensureFetched();
    return storedetail::awaitValue<T>(std::move(n));
}

template<class T>
QCoro::Task<T> Store::fetch(const QueryDef<T>& def)
{
    auto n = node(def, true);
    static_cast<storedetail::NodeBase&>(*n).start();
    return storedetail::awaitValue<T>(std::move(n));
}

template<class K, class T>
QCoro::Task<T> Store::fetch(const FamilyMember<K, T>& member)
{
    auto n = node(member, true);
    static_cast<storedetail::NodeBase&>(*n).start();
    return storedetail::awaitValue<T>(std::move(n));
}

template<class T>
void Store::set(const ValueDef<T>& def, T value)
{
    nodeOf(&def, def.makeNode(), true)->assign(&value);
}

template<class T>
void Store::invalidate(const QueryDef<T>& def)
{
    if (auto n = nodeOf(&def, def.makeNode(), false))
        n->invalidate();
}

template<class K, class T>
void Store::invalidate(const QueryFamilyDef<K, T>& family)
{
    forEachMember(&family, &storedetail::NodeBase::invalidate);
}

template<class K, class T>
void Store::invalidate(const FamilyMember<K, T>& member)
{
    if (auto n = memberOf(member, false))
        n->invalidate();
}

template<class T>
void Store::reset(const QueryDef<T>& def)
{
    if (auto n = nodeOf(&def, def.makeNode(), false))
        n->reset();
}

template<class K, class T>
void Store::reset(const QueryFamilyDef<K, T>& family)
{
    forEachMember(&family, &storedetail::NodeBase::reset);
}

template<class K, class T>
void Store::reset(const FamilyMember<K, T>& member)
{
    if (auto n = memberOf(member, false))
        n->reset();
}

template<class T>
void Store::invalidate(const ObjectDef<T>& def)
{
    if (auto n = nodeOf(&def, def.makeNode(), false))
        n->invalidate();
}

template<class T>
void Store::invalidate(const ValueDef<T>& def)
{
    if (auto n = nodeOf(&def, def.makeNode(), false))
        n->invalidate();
}

template<class K, class T>
QList<K> Store::members(const QueryFamilyDef<K, T>& family) const
{
    QList<K> keys;
    auto fit = m_families.find(&family);
    if (fit == m_families.end())
        return keys;
    const auto& f = static_cast<const Family<K, T>&>(*fit->second);
    for (const auto& [seq, key] : f.ordered())
        keys.append(*key);
    return keys;
}

template<class T>
QCoro::Task<T> Deps::watch(const QueryDef<T>& def) const
{
    Store& s = store();
    auto n = s.node(def, true);
    static_cast<storedetail::NodeBase&>(*n).ensureFetched(); // before linking: starting the first fetch is no change to re-run for
    link(n, {});
    return storedetail::awaitValue<T>(std::move(n));
}

template<class K, class T>
QCoro::Task<T> Deps::watch(const FamilyMember<K, T>& member) const
{
    Store& s = store();
    auto n = s.node(member, true);
    static_cast<storedetail::NodeBase&>(*n).ensureFetched(); // before linking: starting the first fetch is no change to re-run for
    link(n, {});
    return storedetail::awaitValue<T>(std::move(n));
}

template<class T>
T& Deps::watch(const ObjectDef<T>& def) const
{
    auto n = store().nodeOf(&def, def.makeNode(), true);
    auto& value = *static_cast<T*>(n->object());
    link(n, {});
    return value;
}

template<class T>
T& Deps::watchRestarting(const ObjectDef<T>& def) const
{
    auto n = store().nodeOf(&def, def.makeNode(), true);
    auto& value = *static_cast<T*>(n->object());
    link(n, {}, true);
    return value;
}

template<class T>
const T& Deps::watch(const ValueDef<T>& def) const
{
    auto n = store().nodeOf(&def, def.makeNode(), true);
    auto& value = *static_cast<const T*>(n->value());
    link(n, {});
    return value;
}

template<class D>
void Deps::listen(const D& def, std::function<void()> callback) const
{
    std::shared_ptr<storedetail::NodeBase> n = store().node(def, true);
    n->makeLive();
    link(n, std::move(callback));
}

template<class D>
decltype(auto) Deps::read(const D& def) const
{
    return store().read(def);
}

template<class D>
auto Deps::load(const D& def) const
{
    return store().load(def);
}
