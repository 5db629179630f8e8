// The device album as the camera section reads it: pages, counts, caches, thumbnails,
// permission, watching, full-size files, and the desktop where no album answers.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "core/clock.h"
#include "features/camera/services/system_album.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace albumtest {

using Mode = FakeDeviceAlbum::Mode;
using Kind = DeviceAlbum::Kind;

// Every limit short, so a step that never answers gives up at once.
SystemAlbum::Limits quickLimits()
{
    // Each step has its own limit, so a fake set to Mode::Hang ends through the timeout path and
    // the test still finishes.
    SystemAlbum::Limits limits;
    limits.watch = 20;
    limits.permission = 20;
    limits.collection = 20;
    limits.page = 20;
    limits.count = 20;
    limits.thumbnail = 20;
    limits.fullSize = 20;
    return limits;
}

// A world with a fake device album, or with none when withAlbum is false, as the desktop test
// needs. The short limits are set in the constructor, before a test can make its first album call.
struct AlbumWorld : CameraWorld {
    explicit AlbumWorld(bool withAlbum = true) : CameraWorld(withAlbum)
    {
        CameraServices::of(*app).systemAlbum().setLimits(quickLimits());
    }
    SystemAlbum& system() { return CameraServices::of(*app).systemAlbum(); }
    // Waits in a nested event loop until the coroutine ends, so a test can call pages in plain
    // sequence while timers and replies still run.
    AlbumPage page(int index, bool force = false) { return QCoro::waitFor(system().page(index, force)); }
};

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing thumbnail fails the byte
    // comparison in the calling test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList systemIds(const AlbumPage& page)
{
    QStringList ids;
    // An item without a system id becomes "-" and keeps its place, so a list comparison also shows
    // where it stood.
    for (const MediaItem& item : page.items)
        ids << item.systemId().value_or(u"-"_s);
    return ids;
}


// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// its namesake. Each test builds its own world, so call counters start afresh.
class SystemAlbumTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test and data row, even a failed one, so a time fixed by one test does not
    // leak into the next.
    void cleanup() { Clock::reset(); }

    void hasMoreFollowsTheCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<Mode>("countMode");
        QTest::addColumn<bool>("page0");
        QTest::addColumn<bool>("page1");
        // A page holds 80 items, and more follow while the pages up to this one cover less than
        // the count. With 160, page 0 covers 80 and has more, while page 1 covers 160 and has
        // none; one item more makes page 1 continue.
        QTest::newRow("160") << 160 << Mode::Answer << true << false;
        QTest::newRow("161") << 161 << Mode::Answer << true << true;
        QTest::newRow("80") << 80 << Mode::Answer << false << false;
        // With no count to compare against, both pages must report more, so that paging does not
        // stop early.
        QTest::newRow("count fails") << 160 << Mode::Fail << true << true;
        QTest::newRow("count times out") << 160 << Mode::Hang << true << true;
    }
    void hasMoreFollowsTheCount()
    {
        QFETCH(int, count);
        QFETCH(Mode, countMode);
        AlbumWorld w;
        // One entry is enough: the count is set separately, which shows that hasMore comes from
        // the count and not from the number of items returned.
        w.album.entries = {FakeDeviceAlbum::entry(0)};
        w.album.itemCount = count;
        w.album.countMode = countMode;
        QFETCH(bool, page0);
        QFETCH(bool, page1);
        QCOMPARE(w.page(0).hasMore, page0);
        QCOMPARE(w.page(1).hasMore, page1);
        // A known count is read once; an unknown one is asked for again.
        QCOMPARE(w.album.countCalls, countMode == Mode::Answer ? 1 : 2);
    }

    void itemsCarryTheAlbumFields()
    {
        AlbumWorld w;
        // The time is fixed so that the date given to the 1970 entry below can be compared
        // exactly.
        Clock::setNow(QDateTime(QDate(2026, 5, 6), QTime(7, 8)));
        DeviceAlbum::Entry old = FakeDeviceAlbum::entry(2);
        old.created = QDateTime(QDate(1970, 6, 1), QTime(0, 0));
        DeviceAlbum::Entry shortClip = FakeDeviceAlbum::entry(3, Kind::Video);
        // Zero stands for an unknown value here. The item must then carry no duration, and no
        // aspect either, since a height of 0 cannot divide the width.
        shortClip.durationSeconds = 0;
        shortClip.height = 0;
        w.album.entries = {FakeDeviceAlbum::entry(0), FakeDeviceAlbum::entry(1, Kind::Video), old, shortClip};
        const AlbumPage page = w.page(0);
        QCOMPARE(page.items.size(), 4);

        const MediaItem& photo = page.items[0];
        const QString dir = w.app->tempDir() + u"/sys_album_thumbs"_s;
        // The slash in the id becomes an underscore, so "item/0" gives item_0 and no subfolder.
        // The modification time in milliseconds follows it.
        QCOMPARE(photo.file(), dir + u"/item_0_%1.jpg"_s.arg(FakeDeviceAlbum::entry(0).modified.toMSecsSinceEpoch()));
        QCOMPARE(contentOf(photo.file()), FakeDeviceAlbum::thumbBytes(u"item/0"_s));
        QVERIFY(!photo.isVideo());
        // The item's time is the entry's creation time; the entry's own modification time goes
        // into the thumbnail's file name.
        QCOMPARE(photo.modified(), FakeDeviceAlbum::entry(0).created);
        QCOMPARE(photo.thumb(), std::nullopt);
        QCOMPARE(photo.thumbName(), std::nullopt);
        QCOMPARE(photo.systemId(), u"item/0"_s);
        QCOMPARE(photo.label(), u"IMG_0.jpg"_s);

        const MediaItem& video = page.items[1];
        QVERIFY(video.isVideo());
        // For an album video, file() is the thumbnail picture too, not the clip; the full-size
        // file is fetched separately through resolve().
        QCOMPARE(video.thumb(), video.file());
        // Unlike the file on disk, this name keeps the slash of the id.
        QCOMPARE(video.thumbName(), u"sys_item/1.jpg"_s);
        QCOMPARE(video.duration(), std::chrono::milliseconds(7s));
        QCOMPARE(video.videoAspect(), 1920.0 / 1080.0);

        QCOMPARE(page.items[2].modified(), Clock::now()); // created before 1971
        QCOMPARE(page.items[3].duration(), std::nullopt);
        QCOMPARE(page.items[3].videoAspect(), std::nullopt);
    }

    void missingThumbnailsShowThePlaceholder()
    {
        AlbumWorld w;
        w.album.entries = {FakeDeviceAlbum::entry(0), FakeDeviceAlbum::entry(1), FakeDeviceAlbum::entry(2)};
        // An empty answer and a failed one take the same way out: the item stays in its place on
        // the page and shows the shared placeholder.
        w.album.emptyThumbs = {u"item/0"_s};
        w.album.failingThumbs = {u"item/1"_s};
        const AlbumPage page = w.page(0);
        QCOMPARE(systemIds(page), QStringList({u"item/0"_s, u"item/1"_s, u"item/2"_s}));
        const QString placeholder = w.app->tempDir() + u"/sys_album_thumbs/_placeholder.png"_s;
        QCOMPARE(page.items[0].file(), placeholder);
        QCOMPARE(page.items[1].file(), placeholder);
        const QImage pixel(placeholder);
        // An unreadable file would load as a null image of size 0 by 0, so this also proves that
        // the placeholder decodes.
        QCOMPARE(pixel.size(), QSize(1, 1));
        QCOMPARE(pixel.pixelColor(0, 0), QColor(Qt::black));
    }

    void aLargePageKeepsTheAlbumOrder()
    {
        AlbumWorld w;
        w.album.slowThumbs = true;
        QStringList expected;
        for (int i = 0; i < 100; ++i) {
            // Every third entry, from 0 on, is a video, so the order has to hold across both
            // kinds.
            w.album.entries << FakeDeviceAlbum::entry(i, i % 3 ? Kind::Image : Kind::Video);
            if (i < SystemAlbum::kPageSize)
                expected << u"item/%1"_s.arg(i);
        }
        const AlbumPage page = w.page(0);
        QCOMPARE(systemIds(page), expected);
        // Thumbnails are requested in album order, once per item, and none for the 20 entries
        // beyond the first page.
        QCOMPARE(w.album.thumbCalls, expected);
        // Conversions run 24 at a time.
        QCOMPARE(w.album.maxThumbsInFlight, SystemAlbum::kBatchSize);
        QVERIFY(page.hasMore);
        // 100 entries less the 80 on page 0 leave 20.
        QCOMPARE(w.page(1).items.size(), 20);
    }

    void thumbnailsAreWrittenOncePerIdAndTime()
    {
        AlbumWorld w;
        const QDateTime modified(QDate(2026, 1, 2), QTime(3, 4));
        // The space and the slash both become underscores, so "a b/c" is stored as a_b_c.
        const QString file = w.system().thumbFile(u"a b/c"_s, "first", modified);
        QCOMPARE(file, w.app->tempDir() + u"/sys_album_thumbs/a_b_c_%1.jpg"_s.arg(modified.toMSecsSinceEpoch()));

        QCOMPARE(w.system().thumbFile(u"a b/c"_s, "second", modified), file);
        QCOMPARE(contentOf(file), QByteArray("first")); // reused

        // The name still matches after this, so the file's existence alone is not enough for
        // reuse: its size counts as well.
        QFile(file).resize(0);
        w.system().thumbFile(u"a b/c"_s, "third", modified);
        QCOMPARE(contentOf(file), QByteArray("third")); // an empty file is written again

        // One second later adds 1000 to the number in the name, so a changed picture gets a new
        // file and not the old thumbnail.
        const QString changed = w.system().thumbFile(u"a b/c"_s, "fourth", modified.addSecs(1));
        QVERIFY(changed != file);
        QCOMPARE(contentOf(changed), QByteArray("fourth"));
    }

    void anotherProgramsFileIsNeverShown()
    {
        // A file left under a thumbnail's name in the shared temporary folder is not the item's
        // picture: the thumbnails live in the program's own temporary folder.
        AlbumWorld w;
        // A random id keeps the planted file from meeting a file of another run in the shared
        // folder.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        DeviceAlbum::Entry entry = FakeDeviceAlbum::entry(0);
        entry.id = id;
        w.album.entries = {entry};
        const QString shared = QDir::tempPath() + u"/sys_album_thumbs"_s;
        QDir().mkpath(shared);
        const QString planted = shared + u"/%1_%2.jpg"_s.arg(id).arg(entry.modified.toMSecsSinceEpoch());
        QFile f(planted);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("someone else's picture");
        f.close();

        const AlbumPage page = w.page(0);
        // Removed before the checks, because a failing QCOMPARE or QVERIFY returns from the test
        // at once and would leave the file behind.
        QFile::remove(planted);
        QCOMPARE(page.items.size(), 1);
        QVERIFY(page.items[0].file() != planted);
        QCOMPARE(contentOf(page.items[0].file()), FakeDeviceAlbum::thumbBytes(id));
    }

    void pagesAreCachedUntilForced()
    {
        AlbumWorld w;
        w.album.entries = {FakeDeviceAlbum::entry(0)};
        QCOMPARE(w.page(0).items.size(), 1);
        // The album grows behind the cache: the next plain call still gives one item, and only the
        // forced one sees both.
        w.album.entries << FakeDeviceAlbum::entry(1);
        QCOMPARE(w.page(0).items.size(), 1);
        QCOMPARE(w.album.pageCalls, 1);
        QCOMPARE(w.page(0, true).items.size(), 2);
        QCOMPARE(w.album.pageCalls, 2);
        QCOMPARE(w.album.countCalls, 2); // force forgets the count
    }

    void aPageWhoseItemsAllFailIsReadAgain()
    {
        AlbumWorld w;
        w.album.entries = {FakeDeviceAlbum::entry(0), FakeDeviceAlbum::entry(1)};
        w.album.itemCount = 200;
        // No thumbnail folder can be made: no item converts.
        QDir().mkpath(w.app->tempDir());
        // A plain file with the folder's name stands in the way, so the folder cannot be created
        // until it is removed.
        const QString blocker = w.app->tempDir() + u"/sys_album_thumbs"_s;
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        AlbumPage page = w.page(0);
        QVERIFY(page.items.isEmpty());
        // The count of 200 still decides hasMore, even though no item of the page could be
        // converted.
        QVERIFY(page.hasMore);
        page = w.page(0);
        QCOMPARE(w.album.pageCalls, 2); // not cached

        QVERIFY(QFile::remove(blocker));
        QCOMPARE(w.page(0).items.size(), 2);
        // The third read succeeded and was cached, so this fourth call leaves pageCalls at 3.
        w.page(0);
        QCOMPARE(w.album.pageCalls, 3);
    }

    void permission_data()
    {
        QTest::addColumn<QList<DeviceAlbum::Permission>>("answers");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QList<bool>>("granted");
        QTest::addColumn<int>("calls");
        using P = DeviceAlbum::Permission;
        // Only one answer is supplied for two calls: the second result must come from the
        // remembered grant.
        QTest::newRow("authorized is remembered") << QList<P>{P::Authorized} << Mode::Answer << QList<bool>{true, true} << 1;
        QTest::newRow("limited is a grant") << QList<P>{P::Limited} << Mode::Answer << QList<bool>{true, true} << 1;
        QTest::newRow("a refusal asks again") << QList<P>{P::Denied, P::Authorized} << Mode::Answer << QList<bool>{false, true} << 2;
        // Neither answer is a grant, and neither is remembered, so the album is asked both times.
        QTest::newRow("restricted") << QList<P>{P::Restricted, P::NotDetermined} << Mode::Answer << QList<bool>{false, false} << 2;
        QTest::newRow("a failure") << QList<P>{} << Mode::Fail << QList<bool>{false, false} << 2;
    }
    void permission()
    {
        QFETCH(QList<DeviceAlbum::Permission>, answers);
        QFETCH(QList<bool>, granted);
        AlbumWorld w;
        w.album.permissions = answers;
        QFETCH(Mode, mode);
        QFETCH(int, calls);
        w.album.permissionMode = mode;
        QList<bool> got;
        for (qsizetype i = 0; i < granted.size(); ++i)
            got << QCoro::waitFor(w.system().ensurePermission());
        QCOMPARE(got, granted);
        QCOMPARE(w.album.permissionCalls, calls);
    }

    void slowStepsGiveUp()
    {
        // A permission that never answers counts as refused; a watch that never answers is
        // passed by.
        AlbumWorld refused;
        refused.album.entries = {FakeDeviceAlbum::entry(0)};
        refused.album.permissionMode = Mode::Hang;
        QVERIFY(refused.page(0).items.isEmpty());
        // Without permission the page is never requested from the album.
        QCOMPARE(refused.album.pageCalls, 0);

        AlbumWorld unwatched;
        unwatched.album.entries = {FakeDeviceAlbum::entry(0)};
        unwatched.album.watchMode = Mode::Hang;
        QCOMPARE(unwatched.page(0).items.size(), 1);
    }

    void aChangeEmptiesTheCachesAndRaisesTheRevision()
    {
        AlbumWorld w;
        w.album.entries = {FakeDeviceAlbum::entry(0)};
        // The spy must exist before the change is raised, since it records only signals sent after
        // its creation.
        QSignalSpy revisions(&w.system(), &SystemAlbum::revisionChanged);
        w.page(0);
        w.page(1);
        QCOMPARE(w.album.watchCalls, 1); // the first call only
        QVERIFY(w.album.onChange);

        w.album.entries << FakeDeviceAlbum::entry(1);
        // Calls the handler that the watch registered, as the device would on a change. The next
        // page shows two items and the count is read a second time, so both caches were emptied.
        w.album.onChange();
        QCOMPARE(w.system().revision(), 1);
        QCOMPARE(revisions.size(), 1);
        QCOMPARE(w.page(0).items.size(), 2);
        QCOMPARE(w.album.countCalls, 2);
    }

    void fullSizeFiles()
    {
        AlbumWorld w;
        w.album.entries = {FakeDeviceAlbum::entry(0), FakeDeviceAlbum::entry(1)};
        const QString full = w.dir.path() + u"/full.jpg"_s;
        QFile f(full);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file stays empty and is still accepted below: for a full-size file existence is
        // enough, unlike for a thumbnail.
        f.close();
        w.album.fullFiles = {{u"item/0"_s, full}, {u"item/1"_s, w.dir.path() + u"/gone.jpg"_s}};

        QCOMPARE(QCoro::waitFor(w.system().originalFile(u"item/0"_s)), full);
        QCOMPARE(QCoro::waitFor(w.system().originalFile(u"item/1"_s)), std::nullopt); // no such file
        QCOMPARE(QCoro::waitFor(w.system().originalFile(u"nope"_s)), std::nullopt);

        const MediaItem own(w.dir.path() + u"/own.jpg"_s, false, QDateTime::currentDateTime());
        // An item without a system id is not the album's and comes back unchanged.
        QCOMPARE(QCoro::waitFor(w.system().resolve(own)), own);
        const AlbumPage page = w.page(0);
        const std::optional<MediaItem> resolved = QCoro::waitFor(w.system().resolve(page.items[0]));
        // Must come before the dereferences below: it ends the test if the optional is empty.
        QVERIFY(resolved);
        QCOMPARE(resolved->file(), full);
        QCOMPARE(resolved->systemId(), page.items[0].systemId());
        // When the full-size file is gone the result is empty; the thumbnail is not handed out in
        // its place.
        QCOMPARE(QCoro::waitFor(w.system().resolve(page.items[1])), std::nullopt);
    }

    void theDesktopHasNoAlbum()
    {
        AlbumWorld w(false);
        QSignalSpy revisions(&w.system(), &SystemAlbum::revisionChanged);
        // The last plain call follows a forced one, so an empty answer is checked before, during
        // and after a forced read.
        for (const bool force : {false, true, false}) {
            const AlbumPage page = w.page(0, force);
            QVERIFY(page.items.isEmpty());
            QVERIFY(!page.hasMore);
        }
        QVERIFY(!QCoro::waitFor(w.system().ensurePermission()));
        QCOMPARE(QCoro::waitFor(w.system().originalFile(u"x"_s)), std::nullopt);
        MediaItem::Extras extras;
        // The system id sends this item to the album despite its own path, and with no album there
        // is nothing to resolve.
        extras.systemId = u"x"_s;
        QCOMPARE(QCoro::waitFor(w.system().resolve(MediaItem(u"/p.jpg"_s, false, QDateTime::currentDateTime(), extras))),
                 std::nullopt);
        QCOMPARE(w.system().revision(), 0);
        QCOMPARE(revisions.size(), 0);
    }
};

} // namespace albumtest

using albumtest::SystemAlbumTest;
VARDELO_TEST_MAIN(SystemAlbumTest)
#include "system_album_test.moc"
