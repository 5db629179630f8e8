// The records every camera list shows, and their day groups.
#include "features/camera/models/media_item.h"
#include "support/test_main.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Lets MediaItem, and with it QList<MediaItem>, be stored in a QVariant, which the "items" test
// column needs. It has to stand at global scope, before that first use.
Q_DECLARE_METATYPE(MediaItem)

namespace {

// A text without an offset is read as local time, so day boundaries in the tests are local ones. A
// malformed text gives an invalid date without any error.
QDateTime at(const char* local)
{
    return QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate);
}

// The path is only text and no file is created. Names must be Latin-1 here; the tests with Chinese
// names build their items directly.
MediaItem photo(const char* name, const char* local)
{
    return MediaItem(u"/data/photos/"_s + QString::fromLatin1(name), false, at(local));
}

MediaItem video(const char* name, const char* local)
{
    return MediaItem(u"/data/photos/"_s + QString::fromLatin1(name), true, at(local));
}

// "label: name, name | label: name" for comparing groups at a glance.
QString describe(const QList<MediaDay>& days)
{
    // Keeps the order of groups and items as given, so a wrong order or a split day shows in the
    // comparison. An empty list gives an empty string.
    QStringList out;
    for (const MediaDay& day : days) {
        QStringList names;
        for (const MediaItem& item : day.items)
            names << item.name();
        out << day.label + u": "_s + names.join(u", "_s);
    }
    return out.join(u" | "_s);
}

} // namespace

class MediaItemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nameAndLabel_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        // A null title column stands for an item without a title; the label then falls back to the
        // file name.
        QTest::newRow("own photo") << "/data/photos/IMG_20250314081502_045.jpg" << QString()
                                   << "IMG_20250314081502_045.jpg" << "IMG_20250314081502_045.jpg";
        // With a title the two differ: the name still comes from the path, the label from the
        // title.
        QTest::newRow("album item with title") << "/tmp/sys_album_thumbs/sys_42.jpg" << u"矿区全景.jpg"_s
                                               << "sys_42.jpg" << u"矿区全景.jpg"_s;
        QTest::newRow("file name with spaces") << "/data/collage/拼图 1.jpg" << QString() << u"拼图 1.jpg"_s
                                               << u"拼图 1.jpg"_s;
    }
    void nameAndLabel()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, name);
        QFETCH(QString, label);
        MediaItem::Extras extras;
        // Tests for null rather than empty, so the field stays unset in the rows that pass
        // QString().
        if (!title.isNull())
            extras.title = title;
        const MediaItem item(file, false, at("2025-03-14T08:15:02"), extras);
        QCOMPARE(item.name(), name);
        QCOMPARE(item.label(), label);
    }

    void copyWithReplacesOnlyWhatIsGiven()
    {
        // Every extra gets a value, so a field lost in copying would show up below as none.
        MediaItem::Extras extras;
        extras.thumb = u"/data/photos/thumbs/old.jpg"_s;
        extras.thumbName = u"sys_7.jpg"_s;
        extras.duration = 12500ms;
        extras.videoAspect = 16.0 / 9.0;
        extras.systemId = u"7"_s;
        extras.title = u"巡检.mp4"_s;
        const MediaItem item(u"/tmp/sys_album_thumbs/sys_7.jpg"_s, true, at("2025-03-14T08:15:02"), extras);

        // Fields not named in the initialiser stay none, and none means "keep the old value".
        const MediaItem thumbOnly = item.copyWith({.thumb = u"/data/photos/thumbs/new.jpg"_s});
        QCOMPARE(thumbOnly.thumb(), std::optional(u"/data/photos/thumbs/new.jpg"_s));
        QCOMPARE(thumbOnly.duration(), std::optional(12500ms));
        QCOMPARE(thumbOnly.videoAspect(), std::optional(16.0 / 9.0));
        QCOMPARE(thumbOnly.file(), item.file());
        QCOMPARE(thumbOnly.thumbName(), item.thumbName());
        QCOMPARE(thumbOnly.systemId(), item.systemId());
        QCOMPARE(thumbOnly.title(), item.title());
        QVERIFY(thumbOnly.isVideo());
        QCOMPARE(thumbOnly.modified(), item.modified());

        // Nothing given (every value none) cannot clear a field: the copy equals the item.
        QCOMPARE(item.copyWith({}), item);

        // Replaces the path and both video values at once; thumbnail and title must carry over
        // from the original.
        const MediaItem resolved =
            item.copyWith({.file = u"/storage/DCIM/巡检.mp4"_s, .duration = 3000ms, .videoAspect = 0.5625});
        QCOMPARE(resolved.file(), u"/storage/DCIM/巡检.mp4"_s);
        QCOMPARE(resolved.duration(), std::optional(3000ms));
        QCOMPARE(resolved.videoAspect(), std::optional(0.5625));
        QCOMPARE(resolved.thumb(), item.thumb());
        QCOMPARE(resolved.label(), u"巡检.mp4"_s);
    }

    void albumSourceLabels()
    {
        QCOMPARE(albumSourceLabel(AlbumSource::App), u"本机"_s);
        QCOMPARE(albumSourceLabel(AlbumSource::Collages), u"拼图"_s);
        QCOMPARE(albumSourceLabel(AlbumSource::System), u"系统相册"_s);
    }

    void groupByDay_data()
    {
        QTest::addColumn<QList<MediaItem>>("items");
        QTest::addColumn<QString>("groups");
        QTest::newRow("empty") << QList<MediaItem>{} << QString();
        QTest::newRow("one item, no leading zeros")
            << QList<MediaItem>{photo("a.jpg", "2025-03-04T09:00:00")} << u"2025年3月4日: a.jpg"_s;
        // Only two minutes lie between these items: the calendar day decides, not the time that
        // has passed.
        QTest::newRow("23:59 and 00:01 of the next day")
            << QList<MediaItem>{photo("b.jpg", "2025-03-05T00:01:00"), photo("a.jpg", "2025-03-04T23:59:00")}
            << u"2025年3月5日: b.jpg | 2025年3月4日: a.jpg"_s;
        // 00:00:00 still belongs to the day that begins with it.
        QTest::newRow("one day keeps its order")
            << QList<MediaItem>{photo("c.jpg", "2025-12-31T18:00:00"), video("b.mp4", "2025-12-31T12:00:00"),
                                photo("a.jpg", "2025-12-31T00:00:00")}
            << u"2025年12月31日: c.jpg, b.mp4, a.jpg"_s;
        // An item is compared only with the group before it, and nothing is sorted. A caller that
        // wants one group per day must pass the items in date order.
        QTest::newRow("one day split by another day is two groups")
            << QList<MediaItem>{photo("c.jpg", "2025-03-05T10:00:00"), photo("b.jpg", "2025-03-04T10:00:00"),
                                photo("a.jpg", "2025-03-05T08:00:00")}
            << u"2025年3月5日: c.jpg | 2025年3月4日: b.jpg | 2025年3月5日: a.jpg"_s;
    }
    void groupByDay()
    {
        QFETCH(QList<MediaItem>, items);
        QFETCH(QString, groups);
        // The leading :: is needed because the test slot of the same name hides the free function
        // inside the class.
        QCOMPARE(describe(::groupByDay(items)), groups);
    }

    // The day is the local one (Beijing): 2025-03-04 16:30 UTC is already the 5th.
    void groupByDayTakesTheLocalDay()
    {
        // 16:30 UTC is 00:30 at UTC+8. The test needs a local zone at least 7.5 hours ahead of
        // UTC, otherwise the day is still the 4th.
        const MediaItem item(u"/d/a.jpg"_s, false, QDateTime(QDate(2025, 3, 4), QTime(16, 30), Qt::UTC));
        QCOMPARE(::groupByDay({item}).first().label, u"2025年3月5日"_s);
    }

    void photosOnly()
    {
        // Three cases at once: a mixed day keeps its photo, a day of videos disappears along with
        // its label, and a day of photos stays whole and in order.
        const QList<MediaDay> days = ::groupByDay({
            video("v2.mp4", "2025-03-06T10:00:00"), photo("p1.jpg", "2025-03-06T09:00:00"),
            video("v1.mp4", "2025-03-06T08:00:00"), // a day of two videos and a photo
            video("v0.mp4", "2025-03-05T08:00:00"), // a day of videos only
            photo("p0.jpg", "2025-03-04T08:00:00"), photo("p00.jpg", "2025-03-04T07:00:00"),
        });
        QCOMPARE(describe(::photosOnly(days)), u"2025年3月6日: p1.jpg | 2025年3月4日: p0.jpg, p00.jpg"_s);
        QVERIFY(::photosOnly({}).isEmpty());
    }
};

// The generated .moc is included after the class because a Q_OBJECT class defined in a .cpp file
// needs its meta-object code compiled in the same file.
VARDELO_TEST_MAIN(MediaItemTest)
#include "media_item_test.moc"
