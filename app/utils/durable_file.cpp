#include "utils/durable_file.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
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

FolderOwnerProbe& folderOwnerProbe()
{
    static FolderOwnerProbe probe;
    return probe;
}

#ifdef Q_OS_UNIX
// Who owns the entry itself (a link included, not what it leads to) and what it leads to;
// none for either that cannot be looked at.
struct FolderOwners {
    std::optional<uint> entry;
    std::optional<uint> target;
};

FolderOwners folderOwners(const QString& path)
{
    FolderOwners out;
    if (const FolderOwnerProbe& probe = folderOwnerProbe()) {
        if (const std::optional<uint> faked = probe(path)) {
            out.entry = faked;
            out.target = faked;
            return out;
        }
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0)
        out.entry = uint(st.st_uid);
    if (::stat(native.constData(), &st) == 0)
        out.target = uint(st.st_uid);
    return out;
}

// The folder must be this user's; a folder above it this user's or the system's (/, /tmp).
bool trustedFolder(const QString& path, bool isTheFolder)
{
    const uint me = uint(::geteuid());
    const FolderOwners owners = folderOwners(path);
    const auto fine = [&](const std::optional<uint>& owner) {
        return owner && (*owner == me || (!isTheFolder && *owner == 0));
    };
    // A link someone else made may lead anywhere, even into this user's own folders.
    return fine(owners.target) && owners.entry && (*owners.entry == me || *owners.entry == 0);
}
#endif

bool refuseFolder(const QString& text, QString* problem)
{
    qWarning().noquote() << QStringLiteral("[Files] ") + text;
    if (problem)
        *problem = text;
    return false;
}

} // namespace

void setFolderOwnerProbe(FolderOwnerProbe probe)
{
    folderOwnerProbe() = std::move(probe);
}

bool makePrivateFolder(const QString& path, QString* problem)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString shown = QDir::toNativeSeparators(absolute);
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
#ifdef Q_OS_UNIX
    // What exists already must not be in another user's hands, from the folder up to the root.
    for (QString above = level;; above = QFileInfo(above).absolutePath()) {
        if (!trustedFolder(above, above == absolute))
            return refuseFolder(QStringLiteral("文件夹 %1 属于其他用户，为保护数据已拒绝使用")
                              .arg(QDir::toNativeSeparators(above)),
                          problem);
        if (QFileInfo(above).absolutePath() == above)
            break;
    }
#endif
    for (const QString& folder : std::as_const(missing)) {
        if (!QDir().mkdir(folder, kOwnerFolder) && !QFileInfo(folder).isDir())
            return refuseFolder(QStringLiteral("无法创建文件夹：%1").arg(shown), problem);
    }
    if (!QFileInfo(absolute).isDir())
        return refuseFolder(QStringLiteral("无法创建文件夹：%1").arg(shown), problem);
#ifdef Q_OS_UNIX
    // Made meanwhile by someone else (a race in a shared folder) is still someone else's.
    if (!missing.isEmpty() && !trustedFolder(absolute, true))
        return refuseFolder(QStringLiteral("文件夹 %1 属于其他用户，为保护数据已拒绝使用").arg(shown), problem);
#endif
    // A folder an older version made 0755: it holds the same private files.
    if (!QFile::setPermissions(absolute, kOwnerFolder))
        return refuseFolder(QStringLiteral("无法设置文件夹权限：%1").arg(shown), problem);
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
