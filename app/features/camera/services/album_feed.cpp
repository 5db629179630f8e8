/*
 * Loads one album source page by page and keeps its items grouped by day, then fills in missing
 * video lengths. reload() and loadMore() note the generation before they wait and compare it
 * afterwards, which is how an overtaken answer gets dropped. Both publish the plain page first, so
 * the screen need not wait for enrich(), which regroups and notifies again if an item was
 * replaced.
 */
#include "features/camera/services/album_feed.h"
#include "features/camera/services/camera_services.h"

#include "services/app_context.h"
#include "core/spawn.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/system_album.h"

#include <QHash>
#include <QPointer>

AlbumFeed::AlbumFeed(AppContext* app, AlbumSource source, QObject* parent)
    : AlbumFeed(
          source, [app](AlbumSource from, int page, bool force) { return loadAlbumPage(app, from, page, force); },
          [app](QList<MediaItem> videos) { return CameraServices::of(*app).captureFlow().enrichVideos(std::move(videos)); }, parent)
{}

AlbumFeed::AlbumFeed(AlbumSource source, Loader loader, Enricher enricher, QObject* parent)
    : QObject(parent), m_source(source), m_loader(std::move(loader)), m_enricher(std::move(enricher))
{
    // reload() runs up to its first wait inside the constructor, so its first changed() comes
    // before the creator can connect to it.
    spawn(this, reload());
}

void AlbumFeed::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void AlbumFeed::dispose()
{
    m_disposed = true;
}

QCoro::Task<void> AlbumFeed::reload(bool force)
{
    const int generation = ++m_generation;
    m_pageIndex = 0;
    m_items.clear();
    m_hasMore = false;
    // A loadMore() overtaken by this reload returns without clearing the flag, so it must be
    // cleared here or paging would stay blocked.
    m_loading = false;
    m_days.reset();
    notify();

    // The feed may be destroyed during the wait, so the pointer is tested before current() reads
    // any member.
    QPointer<AlbumFeed> self(this);
    const AlbumPage page = co_await m_loader(m_source, 0, force);
    if (!self || !current(generation))
        co_return;
    m_items.append(page.items);
    m_hasMore = page.hasMore;
    m_days = groupByDay(m_items);
    notify();
    co_await enrich(generation);
}

QCoro::Task<void> AlbumFeed::loadMore()
{
    if (m_loading || !m_hasMore || !m_days)
        co_return;
    const int generation = m_generation;
    m_loading = true;
    notify();

    QPointer<AlbumFeed> self(this);
    const AlbumPage page = co_await m_loader(m_source, m_pageIndex + 1, false);
    if (!self || !current(generation))
        co_return;
    ++m_pageIndex;
    m_items.append(page.items);
    m_hasMore = page.hasMore;
    m_loading = false;
    m_days = groupByDay(m_items);
    notify();
    co_await enrich(generation);
}

void AlbumFeed::switchSource(AlbumSource source)
{
    if (source == m_source)
        return;
    m_source = source;
    spawn(this, reload());
}

QCoro::Task<void> AlbumFeed::enrich(int generation)
{
    QList<MediaItem> videos;
    for (const MediaItem& item : m_items) {
        // All loaded items are looked at, so a video still without a length is asked for again
        // after the next page.
        if (item.isVideo() && !item.duration() && !item.systemId())
            videos.append(item);
    }
    if (videos.isEmpty())
        co_return;

    QPointer<AlbumFeed> self(this);
    const QList<MediaItem> answers = co_await m_enricher(videos);
    if (!self || !current(generation))
        co_return;
    QHash<QString, MediaItem> byFile;
    for (const MediaItem& answer : answers) {
        if (answer.duration())
            byFile.insert(answer.file(), answer);
    }
    bool replaced = false;
    for (MediaItem& item : m_items) {
        if (const auto found = byFile.constFind(item.file()); found != byFile.cend()) {
            item = *found;
            replaced = true;
        }
    }
    if (!replaced)
        co_return;
    m_days = groupByDay(m_items);
    notify();
}

#include "moc_album_feed.cpp"
