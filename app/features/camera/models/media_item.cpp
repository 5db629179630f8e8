/*
 * Turns media items into what the camera lists show: a caption for each item, changed copies, and
 * day sections. A list of items goes through groupByDay() first, and photosOnly() then filters the
 * resulting days without touching its input. All functions here return new values and share no
 * state.
 */
#include "features/camera/models/media_item.h"

#include <QFileInfo>

MediaItem::MediaItem(QString file, bool isVideo, QDateTime modified, Extras extras)
    : m_file(std::move(file)), m_isVideo(isVideo), m_modified(std::move(modified)), m_extras(std::move(extras))
{}

QString MediaItem::name() const
{
    return QFileInfo(m_file).fileName();
}

QString MediaItem::label() const
{
    return m_extras.title ? *m_extras.title : name();
}

// Starts from a full copy, so fields that Changes does not offer, such as title and systemId, are
// carried over.
MediaItem MediaItem::copyWith(const Changes& changes) const
{
    MediaItem copy = *this;
    if (changes.file)
        copy.m_file = *changes.file;
    if (changes.thumb)
        copy.m_extras.thumb = changes.thumb;
    if (changes.duration)
        copy.m_extras.duration = changes.duration;
    if (changes.videoAspect)
        copy.m_extras.videoAspect = changes.videoAspect;
    return copy;
}

QString albumSourceLabel(AlbumSource source)
{
    switch (source) {
    case AlbumSource::App:
        return QStringLiteral("本机");
    case AlbumSource::Collages:
        return QStringLiteral("拼图");
    case AlbumSource::System:
        return QStringLiteral("系统相册");
    }
    // Reached just for a value outside the enum; the caller then gets a null string.
    return {};
}

QList<MediaDay> groupByDay(const QList<MediaItem>& items)
{
    QList<MediaDay> days;
    QDate current;
    for (const MediaItem& item : items) {
        // The day is taken in local time: an item stamped 23:30 UTC falls on the next day at
        // UTC+8.
        const QDate day = item.modified().toLocalTime().date();
        // An item without a valid time has an invalid date, which equals the initial `current`;
        // the isEmpty() test still opens a group for it, so days.last() below has something to
        // return.
        if (days.isEmpty() || day != current) {
            current = day;
            days.append(MediaDay{QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day()), {}});
        }
        days.last().items.append(item);
    }
    return days;
}

QList<MediaDay> photosOnly(const QList<MediaDay>& days)
{
    QList<MediaDay> out;
    for (const MediaDay& day : days) {
        MediaDay photos{day.label, {}};
        for (const MediaItem& item : day.items) {
            if (!item.isVideo())
                photos.items.append(item);
        }
        if (!photos.items.isEmpty())
            out.append(photos);
    }
    return out;
}
