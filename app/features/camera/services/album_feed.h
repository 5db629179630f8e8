#pragma once
// The list behind every camera screen that shows media by day (gallery, photo editing, the
// collage photo picker): the items of one source, their day groups and paging. A reload
// raises the generation; a result that a newer reload has overtaken, or that arrives after
// dispose(), changes nothing and notifies nobody. One per screen, created and disposed by it.
#include "app_export.h"
#include "features/camera/models/media_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class AppContext;

class APP_EXPORT AlbumFeed : public QObject {
    Q_OBJECT
public:
    // Page `page` of a source; `force` empties the source's caches first.
    using Loader = std::function<QCoro::Task<AlbumPage>(AlbumSource source, int page, bool force)>;
    // Videos with duration and thumbnail filled in where they could be had.
    using Enricher = std::function<QCoro::Task<QList<MediaItem>>(QList<MediaItem> videos)>;

    // Reads the sources through the context (loadAlbumPage, CaptureFlow::enrichVideos).
    AlbumFeed(AppContext* app, AlbumSource source, QObject* parent = nullptr);
    AlbumFeed(AlbumSource source, Loader loader, Enricher enricher, QObject* parent = nullptr);

    AlbumSource source() const { return m_source; }
    const QList<MediaItem>& items() const { return m_items; }
    // Absent from the start of a reload until its first page is in.
    const std::optional<QList<MediaDay>>& days() const { return m_days; }
    bool hasMore() const { return m_hasMore; }
    bool loading() const { return m_loading; }
    int pageIndex() const { return m_pageIndex; }
    int generation() const { return m_generation; }
    bool isDisposed() const { return m_disposed; }

    // Completes when the first page is in and its videos enriched, or when it was dropped.
    QCoro::Task<void> reload(bool force = false);
    // Adds the next page; nothing while loading, without more pages or before the first page.
    QCoro::Task<void> loadMore();
    // Another source and a reload; nothing when it is the current one.
    void switchSource(AlbumSource source);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void notify();
    bool current(int generation) const { return !m_disposed && generation == m_generation; }
    QCoro::Task<void> enrich(int generation);

    AlbumSource m_source;
    Loader m_loader;
    Enricher m_enricher;
    QList<MediaItem> m_items;
    std::optional<QList<MediaDay>> m_days;
    bool m_hasMore = false;
    bool m_loading = false;
    int m_pageIndex = 0;
    int m_generation = 0;
    bool m_disposed = false;
};
