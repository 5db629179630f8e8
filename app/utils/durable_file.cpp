#include "utils/durable_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The rename itself lives in the folder's entry list: sync that too.
void syncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
    | QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kOwnerFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

} // namespace

bool makePrivateFolder(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Each missing level is made with its final permissions: never a moment readable by others.
    QStringList missing;
    QString level = absolute;
    while (!QFileInfo(level).exists()) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).absolutePath();
        if (parent == level)
            break;
        level = parent;
    }
    for (const QString& folder : std::as_const(missing)) {
        if (!QDir().mkdir(folder, kOwnerFolder) && !QFileInfo(folder).isDir())
            return false;
    }
    if (!QFileInfo(absolute).isDir())
        return false;
    // A folder an older version made 0755: it holds the same private files.
    QFile::setPermissions(absolute, kOwnerFolder);
    return true;
}

bool writeFileDurably(const QString& path, const QByteArray& bytes, FileAccess access)
{
    const QString folder = QFileInfo(path).absolutePath();
    const bool owned = access == FileAccess::OwnerOnly;
    if (owned ? !makePrivateFolder(folder) : !QDir().mkpath(folder))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file, so the renamed result never exists with wider rights.
    if (owned && !file.setPermissions(kOwnerFile)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
#endif
    // commit() syncs as well (the only sync on Windows) before it renames.
    if (!file.commit())
        return false;
    syncFolder(folder);
    return true;
}
