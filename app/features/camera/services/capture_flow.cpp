/*
 * Names, writes and lists the camera section's files and holds the list of scanned pages. New
 * outputs get their path from claimPath(), while saveGenerated() and saveEdited() share save(),
 * which writes the file and then raises the library revision. Each scan operation changes a copy
 * of the page list and hands it to publish(), so listeners get finished lists. A page is found
 * again by its rawPath, because its place in the list and its shown image may change while it is
 * being processed.
 */
#include "features/camera/services/capture_flow.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "native_camera/native_tools.h"
#include "utils/durable_file.h"
#include "utils/file_read.h"
#include "utils/time_fmt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace {

// The folder, created with its parents; what it creates only the user may open (photos,
// captures and scans waiting to be kept are the user's own).
QString ensureFolder(const QString& path)
{
    QString problem;
    if (!makePrivateFolder(path, &problem))
        throw AppError(problem);
    return path;
}

QString joined(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

bool isListedMedia(const QString& path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".mp4"))
        || lower.endsWith(QLatin1String(".mov"));
}

// The folder's own media files, newest first, each with its thumbnail when one exists.
QList<MediaItem> listIn(const QString& folder, const QString& thumbs)
{
    QDir dir(folder);
    if (!dir.exists())
        return {};
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    struct Found {
        QString path;
        QDateTime modified;
    };
    QList<Found> found;
    for (const QFileInfo& info : entries) {
        const QString path = info.filePath();
        if (!isListedMedia(path))
            continue;
        const QDateTime modified = info.lastModified();
        // The time decides the order and goes into the item, so a file without a valid one is left
        // out.
        if (!modified.isValid())
            continue;
        found.append({path, modified});
    }
    // Files with equal times keep the order in which the folder listed them.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.modified > b.modified; });
    QList<MediaItem> items;
    items.reserve(found.size());
    for (const Found& f : found) {
        MediaItem::Extras extras;
        const QString thumb = joined(thumbs, CaptureFlow::thumbNameFor(f.path));
        if (QFileInfo::exists(thumb))
            extras.thumb = thumb;
        items.append(MediaItem(f.path, CaptureFlow::isVideoPath(f.path), f.modified, extras));
    }
    return items;
}

void removeQuietly(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace

CaptureFlow::CaptureFlow(AppContext* app, QObject* parent) : QObject(parent), m_app(app) {}

// Stripping the separators from the full time leaves its digits: 2024-03-05 14:07:09.042 with
// "jpg" gives "IMG_20240305140709_042.jpg".
QString CaptureFlow::buildName(const QDateTime& time, const QString& extension, const QString& prefix)
{
    QString stamp = TimeFmt::full(time);
    stamp.remove(QLatin1Char('-')).remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    return prefix + stamp + QLatin1Char('_') + QStringLiteral("%1").arg(time.time().msec(), 3, 10, QLatin1Char('0'))
        + QLatin1Char('.') + extension;
}

QString CaptureFlow::buildEditName(const QDateTime& time)
{
    return buildName(time, QStringLiteral("jpg"), QStringLiteral("EDIT_"));
}

QString CaptureFlow::thumbNameFor(const QString& file)
{
    // The old extension stays in the name, so "a.mp4" and "a.mov" get separate thumbnails,
    // "a.mp4.jpg" and "a.mov.jpg".
    return file.section(QLatin1Char('/'), -1) + QStringLiteral(".jpg");
}

QString CaptureFlow::stripExt(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.b.jpg" becomes "a.b"; ".jpg" has its dot at 0 and stays whole.
    return dot > 0 ? name.left(dot) : name;
}

bool CaptureFlow::isVideoPath(const QString& path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".mp4")) || lower.endsWith(QLatin1String(".mov"));
}

QString CaptureFlow::libraryDir() const
{
    return ensureFolder(joined(m_app->dataDir(), QStringLiteral("photos")));
}

QString CaptureFlow::thumbsDir() const
{
    return ensureFolder(joined(libraryDir(), QStringLiteral("thumbs")));
}

QString CaptureFlow::collageDir() const
{
    return ensureFolder(joined(libraryDir(), QStringLiteral("collage")));
}

QString CaptureFlow::captureDir() const
{
    return ensureFolder(joined(m_app->tempDir(), QStringLiteral("capture")));
}

QString CaptureFlow::scanDir() const
{
    return ensureFolder(joined(m_app->tempDir(), QStringLiteral("scan")));
}

QString CaptureFlow::claimPath(const QString& dir, const QString& extension, const QString& prefix)
{
    QDateTime time = Clock::now();
    QString path = joined(dir, buildName(time, extension, prefix));
    // The set covers names that were reserved but have no file yet, which the disk check alone
    // would hand out twice. If the name ending in "_042" is taken, "_043" is tried next, and past
    // "_999" the seconds move on too.
    while (m_handedOut.contains(path) || QFileInfo::exists(path)) {
        time = time.addMSecs(1);
        path = joined(dir, buildName(time, extension, prefix));
    }
    m_handedOut.insert(path);
    return path;
}

PendingShot CaptureFlow::reserve(bool isVideo, bool toLibrary)
{
    const QString dir = toLibrary ? libraryDir() : captureDir();
    const QString path = claimPath(dir, isVideo ? QStringLiteral("mp4") : QStringLiteral("jpg"));
    return {path.section(QLatin1Char('/'), -1), path, isVideo};
}

PendingShot CaptureFlow::reserveScanPage()
{
    const QString path = claimPath(scanDir(), QStringLiteral("jpg"), QStringLiteral("SCAN_"));
    return {path.section(QLatin1Char('/'), -1), path, false};
}

SavedImage CaptureFlow::save(const QString& path, const QByteArray& bytes)
{
    // A failed write throws before the album is asked or the revision raised, so listeners are not
    // told of a file that was not saved.
    if (!writeFileDurably(path, bytes))
        throw AppError(QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(path)));
    const QString title = stripExt(path.section(QLatin1Char('/'), -1));
    const AlbumSaveResult album = CameraPhotoSaver::saveImage(bytes, title);
    markLibraryChanged();
    return {path, album};
}

SavedImage CaptureFlow::saveGenerated(const QByteArray& bytes, const std::optional<QString>& target)
{
    // A given target skips claimPath(), so an existing file of that name is replaced and the name
    // is not added to the handed-out set.
    const QString path = target ? *target : claimPath(collageDir(), QStringLiteral("jpg"));
    return save(path, bytes);
}

SavedImage CaptureFlow::saveEdited(const QByteArray& bytes)
{
    return save(claimPath(libraryDir(), QStringLiteral("jpg"), QStringLiteral("EDIT_")), bytes);
}

AlbumSaveResult CaptureFlow::saveToAlbum(const PendingShot& shot) const
{
    // A reserved shot is just a path until something writes it, so the file is checked first.
    if (!QFileInfo(shot.path).isFile())
        return AlbumSaveResult::Failed;
    if (shot.isVideo)
        return CameraPhotoSaver::saveVideo(shot.path);
    const std::optional<QByteArray> bytes = readWholeFileNow(shot.path);
    if (!bytes)
        return AlbumSaveResult::Failed;
    return CameraPhotoSaver::saveImage(*bytes, stripExt(shot.name));
}

void CaptureFlow::markLibraryChanged()
{
    ++m_libraryRevision;
    Q_EMIT libraryRevisionChanged(m_libraryRevision);
}

QList<MediaItem> CaptureFlow::listMedia() const
{
    return listIn(libraryDir(), thumbsDir());
}

QList<MediaItem> CaptureFlow::listCollages() const
{
    return listIn(collageDir(), thumbsDir());
}

QCoro::Task<QList<MediaItem>> CaptureFlow::enrichVideos(QList<MediaItem> items)
{
    const bool anyVideo = std::any_of(items.cbegin(), items.cend(), [](const MediaItem& m) { return m.isVideo(); });
    if (!anyVideo)
        co_return items;
    QHash<QString, VideoProbeResult> results;
    // The thumbnail folder is made inside the try, so a failure there ends like a failed probe,
    // with the whole input given back.
    try {
        const QString thumbs = thumbsDir();
        QList<VideoProbeTarget> targets;
        for (const MediaItem& item : items) {
            // Without a thumbnail name of its own, an item gets the name that listIn() looks for,
            // so a later listing finds the picture.
            if (item.isVideo())
                targets.append(VideoProbeTarget(item.file(), joined(thumbs, item.thumbName().value_or(thumbNameFor(item.file())))));
        }
        const QList<VideoProbeResult> probed = co_await NativeVideoProbe::probe(m_app, targets);
        for (const VideoProbeResult& r : probed)
            results.insert(r.videoPath, r);
    } catch (const std::exception&) {
        co_return items;
    }
    QList<MediaItem> enriched;
    enriched.reserve(items.size());
    for (const MediaItem& item : items) {
        // Results are matched by file path, not by position. An item that is no video, has no
        // result or failed its probe is passed on as it was, so the order and number of items stay
        // the same.
        const auto it = item.isVideo() ? results.constFind(item.file()) : results.cend();
        if (it == results.cend() || !it->ok) {
            enriched.append(item);
            continue;
        }
        MediaItem::Changes changes;
        changes.thumb = it->thumbPath;
        changes.duration = it->duration;
        // A size that is absent or below 1 sets no aspect, which also rules out a division by
        // zero; 1920 by 1080 gives about 1.78.
        if (it->width && it->height && *it->width >= 1 && *it->height >= 1)
            changes.videoAspect = double(*it->width) / double(*it->height);
        enriched.append(item.copyWith(changes));
    }
    co_return enriched;
}

void CaptureFlow::setScanMode(bool on)
{
    if (m_scanMode == on)
        return;
    m_scanMode = on;
    Q_EMIT scanModeChanged(on);
}

void CaptureFlow::setScanForTable(bool on)
{
    if (m_scanForTable == on)
        return;
    m_scanForTable = on;
    Q_EMIT scanForTableChanged(on);
}

void CaptureFlow::publish(QList<ScanPage> pages)
{
    // Stored before the signal, so a listener that reads scanPages() sees the list it was sent.
    m_scanPages = std::move(pages);
    Q_EMIT scanPagesChanged(m_scanPages);
}

void CaptureFlow::enterScanMode()
{
    if (m_scanMode)
        return;
    // With pages still in the session the folder holds their images, so it is emptied only when
    // there are none.
    if (m_scanPages.isEmpty())
        clearScanDir();
    setScanMode(true);
}

void CaptureFlow::exitScanMode()
{
    // The pages and their files stay, so entering scan mode again goes on with the same session.
    setScanMode(false);
    setScanForTable(false);
}

void CaptureFlow::addScanPage(const QString& path, const std::optional<QList<double>>& corners, const QString& rawPath)
{
    QList<ScanPage> pages = m_scanPages;
    // No option has been applied to the raw photo yet, so crop and enhance start off, and
    // processing starts on.
    pages.append(ScanPage{path, rawPath, corners, false, false, true});
    publish(std::move(pages));
}

void CaptureFlow::updateScanPageDisplay(const QString& rawPath, bool crop, const QString& displayPath, bool enhance)
{
    QList<ScanPage> pages = m_scanPages;
    const auto it = std::find_if(pages.begin(), pages.end(), [&](const ScanPage& p) { return p.rawPath == rawPath; });
    if (it == pages.end()) {
        removeQuietly(displayPath);
        return;
    }
    // The image shown until now is deleted unless it is the raw photo, which the page still refers
    // to, or the very file that is about to be shown.
    if (it->path != it->rawPath && it->path != displayPath)
        removeQuietly(it->path);
    *it = ScanPage{displayPath, it->rawPath, it->corners, crop, enhance, false};
    publish(std::move(pages));
}

void CaptureFlow::finishScanPageProcessing(const QString& rawPath)
{
    QList<ScanPage> pages = m_scanPages;
    const auto it = std::find_if(pages.begin(), pages.end(), [&](const ScanPage& p) { return p.rawPath == rawPath; });
    // Ends processing without a new image: the page keeps what it shows. A page that has gone or
    // has already ended sends no signal.
    if (it == pages.end() || !it->processing)
        return;
    it->processing = false;
    publish(std::move(pages));
}

void CaptureFlow::mergeRemadeScanPages(const QList<ScanPage>& remade)
{
    if (remade.isEmpty())
        return;
    QList<ScanPage> pages = m_scanPages;
    // The whole batch is worked into one copy of the list and published once, so listeners never
    // see it half merged.
    for (const ScanPage& made : remade) {
        const auto it = std::find_if(pages.begin(), pages.end(), [&](const ScanPage& p) { return p.rawPath == made.rawPath; });
        if (it == pages.end())
            removeQuietly(made.path);
        else if (!it->processing)
            *it = made;
    }
    publish(std::move(pages));
}

void CaptureFlow::moveScanPage(int from, int to)
{
    QList<ScanPage> pages = m_scanPages;
    if (from < 0 || from >= pages.size())
        return;
    const ScanPage page = pages.takeAt(from);
    // The index counts in the list without the page: moving 0 to 2 in A B C D leaves B C D and
    // gives B C A D. A target of 9 is clamped to 3, the end.
    pages.insert(std::clamp(to, 0, int(pages.size())), page);
    publish(std::move(pages));
}

void CaptureFlow::removeScanPageAt(int index)
{
    QList<ScanPage> pages = m_scanPages;
    if (index < 0 || index >= pages.size())
        return;
    const ScanPage page = pages.takeAt(index);
    // Listeners drop the page before its files are deleted, so none is still told to show a
    // missing image.
    publish(std::move(pages));
    removeQuietly(page.path);
    // An unprocessed page can have one file under both paths, which the call above has already
    // removed.
    if (page.rawPath != page.path)
        removeQuietly(page.rawPath);
}

void CaptureFlow::clearScanPages()
{
    // The old list is kept because publish() replaces the member, and its paths are still needed
    // for the deletion.
    const QList<ScanPage> old = m_scanPages;
    publish({});
    // Path and rawPath may be equal, so the set keeps a file from being deleted twice.
    QSet<QString> seen;
    for (const ScanPage& page : old) {
        for (const QString& path : {page.path, page.rawPath}) {
            if (!seen.contains(path)) {
                seen.insert(path);
                removeQuietly(path);
            }
        }
    }
}

void CaptureFlow::deleteScanPages(const QStringList& paths)
{
    for (const QString& path : paths)
        removeQuietly(path);
}

void CaptureFlow::clearScanSession()
{
    // The pages go first, with their own files; the folder is then swept for files that belong to
    // no page, such as a reserved photo that was never added.
    clearScanPages();
    clearScanDir();
}

// Empties the program's own scan folder; any failure ends it quietly.
void CaptureFlow::clearScanDir()
{
    QString folder;
    try {
        // Asking for the folder also creates it, which can throw; the sweep is then skipped and
        // the caller goes on.
        folder = scanDir();
    } catch (const AppError&) {
        return;
    }
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link to a folder is removed as a link, so the folder it points to keeps its contents.
        if (entry.isDir() && !entry.isSymLink())
            dir.rmdir(entry.fileName()); // only when empty
        else
            QFile::remove(entry.filePath());
    }
}

#include "moc_capture_flow.cpp"
