/*
 * Writes icon bytes below the working folder and returns the file's path, or throws.
 */
#include "utils/save_icon_io.h"

#include "core/app_error.h"
#include "utils/durable_file.h"

#include <QDebug>
#include <QDir>

QString saveIconBytes(const QByteArray& bytes)
{
    // Resolved against the process's current folder, so starting the program elsewhere moves the
    // output.
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("assets/icon"));
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("app_icon_1024.png"));
    if (!writeFileDurably(path, bytes))
        throw AppError(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(path)));
    qInfo().noquote() << QStringLiteral("Icon saved to ") + QDir::toNativeSeparators(path);
    return path;
}
