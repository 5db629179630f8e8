#pragma once
// Running a task to its end in a test: its value, or the text of the error it fails with.
#include "core/app_error.h"
#include "support/wait.h"

#include <QFile>

namespace filestest {

template <typename T>
T run(QCoro::Task<T> task)
{
    auto out = testsupport::outcomeOf(std::move(task));
    if (out.error)
        std::rethrow_exception(out.error);
    return std::move(*out.value);
}

// The user-facing text of the failure; empty when the task succeeds.
template <typename T>
QString failure(QCoro::Task<T> task)
{
    auto out = testsupport::outcomeOf(std::move(task));
    return out.error ? errorText(out.error) : QString();
}

// A file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace filestest
