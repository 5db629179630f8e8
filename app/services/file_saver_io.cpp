/*
 * Writes exported files into a folder and then shows them in the file manager. Both save methods
 * get their path from targetFor, write through a QSaveFile and end in DesktopFileSaver::reveal,
 * which returns the path whatever became of the file manager. The showing itself is done by a
 * FileRevealer, which the constructor lets a caller replace. A failed write gives nullopt and
 * shows nothing.
 */
#include "services/file_saver_io.h"

#include "services/app_context.h"
#include "platform/share_sheet.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QCoro/QCoroProcess>
#include <QCoro/QCoroSignal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

FileRevealer::~FileRevealer() = default;

QStringList explorerSelectArguments(const QString& path)
{
    // Explorer expects backslashes where Qt uses slashes: C:/a/b.pdf becomes C:\a\b.pdf. The
    // switch and the path stay two arguments, so that the quotes QProcess puts around a path with
    // blanks do not enclose the switch as well.
    QString native = path;
    native.replace(u'/', u'\\');
    return {QStringLiteral("/select,"), native};
}

namespace {

QCoro::Task<bool> openFolderOf(QString path)
{
    co_return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
QCoro::Task<bool> showItemsOverDBus(QString path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs, not paths, and a startup id, left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, 5000));
    // A call that has already finished needs no wait. Otherwise the coroutine resumes on the reply
    // or after the 5-second limit, which counts as an error and leads to the folder fallback.
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return !watcher.isError();
}
#endif

} // namespace

QCoro::Task<bool> DesktopFileRevealer::reveal(QString path)
{
#if defined(Q_OS_WIN)
    // Lives in the coroutine's frame, and its destructor kills a child that is still running;
    // hence the wait of up to 10 seconds before returning.
    QProcess explorer;
    const bool started =
        co_await qCoro(explorer).start(QStringLiteral("explorer"), explorerSelectArguments(path));
    if (!started)
        co_return false;
    // Explorer hands the window to the running shell and exits; its exit code says nothing.
    co_await qCoro(explorer).waitForFinished(10000);
    co_return true;
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const bool shown = co_await showItemsOverDBus(path);
    if (shown)
        co_return true;
    co_return co_await openFolderOf(path);
#else
    co_return co_await openFolderOf(path);
#endif
}

QString defaultDownloadsFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        return downloads;
    return AppContext::defaultTempDir();
}

QString safeFileName(const QString& name)
{
    // The steps build on each other: replace characters, collapse dots, trim the ends, then test
    // for device names. "../../q?.pdf" becomes ".._.._q_.pdf", then "._._q_.pdf", and ends as
    // "_._q_.pdf".
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool reserved = c.category() == QChar::Other_Control || u == u'/' || u == u'\\' || u == u':' ||
                              u == u'*' || u == u'?' || u == u'"' || u == u'<' || u == u'>' ||
                              u == u'|';
        out += reserved ? QChar(u'_') : c;
    }
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    out.replace(dots, QStringLiteral("."));
    // Leading dots hide a file; Windows drops trailing dots and blanks.
    while (!out.isEmpty() && (out.front() == u'.' || out.front() == u' '))
        out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == u'.' || out.back() == u' '))
        out.chop(1);
    // A name made of dots and blanks alone, such as "...", has nothing left by now.
    if (out.isEmpty())
        return QStringLiteral("download");
    // Windows opens a device for these names whatever follows the first dot, blanks before
    // the dot ignored ("LPT1 .log").
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|(COM|LPT)[0-9\\x{B9}\\x{B2}\\x{B3}]) *(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    // Tested last, because trimming can uncover a device name: ".con" is "con" by now and becomes
    // "_con". "console.txt" does not match, since only blanks, a dot or the end may follow the
    // device name.
    if (device.match(out).hasMatch())
        out.prepend(u'_');
    return out;
}

DesktopFileSaver::DesktopFileSaver(ShareSheet* shareSheet, QString folder,
                                   std::shared_ptr<FileRevealer> revealer)
    : m_shareSheet(shareSheet),
      m_folder(std::move(folder)),
      m_revealer(revealer ? std::move(revealer) : std::make_shared<DesktopFileRevealer>())
{
}

QString DesktopFileSaver::folder() const
{
    return m_folder.isEmpty() ? defaultDownloadsFolder() : m_folder;
}

std::optional<QString> DesktopFileSaver::targetFor(const QString& fileName) const
{
    const QDir dir(folder());
    if (!QDir().mkpath(dir.absolutePath()))
        return std::nullopt;
    const QString path = dir.absoluteFilePath(safeFileName(fileName));
    // Backstop behind safeFileName: a path whose parent is not exactly the target folder is
    // refused.
    if (QFileInfo(path).absolutePath() != dir.absolutePath())
        return std::nullopt;
    return path;
}

QCoro::Task<QString> DesktopFileSaver::reveal(QString path)
{
    // The file is saved whether or not a file manager can be shown.
    std::shared_ptr<FileRevealer> revealer = m_revealer;
    bool revealed = false;
    // The local shared_ptr keeps the revealer alive across the await, and no member is used
    // afterwards. An exception counts as not revealed, so it cannot turn a finished save into a
    // failure.
    try {
        revealed = co_await revealer->reveal(path);
    } catch (...) {
        revealed = false;
    }
    if (!revealed)
        qInfo().noquote() << "[FileSaver] 已保存，但无法打开文件管理器:" << path;
    co_return path;
}

QCoro::Task<std::optional<QString>> DesktopFileSaver::saveBytes(QByteArray bytes, QString fileName)
{
    const std::optional<QString> path = targetFor(fileName);
    if (!path)
        co_return std::nullopt;
    QSaveFile file(*path);
    // QSaveFile writes to a temporary file, and commit() puts it in place of the target. A failed
    // open, a short write or a failed commit therefore leaves an existing file of that name as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning().noquote() << "[FileSaver] 写入失败:" << *path << file.errorString();
        co_return std::nullopt;
    }
    co_return co_await reveal(*path);
}

QCoro::Task<std::optional<QString>> DesktopFileSaver::saveFile(QString sourcePath, QString fileName)
{
    const std::optional<QString> path = targetFor(fileName);
    if (!path)
        co_return std::nullopt;
    QFile source(sourcePath);
    QSaveFile file(*path);
    bool written = source.open(QIODevice::ReadOnly) && file.open(QIODevice::WriteOnly);
    // Piece by piece: a large download never sits whole in memory.
    while (written && !source.atEnd()) {
        const QByteArray piece = source.read(1024 * 1024);
        // An empty piece before the end means a read error; without this test the loop would not
        // end. A source of 2.5 MiB arrives as pieces of 1, 1 and 0.5 MiB, while an empty one skips
        // the loop and is committed as an empty file.
        written = !piece.isEmpty() && file.write(piece) == piece.size();
    }
    // Returning without commit() makes QSaveFile discard what was written so far.
    if (!written || !file.commit()) {
        qWarning().noquote() << "[FileSaver] 写入失败:" << *path << file.errorString();
        co_return std::nullopt;
    }
    co_return co_await reveal(*path);
}

QCoro::Task<bool> DesktopFileSaver::shareFile(QString path, QString text)
{
    if (!m_shareSheet)
        co_return false;
    ShareSheet* sheet = m_shareSheet;
    // A named local, so the list lives in the coroutine's frame until the share has ended.
    QStringList files{path};
    try {
        co_return co_await sheet->shareFiles(files, text);
    } catch (...) {
        co_return false;
    }
}

std::unique_ptr<FileSaverIO> createFileSaver(ShareSheet* shareSheet)
{
    return std::make_unique<DesktopFileSaver>(shareSheet);
}
