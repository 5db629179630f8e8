/*
 * Does the bookkeeping between definitions' nodes, the pages that watch them and the event loop. A
 * change is stamped with a rising number and queued; a queued flush then works in a fixed order:
 * dependent definitions re-run, waiting coroutines resume, callbacks run, unwatched nodes are
 * dropped and retired objects freed. A Sub sits in its node's list and in its context's or
 * owner's, so either end can cut the link. Paced refetches start from here too, spaced by a timer.
 */
#include "state/store.h"

#include "core/clock.h"
#include "core/crash_view.h"
#include "core/spawn.h"

#include <QMetaObject>
#include <QTimer>

namespace storedetail {

NodeBase::NodeBase(Store* store, const char* name) : store(store), name(name) {}

NodeBase::~NodeBase() = default;

void NodeBase::changed(bool cascade)
{
    if (store)
        store->noteChanged(this, cascade);
}

// Takes the list out whole before cutting links, since unlink() edits only the upstream node's
// list and leaves the owner's to this method.
void NodeBase::releaseUpstream()
{
    auto subs = std::exchange(upstream, {});
    if (!store)
        return;
    for (const auto& sub : subs)
        store->unlink(sub);
}

} // namespace storedetail

using storedetail::NodeBase;
using storedetail::Sub;

// ---- Deps -----------------------------------------------------------------------------------

std::shared_ptr<NodeBase> Deps::owner() const
{
    // A fetch can outlive its node or its store; using its Deps after that throws here instead of
    // reaching state that is gone.
    auto owner = m_owner.lock();
    if (!owner || !owner->store)
        throw AppError(QStringLiteral("操作已取消"));
    return owner;
}

Store& Deps::store() const
{
    return *owner()->store;
}

AppContext& Deps::appContext() const
{
    return store().appContext();
}

void Deps::link(const std::shared_ptr<NodeBase>& upstream, std::function<void()> callback, bool restart) const
{
    auto o = owner();
    if (o->epoch != m_epoch)
        return; // an older run still going: it no longer decides what this definition watches
    if (o == upstream)
        throw std::logic_error(std::string(o->name) + " watches itself");
    o->store->link(o, upstream, std::move(callback), restart);
}

// ---- Store ----------------------------------------------------------------------------------

Store::Store(AppContext* app, QObject* parent) : QObject(parent), m_app(app) {}

Store::~Store()
{
    // Set first: from here noteChanged(), checkDrop() and scheduleFlush() do nothing, so the
    // destructors run below cannot queue work.
    m_dying = true;
    auto nodes = allNodes();
    // Objects go newest first: a later object may use an earlier one while it is destroyed.
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a->seq > b->seq; });
    for (const auto& n : nodes)
        n->destroyValue();
    for (const auto& n : nodes) {
        n->detach();
        n->subs.clear();
        n->upstream.clear();
    }
    m_cascade.clear();
    m_notify.clear();
    m_graveyard.clear();
}

AppContext& Store::appContext() const
{
    if (!m_app)
        throw std::logic_error("this store has no AppContext");
    return *m_app;
}

std::vector<std::shared_ptr<NodeBase>> Store::allNodes() const
{
    std::vector<std::shared_ptr<NodeBase>> nodes;
    nodes.reserve(m_nodes.size());
    for (const auto& [key, n] : m_nodes)
        nodes.push_back(n);
    for (const auto& [key, family] : m_families)
        family->collect(nodes);
    return nodes;
}

std::shared_ptr<NodeBase> Store::nodeOf(const void* def, storedetail::MakeNode make, bool create)
{
    auto it = m_nodes.find(def);
    if (it != m_nodes.end())
        return it->second;
    if (!create)
        return nullptr;
    return make(*this, def);
}

void Store::forEachMember(const void* family, void (NodeBase::*apply)())
{
    auto fit = m_families.find(family);
    if (fit == m_families.end())
        return;
    // A snapshot: a fetch that completes at once may add members.
    std::vector<std::shared_ptr<NodeBase>> nodes;
    fit->second->collect(nodes);
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a->seq < b->seq; });
    for (const auto& n : nodes)
        ((*n).*apply)();
}

void Store::addWatch(const std::shared_ptr<NodeBase>& node, QObject* context, std::function<void()> callback)
{
    if (!context)
        throw std::logic_error("a watch needs a context");
    // Watching again from the same context replaces the callback: a page that (wrongly)
    // watches while it renders must not collect one callback per render.
    for (const auto& existing : node->subs) {
        if (existing->context == context) {
            existing->callback = std::move(callback);
            return;
        }
    }
    auto sub = std::make_shared<Sub>();
    sub->node = node;
    sub->context = context;
    sub->callback = std::move(callback);
    // With m_changeSeq at 7, change 7 is already in what the watcher read and is skipped, while
    // change 8 has a higher number and is reported.
    sub->since = m_changeSeq;
    node->subs.push_back(sub);
    auto [it, isNew] = m_contexts.try_emplace(context);
    it->second.push_back(sub);
    if (isNew)
        connect(context, &QObject::destroyed, this, [this, context] { contextDestroyed(context); });
}

void Store::removeWatches(const std::shared_ptr<NodeBase>& node, QObject* context)
{
    auto& subs = node->subs;
    for (auto it = subs.begin(); it != subs.end();) {
        // A flush may be walking a copy of this list; the flag is what stops the callback there.
        if ((*it)->context == context) {
            (*it)->active = false;
            it = subs.erase(it);
        } else {
            ++it;
        }
    }
    // The context's entry stays even when its list empties: it records that destroyed is already
    // connected, so a later watch does not connect again.
    auto cit = m_contexts.find(context);
    if (cit != m_contexts.end()) {
        auto& list = cit->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const std::weak_ptr<Sub>& w) {
                                      auto s = w.lock();
                                      return !s || !s->active;
                                  }),
                   list.end());
    }
    checkDrop(node.get());
}

void Store::contextDestroyed(QObject* context)
{
    if (m_dying)
        return;
    auto it = m_contexts.find(context);
    if (it == m_contexts.end())
        return;
    auto subs = std::move(it->second);
    m_contexts.erase(it);
    for (const auto& weak : subs) {
        auto sub = weak.lock();
        if (!sub || !sub->active)
            continue;
        sub->active = false;
        if (auto node = sub->node.lock()) {
            auto& list = node->subs;
            list.erase(std::remove(list.begin(), list.end(), sub), list.end());
            checkDrop(node.get());
        }
    }
}

void Store::link(const std::shared_ptr<NodeBase>& owner, const std::shared_ptr<NodeBase>& upstream,
                 std::function<void()> callback, bool restart)
{
    if (!callback) {
        // One dependency per pair is enough: it re-runs the owner either way (restarting it
        // when either watch asked for that).
        for (const auto& sub : owner->upstream) {
            // Keeping the earlier subscription keeps its lower since, so a change made between the
            // two watches still re-runs the owner. Listeners are not merged.
            if (!sub->callback && sub->node.lock() == upstream) {
                sub->restart = sub->restart || restart;
                return;
            }
        }
    }
    auto sub = std::make_shared<Sub>();
    sub->node = upstream;
    sub->owner = owner;
    sub->callback = std::move(callback);
    sub->since = m_changeSeq;
    sub->restart = restart;
    upstream->subs.push_back(sub);
    owner->upstream.push_back(sub);
}

void Store::unlink(const std::shared_ptr<Sub>& sub)
{
    sub->active = false;
    if (auto node = sub->node.lock()) {
        auto& list = node->subs;
        list.erase(std::remove(list.begin(), list.end(), sub), list.end());
        checkDrop(node.get());
    }
}

// ---- paced refetches ----

namespace {
// True until the timer clears the flag or the clock passes the pause: with 500 ms begun at 1000,
// 1400 is still pausing and 1500 is not.
bool pausing(const NodeBase& node, int pauseMs)
{
    return node.refetchPausing && Clock::nowMs() - node.refetchStartedMs < pauseMs;
}
} // namespace

// With a 500 ms pause, invalidations at 0, 100 and 200 ms give two fetches: the first starts at
// once, the second waits and the third joins it. The waiting one starts after both the pause and
// the first fetch end.
void Store::pacedRefetch(NodeBase& node)
{
    if (node.refetchPending)
        return; // one is waiting already: this invalidation joins it
    if (!node.isFetching() && !pausing(node, m_refetchPauseMs)) {
        startPacedRefetch(node);
        return;
    }
    node.refetchPending = true;
}

// Called when a fetch settles and when the pause runs out; whichever comes last starts the waiting
// fetch.
void Store::resumePacedRefetch(NodeBase& node)
{
    if (!node.refetchPending || node.isFetching() || pausing(node, m_refetchPauseMs) || m_dying)
        return; // the fetch's end or the pause's will look again
    startPacedRefetch(node);
}

void Store::startPacedRefetch(NodeBase& node)
{
    // Cleared before the fetch starts, because a fetch that completes at once settles inside
    // invalidateNow() and would find itself still pending there.
    node.refetchPending = false;
    node.refetchPausing = true;
    node.refetchStartedMs = Clock::nowMs();
    QTimer::singleShot(m_refetchPauseMs, this, [weak = node.weak_from_this()] {
        if (auto n = weak.lock()) {
            n->refetchPausing = false;
            if (n->store)
                n->store->resumePacedRefetch(*n);
        }
    });
    // A page that stopped watching meanwhile only drops the value.
    node.invalidateNow();
}

void Store::noteChanged(NodeBase* node, bool cascade)
{
    if (m_dying)
        return;
    node->lastChange = ++m_changeSeq;
    if (!node->notifyPending) {
        node->notifyPending = true;
        m_notify.push_back(node->shared_from_this());
    }
    if (cascade && !node->cascadePending) {
        node->cascadePending = true;
        m_cascade.push_back(node->shared_from_this());
    }
    scheduleFlush();
}

// Waiters are resumed from the flush, not inside settle(), so their code does not run while a
// query is halfway through updating.
void Store::resumeLater(std::coroutine_handle<> handle)
{
    m_resume.push_back(handle);
    scheduleFlush();
}

// The check waits for the flush, so a node unwatched and watched again in the same turn is kept.
// The weak pointer lets the node go sooner.
void Store::checkDrop(NodeBase* node)
{
    if (m_dying)
        return;
    m_dropChecks.push_back(node->weak_from_this());
    scheduleFlush();
}

void Store::bury(std::shared_ptr<void> retired)
{
    m_graveyard.push_back(std::move(retired));
    scheduleFlush();
}

void Store::scheduleFlush()
{
    if (m_flushScheduled || m_dying)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
}

void Store::flush()
{
    // Cleared first, so work queued by the steps below schedules another flush.
    m_flushScheduled = false;
    // What depends on a changed definition re-runs first, transitively, so that watchers hear
    // once about the settled state. The list grows while it is walked.
    for (size_t i = 0; i < m_cascade.size(); ++i) {
        // A copy, since re-runs append to m_cascade and may move its storage; the pending flag is
        // cleared so that the node can be queued again.
        auto node = m_cascade[i];
        node->cascadePending = false;
        // Re-running an owner cuts and remakes its links, which edits this node's list, hence the
        // copy. For change 5, a link with since 4 re-runs its owner; one made after the change is
        // skipped.
        const auto subs = node->subs;
        for (const auto& sub : subs) {
            if (!sub->active || sub->callback || sub->since >= node->lastChange)
                continue;
            if (auto owner = sub->owner.lock()) {
                try {
                    if (sub->restart)
                        owner->reset();
                    else
                        owner->invalidate(); // a value's initialiser may throw
                } catch (...) {
                    reportUncaught(std::current_exception());
                }
            }
        }
    }
    m_cascade.clear();

    // Taken after the cascade, so it also holds what the re-runs changed; later changes go to a
    // fresh list for the next flush.
    const auto changed = std::exchange(m_notify, {});
    for (const auto& n : changed)
        n->notifyPending = false;

    for (auto handle : std::exchange(m_resume, {}))
        handle.resume();

    for (const auto& n : changed) {
        const auto subs = n->subs; // a callback may watch, unwatch or destroy a context
        for (const auto& sub : subs) {
            if (!sub->active || !sub->callback || sub->since >= n->lastChange)
                continue;
            try {
                sub->callback();
            } catch (...) {
                // A page's re-render that throws gives way to the crash view.
                reportFailureIn(sub->context, std::current_exception());
            }
        }
    }

    // Checked after the callbacks, so a watch one of them adds saves the node. Dropping a node
    // releases its upstream, and the checks that causes wait for the next flush.
    for (const auto& weak : std::exchange(m_dropChecks, {})) {
        if (auto n = weak.lock())
            n->dropIfUnwatched();
    }
    m_graveyard.clear();
}
