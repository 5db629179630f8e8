/*
 * Pins down how the store runs, caches, shares and drops queries, values and objects, and when
 * watchers hear of it. Most tests build a Fixture whose definitions fetch from a counting Backend.
 * That backend answers at once with answer * 100 + key, or, when deferred, queues its fetches
 * until the test takes them with next(), oldest first, and resolves or rejects them. State changes
 * at once while callbacks wait for the event loop, so tests read state directly but call drain()
 * before they count callbacks. The fetch counts tell a cached value from a new run.
 */
#include "support/test_main.h"
#include "support/leaks.h"

#include "core/store_helpers.h"
#include "state/store.h"

#include <QPointer>

using namespace storetest;

namespace {

// A failure with more than a message, as the HTTP client's will be.
class StatusError : public AppError {
public:
    // The extra field shows whether the store keeps the thrown object itself: a copy cut down to
    // AppError would lose the status.
    StatusError(QString message, int status) : AppError(std::move(message)), status(status) {}
    int status;
};

QCoro::Task<int> failWith(Backend* backend, QString message, int status)
{
    // Counted under key 0, like the fixture's single query, so calls[0] does not tell the two
    // apart.
    ++backend->calls[0];
    throw StatusError(message, status);
    // Keeps this a coroutine, so that the throw ends up in the returned task and not at the
    // caller.
    co_return 0;
}

// A notifier: a QObject with changed().
class Counter : public QObject {
    Q_OBJECT
public:
    int value = 0;
    void bump()
    {
        // Changed before the signal goes out, so a listener that reads value in its slot sees the
        // new one.
        ++value;
        Q_EMIT changed();
    }
Q_SIGNALS:
    void changed();
};

// A plain service (no QObject).
struct Service {
    // Counts itself in and out through a counter that the test owns and that must outlive it. A
    // copy would count out without having counted in.
    explicit Service(int* alive) : alive(alive) { ++*alive; }
    ~Service() { --*alive; }
    int* alive;
};

// Deps comes by value because a coroutine keeps its parameters in its frame: a reference would
// still point at the caller's object after a suspension. The definitions come as pointers and must
// outlive the run. With 100 from the query, 5 in the value and a counter at 2, the sum is 107.
QCoro::Task<int> sumOf(Deps deps, const QueryDef<int>* a, const ValueDef<int>* v, const ObjectDef<Counter>* c)
{
    int base = co_await deps.watch(*a);
    co_return base + deps.watch(*v) + deps.watch(*c).value;
}

// Waits for the backend, then reads a value through Deps (after the suspension).
QCoro::Task<int> parkThenWatch(Deps deps, Backend* backend, const ValueDef<int>* v)
{
    // The wait puts the watch below into a later call, when this run may have been replaced or its
    // store may be gone.
    int base = co_await fetchFrom(backend, 0);
    co_return base + deps.watch(*v);
}

// Members are destroyed in reverse order, so the store goes first, while the definitions, the
// backend and servicesAlive still exist. Keep it last. The lambdas hold this, so a Fixture must
// stay where it was built.
struct Fixture {
    Backend backend;
    QueryDef<int> single{"single", [this](Deps&) { return fetchFrom(&backend, 0); }};
    QueryFamilyDef<int, int> family{"family", [this](Deps&, int key) { return fetchFrom(&backend, key); }};
    // Differs from family in how long it keeps members: one goes when its last watcher does.
    QueryFamilyDef<int, int> transient{"transient", [this](Deps&, int key) { return fetchFrom(&backend, key); },
                                       Retain::WhileWatched};
    QueryDef<int> failing{"failing", [this](Deps&) { return failWith(&backend, "服务器错误 503", 503); }};
    ValueDef<int> tab{"tab", 0};
    ValueDef<int> other{"other", 0};
    ObjectDef<Counter> counter{"counter", [](Deps&) { return std::make_unique<Counter>(); }};
    int servicesAlive = 0;
    ObjectDef<Service> service{"service", [this](Deps&) { return std::make_unique<Service>(&servicesAlive); }};
    int sumRuns = 0;
    // sumRuns counts runs of the sum and the backend counts fetches of single, so a test can tell
    // a re-run from a new fetch.
    QueryDef<int> sum{"sum", [this](Deps& deps) {
                          ++sumRuns;
                          return sumOf(deps, &single, &tab, &counter);
                      }};
    Store store;
};

// Counts the callbacks a watch receives; its lifetime is the watch's context.
struct Probe : QObject {
    int heard = 0;
    std::function<void()> counting()
    {
        // Holds this, so the probe must also be the context of the watch: its destruction then
        // ends the watch before the callback could touch a dead object.
        return [this] { ++heard; };
    }
};

// Lets callbacks run, then carries out the deletions asked for with deleteLater(), then lets
// whatever those set off run too. The deletions are sent by hand because plain event processing
// can leave them waiting.
void drain()
{
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
}

} // namespace

class StoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstReadFetchesOnceAndKeepsTheValue();
    void concurrentReadsShareOneFetch();
    void invalidation_data();
    void invalidation();
    void unwatchedValueStaysCached();
    void staleResultAfterNewerInvalidationIsDropped();
    void failureBecomesErrorWithTheWholeException();
    void fetchRefreshesAndPassesFailureOn();
    void watcherDestroyedMidFetchHearsNothing();
    void watchersHearOncePerTurnAndMayInvalidate();
    void familyMembersAreIndependent();
    void droppedWhenUnwatchedMembersGoAfterLastWatcher();
    void queryRerunsWhenWhatItWatchesChanges();
    void restartingWatchDropsTheShownValue();
    void listenerFollowsChangesUntilItsOwnerResets();
    void invalidatingObjectOrValueResetsIt();
    void reloadAfterErrorKeepsErrorShown();
    void lastValueSurvivesFailedReloads();
    void storeDestroyedWithFetchInFlight();
    void unwatchEndsOneWatch();
    void failingCallbackIsReportedAndOthersStillHear();
    void supersededRunSubscribesToNothing();
    void runOutlivingItsStoreFailsQuietly();
};

void StoreTest::firstReadFetchesOnceAndKeepsTheValue()
{
    Fixture f;
    const auto& s = f.store.read(f.single);
    QVERIFY(s.hasValue()); // the fetch answered at once
    QCOMPARE(s.value(), 100);
    f.store.read(f.single);
    Probe p;
    f.store.watch(f.single, &p, p.counting());
    // load() on a query that has a value completes with that value. Two reads, a watch and a load
    // therefore end with a total of 1.
    QCOMPARE(QCoro::waitFor(f.store.load(f.single)), 100);
    drain();
    QCOMPARE(f.backend.total(), 1);
    QCOMPARE(p.heard, 0); // nothing changed after the watch began
}

void StoreTest::concurrentReadsShareOneFetch()
{
    Fixture f;
    f.backend.deferred = true;
    Probe a, b;
    const auto& s = f.store.watch(f.family(7), &a, a.counting());
    f.store.watch(f.family(7), &b, b.counting());
    // Loading is a fetch with nothing to show yet; reloading is a fetch while an earlier value or
    // error is still shown.
    QVERIFY(s.isLoading());
    QVERIFY(!s.isReloading());
    auto load1 = f.store.load(f.family(7));
    auto load2 = f.store.load(f.family(7));
    // Two watches and two loads have asked for member 7 by now, and the later three joined the
    // fetch that the first one started.
    QCOMPARE(f.backend.calls[7], 1);
    f.backend.next()->resolve(42);
    QCOMPARE(QCoro::waitFor(load1), 42);
    QCOMPARE(QCoro::waitFor(load2), 42);
    drain();
    QCOMPARE(f.backend.calls[7], 1);
    QCOMPARE(a.heard, 1);
    QCOMPARE(b.heard, 1);
    QCOMPARE(s.value(), 42);
}

void StoreTest::invalidation_data()
{
    QTest::addColumn<bool>("watched");
    QTest::addColumn<int>("fetchesRightAfter");
    QTest::addColumn<bool>("valueKept");
    QTest::newRow("watched: fetches at once, old value shown") << true << 2 << true;
    QTest::newRow("unwatched: drops the value, fetches on next read") << false << 1 << false;
}

void StoreTest::invalidation()
{
    QFETCH(bool, watched);
    QFETCH(int, fetchesRightAfter);
    QFETCH(bool, valueKept);
    Fixture f;
    f.backend.deferred = true;
    Probe p;
    // Either branch starts the first fetch; they differ in whether anyone watches. The pointer
    // leads to the store's own state, so the watched checks see it change without reading again.
    const QueryState<int>* s = watched ? &f.store.watch(f.single, &p, p.counting()) : &f.store.read(f.single);
    f.backend.next()->resolve(1);
    drain();

    f.store.invalidate(f.single);
    QCOMPARE(f.backend.total(), fetchesRightAfter);
    if (valueKept) {
        QVERIFY(s->isReloading());
        QCOMPARE(s->value(), 1);
        // Lets the callback for the start of the reload through first, so that the one counted
        // below belongs to the new value.
        drain();
        const int heardBefore = p.heard;
        f.backend.next()->resolve(2);
        drain();
        QVERIFY(!s->isReloading());
        QCOMPARE(s->value(), 2);
        QCOMPARE(p.heard, heardBefore + 1);
    } else {
        drain();
        QCOMPARE(f.backend.total(), 1); // still nothing fetched
        // This read is what starts the second fetch. No drain is needed before the value is
        // checked, because resolve() updates the state before it returns.
        const auto& again = f.store.read(f.single);
        QVERIFY(again.isLoading());
        QCOMPARE(f.backend.total(), 2);
        f.backend.next()->resolve(2);
        QCOMPARE(again.value(), 2);
    }
}

void StoreTest::unwatchedValueStaysCached()
{
    Fixture f;
    {
        // The probe dies with this block and takes both watches along. The drain that follows
        // gives the store time to drop the members if it were going to, yet 100 and 103 are still
        // there and the total stays 2.
        Probe p;
        f.store.watch(f.single, &p, p.counting());
        f.store.watch(f.family(3), &p, p.counting());
    }
    drain();
    QCOMPARE(f.store.read(f.single).value(), 100);
    QCOMPARE(f.store.read(f.family(3)).value(), 103);
    QCOMPARE(f.store.members(f.family), QList<int>{3});
    QCOMPARE(f.backend.total(), 2);
}

void StoreTest::staleResultAfterNewerInvalidationIsDropped()
{
    Fixture f;
    f.backend.deferred = true;
    Probe p;
    const auto& s = f.store.watch(f.single, &p, p.counting());
    // Taken before the invalidation, so the two runs can be answered in the wrong order: 2 for the
    // newer, then 1 for the older, which must not overwrite it.
    auto first = f.backend.next();
    f.store.invalidate(f.single);
    auto second = f.backend.next();
    QVERIFY(first && second);
    second->resolve(2);
    first->resolve(1); // arrives last but belongs to the older run
    drain();
    QCOMPARE(s.value(), 2);
    QVERIFY(!s.isFetching());

    // A load waiting across an invalidation gets the newer value too.
    f.store.invalidate(f.single);
    auto waiting = f.store.load(f.single);
    // The 3 answers a run that has already been replaced, so the waiting load stays open and
    // completes with the 4 of the newest run.
    auto older = f.backend.next();
    f.store.invalidate(f.single);
    older->resolve(3);
    drain();
    QVERIFY(!waiting.isReady());
    f.backend.next()->resolve(4);
    QCOMPARE(QCoro::waitFor(waiting), 4);
}

void StoreTest::failureBecomesErrorWithTheWholeException()
{
    Fixture f;
    const auto& s = f.store.read(f.failing);
    QVERIFY(s.hasError());
    QVERIFY(!s.hasValue());
    QVERIFY(!s.isLoading());
    QCOMPARE(s.errorMessage(), QString("服务器错误 503"));
    const auto* status = s.errorAs<StatusError>();
    QVERIFY(status);
    QCOMPARE(status->status, 503);
    // A type that was not thrown gives null: the lookup goes by the real type of the exception.
    QVERIFY(s.errorAs<FormatError>() == nullptr);
    QCOMPARE(errorText(s.error()), QString("服务器错误 503"));
}

void StoreTest::fetchRefreshesAndPassesFailureOn()
{
    Fixture f;
    QCOMPARE(f.store.read(f.single).value(), 100);
    // The cached value came from the earlier answer; a new fetch gives 2 * 100 + 0.
    f.backend.answer = 2;
    QCOMPARE(QCoro::waitFor(f.store.fetch(f.single)), 200); // fresh, not the cached 100
    // Checked before the failing fetch below, which adds to the same counter.
    QCOMPARE(f.backend.total(), 2);

    const auto failed = outcomeOf(f.store.fetch(f.failing));
    QVERIFY(!failed.value);
    const auto* e = exceptionAs<StatusError>(failed.error);
    QVERIFY(e);
    QCOMPARE(e->status, 503);
    // The failure went to the caller of fetch() and is in the query's state as well.
    QVERIFY(f.store.read(f.failing).hasError());
}

void StoreTest::watcherDestroyedMidFetchHearsNothing()
{
    Fixture f;
    f.backend.deferred = true;
    int heard = 0;
    // On the heap, so that it can die between the start of the fetch and its answer.
    auto* p = new Probe;
    f.store.watch(f.family(1), p, [&heard, p] {
        ++heard;
        p->heard = 1; // would touch a dead object
    });
    auto d = f.backend.next();
    delete p;
    d->resolve(5);
    drain();
    QCOMPARE(heard, 0);
    QCOMPARE(f.store.read(f.family(1)).value(), 5); // kept: the family is not dropped-when-unwatched
}

void StoreTest::watchersHearOncePerTurnAndMayInvalidate()
{
    Fixture f;
    Probe p;
    const auto& s = f.store.watch(f.single, &p, p.counting());
    int tabHeard = 0;
    f.store.watch(f.tab, &p, [&] {
        ++tabHeard;
        // Reads and invalidations from a callback are allowed.
        f.store.invalidate(f.single);
        QCOMPARE(f.store.read(f.tab), 3);
    });
    drain();
    p.heard = 0;
    f.store.set(f.tab, 1);
    f.store.set(f.tab, 2);
    f.store.set(f.tab, 3);
    // One fetch came from the watch, two come from here, and the callback of the tab adds one
    // during the drain, which makes 4. For the callbacks, the three sets count as one change of
    // the tab and the two invalidations as one change of the query.
    f.store.invalidate(f.single);
    f.store.invalidate(f.single);
    QCOMPARE(p.heard, 0); // nothing heard within the turn
    drain();
    QCOMPARE(tabHeard, 1);
    QCOMPARE(p.heard, 2); // this turn, and the callback's invalidation in the next
    QCOMPARE(f.backend.total(), 4);
    QVERIFY(s.hasValue());
}

void StoreTest::familyMembersAreIndependent()
{
    Fixture f;
    Probe p;
    f.store.watch(f.family(1), &p, p.counting());
    f.store.watch(f.family(2), &p, p.counting());
    f.store.read(f.family(3)); // held but unwatched
    // Member 2 has its value already, so this read adds no call to the counts below.
    QCOMPARE(f.store.read(f.family(2)).value(), 102);
    QCOMPARE(f.store.members(f.family), (QList<int>{1, 2, 3}));

    f.store.invalidate(f.family(2));
    QCOMPARE(f.backend.calls[1], 1);
    QCOMPARE(f.backend.calls[2], 2);

    f.store.invalidate(f.family(99)); // not held: creates nothing
    QCOMPARE(f.store.members(f.family).size(), 3);
    // Uses count(), since looking the key up with [] on a standard map would add it.
    QCOMPARE(f.backend.calls.count(99), size_t(0));

    // Invalidates the family as a whole. Member 2 was already fetched again on its own, so it
    // reaches 3 calls where member 1 reaches 2.
    f.store.invalidate(f.family);
    QCOMPARE(f.backend.calls[1], 2);
    QCOMPARE(f.backend.calls[2], 3);
    QCOMPARE(f.backend.calls[3], 1); // unwatched: dropped, fetched on its next read
    f.store.read(f.family(3));
    QCOMPARE(f.backend.calls[3], 2);
}

void StoreTest::droppedWhenUnwatchedMembersGoAfterLastWatcher()
{
    Fixture f;
    f.backend.deferred = true;
    auto* a = new Probe;
    auto* b = new Probe;
    f.store.watch(f.transient(1), a, a->counting());
    f.store.watch(f.transient(1), b, b->counting());
    f.store.watch(f.transient(2), b, b->counting());
    // Answers member 1, whose fetch was queued first. The second watcher joined that fetch, so
    // next in the queue is member 2.
    f.backend.next()->resolve(1);
    drain();
    QCOMPARE(f.store.members(f.transient), (QList<int>{1, 2}));
    delete a;
    drain();
    QCOMPARE(f.store.members(f.transient), (QList<int>{1, 2}));
    delete b; // member 2 still fetching: its late answer must not crash
    drain();
    QVERIFY(f.store.members(f.transient).isEmpty());
    // The answer for a member that is gone must not bring it back.
    f.backend.next()->resolve(2);
    drain();
    QVERIFY(f.store.members(f.transient).isEmpty());

    // Watched again later: fetched afresh.
    Probe c;
    const auto& s = f.store.watch(f.transient(1), &c, c.counting());
    QVERIFY(s.isLoading());
    // A second call for member 1: its earlier value went with the member.
    QCOMPARE(f.backend.calls[1], 2);
    f.backend.next()->resolve(9);
    QCOMPARE(s.value(), 9);
}

void StoreTest::queryRerunsWhenWhatItWatchesChanges()
{
    Fixture f;
    Probe p;
    const auto& s = f.store.watch(f.sum, &p, p.counting());
    QCOMPARE(s.value(), 100);
    QCOMPARE(f.sumRuns, 1);

    // The sum runs again with the cached 100 and the new 5. The query it watches is not fetched
    // again, which the total of 2 further down confirms.
    f.store.set(f.tab, 5); // a value
    drain();
    QCOMPARE(s.value(), 105);
    QCOMPARE(f.sumRuns, 2);

    // The counter ends at 2, so the sum becomes 100 + 5 + 2.
    f.store.read(f.counter).bump(); // a notifier's changed()
    f.store.read(f.counter).bump();
    drain();
    QCOMPARE(s.value(), 107);
    QCOMPARE(f.sumRuns, 3); // two changes in one turn: one re-run

    // The new answer gives 300, and with 5 and 2 the sum is 307.
    f.backend.answer = 3; // a query
    f.store.invalidate(f.single);
    drain();
    QCOMPARE(s.value(), 307);
    QCOMPARE(f.sumRuns, 4);
    QCOMPARE(f.backend.total(), 2);

    // Unwatched, a dependent forgets its dependencies: a change only drops its value.
    f.store.unwatch(f.sum, &p);
    drain();
    f.store.set(f.tab, 6);
    drain();
    QCOMPARE(f.sumRuns, 4);
    // With its value dropped, the load has to run the sum a fifth time: 300 + 6 + 2. The next
    // change of the tab then starts no run, as nobody watches.
    QCOMPARE(QCoro::waitFor(f.store.load(f.sum)), 308);
    f.store.set(f.tab, 7);
    drain();
    QCOMPARE(f.sumRuns, 5);
}

void StoreTest::restartingWatchDropsTheShownValue()
{
    Fixture f;
    f.backend.deferred = true;
    int runs = 0;
    // Watches one object in both ways, to show that the restarting watch decides what happens to
    // the value and that a change still starts one run, not two.
    QueryDef<int> scoped{"scoped", [&](Deps& deps) {
                             ++runs;
                             deps.watch(f.counter); // a plain watch of the same object as well
                             deps.watchRestarting(f.counter);
                             return fetchFrom(&f.backend, 0);
                         }};
    Probe p;
    QList<bool> loadingHeard;
    // Records what a page would see at the time of the callback, not just that it was called.
    const auto& s = f.store.watch(scoped, &p, [&] { loadingHeard << f.store.read(scoped).isLoading(); });
    f.backend.next()->resolve(1);
    drain();
    QCOMPARE(s.value(), 1);

    // An invalidation keeps the value on screen while it fetches again.
    f.store.invalidate(scoped);
    drain();
    QVERIFY(s.hasValue() && s.isReloading());
    f.backend.next()->resolve(2);
    drain();
    QCOMPARE(s.value(), 2);

    // A change of what it watches restarting: loading at once, the old value gone.
    loadingHeard.clear();
    // The third run, after the first fetch and the invalidation. Its one callback already finds
    // the query loading.
    f.store.read(f.counter).bump();
    drain();
    QCOMPARE(runs, 3);
    QVERIFY(s.isLoading() && !s.hasValue());
    QCOMPARE(loadingHeard, QList<bool>{true});
    f.backend.next()->resolve(3);
    drain();
    QCOMPARE(s.value(), 3);

    // The same after an error: the error is not kept either.
    f.store.invalidate(scoped);
    f.backend.next()->reject(std::make_exception_ptr(AppError("加载失败")));
    drain();
    QVERIFY(s.hasError());
    f.store.read(f.counter).bump();
    drain();
    QVERIFY(s.isLoading() && !s.hasError());
    f.backend.next()->resolve(4);
    drain();
    QCOMPARE(s.value(), 4);
    // Five runs were started and five were answered. An empty queue shows that no change started a
    // fetch twice.
    QVERIFY(!f.backend.next());
}

void StoreTest::listenerFollowsChangesUntilItsOwnerResets()
{
    Fixture f;
    int heard = 0;
    ObjectDef<QObject> router{"router", [&](Deps& deps) {
                                  // The subscription belongs to the instance being made here, so
                                  // it ends when that instance is reset.
                                  deps.listen(f.counter, [&] { ++heard; });
                                  return std::make_unique<QObject>();
                              }};
    f.store.read(router);
    f.store.read(f.counter).bump();
    drain();
    QCOMPARE(heard, 1);
    // Nobody watches the router, so it is not rebuilt until the next read. The bump after this
    // falls into that gap and heard stays 1.
    f.store.invalidate(router); // its listening ends with it
    drain();
    f.store.read(f.counter).bump();
    drain();
    QCOMPARE(heard, 1);
    f.store.read(router); // a new instance listens again
    f.store.read(f.counter).bump();
    drain();
    QCOMPARE(heard, 2);
}

void StoreTest::invalidatingObjectOrValueResetsIt()
{
    Fixture f;
    Probe p;
    // A QPointer turns null when its object is destroyed, which lets the test see when that
    // happens.
    QPointer<Counter> first = &f.store.watch(f.counter, &p, p.counting());
    first->bump();
    drain();
    QCOMPARE(p.heard, 1);
    f.store.invalidate(f.counter);
    QVERIFY(first); // released with deleteLater, not at once
    drain();
    QVERIFY(!first);
    // The second callback is for the reset itself; the first was for the bump.
    QCOMPARE(p.heard, 2);
    Counter& second = f.store.read(f.counter);
    QCOMPARE(second.value, 0);
    second.bump(); // the watcher follows the new instance
    drain();
    QCOMPARE(p.heard, 3);

    f.store.read(f.service);
    QCOMPARE(f.servicesAlive, 1);
    // Without a watcher no replacement is made, so the number of living services falls to 0 until
    // the next read.
    f.store.invalidate(f.service);
    drain();
    QCOMPARE(f.servicesAlive, 0);
    f.store.read(f.service);
    QCOMPARE(f.servicesAlive, 1);

    // The value changes in place, so this reference reads 0 right after the invalidation although
    // the callback waits for the drain.
    const int& tab = f.store.watch(f.tab, &p, p.counting());
    f.store.set(f.tab, 2);
    drain();
    p.heard = 0;
    f.store.invalidate(f.tab);
    QCOMPARE(tab, 0);
    drain();
    QCOMPARE(p.heard, 1);
    f.store.invalidate(f.tab); // already initial: nobody hears
    drain();
    QCOMPARE(p.heard, 1);
}

void StoreTest::reloadAfterErrorKeepsErrorShown()
{
    Fixture f;
    f.backend.deferred = true;
    Probe p;
    const auto& s = f.store.watch(f.single, &p, p.counting());
    f.backend.next()->reject(std::make_exception_ptr(AppError("加载失败")));
    QVERIFY(s.hasError());
    f.store.invalidate(f.single);
    // The error stays while the next fetch runs, as an old value would, and goes when that fetch
    // succeeds.
    QVERIFY(s.hasError());
    QVERIFY(s.isReloading());
    f.backend.next()->resolve(3);
    QVERIFY(!s.hasError());
    QCOMPARE(s.value(), 3);
    QVERIFY(s.errorMessage().isEmpty());
}

// value() goes with a failure, as the pages that show the error expect; lastValue() keeps the
// value until a newer one arrives or the query is dropped.
void StoreTest::lastValueSurvivesFailedReloads()
{
    Fixture f;
    f.backend.deferred = true;
    Probe p;
    const auto& s = f.store.watch(f.single, &p, p.counting());
    QVERIFY(s.lastValue() == nullptr);
    f.backend.next()->reject(std::make_exception_ptr(AppError("加载失败")));
    QVERIFY(s.lastValue() == nullptr); // a failed first load has nothing to keep

    f.store.invalidate(f.single);
    f.backend.next()->resolve(3);
    QCOMPARE(*s.lastValue(), 3);

    for (int i = 0; i < 2; ++i) { // a second failure must not lose what the first kept
        f.store.invalidate(f.single);
        f.backend.next()->reject(std::make_exception_ptr(AppError("加载失败")));
        // After a failure value() has nothing to give and valueOrNull() is null, while lastValue()
        // still points at the 3.
        QVERIFY(s.hasError());
        QVERIFY(!s.hasValue());
        QVERIFY(s.valueOrNull() == nullptr);
        QVERIFY(s.lastValue());
        QCOMPARE(*s.lastValue(), 3);
    }

    // A later success replaces the kept value, so the failure after it keeps 4 and not the first
    // 3.
    f.store.invalidate(f.single);
    f.backend.next()->resolve(4);
    QCOMPARE(*s.lastValue(), 4);
    f.store.invalidate(f.single);
    f.backend.next()->reject(std::make_exception_ptr(AppError("加载失败")));
    QCOMPARE(*s.lastValue(), 4);

    f.store.unwatch(f.single, &p);
    f.store.invalidate(f.single); // unwatched: the value is dropped, the kept one with it
    const auto& again = f.store.read(f.single);
    QVERIFY(again.isLoading());
    QVERIFY(again.lastValue() == nullptr);
    f.backend.next()->resolve(5); // no fetch left suspended when the test ends
}

void StoreTest::storeDestroyedWithFetchInFlight()
{
    Backend backend;
    backend.deferred = true;
    QueryDef<int> q{"q", [&backend](Deps&) { return fetchFrom(&backend, 0); }};
    {
        Store store;
        Probe p;
        store.watch(q, &p, p.counting());
        // Starts a second run while the first is still unanswered, so two are in flight when the
        // store goes.
        store.invalidate(q);
    }
    // next() gives null once the queue is empty. The answers wake runs whose store is gone; there
    // is nothing to compare, the test passes by getting through.
    while (auto d = backend.next())
        d->resolve(1);
    drain();
}

void StoreTest::unwatchEndsOneWatch()
{
    Fixture f;
    Probe p;
    int firstCallback = 0;
    f.store.watch(f.family(1), &p, [&firstCallback] { ++firstCallback; });
    // Member and context together identify a watch, so this takes the place of the first callback,
    // and a single unwatch ends it however often it was set.
    f.store.watch(f.family(1), &p, p.counting()); // again: replaces, does not add
    f.store.watch(f.family(1), &p, p.counting());
    f.store.watch(f.family(2), &p, p.counting());
    f.store.unwatch(f.family(1), &p);
    drain();
    f.store.invalidate(f.family);
    QCOMPARE(f.backend.calls[1], 1); // no longer watched: dropped, not fetched
    QCOMPARE(f.backend.calls[2], 2);
    drain();
    // The one callback comes from member 2; a leftover watch on member 1 would add to it.
    QCOMPARE(p.heard, 1);
    QCOMPARE(firstCallback, 0);
}

void StoreTest::failingCallbackIsReportedAndOthersStillHear()
{
    Fixture f;
    QObject broken, page;
    int heard = 0;
    // Watches before the other one does, so that its failure has the chance to come first and get
    // in the way.
    f.store.watch(f.tab, &broken, [] { throw AppError(QStringLiteral("渲染失败")); });
    f.store.watch(f.tab, &page, [&heard] { ++heard; });
    QTest::ignoreMessage(QtWarningMsg, "[Uncaught] 渲染失败");
    f.store.set(f.tab, 1);
    drain();
    QCOMPARE(heard, 1);
}

void StoreTest::supersededRunSubscribesToNothing()
{
    Fixture f;
    f.backend.deferred = true;
    int runs = 0;
    // The first run watches `other`, later runs `tab`.
    QueryDef<int> late{"late", [&](Deps& deps) {
                           ++runs;
                           // The choice is made when a run starts, so the two runs in flight at
                           // the same time are headed for different values.
                           return parkThenWatch(deps, &f.backend, runs == 1 ? &f.other : &f.tab);
                       }};
    QObject page;
    const auto& s = f.store.watch(late, &page, [] {});
    auto older = f.backend.next();
    f.store.invalidate(late);
    auto newer = f.backend.next();
    newer->resolve(10);
    older->resolve(20); // the old run goes on to watch `other`: it must not subscribe
    QCOMPARE(s.value(), 10);
    QCOMPARE(runs, 2);
    drain();
    // A subscription left by the old run would start a third run here.
    f.store.set(f.other, 1);
    drain();
    QCOMPARE(runs, 2);
    f.store.set(f.tab, 1); // the current run's subscription
    drain();
    QCOMPARE(runs, 3);
    f.backend.next()->resolve(30);
    // The 30 from the backend plus the 1 now in the tab.
    QCOMPARE(s.value(), 31);
}

void StoreTest::runOutlivingItsStoreFailsQuietly()
{
    const testsupport::AbandonedOnPurpose abandoned; // `pending` never resumes
    Backend backend;
    backend.deferred = true;
    ValueDef<int> tab{"tab", 0};
    QueryDef<int> q{"q", [&](Deps& deps) { return parkThenWatch(deps, &backend, &tab); }};
    auto store = std::make_unique<Store>();
    // The run starts here and stops at the backend, so it is still waiting when the store goes.
    auto pending = store->load(q);
    store.reset();
    backend.next()->resolve(1); // reads through Deps after the store is gone
    drain();
    QVERIFY(!pending.isReady()); // nobody is woken by a store that no longer exists

    Store bare;
    bool threw = false;
    try {
        // A store that was given no context throws a logic_error when asked for it.
        bare.appContext();
    } catch (const std::logic_error&) {
        threw = true;
    }
    QVERIFY(threw);
}

VARDELO_TEST_MAIN(StoreTest)
#include "store_test.moc"
