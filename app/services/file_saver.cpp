#include "services/file_saver.h"

#include "core/app_error.h"

FileSaverIO::~FileSaverIO() = default;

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
