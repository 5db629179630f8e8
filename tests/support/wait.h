#pragma once
// Waiting for a task in a test, failure included. QCoro::waitFor never returns from a task
// that throws (QCoro 0.8 leaves its nested event loop running), so a test that expects a
// failure waits with outcomeOf() instead:
//
//   auto out = testsupport::outcomeOf(store.fetch(myOrdersProvider));
//   QVERIFY(out.error);
//   QCOMPARE(errorText(out.error), QString("加载失败"));
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <source_location>
#include <type_traits>

class AppContext;
class FakeServer;
class QObject;

namespace testsupport {

// Lets the requests still under way below `root` (or on the context's connection) finish while
// the fake server still answers, and the code awaiting them run to its end (thread-pool work
// included), before a fixture takes the context down; what still runs after timeoutMs (a
// request the test left hanging) is aborted and its awaiting code ends too. A request the
// context took with it would never resume its awaiting coroutine, whose frame leak checking
// (scripts/test --sanitize) reports.
void finishRequests(QObject* root, int timeoutMs = 2000);
void finishRequests(AppContext& context, int timeoutMs = 2000);
// Runs the event loop until nothing has run below the context's transport for a few turns in a
// row: every request under way has its answer and what the answers started has run. For a check
// that a step caused nothing more, without waiting a fixed time. False when still busy after
// timeoutMs (a request the test holds or left hanging).
bool quiet(AppContext& context, int timeoutMs = 5000);
// The requests on the context's transport that have not had their answer yet.
int runningRequests(AppContext& context);
// Workers the test keeps busy on purpose (a picked file whose reading waits for the test, see
// HeldPicture): settle() and quiet() leave them out, as they leave out answers the server holds.
// holdWorker(+1) once the worker is caught, holdWorker(-1) once it is let go.
void holdWorker(int delta);
int heldWorkers();
// Runs the event loop until a test may look at what the program shows: every request the
// program made has its answer (a failed read the transport sends again included) and the
// program has taken it, and what the answers caused has run
// (posted calls, zero timers and deferred deletes, the store's notifications among them; work
// on the thread pool). Only answers the test holds on purpose stay out (a gate still closed, a
// hang, an answer without end, see FakeServer::heldAnswers; a worker held, see holdWorker). The test worlds settle this way
// after every step that asks the server (PageWorld::settle). When not there after timeoutMs:
// false, a warning naming what is still open, and a failure of the running test at `where`
// (the caller), whether or not the caller looks at the answer: a test never goes on to look at
// a page that is still busy, nor waits out the time in silence.
bool settle(const FakeServer& server, AppContext& context, int timeoutMs = 10000,
            std::source_location where = std::source_location::current());
// The same without the failure, for a test of settling itself.
bool trySettle(const FakeServer& server, AppContext& context, int timeoutMs);

template<class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template<>
struct Outcome<void> {
    bool done = false;
    std::exception_ptr error;
};

template<class T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> out;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out.done = true;
        } else {
            T v = co_await task;
            out.value = std::move(v);
        }
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

template<class T>
Outcome<T> outcomeOf(QCoro::Task<T> task)
{
    return QCoro::waitFor(capture(std::move(task)));
}

} // namespace testsupport
