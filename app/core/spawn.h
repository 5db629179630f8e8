#pragma once
// Detached work. Destroying a QCoro task does not stop it, and an exception thrown by a task
// nobody awaits would be lost (QCoro::connect drops it); spawn() awaits the task, prints any
// failure as "[Uncaught] <error>" and carries on, so nothing escapes into Qt's event loop.
//
//   spawn(this, service.loadSomething(), [this](Result r) { show(r); });
//   spawn(this, notifier.start());          // fire and forget
//
// The continuation runs only while `context` lives; a failure is printed either way.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <exception>
#include <type_traits>

// Prints "[Uncaught] <error>" on the debug console.
APP_EXPORT void reportUncaught(std::exception_ptr error);

namespace spawndetail {

struct NoContinuation {};

template<class T, class F>
QCoro::Task<void> run(QPointer<QObject> context, bool hasContext, QCoro::Task<T> task, F then)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            if constexpr (!std::is_same_v<F, NoContinuation>) {
                if (!hasContext || context)
                    then();
            }
        } else {
            T value = co_await task;
            if constexpr (!std::is_same_v<F, NoContinuation>) {
                if (!hasContext || context) {
                    if constexpr (std::is_invocable_v<F, T>)
                        then(std::move(value));
                    else
                        then();
                }
            }
        }
    } catch (...) {
        reportUncaught(std::current_exception());
    }
}

} // namespace spawndetail

template<class T>
void spawn(QObject* context, QCoro::Task<T> task)
{
    spawndetail::run(QPointer<QObject>(context), context != nullptr, std::move(task),
                     spawndetail::NoContinuation{});
}

template<class T, class F>
void spawn(QObject* context, QCoro::Task<T> task, F then)
{
    spawndetail::run(QPointer<QObject>(context), context != nullptr, std::move(task), std::move(then));
}
