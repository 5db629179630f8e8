#pragma once
// A whole local file read off the UI thread (the photos and videos a form attaches).
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The file's bytes, read on a worker; none when it cannot be opened or reading fails.
APP_EXPORT QCoro::Task<std::optional<QByteArray>> readWholeFile(QString path);
// The same on the calling thread, for work that already runs on a worker.
APP_EXPORT std::optional<QByteArray> readWholeFileNow(const QString& path);
