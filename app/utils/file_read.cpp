/*
 * Reads a file in one blocking function, which the coroutine runs on Qt's global thread pool.
 */
#include "utils/file_read.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

std::optional<QByteArray> readWholeFileNow(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll reports no failure itself; without this check, partial bytes would pass as the whole
    // file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QCoro::Task<std::optional<QByteArray>> readWholeFile(QString path)
{
    co_return co_await QtConcurrent::run(readWholeFileNow, path);
}
