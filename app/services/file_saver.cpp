/*
 * Holds the program's file saver, which init must install before instance() is called, and gives
 * FileSaverIO a fallback for files already on disk.
 */
#include "services/file_saver.h"

#include "core/app_error.h"

#include <QFile>

FileSaverIO::~FileSaverIO() = default;

QCoro::Task<std::optional<QString>> FileSaverIO::saveFile(QString sourcePath, QString fileName)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    QByteArray bytes = source.readAll();
    // Closed before the await, so the source is not held open while saveBytes is suspended.
    source.close();
    co_return co_await saveBytes(std::move(bytes), std::move(fileName));
}

void FileSaver::init(std::unique_ptr<FileSaverIO> io)
{
    m_io = std::move(io);
}

FileSaverIO& FileSaver::instance() const
{
    return require(m_io.get());
}

FileSaverIO& FileSaver::require(FileSaverIO* io)
{
    if (!io)
        throw AppError(QStringLiteral("FileSaver not initialized. Call FileSaver.init() in main."));
    return *io;
}
