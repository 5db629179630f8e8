#pragma once
// Detached work. Destroying a QCoro task does not stop it, and an exception thrown by a task
// nobody awaits would be lost (QCoro::connect drops it); spawn() awaits the task, prints any
// failure as "[Uncaught] <error>" and carries on, so nothing escapes into Qt's event loop.
//
//   spawn(this, service.loadSomething(), [this](Result r) { show(r); });
//   spawn(this, notifier.start());          // fire and forget
//
// The continuation runs only while `context` lives; a failure is printed either way.
//
// Work spawned from inside a WorkHolder (an overlay entry, or any widget in one) is held by it
// until the work has ended: a dialog whose request runs stays open however the dialog sent it.
#include "app_export.h"
#include "core/work_holder.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <type_traits>

// Prints "[Uncaught] <error>" on the debug console.
APP_EXPORT void reportUncaught(std::exception_ptr error);

namespace spawndetail {

// The nearest holder from `context` up that took the work; null when none did.
APP_EXPORT QPointer<QObject> holdFor(QObject* context);
APP_EXPORT void release(const QPointer<QObject>& holder);

// Released when the work has ended (end()), or else with the frame that keeps it.
class Hold {
public:
    explicit Hold(QObject* context) : m_holder(holdFor(context)) {}
    ~Hold() { end(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    void end()
    {
        release(m_holder);
        m_holder.clear();
    }

private:
    QPointer<QObject> m_holder;
};

// The continuation arrives type-erased: a coroutine frame that held the caller's lambda itself
// (a type without linkage) draws GCC's -Wsubobject-linkage once the caller's file is compiled
// in a batch.
template<class T>
struct Then {
    using type = std::function<void(T)>;
};
template<>
struct Then<void> {
    using type = std::function<void()>;
};

template<class T>
QCoro::Task<void> run(QPointer<QObject> context, bool hasContext, QCoro::Task<T> task, typename Then<T>::type then)
{
    Hold hold(context.data());
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            if (then && (!hasContext || context))
                then();
        } else {
            T value = co_await task;
            if (then && (!hasContext || context))
                then(std::move(value));
        }
    } catch (...) {
        reportUncaught(std::current_exception());
    }
    hold.end();
}

} // namespace spawndetail

template<class T>
void spawn(QObject* context, QCoro::Task<T> task)
{
    spawndetail::run<T>(QPointer<QObject>(context), context != nullptr, std::move(task), {});
}

// `then` takes the task's value, or nothing (the value is then dropped).
template<class T, class F>
void spawn(QObject* context, QCoro::Task<T> task, F then)
{
    typename spawndetail::Then<T>::type next;
    if constexpr (std::is_void_v<T> || std::is_invocable_v<F, T>)
        next = std::move(then);
    else
        next = [then = std::move(then)](T) mutable { then(); };
    spawndetail::run<T>(QPointer<QObject>(context), context != nullptr, std::move(task), std::move(next));
}
