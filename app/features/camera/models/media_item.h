#pragma once
// The photos and videos every camera list shows, whichever source they come from (the
// program's own library, its collage folder, the device album), and their day groups.
#include "app_export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

class APP_EXPORT MediaItem {
public:
    // What an item may carry beyond its file, kind and time.
    struct Extras {
        std::optional<QString> thumb;     // a still to show for a video
        std::optional<QString> thumbName; // none: the file's name + ".jpg"
        std::optional<std::chrono::milliseconds> duration;
        std::optional<double> videoAspect; // width / height
        std::optional<QString> systemId;   // the device album's id; none for own files
        std::optional<QString> title;      // from the device album
    };
    // The values copyWith() replaces; one left empty keeps the old value.
    struct Changes {
        std::optional<QString> file;
        std::optional<QString> thumb;
        std::optional<std::chrono::milliseconds> duration;
        std::optional<double> videoAspect;
    };

    MediaItem() = default;
    // `file`: the photo or video itself, or for a device-album item its local preview until it
    // is resolved; `modified`: the local time items are sorted and grouped by.
    MediaItem(QString file, bool isVideo, QDateTime modified, Extras extras = {});

    const QString& file() const { return m_file; }
    bool isVideo() const { return m_isVideo; }
    const QDateTime& modified() const { return m_modified; }
    const std::optional<QString>& thumb() const { return m_extras.thumb; }
    const std::optional<QString>& thumbName() const { return m_extras.thumbName; }
    const std::optional<std::chrono::milliseconds>& duration() const { return m_extras.duration; }
    const std::optional<double>& videoAspect() const { return m_extras.videoAspect; }
    const std::optional<QString>& systemId() const { return m_extras.systemId; }
    const std::optional<QString>& title() const { return m_extras.title; }

    // The last segment of the file's path.
    QString name() const;
    // The title when set, else the name.
    QString label() const;
    // A copy with the given values; it cannot clear a field.
    MediaItem copyWith(const Changes& changes) const;

    friend bool operator==(const MediaItem& a, const MediaItem& b)
    {
        return a.m_file == b.m_file && a.m_isVideo == b.m_isVideo && a.m_modified == b.m_modified
            && a.m_extras.thumb == b.m_extras.thumb && a.m_extras.thumbName == b.m_extras.thumbName
            && a.m_extras.duration == b.m_extras.duration && a.m_extras.videoAspect == b.m_extras.videoAspect
            && a.m_extras.systemId == b.m_extras.systemId && a.m_extras.title == b.m_extras.title;
    }

private:
    QString m_file;
    bool m_isVideo = false;
    QDateTime m_modified;
    Extras m_extras;
};

// Where a page of items comes from; the labels are the texts of the source switches.
enum class AlbumSource { App, Collages, System };
APP_EXPORT QString albumSourceLabel(AlbumSource source);

struct APP_EXPORT AlbumPage {
    QList<MediaItem> items;
    bool hasMore = false; // a further page can be loaded
};

struct APP_EXPORT MediaDay {
    QString label; // 2025年3月4日
    QList<MediaItem> items;
};

// Neighbouring items of one local calendar day form a group, in order (the sources deliver
// newest first); one day split by another day's item gives two groups of the same label.
APP_EXPORT QList<MediaDay> groupByDay(const QList<MediaItem>& items);
// Each day with its photos only; a day of videos only is left out.
APP_EXPORT QList<MediaDay> photosOnly(const QList<MediaDay>& days);
