/*
 * Checks the pieces that sit around the store: tracked actions, error text, spawned tasks, the
 * registry of realtime keys, and the store's hooks for reset and realtime events. Slow work is
 * played by a Deferred that a small coroutine awaits, so a test makes the call, looks at the state
 * in between, then resolves or rejects by hand. Store callbacks arrive on a later turn of the
 * event loop, so a test must let the loop run before it counts them. The _data functions feed
 * their rows to the test of the same name.
 */
#include "support/test_main.h"

#include "core/spawn.h"
#include "core/store_helpers.h"
#include "state/action_state.h"
#include "state/keyed_watch.h"
#include "state/realtime_family_registry.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace storetest;

namespace {

// Calls of mutate() wait on the one reply, so a test makes a single call per instance and answers
// it once.
class TestActions : public Actions {
    Q_OBJECT
public:
    explicit TestActions(ActionState initial = ActionState::done()) : Actions(std::move(initial)) {}
    Deferred<int> reply;
    QList<ActionState::Kind> seen;

    // Not a coroutine itself: it hands the waiting task to track(), which has set the state to
    // Busy by the time this returns and moves it to Done or Failed when the reply comes.
    QCoro::Task<int> mutate() { return track(waitReply(&reply)); }

private:
    static QCoro::Task<int> waitReply(Deferred<int>* d)
    {
        int v = co_await *d;
        co_return v;
    }
};

QCoro::Task<int> answerLater(Deferred<int>* d)
{
    int v = co_await *d;
    co_return v;
}

QCoro::Task<void> failNow()
{
    throw AppError(QStringLiteral("保存失败"));
    // Never reached, but a co_return is what makes this a coroutine. Without it the function would
    // throw straight at its caller instead of returning a task that holds the failure.
    co_return;
}

} // namespace

class StorePartsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void actionsGoBusyThenDoneOrFailedAndRethrow();
    void failureTextDropsALeadingException_data();
    void failureTextDropsALeadingException();
    void objectDefForwardsActionsChanges();
    void spawnPrintsUncaughtAndRunsContinuationWhileContextLives();
    void registryRuleOfSixty_data();
    void registryRuleOfSixty();
    void registryRefreshesOnlyRegisteredLiveMembers();
    void userScopedResetFollowsRegistrationOrder();
    void realtimeHandlersRunInOrderAndSurviveAFailure();
    void followingAFamilyMemberMovesTheWatch();
};

void StorePartsTest::actionsGoBusyThenDoneOrFailedAndRethrow()
{
    TestActions actions;
    // The slot reads the kind at the moment of the signal, so the list keeps the passing Busy as
    // well as the end state. The initial Done is not in it, because nothing was connected yet
    // during construction.
    connect(&actions, &Actions::changed, &actions, [&] { actions.seen.append(actions.state().kind()); });
    QVERIFY(actions.state().isDone()); // the usual initial state

    auto ok = actions.mutate();
    QVERIFY(actions.state().isBusy());
    actions.reply.resolve(7);
    QCOMPARE(QCoro::waitFor(ok), 7);
    QVERIFY(actions.state().isDone());

    TestActions failing(ActionState::busy()); // a Part may ask for another initial state
    QVERIFY(failing.state().isBusy());
    auto bad = failing.mutate();
    failing.reply.reject(std::make_exception_ptr(AppError(QStringLiteral("验收失败"))));
    // outcomeOf() turns the exception of the task into a value, so the test can compare the very
    // object that was thrown with the one the state holds.
    const auto out = outcomeOf(std::move(bad));
    QVERIFY(out.error);
    QCOMPARE(errorText(out.error), QString("验收失败"));
    QVERIFY(failing.state().isFailed());
    QCOMPARE(failing.state().errorMessage(), QString("验收失败"));
    QVERIFY(failing.state().errorAs<AppError>() == exceptionAs<AppError>(out.error)); // the same object

    QVERIFY(actions.seen == (QList<ActionState::Kind>{ActionState::Kind::Busy, ActionState::Kind::Done}));
}

// The rule behind the rows: one leading "Exception: " goes and the rest stays as it is.
// "Exception: Exception: 超时" loses its first eleven characters and keeps the second prefix. A
// message that is empty after the cut stays empty; the fixed text for unknown errors is for things
// that carry no message.
void StorePartsTest::failureTextDropsALeadingException_data()
{
    QTest::addColumn<int>("kind"); // 0 AppError, 1 another std::exception, 2 not a std::exception
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("server's message") << 0 << "Exception: 今日已中检" << "今日已中检";
    QTest::newRow("lower layer's") << 1 << "Exception: 超时" << "超时";
    QTest::newRow("plain") << 0 << "验收失败" << "验收失败";
    QTest::newRow("only at the start") << 0 << "提交失败: Exception: 超时" << "提交失败: Exception: 超时";
    QTest::newRow("once") << 0 << "Exception: Exception: 超时" << "Exception: 超时";
    QTest::newRow("no message") << 0 << "Exception: " << "";
    QTest::newRow("unknown") << 2 << "" << "未知错误";
}

void StorePartsTest::failureTextDropsALeadingException()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // An exception_ptr can hold all three kinds, even the plain int, which has no what() to ask.
    std::exception_ptr error;
    if (kind == 0)
        error = std::make_exception_ptr(AppError(message));
    else if (kind == 1)
        error = std::make_exception_ptr(std::runtime_error(message.toStdString()));
    else
        error = std::make_exception_ptr(42);
    QCOMPARE(errorText(error), shown);

    // What a page shows of a failed action or query is the same text.
    TestActions actions;
    auto failed = actions.mutate();
    actions.reply.reject(error);
    (void)outcomeOf(std::move(failed));
    QCOMPARE(actions.state().errorMessage(), shown);
    QCOMPARE(QueryState<int>::ofError(error).errorMessage(), shown);
}

void StorePartsTest::objectDefForwardsActionsChanges()
{
    ObjectDef<TestActions> actionsProvider{"actionsProvider", [](Deps&) { return std::make_unique<TestActions>(); }};
    Store store;
    QObject page;
    int heard = 0;
    // watch() hands back the object that the lambda made and follows its changed() from here on.
    // It must come before mutate(), or Busy would pass unheard.
    auto& actions = store.watch(actionsProvider, &page, [&] { ++heard; });
    auto task = actions.mutate();
    actions.reply.resolve(1);
    QCoro::waitFor(task);
    settle();
    QCOMPARE(heard, 1); // busy and done within one turn: heard once, after it settled
    QVERIFY(store.read(actionsProvider).state().isDone());
}

void StorePartsTest::spawnPrintsUncaughtAndRunsContinuationWhileContextLives()
{
    // Set before the spawn, since failNow() fails without suspending. QTest also fails the test if
    // an expected message does not arrive.
    QTest::ignoreMessage(QtWarningMsg, "[Uncaught] 保存失败");
    QObject context;
    spawn(&context, failNow());

    int got = 0;
    Deferred<int> d1, d2;
    spawn(&context, answerLater(&d1), [&](int v) { got = v; });
    auto* gone = new QObject;
    // d2 is resolved last, so a continuation that outlived its context would leave 600 in got. The
    // 5 checked below shows it went with the deleted object.
    spawn(gone, answerLater(&d2), [&](int v) { got = v * 100; });
    delete gone;
    d1.resolve(5);
    d2.resolve(6);
    QCOMPARE(got, 5);

    // A continuation that throws is reported too, not passed to Qt.
    QTest::ignoreMessage(QtWarningMsg, "[Uncaught] 界面出错");
    Deferred<int> d3;
    spawn(&context, answerLater(&d3), [](int) { throw AppError(QStringLiteral("界面出错")); });
    d3.resolve(1);
}

// A registration that finds sixty keys empties the set first and then adds its key, without asking
// whether the key is known. So 1 to 60 and then 5 leaves just 5, while 1 to 59 and then 5 changes
// nothing. In the last row 61 empties the set, 62 joins it, and the second 61 is a duplicate. Keys
// keep the order of their first registration.
void StorePartsTest::registryRuleOfSixty_data()
{
    QTest::addColumn<QList<int>>("registered");
    QTest::addColumn<QList<int>>("expected");
    QList<int> sixty;
    for (int i = 1; i <= 60; ++i)
        sixty.append(i);
    QList<int> fiftyNine = sixty.mid(0, 59);
    QTest::newRow("a key is added once") << QList<int>{3, 1, 3, 2, 1} << QList<int>{3, 1, 2};
    QTest::newRow("sixty keys are kept") << sixty << sixty;
    QTest::newRow("the 61st empties the set first") << (sixty + QList<int>{61}) << QList<int>{61};
    QTest::newRow("at sixty, even a known key empties it") << (sixty + QList<int>{5}) << QList<int>{5};
    QTest::newRow("below sixty a known key changes nothing") << (fiftyNine + QList<int>{5}) << fiftyNine;
    QTest::newRow("filling again after emptying") << (sixty + QList<int>{61, 62, 61}) << QList<int>{61, 62};
}

void StorePartsTest::registryRuleOfSixty()
{
    QFETCH(QList<int>, registered);
    QFETCH(QList<int>, expected);
    QueryFamilyDef<int, int> family{"family", [](Deps&, int k) -> QCoro::Task<int> { co_return k; }};
    QueryFamilyDef<int, int> other{"other", [](Deps&, int k) -> QCoro::Task<int> { co_return k; }};
    RealtimeFamilyRegistry registry;
    // Registered first, so a row that empties the set of the family would take this key along if
    // the two shared one.
    registry.registerKey(other, 1);
    for (int key : registered)
        registry.registerKey(family, key);
    QCOMPARE(registry.keys(family), expected);
    QCOMPARE(registry.keys(other), QList<int>{1}); // each family has its own set
}

void StorePartsTest::registryRefreshesOnlyRegisteredLiveMembers()
{
    using Status = std::optional<QString>; // text or none, as most registered families have
    Backend backend;
    // The lambda refers to orders while orders is still being built, but uses it only when a
    // member is fetched. A fetch registers its own key and is counted under the length of the
    // text, or -1 for none: "repairing" counts under 9, the empty text under 0.
    QueryFamilyDef<Status, int> orders{"orders", [&backend, &orders](Deps& deps, Status status) {
                                           deps.read(realtimeFamilyRegistryProvider).registerKey(orders, status);
                                           return fetchFrom(&backend, status ? int(status->size()) : -1);
                                       }};
    Store store;
    QObject page;
    store.watch(orders(std::nullopt), &page, [] {});
    store.watch(orders(QString("repairing")), &page, [] {});
    store.read(orders(QString(""))); // the empty text is not "none"
    auto& registry = store.read(realtimeFamilyRegistryProvider);
    QVERIFY(registry.keys(orders) == (QList<Status>{std::nullopt, QString("repairing"), QString("")}));
    // Four letters long, so a fetch for it would show up under 4 below.
    registry.registerKey(orders, QString("gone")); // a key whose member the store does not hold

    registry.invalidateRegistered(store, orders);
    QCOMPARE(backend.calls[-1], 2);
    QCOMPARE(backend.calls[9], 2);
    QCOMPARE(backend.calls[0], 1); // unwatched: dropped, fetched when next read
    QCOMPARE(backend.calls.count(4), size_t(0));
    // The dropped member is still held, and "gone" was not created, so the count stays 3.
    QCOMPARE(store.members(orders).size(), 3);

    // A second store has a registry of its own.
    Store other;
    QVERIFY(other.read(realtimeFamilyRegistryProvider).keys(orders).isEmpty());
}

// The watches start as a, b1, b2, but b is registered before a. The expected b1, b2, a can
// therefore come only from the registration order, with the members of a family together.
void StorePartsTest::userScopedResetFollowsRegistrationOrder()
{
    QStringList order;
    QueryDef<int> a{"aProvider", [&order](Deps&) -> QCoro::Task<int> {
                        order.append("a");
                        co_return 1;
                    }};
    QueryFamilyDef<int, int> b{"bProvider", [&order](Deps&, int k) -> QCoro::Task<int> {
                                   order.append("b" + QString::number(k));
                                   co_return k;
                               }};
    ValueDef<int> tab{"shellTabProvider", 0};
    Store store;
    store.hooks().addUserScoped(b);
    store.hooks().addUserScoped(a);
    QCOMPARE(store.hooks().userScopedNames(), (QStringList{"bProvider", "aProvider"}));

    QObject page;
    store.watch(a, &page, [] {});
    store.watch(b(1), &page, [] {});
    store.watch(b(2), &page, [] {});
    store.set(tab, 3);
    // Forgets the fetches that the watches caused, so the list holds just the re-runs of the
    // reset.
    order.clear();
    store.hooks().resetUserScoped(store);
    QCOMPARE(order, (QStringList{"b1", "b2", "a"}));
    QCOMPARE(store.read(tab), 3); // not registered: kept
}

void StorePartsTest::realtimeHandlersRunInOrderAndSurviveAFailure()
{
    Store store;
    QStringList ran;
    store.hooks().onRealtime("order_updated", [&](const Json& data, Store&) {
        ran.append("repair:" + QString::number(data.at("orderId").get<int>()));
    });
    store.hooks().onRealtime("parts_updated", [&](const Json&, Store&) { ran.append("parts"); });
    store.hooks().onRealtime("order_updated", [&](const Json&, Store&) {
        // Noted before the throw, so the list shows that this handler had its turn.
        ran.append("external");
        throw AppError("bad");
    });
    store.hooks().onRealtime("order_updated", [&](const Json&, Store& s) {
        QCOMPARE(&s, &store);
        ran.append("admin");
    });
    QCOMPARE(store.hooks().realtimeEvents(), (QStringList{"order_updated", "parts_updated"}));

    // The failure must reach the caller, but after the remaining handlers: "admin" in the list
    // shows that dispatching did not stop at the throw.
    bool threw = false;
    try {
        store.hooks().dispatchRealtime("order_updated", Json{{"orderId", 9}}, store);
    } catch (const AppError&) {
        threw = true;
    }
    QVERIFY(threw);
    QCOMPARE(ran, (QStringList{"repair:9", "external", "admin"}));
    // An event that has no handler gives false.
    QVERIFY(!store.hooks().dispatchRealtime("duty_updated", Json::object(), store));
}

void StorePartsTest::followingAFamilyMemberMovesTheWatch()
{
    QueryFamilyDef<int, int> report{"report", [](Deps&, int k) -> QCoro::Task<int> { co_return k; }};
    Store store;
    QObject page;
    // Callbacks come on the event loop's next turn.
    const auto drain = [] { QCoreApplication::processEvents(); };
    // Holds the key followed now, empty at first. The helper updates it, so the same variable must
    // go into each call.
    std::optional<int> watched;
    int calls = 0;
    const auto follow = [&](int key) { watchFamilyMember(store, report, watched, key, &page, [&calls] { ++calls; }); };

    follow(1);
    QCOMPARE(watched, std::optional<int>(1));
    store.invalidate(report(1));
    drain();
    QVERIFY(calls > 0);

    // Another key: the old member no longer calls back, the new one does.
    follow(2);
    QCOMPARE(watched, std::optional<int>(2));
    calls = 0;
    // Member 1 has lost its only watch, so a callback here would mean the old watch was left
    // behind.
    store.invalidate(report(1));
    drain();
    QCOMPARE(calls, 0);
    store.invalidate(report(2));
    drain();
    QVERIFY(calls > 0);

    // The same key again keeps its watch.
    follow(2);
    // The kept watch must still be live, not just remembered in watched.
    calls = 0;
    store.invalidate(report(2));
    drain();
    QVERIFY(calls > 0);
}

VARDELO_TEST_MAIN(StorePartsTest)
#include "store_parts_test.moc"
