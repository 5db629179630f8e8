#pragma once
// Putting files on the user's disk: the interface every export goes through.
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class APP_EXPORT FileSaverIO {
public:
    virtual ~FileSaverIO();
    // Writes the bytes into the Downloads folder (an existing file of that name is replaced) and
    // shows it in the file manager. The saved path, or nullopt when the file could not be written;
    // a file manager that cannot be opened does not make a written file a failure.
    virtual QCoro::Task<std::optional<QString>> saveBytes(QByteArray bytes, QString fileName) = 0;
    // The same for a file already on disk (a download streamed there): copied into the folder
    // piece by piece, never whole in memory. Here: read whole and handed to saveBytes.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString sourcePath, QString fileName);
    // Offers a saved file with a text to the system share sheet; false, quietly, where there is none.
    virtual QCoro::Task<bool> shareFile(QString path, QString text) = 0;
};

// The program's one file saver, installed at start-up.
class APP_EXPORT FileSaver {
public:
    void init(std::unique_ptr<FileSaverIO> io);
    bool isSet() const { return m_io != nullptr; }
    // Null when unset; for holders of a pointer that check at the time of use.
    FileSaverIO* get() const { return m_io.get(); }
    // Throws AppError when nothing was installed (a start-up fault).
    FileSaverIO& instance() const;
    // Same check for a saver handed around by pointer.
    static FileSaverIO& require(FileSaverIO* io);

private:
    std::unique_ptr<FileSaverIO> m_io;
};
