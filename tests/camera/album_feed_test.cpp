// The album feed: reloads, pages, overtaken and late results, video enrichment, sources.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "core/spawn.h"
#include "features/camera/services/album_feed.h"
#include "features/camera/services/capture_flow.h"
#include "support/test_main.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace feedtest {

// Noon keeps the small second offsets below on one calendar day: photo(1) is 4 March at 11:59:59,
// photo(2, 1) is 3 March at 11:59:58.
const QDateTime kDay(QDate(2026, 3, 4), QTime(12, 0));

// A higher i is a second older, so items scripted in rising i are newest first. The file name
// depends on i alone, not on daysBack.
MediaItem photo(int i, int daysBack = 0)
{
    return MediaItem(u"/lib/IMG_%1.jpg"_s.arg(i), false, kDay.addDays(-daysBack).addSecs(-i));
}

// A systemId marks the video as an album one, which the feed is expected not to pass to enrich().
MediaItem video(int i, std::optional<QString> systemId = std::nullopt)
{
    MediaItem::Extras extras;
    extras.systemId = systemId;
    return MediaItem(u"/lib/VID_%1.mp4"_s.arg(i), true, kDay.addSecs(-i), extras);
}

// A source whose pages the test scripts and, when held, answers only when released; and an
// enricher that gives the scripted durations.
struct Script {
    struct Call {
        AlbumSource source;
        int page;
        bool force;
    };
    QHash<int, AlbumPage> pages;
    // Read when load() is called, so setting it later holds only the loads that follow. release()
    // leaves it set.
    bool hold = false;
    QList<Call> calls;
    QHash<QString, std::chrono::milliseconds> durations; // by file
    QList<QList<MediaItem>> enrichCalls;
    // Shared by the held loads: a single timeout resumes all that wait on it.
    QTimer gate;

    QCoro::Task<AlbumPage> load(AlbumSource source, int page, bool force)
    {
        calls.append({source, page, force});
        // Taken before the wait, so later edits of pages do not reach a held load. An unscripted
        // page gives a default AlbumPage, which the tests rely on as an empty last page.
        const AlbumPage answer = pages.value(page);
        if (hold) {
            // Awaiting an inactive timer would not wait at all, so the first held load starts it
            // and later ones join. The hour only keeps it from firing before release() makes it.
            if (!gate.isActive()) {
                gate.setSingleShot(true);
                gate.start(3600 * 1000);
            }
            co_await &gate;
        }
        co_return answer;
    }
    QCoro::Task<QList<MediaItem>> enrich(QList<MediaItem> videos)
    {
        enrichCalls.append(videos);
        QList<MediaItem> out;
        for (const MediaItem& v : videos) {
            MediaItem::Changes changes;
            // A file without a scripted duration comes back unchanged, still at its place in the
            // list.
            if (durations.contains(v.file()))
                changes.duration = durations.value(v.file());
            out.append(v.copyWith(changes));
        }
        co_return out;
    }
    // Answers every held load.
    void release()
    {
        if (!gate.isActive())
            return;
        // Cuts the hour down to zero. The gate is single-shot, so it turns inactive as it fires,
        // which ends the loop; the pass after it runs events the resumed loads posted.
        gate.start(0);
        while (gate.isActive())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<AlbumFeed> feed(AlbumSource source = AlbumSource::App)
    {
        // Both lambdas keep this Script's address, so it must outlive the feed; the tests declare
        // it first for that reason.
        return std::make_unique<AlbumFeed>(
            source, [this](AlbumSource s, int p, bool f) { return load(s, p, f); },
            [this](QList<MediaItem> v) { return enrich(std::move(v)); });
    }
};

QStringList files(const QList<MediaItem>& items)
{
    QStringList out;
    for (const MediaItem& item : items)
        out << item.file();
    return out;
}


// The feed starts its first load while it is being constructed. Unheld, that page is already in
// when feed() returns; a test that wants to see it arrive must set hold before calling feed() and
// connect its spy before release().
class AlbumFeedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewFeedLoadsItsFirstPage()
    {
        Script s;
        s.pages[0] = {{photo(1), photo(2, 1)}, true};
        s.hold = true;
        auto feed = s.feed(AlbumSource::System);
        QSignalSpy changes(feed.get(), &AlbumFeed::changed);
        QVERIFY(!feed->days()); // first page outstanding
        // The generation counts loads from the first page: 1 for the initial one, 2 after a reload
        // or a change of source.
        QCOMPARE(feed->generation(), 1);
        s.release();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(feed->days()->size(), 2);
        QVERIFY(feed->hasMore());
        QCOMPARE(s.calls.size(), 1);
        QCOMPARE(s.calls[0].source, AlbumSource::System);
        QCOMPARE(s.calls[0].page, 0);
    }

    void anEmptySourceGivesNoDays()
    {
        Script s;
        auto feed = s.feed();
        QVERIFY(feed->days());
        QVERIFY(feed->days()->isEmpty());
        QVERIFY(!feed->hasMore());
    }

    void loadMoreAppendsTheNextPage()
    {
        Script s;
        s.pages[0] = {{photo(1)}, true};
        s.pages[1] = {{photo(2, 1)}, false};
        auto feed = s.feed();
        QSignalSpy changes(feed.get(), &AlbumFeed::changed);
        // Page 0 came in during construction, before the spy existed, so the signals counted below
        // belong to loadMore() alone.
        QCoro::waitFor(feed->loadMore());
        QCOMPARE(files(feed->items()), QStringList({photo(1).file(), photo(2).file()}));
        QCOMPARE(feed->pageIndex(), 1);
        QVERIFY(!feed->hasMore());
        QVERIFY(!feed->loading());
        QCOMPARE(feed->days()->size(), 2);
        QCOMPARE(changes.size(), 2); // loading, then the page
        QCOMPARE(s.calls.last().force, false);
    }

    void loadMoreIsIgnored_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("first page outstanding") << u"first"_s;
        QTest::newRow("while loading") << u"loading"_s;
        QTest::newRow("no more pages") << u"last"_s;
    }
    void loadMoreIsIgnored()
    {
        QFETCH(QString, when);
        Script s;
        // Each row blocks loadMore() in its own way: "last" scripts no further page, "first" holds
        // page 0, and "loading" lets page 0 in and then holds page 1.
        s.pages[0] = {{photo(1)}, when != u"last"_s};
        s.hold = when == u"first"_s;
        auto feed = s.feed();
        if (when == u"loading"_s) {
            s.hold = true;
            spawn(nullptr, feed->loadMore());
            QVERIFY(feed->loading());
        }
        // Counted after the setup, since the "loading" row has already made a second call by now.
        const int calls = int(s.calls.size());
        QSignalSpy changes(feed.get(), &AlbumFeed::changed);
        spawn(nullptr, feed->loadMore());
        QCOMPARE(s.calls.size(), calls);
        QCOMPARE(changes.size(), 0);
        // Lets a held load finish while the feed and the script still exist; in the "last" row the
        // gate is idle and this returns at once.
        s.release();
    }

    void aReloadDropsTheOvertakenPage()
    {
        Script s;
        s.pages[0] = {{photo(1)}, true};
        s.pages[1] = {{photo(9)}, true};
        auto feed = s.feed();
        s.hold = true;
        spawn(nullptr, feed->loadMore());
        // Both loads now wait on the same gate, page 1 from generation 1 and page 0 from
        // generation 2. They are answered together, and photo(9) must not appear, because its
        // generation has passed.
        spawn(nullptr, feed->reload(true));
        QVERIFY(!feed->loading());
        QCOMPARE(s.calls.last().force, true);
        s.release();
        QCOMPARE(files(feed->items()), QStringList({photo(1).file()}));
        QVERIFY(!feed->loading());
        QCOMPARE(feed->pageIndex(), 0);
        QCOMPARE(feed->generation(), 2);
    }

    void aDisposedFeedTakesNoResult()
    {
        Script s;
        s.pages[0] = {{photo(1)}, true};
        s.hold = true;
        auto feed = s.feed();
        QSignalSpy changes(feed.get(), &AlbumFeed::changed);
        // Disposed with page 0 still held, so the answer reaches a feed that exists but must stay
        // as it was: no items, days still null, no signal.
        feed->dispose();
        s.release();
        QVERIFY(feed->items().isEmpty());
        QVERIFY(!feed->days());
        QCOMPARE(changes.size(), 0);

        // Nor does a feed destroyed meanwhile come to harm.
        auto gone = s.feed();
        // hold is still set, so this feed's load armed the gate again and is waiting when its feed
        // goes; release() then resumes it.
        gone.reset();
        s.release();
    }

    void enrichmentReplacesVideosWithADuration()
    {
        Script s;
        s.pages[0] = {{video(1), photo(2), video(3), video(4, u"album/4"_s)}, false};
        // Of the two videos sent for enrichment only video(1) gets a duration, so the test covers
        // a replaced and an untouched item in one answer.
        s.durations[video(1).file()] = 5s;
        s.hold = true;
        auto feed = s.feed();
        QSignalSpy changes(feed.get(), &AlbumFeed::changed);
        s.release();
        // Album videos already carry their duration.
        QCOMPARE(s.enrichCalls.size(), 1);
        QCOMPARE(files(s.enrichCalls[0]), QStringList({video(1).file(), video(3).file()}));
        QCOMPARE(feed->items()[0].duration(), std::chrono::milliseconds(5s));
        QCOMPARE(feed->items()[2], video(3)); // no duration: kept as it was
        // The day groups must show the new duration too, not just the flat list.
        QCOMPARE(feed->days()->at(0).items[0].duration(), std::chrono::milliseconds(5s));
        QCOMPARE(changes.size(), 2); // the page, then the enriched videos
    }

    void enrichmentWithoutDurationsNotifiesNobody()
    {
        Script s;
        s.pages[0] = {{video(1), video(2)}, false};
        s.hold = true;
        auto feed = s.feed();
        QSignalSpy changes(feed.get(), &AlbumFeed::changed);
        // enrich() never waits on the gate, so its answer is also in by the time this returns.
        s.release();
        QCOMPARE(s.enrichCalls.size(), 1);
        QCOMPARE(changes.size(), 1); // the page only
        QCOMPARE(feed->items(), QList<MediaItem>({video(1), video(2)}));
    }

    void switchSourceReloads()
    {
        Script s;
        s.pages[0] = {{photo(1)}, false};
        auto feed = s.feed(AlbumSource::App);
        // Choosing the current source again must not load: the count stays at the 1 from
        // construction.
        feed->switchSource(AlbumSource::App);
        QCOMPARE(s.calls.size(), 1);
        feed->switchSource(AlbumSource::Collages);
        QCOMPARE(s.calls.size(), 2);
        QCOMPARE(s.calls.last().source, AlbumSource::Collages);
        QCOMPARE(feed->source(), AlbumSource::Collages);
        QCOMPARE(feed->generation(), 2);
    }

    void theLibrarySourcesGiveTheWholeListing()
    {
        CameraWorld w;
        QFile f(CameraServices::of(*w.app).captureFlow().libraryDir() + u"/IMG_1.jpg"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        AlbumFeed feed(w.app.get(), AlbumSource::App);
        // This feed uses the real library listing instead of a Script, so its result is polled for
        // rather than released.
        QTRY_VERIFY(feed.days());
        QCOMPARE(feed.items().size(), 1);
        QVERIFY(!feed.hasMore());

        // The photo written above lies in the library folder and must not show up as a collage.
        AlbumFeed collages(w.app.get(), AlbumSource::Collages);
        QTRY_VERIFY(collages.days());
        QVERIFY(collages.items().isEmpty());
    }
};

} // namespace feedtest

using feedtest::AlbumFeedTest;
VARDELO_TEST_MAIN(AlbumFeedTest)
#include "album_feed_test.moc"
