// The camera section's folders, file names, saves, library listing and scan session.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/haptics.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Local time with 45 ms. The builders write the date and time as fourteen digits, then an
// underscore and the milliseconds as three digits, so this moment reads 20250314081502_045 in
// every expected name below.
const QDateTime kShot(QDate(2025, 3, 14), QTime(8, 15, 2, 45));

// Returns the whole file, or the marker "<missing>" when it cannot be opened. That keeps a missing
// file apart from an empty one, and a failed comparison shows which it was.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Flattens a listing into one string in list order, so a single comparison checks order, kind and
// thumbnail together. A video gets "(v)" and an item with a thumbnail "+t", as in "c.MOV(v)+t
// a.JPG".
QString listed(const QList<MediaItem>& items)
{
    QStringList out;
    for (const MediaItem& m : items)
        out << m.name() + (m.isVideo() ? u"(v)"_s : QString()) + (m.thumb() ? u"+t"_s : QString());
    return out.join(u' ');
}

// Writes each page as shown file, "|", raw file, then its flags. Only file names are used, so the
// text does not depend on where the temporary folder is. A page not yet processed has the same
// name on both sides.
QString pagesText(const QList<ScanPage>& pages)
{
    QStringList out;
    for (const ScanPage& p : pages)
        out << QFileInfo(p.path).fileName() + u"|"_s + QFileInfo(p.rawPath).fileName()
                   + (p.processing ? u" busy"_s : QString()) + (p.crop ? u" crop"_s : QString())
                   + (p.enhance ? u" enh"_s : QString());
    return out.join(u", "_s);
}

// A session of named pages whose files exist in the scan folder.
void addPages(CaptureFlow& flow, const QStringList& names)
{
    for (const QString& name : names) {
        // The same path goes in as shown and raw image. Such a page starts out busy and stays so
        // until updateScanPageDisplay() or finishScanPageProcessing() names its raw path.
        const QString raw = seed(flow.scanDir() + u"/"_s + name);
        flow.addScanPage(raw, std::nullopt, raw);
    }
}

// One successful entry of a probeVideos answer. Entries are matched to items by videoPath. Failed
// or incomplete entries are spelled out in the test that needs them.
ChannelMap probeResult(const QString& video, const QString& thumb, qint64 ms, qint64 w, qint64 h)
{
    return ChannelMap{{u"videoPath"_s, video}, {u"ok"_s, true}, {u"durationMs"_s, ms},
                      {u"thumbPath"_s, thumb}, {u"width"_s, w}, {u"height"_s, h}};
}

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the test of the
// same name. Tests that need a live flow build their own CameraWorld and take the flow from its
// services, so pages and revisions start from nothing each time.
class CaptureFlowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after every test function and every data row. The clock is global, so a
    // time frozen with setNow() would otherwise carry over into the names the next test reserves.
    void cleanup() { Clock::reset(); }

    void names_data()
    {
        // The names are built while the table is filled, since the builders are static and need no
        // app. The test itself only compares the two strings.
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        QTest::newRow("photo") << CaptureFlow::buildName(kShot, u"jpg"_s) << u"IMG_20250314081502_045.jpg"_s;
        QTest::newRow("milliseconds padded")
            << CaptureFlow::buildName(QDateTime(QDate(2025, 12, 1), QTime(23, 4, 5, 7)), u"mp4"_s)
            << u"IMG_20251201230405_007.mp4"_s;
        QTest::newRow("scan prefix") << CaptureFlow::buildName(kShot, u"jpg"_s, u"SCAN_P_"_s)
                                     << u"SCAN_P_20250314081502_045.jpg"_s;
        QTest::newRow("edit") << CaptureFlow::buildEditName(kShot) << u"EDIT_20250314081502_045.jpg"_s;
        // The thumbnail keeps the video's full name and adds .jpg, so a.mp4 and a.mov in one
        // folder get different thumbnails.
        QTest::newRow("thumb of a path") << CaptureFlow::thumbNameFor(u"/a/photos/IMG_20250314081502_045.mp4"_s)
                                         << u"IMG_20250314081502_045.mp4.jpg"_s;
        // A leading dot starts a hidden name, not an extension. Cutting there would leave an empty
        // string.
        QTest::newRow("strip hidden") << CaptureFlow::stripExt(u".hidden"_s) << u".hidden"_s;
        QTest::newRow("strip last only") << CaptureFlow::stripExt(u"a.b.jpg"_s) << u"a.b"_s;
        QTest::newRow("strip none") << CaptureFlow::stripExt(u"plain"_s) << u"plain"_s;
    }
    void names()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    void videoPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("video");
        QTest::newRow("mp4") << u"/x/a.mp4"_s << true;
        QTest::newRow("MOV upper case") << u"/x/a.MOV"_s << true;
        QTest::newRow("photo") << u"/x/a.jpg"_s << false;
        // Only the last extension counts. Otherwise a thumbnail, named after its video, would
        // itself be taken for a video.
        QTest::newRow("video thumbnail") << u"/x/a.mp4.jpg"_s << false;
        QTest::newRow("m4v") << u"/x/a.m4v"_s << false;
    }
    void videoPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, video);
        QCOMPARE(CaptureFlow::isVideoPath(path), video);
    }

    void foldersAreTheProgramsOwnAndMadeOnEveryCall()
    {
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        const QString data = world.app->dataDir();
        const QString temp = world.app->tempDir();
        QCOMPARE(flow.libraryDir(), data + u"/photos"_s);
        QCOMPARE(flow.thumbsDir(), data + u"/photos/thumbs"_s);
        QCOMPARE(flow.collageDir(), data + u"/photos/collage"_s);
        QCOMPARE(flow.captureDir(), temp + u"/capture"_s);
        QCOMPARE(flow.scanDir(), temp + u"/scan"_s);
        // rmdir() succeeds only on an empty folder. The next call to scanDir() has to make the
        // folder again rather than rely on having made it once.
        QVERIFY(QDir().rmdir(temp + u"/scan"_s));
        QVERIFY(QDir(flow.scanDir()).exists());
        // This takes photos/collage away with its parent, so collageDir() has to rebuild both
        // levels.
        QVERIFY(QDir(data + u"/photos"_s).removeRecursively());
        QVERIFY(QDir(flow.collageDir()).exists());
        // Photos, captures and scans are the user's: no one else may list or open them.
        const QFile::Permissions others = QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        // The photos folder exists here only because collageDir() just made it as a parent, so the
        // check also covers a folder created on the way to a deeper one.
        for (const QString& folder : {data + u"/photos"_s, flow.collageDir(), flow.captureDir(), flow.scanDir()})
            QVERIFY2((QFileInfo(folder).permissions() & others) == QFile::Permissions(), qPrintable(folder));
        // Unset, the temporary folder is the program's own one, never the shared folder itself.
        QCOMPARE(AppContext::defaultTempDir(), QDir::tempPath() + u"/"_s + QCoreApplication::applicationName());
    }

    void aFolderThatCannotBeMadeFailsTheCaller()
    {
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        // A plain file named "photos" makes it impossible to create a folder of that name,
        // whatever rights the test runs with.
        seed(world.app->dataDir() + u"/photos"_s); // a file where the library belongs
        // Each call is wrapped so that it runs on its own in the loop. Reserving, both kinds of
        // save and listing all need the library folder, and each must throw rather than return
        // something empty.
        const QList<std::function<void()>> calls{
            [&] { flow.reserve(false); },
            [&] { flow.saveEdited("x"); },
            [&] { flow.saveGenerated("x"); },
            [&] { flow.listMedia(); },
        };
        for (const auto& call : calls)
            QVERIFY_THROWS_EXCEPTION(AppError, call());
        // The revision tells listeners that the library changed. A save that never reached the
        // disk must not raise it.
        QCOMPARE(flow.libraryRevision(), 0);
    }

    void reservationsNeverShareAName()
    {
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        // With the clock frozen, both reservations ask for a name in the same millisecond.
        Clock::setNow(kShot);
        const PendingShot first = flow.reserve(false);
        // The first name is taken, so the second moves on by one millisecond, from _045 to _046.
        // The first file does not exist yet, so the flow has to remember the names it gave out and
        // cannot rely on the disk alone.
        const PendingShot second = flow.reserve(false);
        QCOMPARE(first.name, u"IMG_20250314081502_045.jpg"_s);
        QCOMPARE(second.name, u"IMG_20250314081502_046.jpg"_s);
        QCOMPARE(first.path, flow.libraryDir() + u"/"_s + first.name);
        QVERIFY(!QFileInfo::exists(first.path)); // nothing written
        // A name already on disk is skipped too.
        seed(flow.libraryDir() + u"/IMG_20250314081502_045.mp4"_s);
        // _045.mp4 is on disk, so the video gets _046.mp4 although _046.jpg was already handed
        // out. The extension is part of the name being compared.
        const PendingShot video = flow.reserve(true);
        QCOMPARE(video.name, u"IMG_20250314081502_046.mp4"_s);
        QVERIFY(video.isVideo);
        // With false as second argument the shot goes to the capture folder. _045.mp4 is still
        // free there although the library has a file of that name, so clashes count per folder.
        const PendingShot capture = flow.reserve(true, false);
        QCOMPARE(capture.path, flow.captureDir() + u"/IMG_20250314081502_045.mp4"_s);
        const PendingShot scan = flow.reserveScanPage();
        QCOMPARE(scan.path, flow.scanDir() + u"/SCAN_20250314081502_045.jpg"_s);
        QVERIFY(!scan.isVideo);
        // SCAN_P_ names do not clash with the SCAN_ name just reserved in the same folder, because
        // the prefix is part of the name too.
        QCOMPARE(flow.claimPath(flow.scanDir(), u"jpg"_s, u"SCAN_P_"_s),
                 flow.scanDir() + u"/SCAN_P_20250314081502_045.jpg"_s);
        // Five reservations and one claimed path leave the revision at 0: only a finished save
        // counts as a change to the library.
        QCOMPARE(flow.libraryRevision(), 0);
    }

    void savesWriteAndRaiseTheRevisionOnce()
    {
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        QSignalSpy revisions(&flow, &CaptureFlow::libraryRevisionChanged);
        Clock::setNow(kShot);
        const SavedImage collage = flow.saveGenerated("collage-bytes");
        QCOMPARE(collage.path, flow.collageDir() + u"/IMG_20250314081502_045.jpg"_s);
        QCOMPARE(contentOf(collage.path), QByteArray("collage-bytes"));
        // Having no album here does not fail the save. The file is written, and the album outcome
        // is reported beside its path.
        QCOMPARE(collage.album, AlbumSaveResult::Unsupported);
        QCOMPARE(revisions.size(), 1);
        QCOMPARE(flow.libraryRevision(), 1);
        // Regenerating over the same collage replaces it.
        const SavedImage again = flow.saveGenerated("new-bytes", collage.path);
        // Given a path, saveGenerated() writes to it instead of claiming a new name, so the
        // caller's earlier path stays valid.
        QCOMPARE(again.path, collage.path);
        QCOMPARE(contentOf(collage.path), QByteArray("new-bytes"));
        const SavedImage second = flow.saveGenerated("other");
        // Saved without a path, so a fresh name is claimed. _045 is on disk in the collage folder,
        // which gives _046.
        QCOMPARE(QFileInfo(second.path).fileName(), u"IMG_20250314081502_046.jpg"_s);
        const SavedImage edited = flow.saveEdited("edited");
        // Edits go to the library folder itself with their own prefix, so the count starts at _045
        // again.
        QCOMPARE(edited.path, flow.libraryDir() + u"/EDIT_20250314081502_045.jpg"_s);
        QCOMPARE(contentOf(edited.path), QByteArray("edited"));
        // Four saves, four signals: the first collage, its replacement, the second collage and the
        // edit. Overwriting counts as well, because views must reload the picture. Each signal
        // carries the new revision.
        QCOMPARE(revisions.size(), 4);
        QCOMPARE(revisions.last().at(0).toInt(), 4);
        // A write that fails reaches the caller and leaves the revision alone.
        const QString blocked = seed(world.dir.path() + u"/file"_s) + u"/x.jpg"_s;
        // The parent of x.jpg is a plain file, so the path cannot be opened for writing.
        QVERIFY_THROWS_EXCEPTION(AppError, flow.saveGenerated("x", blocked));
        QCOMPARE(flow.libraryRevision(), 4);
    }

    void albumCopies()
    {
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        const PendingShot photo = flow.reserve(false);
        const PendingShot video = flow.reserve(true);
        // Nothing has been written at the reserved paths yet. A missing source is Failed even
        // where there is no album, so it has to be noticed before Unsupported is reported.
        QCOMPARE(flow.saveToAlbum(photo), AlbumSaveResult::Failed);
        QCOMPARE(flow.saveToAlbum(video), AlbumSaveResult::Failed);
        seed(photo.path);
        seed(video.path);
        QCOMPARE(flow.saveToAlbum(photo), AlbumSaveResult::Unsupported);
        QCOMPARE(flow.saveToAlbum(video), AlbumSaveResult::Unsupported);
        // An album copy leaves the library as it was, so the revision stays at 0.
        QCOMPARE(flow.libraryRevision(), 0);
        QCOMPARE(albumSaveLabel(AlbumSaveResult::Saved), u"已存入相册"_s);
        QCOMPARE(albumSaveLabel(AlbumSaveResult::Unsupported), u"当前环境没有相册"_s);
        // A denied request has an empty label, unlike the other three results.
        QCOMPARE(albumSaveLabel(AlbumSaveResult::Denied), QString());
        QCOMPARE(albumSaveLabel(AlbumSaveResult::Failed), u"相册写入失败，只有 App 里这份"_s);
        Haptics::select(); // silent here
    }

    void listingKeepsTheFoldersOwnMediaNewestFirst()
    {
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        const QString lib = flow.libraryDir();
        // The files get explicit modification times counted from yesterday. Written one after
        // another without them, they could share a timestamp and the order would be left to
        // chance.
        const QDateTime t0 = QDateTime::currentDateTime().addDays(-1);
        seed(lib + u"/a.JPG"_s, t0);
        seed(lib + u"/b.png"_s, t0.addSecs(5));
        seed(lib + u"/c.MOV"_s, t0.addSecs(10));
        seed(lib + u"/d.jpeg"_s, t0.addSecs(20));
        seed(lib + u"/IMG_1.mp4"_s, t0.addSecs(-10));
        // The data file beside the video is newer than any medium in this folder. If it were
        // listed, it would come first.
        seed(lib + u"/IMG_1.mp4.json"_s, t0.addSecs(30));
        // The thumbnail is found by name, c.MOV plus .jpg in the thumbs folder. This is the same
        // rule as thumbNameFor().
        seed(flow.thumbsDir() + u"/c.MOV.jpg"_s, t0.addSecs(40));
        seed(flow.collageDir() + u"/IMG_2.jpg"_s, t0.addSecs(50));
        seed(flow.collageDir() + u"/IMG_2.jpg.json"_s, t0.addSecs(50));
        const QList<MediaItem> media = flow.listMedia();
        // Newest first: c.MOV at +10 s, a.JPG at 0, IMG_1.mp4 at -10 s. b.png at +5 s and d.jpeg
        // at +20 s are left out, so among photos only .jpg counts, in either case. Files in the
        // subfolders are not listed here.
        QCOMPARE(listed(media), u"c.MOV(v)+t a.JPG IMG_1.mp4(v)"_s);
        QCOMPARE(media[0].file(), lib + u"/c.MOV"_s);
        QCOMPARE(media[0].thumb(), std::optional<QString>(flow.thumbsDir() + u"/c.MOV.jpg"_s));
        QCOMPARE(media[0].modified(), t0.addSecs(10));
        QCOMPARE(listed(flow.listCollages()), u"IMG_2.jpg"_s);
    }

    void enrichingVideos_data()
    {
        QTest::addColumn<bool>("withChannel");
        QTest::addColumn<bool>("fails");
        // Both rows expect the same: the caller gets its items back unchanged, whether the channel
        // is the desktop one or the probe reports an error.
        QTest::newRow("desktop channel") << false << false;
        QTest::newRow("probe fails") << true << true;
    }
    void enrichingVideos()
    {
        QFETCH(bool, withChannel);
        QFETCH(bool, fails);
        CameraWorld world(withChannel);
        if (fails)
            world.channel.fail(u"probeVideos"_s, u"坏了"_s);
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        const QList<MediaItem> photos{MediaItem(u"/l/a.jpg"_s, false, kShot)};
        const QList<MediaItem> sameList = QCoro::waitFor(flow.enrichVideos(photos));
        // Comparing the data pointers is stricter than comparing values. A QList shares its data
        // until it is changed, so equal pointers show that a list without videos was passed
        // through and not rebuilt.
        QVERIFY(sameList.constData() == photos.constData()); // the very same list, unprobed
        const QList<MediaItem> mixed{MediaItem(u"/l/v.mp4"_s, true, kShot), photos[0]};
        // With a video in the list a probe is due. Its failure must not reach the caller as an
        // exception, so here the values are compared.
        QCOMPARE(QCoro::waitFor(flow.enrichVideos(mixed)), mixed);
    }

    void enrichedVideosTakeTheProbesResults()
    {
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        const QString thumbs = flow.thumbsDir();
        // This video brings its own thumbnail name and aspect, to show which of them a poor probe
        // result may replace.
        MediaItem::Extras named;
        named.thumbName = u"custom.jpg"_s;
        named.videoAspect = 0.5;
        const QList<MediaItem> items{MediaItem(u"/l/a.mp4"_s, true, kShot), MediaItem(u"/l/p.jpg"_s, false, kShot),
                                     MediaItem(u"/l/b.mov"_s, true, kShot, named),
                                     MediaItem(u"/l/c.mp4"_s, true, kShot)};
        // The answer holds four cases: two entries for a.mp4, of which the later one wins, b.mov
        // with a zero width and no thumbnail, and c.mp4 marked not ok although it has a duration.
        world.channel.answer(
            u"probeVideos"_s,
            ChannelList{probeResult(u"/l/a.mp4"_s, u"/t/old.jpg"_s, 100, 1, 1),
                        probeResult(u"/l/a.mp4"_s, thumbs + u"/a.mp4.jpg"_s, 12500, 1920, 1080),
                        ChannelMap{{u"videoPath"_s, "/l/b.mov"}, {u"ok"_s, true}, {u"width"_s, 0}, {u"height"_s, 10}},
                        ChannelMap{{u"videoPath"_s, "/l/c.mp4"}, {u"ok"_s, false}, {u"durationMs"_s, 900}}});
        const QList<MediaItem> out = QCoro::waitFor(flow.enrichVideos(items));
        // One request carries all the videos in list order and leaves the photo out. b.mov asks
        // for custom.jpg because its item names a thumbnail. The others use the video's name plus
        // .jpg.
        const ChannelValue asked(ChannelMap{
                     {u"targets"_s,
                      ChannelList{ChannelMap{{u"videoPath"_s, "/l/a.mp4"}, {u"thumbPath"_s, thumbs + u"/a.mp4.jpg"_s}},
                                  ChannelMap{{u"videoPath"_s, "/l/b.mov"}, {u"thumbPath"_s, thumbs + u"/custom.jpg"_s}},
                                  ChannelMap{{u"videoPath"_s, "/l/c.mp4"}, {u"thumbPath"_s, thumbs + u"/c.mp4.jpg"_s}}}},
                     {u"maxSize"_s, 480}});
        QCOMPARE(world.channel.argumentsOf(u"probeVideos"_s), QList<ChannelValue>{asked});
        QCOMPARE(out.size(), 4);
        QCOMPARE(out[0].thumb(), std::optional<QString>(thumbs + u"/a.mp4.jpg"_s));
        QCOMPARE(out[0].duration(), std::optional<std::chrono::milliseconds>(12500ms));
        // The aspect is width divided by height: 1920 / 1080 is about 1.78.
        QCOMPARE(out[0].videoAspect(), std::optional<double>(1920.0 / 1080.0));
        QCOMPARE(out[1], items[1]);
        QCOMPARE(out[2].videoAspect(), std::optional<double>(0.5)); // a zero width keeps the old aspect
        // The answer for b.mov had no thumbPath. The thumbnail name in the item only says where to
        // put one and does not count as having one.
        QVERIFY(!out[2].thumb());
        QCOMPARE(out[3], items[3]); // not ok: untouched
    }

    void enteringScanModeClearsOnlyAnEmptySessionsFolder()
    {
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        QSignalSpy modes(&flow, &CaptureFlow::scanModeChanged);
        // A file left by an earlier session. The new session has no pages yet, so nothing can
        // refer to it and entering scan mode deletes it.
        const QString leftover = seed(flow.scanDir() + u"/SCAN_old.jpg"_s);
        seed(flow.scanDir() + u"/sub/deep.jpg"_s);
        // Another program's "scan" folder in the shared temporary folder is not ours.
        const QString foreign =
            seed(QDir::tempPath() + u"/scan/vardelo-test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
        flow.enterScanMode();
        // The result is kept and the file removed before the check. QVERIFY returns from the test
        // when it fails, which would leave the file behind in the shared temporary folder.
        const bool foreignSurvived = QFileInfo::exists(foreign);
        QFile::remove(foreign);
        QVERIFY(foreignSurvived);
        QVERIFY(!QFileInfo::exists(leftover));
        QVERIFY(QFileInfo::exists(flow.scanDir() + u"/sub/deep.jpg"_s)); // folders are not emptied
        QVERIFY(flow.scanMode());
        QCOMPARE(modes.size(), 1);
        // Scan mode is already on, so entering again must not emit a second signal.
        flow.enterScanMode();
        QCOMPARE(modes.size(), 1);

        // Pages of the session survive leaving and re-entering, and so does the folder.
        addPages(flow, {u"SCAN_1.jpg"_s, u"SCAN_2.jpg"_s});
        // This file belongs to no page. It must survive the next entry because the session has
        // pages by then, and the folder is cleared only when there are none.
        const QString stray = seed(flow.scanDir() + u"/SCAN_stray.jpg"_s);
        // The table choice lasts for one stay in scan mode: leaving resets it, while the pages
        // remain.
        flow.setScanForTable(true);
        flow.exitScanMode();
        QVERIFY(!flow.scanMode());
        QVERIFY(!flow.scanForTable());
        flow.enterScanMode();
        // Both pages come back in order and still busy, so leaving does not end processing that is
        // under way.
        QCOMPARE(pagesText(flow.scanPages()), u"SCAN_1.jpg|SCAN_1.jpg busy, SCAN_2.jpg|SCAN_2.jpg busy"_s);
        QVERIFY(QFileInfo::exists(stray));
        QVERIFY(QFileInfo::exists(flow.scanPages()[0].rawPath));
    }

    void movingPages_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        // The target is limited to the last place: a is taken out, b and c close up, and a goes to
        // the end.
        QTest::newRow("first to beyond the end") << 0 << 5 << u"b c a"_s;
        QTest::newRow("last to the front") << 2 << 0 << u"c a b"_s;
        // A negative target counts as 0, so b moves to the front. A source outside 0 to 2 is
        // ignored instead, as the next two rows show.
        QTest::newRow("negative target") << 1 << -3 << u"b a c"_s;
        QTest::newRow("from past the end") << 3 << 0 << u"a b c"_s;
        QTest::newRow("negative from") << -1 << 0 << u"a b c"_s;
    }
    void movingPages()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        addPages(flow, {u"a"_s, u"b"_s, u"c"_s});
        QSignalSpy published(&flow, &CaptureFlow::scanPagesChanged);
        flow.moveScanPage(from, to);
        QStringList got;
        for (const ScanPage& p : flow.scanPages())
            got << QFileInfo(p.rawPath).fileName();
        QCOMPARE(got.join(u' '), order);
        // One signal for a real move, none for an ignored one. The test can tell them apart by the
        // order, because only the ignored rows keep "a b c".
        QCOMPARE(published.size(), order == u"a b c"_s ? 0 : 1);
    }

    void processingResults()
    {
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        const QString dir = flow.scanDir();
        // Detected corners given with the page. They must still be there after the processed image
        // replaces the shown one.
        const QList<double> corners{0.1, 0, 1, 0, 1, 1, 0, 1};
        const QString raw1 = seed(dir + u"/SCAN_1.jpg"_s);
        flow.addScanPage(raw1, corners, raw1);
        addPages(flow, {u"SCAN_2.jpg"_s});
        QSignalSpy published(&flow, &CaptureFlow::scanPagesChanged);

        // Processed: the raw photo stays, the page shows the new image.
        const QString p1 = seed(dir + u"/SCAN_P_1.jpg"_s);
        // The raw path identifies the page, since the shown path changes with each result. The two
        // flags are crop and enhance, in that order around the new image's path.
        flow.updateScanPageDisplay(dir + u"/SCAN_1.jpg"_s, true, p1, false);
        QCOMPARE(pagesText(flow.scanPages()), u"SCAN_P_1.jpg|SCAN_1.jpg crop, SCAN_2.jpg|SCAN_2.jpg busy"_s);
        QCOMPARE(flow.scanPages()[0].corners, std::optional<QList<double>>(corners));
        QVERIFY(QFileInfo::exists(raw1));
        // Processed again: the earlier processed image goes.
        const QString p2 = seed(dir + u"/SCAN_P_2.jpg"_s);
        flow.updateScanPageDisplay(dir + u"/SCAN_1.jpg"_s, true, p2, true);
        QVERIFY(!QFileInfo::exists(p1));
        QCOMPARE(flow.scanPages()[0].path, p2);
        QVERIFY(flow.scanPages()[0].enhance);
        // The same image handed again is kept.
        flow.updateScanPageDisplay(dir + u"/SCAN_1.jpg"_s, false, p2, false);
        // Clearing away the previous image must first compare it with the new one. Otherwise
        // changing only the flags would delete the file the page still shows.
        QVERIFY(QFileInfo::exists(p2));
        QCOMPARE(published.size(), 3);

        // Ends processing without a new image: the page keeps what it shows and only the busy flag
        // goes.
        flow.finishScanPageProcessing(dir + u"/SCAN_2.jpg"_s);
        QVERIFY(!flow.scanPages()[1].processing);
        flow.finishScanPageProcessing(dir + u"/SCAN_2.jpg"_s); // already finished
        flow.finishScanPageProcessing(dir + u"/SCAN_9.jpg"_s); // no such page
        // Three updates and one finish make four signals. Finishing a page twice, or one that does
        // not exist, publishes nothing.
        QCOMPARE(published.size(), 4);

        // A result for a page removed meanwhile is discarded with its file.
        const QString late = seed(dir + u"/SCAN_P_late.jpg"_s);
        // No page has this raw path, so no later removal would find the processed file. It has to
        // be deleted right here.
        flow.updateScanPageDisplay(dir + u"/SCAN_9.jpg"_s, true, late, true);
        QVERIFY(!QFileInfo::exists(late));
        QCOMPARE(published.size(), 4);
        QCOMPARE(flow.scanPages().size(), 2);
    }

    void removingPagesDeletesTheirFiles()
    {
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        const QString dir = flow.scanDir();
        addPages(flow, {u"SCAN_1.jpg"_s, u"SCAN_2.jpg"_s});
        const QString shown = seed(dir + u"/SCAN_P_1.jpg"_s);
        flow.updateScanPageDisplay(dir + u"/SCAN_1.jpg"_s, true, shown, true);
        QSignalSpy published(&flow, &CaptureFlow::scanPagesChanged);
        // With two pages the valid indexes are 0 and 1. Both 2 and -1 are ignored without a
        // signal.
        flow.removeScanPageAt(2);
        flow.removeScanPageAt(-1);
        QCOMPARE(published.size(), 0);
        // The page shows SCAN_P_1.jpg and keeps SCAN_1.jpg as raw. Both files go with it.
        flow.removeScanPageAt(0);
        QVERIFY(!QFileInfo::exists(shown));
        QVERIFY(!QFileInfo::exists(dir + u"/SCAN_1.jpg"_s));
        // One file both shown and raw.
        flow.removeScanPageAt(0);
        // SCAN_2 moved down to index 0 after the first removal. Its only file serves as both
        // images, so the deletion meets the same path twice and must cope.
        QVERIFY(!QFileInfo::exists(dir + u"/SCAN_2.jpg"_s));
        QVERIFY(flow.scanPages().isEmpty());
        QCOMPARE(published.size(), 2);

        const QString kept = seed(dir + u"/keep.jpg"_s);
        const QString gone = seed(dir + u"/gone.jpg"_s);
        // Missing files before and after a real one must not stop the rest of the list from being
        // deleted.
        CaptureFlow::deleteScanPages({dir + u"/missing.jpg"_s, gone, dir + u"/missing2.jpg"_s});
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(QFileInfo::exists(kept));
    }

    void clearingPublishesTheEmptyListFirst()
    {
        CameraWorld world;
        CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
        const QString dir = flow.scanDir();
        addPages(flow, {u"SCAN_1.jpg"_s, u"SCAN_2.jpg"_s});
        const QString shown = seed(dir + u"/SCAN_P_1.jpg"_s);
        flow.updateScanPageDisplay(dir + u"/SCAN_1.jpg"_s, false, shown, false);
        // The order matters: the watcher below collects the names in this same order, and the two
        // lists are compared as they stand.
        const QStringList files{shown, dir + u"/SCAN_1.jpg"_s, dir + u"/SCAN_2.jpg"_s};
        const QString stray = seed(dir + u"/SCAN_stray.jpg"_s);
        QStringList presentWhenPublished;
        // The slot runs inside clearScanPages(), at the moment of the signal, so it sees the disk
        // as a view would. The list is already empty while all three files still exist: views let
        // go of their pictures before the files disappear.
        const auto watch = connect(&flow, &CaptureFlow::scanPagesChanged, this, [&](const QList<ScanPage>& pages) {
            QVERIFY(pages.isEmpty());
            for (const QString& f : files)
                if (QFileInfo::exists(f))
                    presentWhenPublished << f;
        });
        flow.clearScanPages();
        // Adding a page further down publishes a list that is not empty, which the watcher would
        // report as a failure.
        disconnect(watch);
        QCOMPARE(presentWhenPublished, files);
        for (const QString& f : files)
            QVERIFY(!QFileInfo::exists(f));
        QVERIFY(QFileInfo::exists(stray)); // not a page: left for the session's end

        addPages(flow, {u"SCAN_3.jpg"_s});
        // Unlike clearScanPages(), this also empties the folder, so the stray file goes together
        // with the page.
        flow.clearScanSession();
        QVERIFY(flow.scanPages().isEmpty());
        QVERIFY(QDir(dir).isEmpty());
    }
};

// The class has Q_OBJECT but is declared in a .cpp file, so the generated .moc has to be included
// here, after the class.
VARDELO_TEST_MAIN(CaptureFlowTest)
#include "capture_flow_test.moc"
