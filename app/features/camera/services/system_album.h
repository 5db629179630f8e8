#pragma once
// The camera section's access to the device's photo album: permission, its all-media
// collection read 80 items a page, small thumbnails in the program's own temporary folder,
// the full-size file of an item and the album's changes. No failure of the album reaches a
// caller: each answers an empty page, false or nothing. One lives in the AppContext.
#include "app_export.h"
#include "features/camera/models/media_item.h"
#include "platform/device_album.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

class AppContext;

// What a screen says where the phone album would be, on a platform that has none.
APP_EXPORT QString systemAlbumMissingText();

class APP_EXPORT SystemAlbum : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 80;
    static constexpr int kBatchSize = 24;
    static constexpr int kThumbSize = 320;

    // How long each step of the album may take, in milliseconds.
    struct Limits {
        int watch = 5000;
        int permission = 30000;
        int collection = 10000;
        int page = 10000;
        int count = 5000;
        int thumbnail = 3000;
        int fullSize = 30000;
    };

    explicit SystemAlbum(AppContext* app, QObject* parent = nullptr);

    void setLimits(const Limits& limits) { m_limits = limits; }

    // Page `index` (from 0); never fails. `force` empties the caches first.
    QCoro::Task<AlbumPage> page(int index, bool force = false);
    QCoro::Task<bool> ensurePermission();
    // Only the first call does anything; failures are ignored.
    QCoro::Task<void> watch();
    // The full-size file of album item `id`, or nothing.
    QCoro::Task<std::optional<QString>> originalFile(QString id);
    // An item without systemId as it is; an album item with its full-size file, or nothing.
    QCoro::Task<std::optional<MediaItem>> resolve(MediaItem item);

    // Raised on every change the album reports and on every return to the foreground.
    int revision() const { return m_revision; }
    void raiseRevision();

    // "sys_album_thumbs" in the program's temporary folder (created); the 1 × 1 placeholder.
    QString thumbDir();
    QString placeholderFile();
    // "<thumbDir>/<id, other than A-Za-z0-9_- as _>_<modified ms>.jpg", written when missing or empty.
    QString thumbFile(const QString& id, const QByteArray& bytes, const QDateTime& modified);
    static QString safeId(const QString& id);

Q_SIGNALS:
    void revisionChanged(int revision);

private:
    QCoro::Task<std::optional<QString>> collection();
    QCoro::Task<bool> hasMore(QString collection, int index);
    QCoro::Task<std::optional<MediaItem>> toItem(DeviceAlbum::Entry entry);
    QCoro::Task<AlbumPage> readPage(int index);
    void forget();

    AppContext* m_app;
    Limits m_limits;
    int m_revision = 0;
    QHash<int, AlbumPage> m_pageCache;
    QHash<QString, QString> m_originalCache;
    std::optional<int> m_count;
    std::optional<QString> m_collection;
    bool m_granted = false;
    bool m_watching = false;
    QString m_thumbDir;
    QString m_placeholder;
};

// A page of a source: the whole library or collage listing for App and Collages (page and
// force ignored, no more pages), SystemAlbum::page for System.
APP_EXPORT QCoro::Task<AlbumPage> loadAlbumPage(AppContext* app, AlbumSource source, int page, bool force);
