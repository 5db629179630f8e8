/*
 * Reads the device's photo album in pages and turns its entries into media items backed by files
 * on disk. page() answers from the page cache or runs readPage(), which watches for changes, asks
 * for permission, finds the collection, fetches the entries, converts them in batches through
 * toItem() and then asks hasMore(). An item first carries only its thumbnail file; resolve()
 * exchanges that for the full-size file through originalFile(). The coroutines can outlive the
 * object while suspended, so those that use members after an await hold a QPointer and test it
 * first. forget() empties the cached count, pages and originals, and a change reported by the
 * album calls it before raising the revision.
 */
#include "features/camera/services/system_album.h"
#include "features/camera/services/camera_services.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "core/within.h"
#include "features/camera/services/capture_flow.h"
#include "utils/durable_file.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

namespace {

// Gives a void task a bool result, so that within() can wrap it in an optional like the other
// steps; there is no std::optional<void>.
QCoro::Task<bool> completed(QCoro::Task<void> task)
{
    co_await task;
    co_return true;
}

// One opaque black pixel, 8-bit grey with alpha.
const QByteArray& placeholderPng()
{
    // The length is passed because the data contains zero bytes, at which construction from the
    // bare pointer would stop.
    static const QByteArray bytes(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x04"
        "\x00\x00\x00\xb5\x1c\x0c\x02\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\x60\xf8\x0f\x00\x01\x02\x01\x00"
        "\x42\xbe\xbc\x68\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        68);
    return bytes;
}

// A zero-length file does not count, so thumbFile() writes such a thumbnail again instead of
// reusing it.
bool nonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

} // namespace

SystemAlbum::SystemAlbum(AppContext* app, QObject* parent) : QObject(parent), m_app(app) {}

// The number is raised before the signal goes out, so a slot that calls revision() already reads
// the new value.
void SystemAlbum::raiseRevision()
{
    ++m_revision;
    Q_EMIT revisionChanged(m_revision);
}

// Drops only what depends on the album's contents. The permission, the collection id, the folder
// and the placeholder stay valid across changes, and thumbnail files stay on disk for reuse.
void SystemAlbum::forget()
{
    m_count.reset();
    m_pageCache.clear();
    m_originalCache.clear();
}

// The remembered folder is checked on every call and made again if it has vanished meanwhile. The
// member is set only after success, so a failed attempt throws AppError and the next call tries
// afresh.
QString SystemAlbum::thumbDir()
{
    if (m_thumbDir.isEmpty() || !QFileInfo(m_thumbDir).isDir()) {
        const QString dir = m_app->tempDir() + QStringLiteral("/sys_album_thumbs");
        QString problem;
        if (!makePrivateFolder(dir, &problem))
            throw AppError(problem);
        m_thumbDir = dir;
    }
    return m_thumbDir;
}

// One file shared by all items without a thumbnail. A file already in the folder is reused, and a
// failed write throws AppError.
QString SystemAlbum::placeholderFile()
{
    if (m_placeholder.isEmpty() || !QFileInfo::exists(m_placeholder)) {
        const QString path = thumbDir() + QStringLiteral("/_placeholder.png");
        if (!QFileInfo::exists(path) && !writeFileDurably(path, placeholderPng()))
            throw AppError(QStringLiteral("无法写入占位图"));
        m_placeholder = path;
    }
    return m_placeholder;
}

// Replaces each UTF-16 unit outside the kept set, so the length stays the same: "a/b:1" becomes
// "a_b_1". No path separator survives, which keeps the thumbnail inside its folder.
QString SystemAlbum::safeId(const QString& id)
{
    QString safe = id;
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!keep)
            c = QLatin1Char('_');
    }
    return safe;
}

// The modification time is part of the name, so a photo changed in the album gets a new file while
// an unchanged one is reused and `bytes` ignored. Id "a/b" modified at 1000 ms gives
// "a_b_1000.jpg".
QString SystemAlbum::thumbFile(const QString& id, const QByteArray& bytes, const QDateTime& modified)
{
    const QString path = thumbDir() + QLatin1Char('/') + safeId(id) + QLatin1Char('_')
        + QString::number(modified.toMSecsSinceEpoch()) + QStringLiteral(".jpg");
    if (!nonEmptyFile(path) && !writeFileDurably(path, bytes))
        throw AppError(QStringLiteral("无法写入缩略图"));
    return path;
}

// Only a grant is remembered; after a refusal or an exception the next call asks again. Limited
// access counts as granted.
QCoro::Task<bool> SystemAlbum::ensurePermission()
{
    if (m_granted)
        co_return true;
    QPointer<SystemAlbum> self(this);
    DeviceAlbum::Permission state = DeviceAlbum::Permission::Denied;
    try {
        state = co_await m_app->deviceAlbum().requestPermission();
    } catch (...) {
        co_return false;
    }
    if (!self)
        co_return false;
    const bool granted = state == DeviceAlbum::Permission::Authorized || state == DeviceAlbum::Permission::Limited;
    if (granted)
        m_granted = true;
    co_return granted;
}

QCoro::Task<void> SystemAlbum::watch()
{
    if (m_watching)
        co_return;
    // Set before the await, so a second call made while this one is suspended does not register
    // another callback.
    m_watching = true;
    QPointer<SystemAlbum> self(this);
    // The callback may run after this object is gone, hence the QPointer. The caches are emptied
    // before the signal, otherwise a listener that reads again at once would get the old pages.
    std::function<void()> onChange = [self] {
        if (!self)
            return;
        self->forget();
        self->raiseRevision();
    };
    try {
        co_await m_app->deviceAlbum().watch(std::move(onChange));
    } catch (...) {
        // Not watched: the album's changes show at the next forced read.
    }
}

// Takes the first collection listed and keeps its id. An empty or missing answer is not kept, so
// the next read asks again.
QCoro::Task<std::optional<QString>> SystemAlbum::collection()
{
    if (m_collection)
        co_return m_collection;
    QPointer<SystemAlbum> self(this);
    const std::optional<QStringList> list = co_await within(m_app->deviceAlbum().collections(), m_limits.collection);
    if (!self || !list || list->isEmpty())
        co_return std::nullopt;
    m_collection = list->first();
    co_return m_collection;
}

// The count is fetched once and kept until forget(). With 200 entries page 1 has more (160 < 200)
// and page 2 has not (240 < 200). A missing or negative count stays unknown and answers true, so
// paging does not end early.
QCoro::Task<bool> SystemAlbum::hasMore(QString collection, int index)
{
    if (!m_count) {
        QPointer<SystemAlbum> self(this);
        const std::optional<int> count = co_await within(m_app->deviceAlbum().count(collection), m_limits.count);
        if (!self)
            co_return false;
        if (count && *count >= 0)
            m_count = count;
        else
            m_count.reset();
    }
    if (!m_count)
        co_return true;
    co_return qint64(index + 1) * kPageSize < *m_count;
}

// An entry without thumbnail bytes still becomes an item, showing the placeholder. Nothing is
// returned when a file cannot be written or the object is gone, and readPage() then leaves the
// entry out.
QCoro::Task<std::optional<MediaItem>> SystemAlbum::toItem(DeviceAlbum::Entry entry)
{
    QPointer<SystemAlbum> self(this);
    const std::optional<QByteArray> bytes = co_await within(m_app->deviceAlbum().thumbnail(entry.id, kThumbSize, kThumbSize), m_limits.thumbnail);
    if (!self)
        co_return std::nullopt;
    try {
        const QString file = bytes && !bytes->isEmpty() ? thumbFile(entry.id, *bytes, entry.modified) : placeholderFile();
        const bool isVideo = entry.kind == DeviceAlbum::Kind::Video;
        QDateTime modified = entry.created;
        // An invalid date or one before 1971, such as a zero timestamp gives, is replaced by the
        // current time.
        if (!modified.isValid() || modified.date().year() < 1971)
            modified = Clock::now();
        MediaItem::Extras extras;
        if (isVideo) {
            extras.thumb = file;
            extras.thumbName = QStringLiteral("sys_") + entry.id + QStringLiteral(".jpg");
            if (entry.durationSeconds >= 1)
                extras.duration = std::chrono::seconds(entry.durationSeconds);
            // Both sides must be positive, which also rules out a division by zero; 1920 × 1080
            // gives about 1.78.
            if (entry.width >= 1 && entry.height >= 1)
                extras.videoAspect = double(entry.width) / double(entry.height);
        }
        extras.systemId = entry.id;
        extras.title = entry.title;
        co_return MediaItem(file, isVideo, modified.toLocalTime(), extras);
    } catch (...) {
        co_return std::nullopt;
    }
}

// A forced read drops all cached pages, not just this one. Failures end as a default page that is
// not cached, so the next call tries again. No member is used after the await, so no QPointer is
// needed here.
QCoro::Task<AlbumPage> SystemAlbum::page(int index, bool force)
{
    if (force)
        forget();
    else if (const auto cached = m_pageCache.constFind(index); cached != m_pageCache.cend())
        co_return *cached;
    try {
        co_return co_await readPage(index);
    } catch (...) {
        co_return AlbumPage{};
    }
}

QCoro::Task<AlbumPage> SystemAlbum::readPage(int index)
{
    QPointer<SystemAlbum> self(this);
    // The result is ignored: an album that cannot be watched is still read.
    co_await within(completed(watch()), m_limits.watch);
    if (!self)
        co_return AlbumPage{};
    const std::optional<bool> allowed = co_await within(ensurePermission(), m_limits.permission);
    if (!self || !allowed.value_or(false))
        co_return AlbumPage{};
    // The outer optional is empty when the step gave no answer, the inner one when there is no
    // collection; either ends the read.
    const std::optional<std::optional<QString>> found = co_await within(collection(), m_limits.collection);
    if (!self || !found || !*found)
        co_return AlbumPage{};
    const QString collectionId = **found;
    const std::optional<QList<DeviceAlbum::Entry>> entries
        = co_await within(m_app->deviceAlbum().page(collectionId, index, kPageSize), m_limits.page);
    if (!self || !entries)
        co_return AlbumPage{};

    AlbumPage result;
    // A full page of 80 runs as batches of 24, 24, 24 and 8, which bounds the thumbnail requests
    // open at once. A task starts when toItem() is called, and awaiting the tasks in order keeps
    // the album's order.
    for (qsizetype start = 0; start < entries->size(); start += kBatchSize) {
        // The conversions of a batch run together; the next batch waits for all of them.
        std::vector<QCoro::Task<std::optional<MediaItem>>> batch;
        for (qsizetype i = start; i < std::min(start + kBatchSize, entries->size()); ++i)
            batch.push_back(toItem(entries->at(i)));
        for (auto& task : batch) {
            const std::optional<MediaItem> item = co_await task;
            if (item)
                result.items.append(*item);
        }
        if (!self)
            co_return AlbumPage{};
    }
    const bool more = co_await hasMore(collectionId, index);
    if (!self)
        co_return AlbumPage{};
    result.hasMore = more;
    // Entries came but none could be converted: the page is returned without being cached, so a
    // later call tries again. A page that really has no entries is cached.
    if (result.items.isEmpty() && !entries->isEmpty())
        co_return result;
    m_pageCache.insert(index, result);
    co_return result;
}

// A cached path counts only while its file exists; otherwise the album is asked again. An entry
// that is no longer found ends the call before the full-size file is requested.
QCoro::Task<std::optional<QString>> SystemAlbum::originalFile(QString id)
{
    if (const auto cached = m_originalCache.constFind(id); cached != m_originalCache.cend() && QFileInfo::exists(*cached))
        co_return *cached;
    QPointer<SystemAlbum> self(this);
    try {
        const std::optional<DeviceAlbum::Entry> entry = co_await m_app->deviceAlbum().find(id);
        if (!self || !entry)
            co_return std::nullopt;
        const std::optional<std::optional<QString>> file = co_await within(m_app->deviceAlbum().fullSizeFile(id), m_limits.fullSize);
        if (!self || !file || !*file || !QFileInfo::exists(**file))
            co_return std::nullopt;
        m_originalCache.insert(id, **file);
        co_return **file;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<MediaItem>> SystemAlbum::resolve(MediaItem item)
{
    if (!item.systemId())
        co_return item;
    const std::optional<QString> file = co_await originalFile(*item.systemId());
    if (!file)
        co_return std::nullopt;
    MediaItem::Changes changes;
    changes.file = *file;
    co_return item.copyWith(changes);
}

// The App and Collages listings are plain calls without an await, so those tasks are finished when
// returned, and an exception from a listing reaches the awaiting caller.
QCoro::Task<AlbumPage> loadAlbumPage(AppContext* app, AlbumSource source, int page, bool force)
{
    switch (source) {
    case AlbumSource::App:
        co_return AlbumPage{CameraServices::of(*app).captureFlow().listMedia(), false};
    case AlbumSource::Collages:
        co_return AlbumPage{CameraServices::of(*app).captureFlow().listCollages(), false};
    case AlbumSource::System:
        break;
    }
    co_return co_await CameraServices::of(*app).systemAlbum().page(page, force);
}

QString systemAlbumMissingText()
{
    return QStringLiteral("这台电脑没有系统相册");
}

#include "moc_system_album.cpp"
