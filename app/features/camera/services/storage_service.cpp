/*
 * Measures the photo library on disk and deletes from it in two steps: a plan function lists files
 * with their total size, and apply later removes them. The folder paths are read from the
 * CaptureFlow before any work starts, and the listing, measuring and deleting run on worker
 * threads that receive plain values and not the flow. Because time can pass between plan and
 * apply, the deletion checks each file again and reports the bytes it really freed.
 */
#include "features/camera/services/storage_service.h"

#include "core/clock.h"
#include "features/camera/services/capture_flow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <cmath>

namespace {

QString slashed(const QString& path)
{
    return QDir::fromNativeSeparators(path);
}

// The folder's own regular files (not its subfolders' contents); empty when it cannot be listed.
QStringList filesIn(const QString& folder)
{
    QStringList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
        files.append(slashed(entry.filePath()));
    return files;
}

qint64 sizeOf(const QString& file)
{
    const QFileInfo info(file);
    // A file that vanished after it was listed counts as 0 bytes.
    return info.isFile() ? std::max<qint64>(0, info.size()) : 0;
}

StorageBucket bucketOf(const QStringList& files)
{
    StorageBucket bucket;
    for (const QString& file : files) {
        ++bucket.count;
        bucket.bytes += sizeOf(file);
    }
    return bucket;
}

// Modified strictly before the cutoff; a file whose time cannot be read never is.
QStringList olderThan(const QStringList& files, const QDateTime& cutoff)
{
    QStringList older;
    for (const QString& file : files) {
        const QDateTime modified = QFileInfo(file).lastModified();
        if (modified.isValid() && modified < cutoff)
            older.append(file);
    }
    return older;
}

bool isOrphanThumb(const QString& thumb, const QString& root)
{
    // The video name comes from the thumb's own name: if clip.mp4 counts as a video, clip.mp4.jpg
    // is an orphan once clip.mp4 is gone from root. A thumb whose name yields no video is not an
    // orphan.
    const std::optional<QString> video = StorageService::videoNameOfThumb(QFileInfo(thumb).fileName());
    return video && !QFileInfo::exists(root + QLatin1Char('/') + *video);
}

CleanupPlan planOf(const QStringList& files)
{
    CleanupPlan plan;
    plan.files = files;
    for (const QString& file : files)
        plan.bytes += sizeOf(file);
    return plan;
}

// Worker steps: plain paths in, plain values out.

StorageUsage measure(const QString& root, const QString& collage, const QString& thumbs)
{
    StorageUsage usage;
    // filesIn does not descend, so collages and thumbs in subfolders of root are not counted here
    // as well.
    for (const QString& file : filesIn(root)) {
        StorageBucket& bucket = CaptureFlow::isVideoPath(file) ? usage.videos : usage.photos;
        ++bucket.count;
        bucket.bytes += sizeOf(file);
    }
    usage.collages = bucketOf(filesIn(collage));
    usage.thumbs = bucketOf(filesIn(thumbs));
    return usage;
}

CleanupPlan planByAge(const QString& root, const QString& collage, const QString& thumbs, const QDateTime& cutoff)
{
    QStringList files = olderThan(filesIn(root), cutoff);
    files += olderThan(filesIn(collage), cutoff);
    for (const QString& thumb : filesIn(thumbs)) {
        // Thumbs are chosen by their missing video and not by age. Old videos still exist while
        // the plan is made, so their thumbs are not listed now; they become orphans once apply has
        // deleted the videos.
        if (isOrphanThumb(thumb, root))
            files.append(thumb);
    }
    return planOf(files);
}

CleanupPlan planFolder(const QString& folder)
{
    return planOf(filesIn(folder));
}

// collages must be an absolute path, since it is compared with the absolutePath of each chosen
// file. A relative one would match nothing, and the drafts would stay out of the plan.
CleanupPlan planChosen(const QString& root, const QString& thumbs, const QString& collages, const QStringList& chosen)
{
    QStringList files;
    for (const QString& file : chosen) {
        files.append(file);
        // A collage goes with its draft: a recipe left behind would reopen a picture that is gone.
        if (QFileInfo(file).absolutePath() == collages && QFileInfo::exists(file + QStringLiteral(".json")))
            files.append(file + QStringLiteral(".json"));
        if (!CaptureFlow::isVideoPath(file))
            continue;
        const QString thumb = thumbs + QLatin1Char('/') + QFileInfo(file).fileName() + QStringLiteral(".jpg");
        if (QFileInfo::exists(thumb))
            files.append(thumb);
    }
    // Filtered after the drafts and thumbs were added, so these must lie under root too and the
    // planned size covers only what is kept.
    return planOf(StorageService::withinRoot(files, root));
}

qint64 deleteAll(const QStringList& targets)
{
    qint64 freed = 0;
    for (const QString& target : targets) {
        // Looked up afresh for each target, so a path listed twice is freed and counted once.
        const QFileInfo info(target);
        if (!info.isFile())
            continue; // already gone (or not a file): nothing to read or delete
        // The size is taken while the file still exists and added only after the removal
        // succeeded.
        const qint64 length = info.size();
        if (QFile::remove(target))
            freed += length;
    }
    return freed;
}

} // namespace

QCoro::Task<StorageUsage> StorageService::usage(CaptureFlow* flow)
{
    const QString root = slashed(flow->libraryDir());
    const QString collage = slashed(flow->collageDir());
    const QString thumbs = slashed(flow->thumbsDir());
    const StorageUsage measured = co_await QtConcurrent::run(&measure, root, collage, thumbs);
    co_return measured;
}

QCoro::Task<CleanupPlan> StorageService::planOlderThan(CaptureFlow* flow, std::chrono::milliseconds age)
{
    // Fixed once before the worker starts, so every file is measured against the same moment
    // however long the listing takes.
    const QDateTime cutoff = Clock::now().addMSecs(-qint64(age.count()));
    const QString root = slashed(flow->libraryDir());
    const QString collage = slashed(flow->collageDir());
    const QString thumbs = slashed(flow->thumbsDir());
    const CleanupPlan plan = co_await QtConcurrent::run(&planByAge, root, collage, thumbs, cutoff);
    co_return plan;
}

QCoro::Task<CleanupPlan> StorageService::planThumbs(CaptureFlow* flow)
{
    const QString thumbs = slashed(flow->thumbsDir());
    const CleanupPlan plan = co_await QtConcurrent::run(&planFolder, thumbs);
    co_return plan;
}

QCoro::Task<CleanupPlan> StorageService::planCollages(CaptureFlow* flow)
{
    const QString collage = slashed(flow->collageDir());
    const CleanupPlan plan = co_await QtConcurrent::run(&planFolder, collage);
    co_return plan;
}

QCoro::Task<CleanupPlan> StorageService::planForFiles(CaptureFlow* flow, QStringList files)
{
    const QString root = slashed(flow->libraryDir());
    const QString thumbs = slashed(flow->thumbsDir());
    // Made absolute for the folder comparison in planChosen.
    const QString collages = QFileInfo(flow->collageDir()).absoluteFilePath();
    const CleanupPlan plan = co_await QtConcurrent::run(&planChosen, root, thumbs, collages, files);
    co_return plan;
}

QCoro::Task<qint64> StorageService::apply(CaptureFlow* flow, CleanupPlan plan)
{
    // The flow may be destroyed while the worker deletes; the guard then turns null and the change
    // notice is left out.
    QPointer<CaptureFlow> guard(flow);
    // The plans by age, for thumbs and for collages are not filtered when made, so this is where
    // their files are held to the library folder. Anything outside it is dropped without an error
    // and adds nothing to the freed bytes.
    const QStringList targets = withinRoot(plan.files, slashed(flow->libraryDir()));
    const qint64 freed = co_await QtConcurrent::run(&deleteAll, targets);
    if (freed > 0 && guard)
        guard->markLibraryChanged();
    co_return freed;
}

QString StorageService::formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB"};
    double v = double(bytes) / 1024;
    int i = 0;
    // Stops at GB, so larger sizes just get larger numbers: 5 * 1024 GB prints as "5120 GB". Below
    // 10 one decimal is shown, so 1536 bytes give "1.5 KB" and 10240 give "10 KB".
    while (v >= 1024 && i < 2) {
        v /= 1024;
        ++i;
    }
    const QString number = v >= 10 ? QString::number(std::round(v), 'f', 0) : QString::number(v, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1String(units[i]);
}

std::optional<QString> StorageService::videoNameOfThumb(const QString& name)
{
    if (!name.endsWith(QLatin1String(".jpg")))
        return std::nullopt;
    // Undoes the naming used in planChosen, where ".jpg" is appended to the full video name; the
    // two must change together.
    const QString video = name.chopped(4);
    if (!CaptureFlow::isVideoPath(video))
        return std::nullopt;
    return video;
}

QStringList StorageService::withinRoot(const QStringList& files, const QString& root)
{
    const QString normalRoot = slashed(root);
    // The closing slash keeps sibling folders out: with root "/data/lib", the file
    // "/data/library/a.jpg" does not match "/data/lib/". It is not doubled when root already ends
    // in one.
    const QString prefix = normalRoot.endsWith(QLatin1Char('/')) ? normalRoot : normalRoot + QLatin1Char('/');
    QStringList kept;
    for (const QString& file : files) {
        if (slashed(file).startsWith(prefix, Qt::CaseSensitive))
            kept.append(file);
    }
    return kept;
}
