#pragma once
// The desktop file saver: the Downloads folder, the file manager, no share sheet.
#include "app_export.h"
#include "services/file_saver.h"

#include <QStringList>

class ShareSheet;

// Shows a saved file in the system's file manager. True when the file manager was reached.
class APP_EXPORT FileRevealer {
public:
    virtual ~FileRevealer();
    virtual QCoro::Task<bool> reveal(QString path) = 0;
};

// Windows: Explorer with the file selected. Linux: the freedesktop FileManager1 service over
// D-Bus, else the folder opened in the default file manager.
class APP_EXPORT DesktopFileRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString path) override;
};

class APP_EXPORT DesktopFileSaver : public FileSaverIO {
public:
    // folder empty: the user's Downloads folder. Null revealer: a DesktopFileRevealer.
    explicit DesktopFileSaver(ShareSheet* shareSheet = nullptr, QString folder = {},
                              std::shared_ptr<FileRevealer> revealer = {});
    QCoro::Task<std::optional<QString>> saveBytes(QByteArray bytes, QString fileName) override;
    QCoro::Task<std::optional<QString>> saveFile(QString sourcePath, QString fileName) override;
    QCoro::Task<bool> shareFile(QString path, QString text) override;
    QString folder() const;

private:
    // Where fileName goes in the folder (made when missing); none when it cannot be.
    std::optional<QString> targetFor(const QString& fileName) const;
    // Shows the saved file; a file manager that cannot be reached is only logged.
    QCoro::Task<QString> reveal(QString path);

    ShareSheet* m_shareSheet;
    QString m_folder;
    std::shared_ptr<FileRevealer> m_revealer;
};

APP_EXPORT std::unique_ptr<FileSaverIO> createFileSaver(ShareSheet* shareSheet);

// The user's Downloads folder; where the system names none, the program's temporary folder.
APP_EXPORT QString defaultDownloadsFolder();

// A file name that stays a single entry of the target folder: no separators, no "..", none of
// the characters Windows refuses, no device names, never empty. Ordinary names pass unchanged.
APP_EXPORT QString safeFileName(const QString& name);

// Explorer's arguments for showing one file selected; passed as a list, never through a shell.
APP_EXPORT QStringList explorerSelectArguments(const QString& path);
