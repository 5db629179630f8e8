/*
 * Stores picture bytes as a new file in a configured folder, or in the user's Pictures folder when
 * none is set. saveImage() picks the folder, reduces the suggested name to a bare file name and
 * hands both to a worker thread, where writeUnique() tries numbered names until one is free. The
 * worker gets copies and touches no member, so the write does not depend on the album object. A
 * save that fails gives an empty optional.
 */
#include "host/plugins/pictures_photo_album.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Writes under a name no other file has; never replaces an existing picture.
std::optional<QString> writeUnique(const QString& folder, const QString& name, const QByteArray& bytes)
{
    if (!QDir().mkpath(folder))
        return std::nullopt;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QDir dir(folder);
    for (int n = 0; n < 10000; ++n) {
        // "a.b.jpg" is tried as it is, then as "a.b (1).jpg", "a.b (2).jpg" and so on.
        const QString candidate = n == 0 ? name : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        const QString path = dir.filePath(candidate);
        QFile file(path);
        // NewOnly: two saves of the same name at once cannot overwrite each other.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only a name clash is worth another number; if nothing has that name, the folder
            // itself refuses the file.
            if (QFileInfo::exists(path))
                continue;
            return std::nullopt;
        }
        // flush() brings out errors still hidden in the buffer, and a half-written picture is
        // removed.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            file.close();
            file.remove();
            return std::nullopt;
        }
        return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    }
    return std::nullopt;
}

} // namespace

PicturesPhotoAlbum::PicturesPhotoAlbum(QString folder) : m_folder(std::move(folder)) {}

QString PicturesPhotoAlbum::sanitizedName(const QString& suggested)
{
    QString name = suggested;
    // With one kind of separator the last section is the file name: "a\b/c.png" gives "c.png".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    static const QRegularExpression reserved(QStringLiteral("[<>:\"|?*\\x00-\\x1f]"));
    name.replace(reserved, QStringLiteral("_"));
    // Windows drops trailing dots and blanks, and a name of only dots means a folder.
    while (!name.isEmpty() && (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))))
        name.chop(1);
    name = name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("IMG_%1.jpg")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")));
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A device name counts with an extension too: "nul.txt" becomes "_nul.txt".
    if (device.match(name).hasMatch())
        name.prepend(QLatin1Char('_'));
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".jpg");
    return name;
}

QCoro::Task<std::optional<QString>> PicturesPhotoAlbum::saveImage(QByteArray bytes, QString suggestedName)
{
    QString folder = m_folder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || bytes.isEmpty())
        co_return std::nullopt;
    const QString name = sanitizedName(suggestedName);
    std::optional<QString> saved = co_await QtConcurrent::run(writeUnique, folder, name, bytes);
    if (!saved)
        qWarning().noquote() << "[PhotoAlbum] could not save" << name << "in" << folder;
    co_return saved;
}
