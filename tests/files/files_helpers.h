#pragma once
// QCoro::waitFor loses an exception thrown by the task (its loop would never end); this runs a
// task to its end and rethrows what it threw.
#include "core/app_error.h"

#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

namespace filestest {

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T>* out, std::exception_ptr* error)
{
    try {
        T value = co_await task;
        out->emplace(std::move(value));
    } catch (...) {
        *error = std::current_exception();
    }
}

template <typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::exception_ptr error;
    QCoro::waitFor(capture(std::move(task), &out, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

// The message of the AppError the task fails with; empty when it succeeds.
template <typename T>
QString failure(QCoro::Task<T> task)
{
    try {
        run(std::move(task));
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

} // namespace filestest
