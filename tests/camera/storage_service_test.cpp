// Measuring and cleaning the camera library: buckets, age, thumbnail, collage and chosen-file
// plans, carrying them out inside the library only, and the size texts.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "core/clock.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/storage_service.h"
#include "support/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace storagetest {

// Every file's age is counted back from this moment, so no result depends on the day the tests
// run.
const QDateTime kCleanupNow(QDate(2026, 6, 1), QTime(12, 0, 0));

// A library in a temporary folder, the clock fixed at kCleanupNow.
struct Library {
    // The order of the members matters: the flow comes out of the world's app, and the three
    // folder paths come out of the flow.
    CameraWorld world{false};
    CaptureFlow& flow = CameraServices::of(*world.app).captureFlow();
    QString root = flow.libraryDir();
    QString thumbs = flow.thumbsDir();
    QString collage = flow.collageDir();

    // The age plans are given only an age and take "now" from the clock. The clock is shared by
    // the whole process, so the destructor must reset it or the fixed time would leak into the
    // next test.
    Library() { Clock::setNow(kCleanupNow); }
    ~Library() { Clock::reset(); }

    // The default size of one byte lets a test compare a plan's bytes with its number of files.
    QString photo(const QString& name, int daysOld = 0, int bytes = 1) const
    {
        return seed(root + u'/' + name, kCleanupNow.addDays(-daysOld), QByteArray(bytes, 'p'));
    }
    // Thumbnails are dated now, so when an age plan lists one, its age cannot be the reason.
    QString thumb(const QString& name, int bytes = 1) const
    {
        return seed(thumbs + u'/' + name, kCleanupNow, QByteArray(bytes, 't'));
    }
    // Takes an exact time instead of a number of days, because the cutoff test needs files one
    // second apart.
    QString collageFile(const QString& name, const QDateTime& modified, int bytes = 1) const
    {
        return seed(collage + u'/' + name, modified, QByteArray(bytes, 'c'));
    }
    // This and the helpers below block until the coroutine is done, with the event loop running
    // meanwhile, so the tests can read results in plain sequence.
    StorageUsage usage() { return QCoro::waitFor(StorageService::usage(&flow)); }
    CleanupPlan olderThan(std::chrono::milliseconds age) { return QCoro::waitFor(StorageService::planOlderThan(&flow, age)); }
    CleanupPlan forFiles(const QStringList& files) { return QCoro::waitFor(StorageService::planForFiles(&flow, files)); }
    qint64 apply(const CleanupPlan& plan) { return QCoro::waitFor(StorageService::apply(&flow, plan)); }
};

// Drops the folders but keeps the order, so comparisons through it also check the order in which a
// plan lists its files.
QStringList names(const QStringList& files)
{
    QStringList out;
    for (const QString& f : files)
        out << QFileInfo(f).fileName();
    return out;
}

} // namespace storagetest

using namespace storagetest;

class StorageServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A folder without files must give a count and a size of zero, not an error.
    void emptyLibraryHasFourEmptyBuckets()
    {
        Library lib;
        const StorageUsage usage = lib.usage();
        for (const StorageBucket& bucket : {usage.photos, usage.videos, usage.collages, usage.thumbs})
            QCOMPARE(bucket, StorageBucket{});
    }

    void usageCountsDirectFilesOfEachGroup()
    {
        Library lib;
        lib.photo(u"IMG_1.jpg"_s, 0, 100);
        lib.photo(u"EDIT_2.jpg"_s, 0, 20);
        lib.photo(u"notes.png"_s, 0, 3); // not a video: a photo
        // The upper-case ending has to count as a video too, or its 500 bytes would turn up among
        // the photos.
        lib.photo(u"IMG_3.MOV"_s, 0, 500);
        lib.photo(u"IMG_4.mp4"_s, 0, 700);
        lib.collageFile(u"IMG_5.jpg"_s, kCleanupNow, 40);
        lib.collageFile(u"IMG_5.jpg.json"_s, kCleanupNow, 4);
        seed(lib.collage + u"/nested/deep.jpg"_s, kCleanupNow, "zz"); // not a direct file
        lib.thumb(u"IMG_4.mp4.jpg"_s, 9);

        const StorageUsage usage = lib.usage();
        // 100 + 20 + 3 bytes. A bucket is written as its number of files and then their bytes.
        QCOMPARE(usage.photos, (StorageBucket{3, 123}));
        QCOMPARE(usage.videos, (StorageBucket{2, 1200}));
        // The draft counts as a file of its own, 40 + 4 bytes; the two bytes in the nested folder
        // are left out.
        QCOMPARE(usage.collages, (StorageBucket{2, 44}));
        QCOMPARE(usage.thumbs, (StorageBucket{1, 9}));
    }

    void videoIsPlannedWithItsThumbnailAndBothAreFreed()
    {
        Library lib;
        const QString video = lib.photo(u"IMG_1.mp4"_s, 0, 300);
        const QString thumb = lib.thumb(u"IMG_1.mp4.jpg"_s, 30);
        const QString photo = lib.photo(u"IMG_2.jpg"_s, 0, 5);

        const CleanupPlan plan = lib.forFiles({video, photo});
        // Only the video and the photo were asked for. The plan adds the thumbnail right behind
        // its video, and 300 + 30 + 5 gives the 335 bytes.
        QCOMPARE(plan.files, (QStringList{video, thumb, photo}));
        QCOMPARE(plan.bytes, 335);

        QSignalSpy changed(&lib.flow, &CaptureFlow::libraryRevisionChanged);
        QThread* raisedOn = nullptr;
        connect(&lib.flow, &CaptureFlow::libraryRevisionChanged, this, [&] { raisedOn = QThread::currentThread(); });
        QCOMPARE(lib.apply(plan), 335);
        QVERIFY(!QFileInfo::exists(video) && !QFileInfo::exists(thumb) && !QFileInfo::exists(photo));
        // Three files were deleted but the change is announced once, after one call to apply().
        QCOMPARE(changed.count(), 1);
        QCOMPARE(raisedOn, QThread::currentThread());
    }

    // A collage goes with its draft; a library photo named like one keeps a stray ".json".
    void collageIsPlannedWithItsDraft()
    {
        Library lib;
        const QString collage = lib.collageFile(u"IMG_5.jpg"_s, kCleanupNow, 40);
        const QString draft = lib.collageFile(u"IMG_5.jpg.json"_s, kCleanupNow, 4);
        const QString undrafted = lib.collageFile(u"IMG_6.jpg"_s, kCleanupNow, 10);
        const QString photo = lib.photo(u"IMG_7.jpg"_s, 0, 5);
        const QString stray = lib.photo(u"IMG_7.jpg.json"_s, 0, 2);

        const CleanupPlan plan = lib.forFiles({collage, undrafted, photo});
        // The draft follows its collage. The second collage has none, so nothing is added for it,
        // and the photo's ".json" stays out because it does not lie in the collage folder.
        QCOMPARE(plan.files, (QStringList{collage, draft, undrafted, photo}));
        // 40 + 4 + 10 + 5 bytes; the 2 of the stray file are not among them.
        QCOMPARE(lib.apply(plan), 59);
        QVERIFY(!QFileInfo::exists(draft));
        QVERIFY(QFileInfo::exists(stray));
    }

    // Between 30 and 90 days only the 60-day photo drops out. The 180-day row matches the one for
    // 90, as the remaining photo is 200 days old. Folders come in the order library, collages,
    // thumbnails, and names sort as text, so "IMG_200" stands before "IMG_60".
    void agePlansTakeOldFilesAndEveryOrphanThumbnail_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("expected");
        // Listed by name within each folder. The thumbnail of the old video stays out: the
        // video still exists when planning.
        QTest::newRow("30 days") << 30 << QStringList{u"IMG_200.jpg"_s, u"IMG_60.jpg"_s, u"IMG_old.mp4"_s, u"C_old.jpg"_s, u"IMG_2.mp4.jpg"_s};
        QTest::newRow("90 days") << 90 << QStringList{u"IMG_200.jpg"_s, u"IMG_old.mp4"_s, u"C_old.jpg"_s, u"IMG_2.mp4.jpg"_s};
        QTest::newRow("180 days") << 180 << QStringList{u"IMG_200.jpg"_s, u"IMG_old.mp4"_s, u"C_old.jpg"_s, u"IMG_2.mp4.jpg"_s};
    }
    void agePlansTakeOldFilesAndEveryOrphanThumbnail()
    {
        QFETCH(int, days);
        QFETCH(QStringList, expected);
        Library lib;
        lib.photo(u"IMG_old.mp4"_s, 400);
        lib.photo(u"IMG_200.jpg"_s, 200);
        lib.photo(u"IMG_60.jpg"_s, 60);
        lib.photo(u"IMG_new.mp4"_s, 1);
        // Unlike planForFiles(), the age plan does not bring a video's thumbnail along, so this
        // one must be missing from the result although its video is listed.
        lib.thumb(u"IMG_old.mp4.jpg"_s);
        lib.thumb(u"IMG_new.mp4.jpg"_s);      // its video is there: left alone
        lib.thumb(u"IMG_2.mp4.jpg"_s);        // new, but its video is gone
        lib.thumb(u"cover.jpg"_s);            // no video's thumbnail: never an orphan
        lib.collageFile(u"C_old.jpg"_s, kCleanupNow.addDays(-365));
        lib.collageFile(u"C_new.jpg"_s, kCleanupNow);

        const CleanupPlan plan = lib.olderThan(std::chrono::days(days));
        QCOMPARE(names(plan.files), expected);
        // Every file here holds one byte, so the bytes must equal the number of names: 5 for 30
        // days, 4 for the others.
        QCOMPARE(plan.bytes, qint64(expected.size()));
    }

    void onlyTimesStrictlyBeforeTheCutoffAreOld()
    {
        Library lib;
        // Noon on 2 May. A file changed at exactly that time is kept, and one changed a second
        // earlier is planned.
        const QDateTime cutoff = kCleanupNow.addDays(-30);
        lib.collageFile(u"at_cutoff.jpg"_s, cutoff);
        lib.collageFile(u"just_before.jpg"_s, cutoff.addSecs(-1));
        QCOMPARE(names(lib.olderThan(30 * 24h).files), QStringList{u"just_before.jpg"_s});
    }

    // Both plans take a whole folder whatever the age: everything here is dated now and is planned
    // all the same. The photo in the library folder belongs to neither.
    void wholeFolderPlans()
    {
        Library lib;
        lib.collageFile(u"IMG_1.jpg"_s, kCleanupNow, 10);
        lib.collageFile(u"IMG_1.jpg.json"_s, kCleanupNow, 2); // the draft goes with it
        lib.thumb(u"IMG_1.mp4.jpg"_s, 3);
        lib.thumb(u"IMG_2.mp4.jpg"_s, 4);
        lib.photo(u"IMG_9.jpg"_s);

        const CleanupPlan collages = QCoro::waitFor(StorageService::planCollages(&lib.flow));
        QCOMPARE(names(collages.files), (QStringList{u"IMG_1.jpg"_s, u"IMG_1.jpg.json"_s}));
        QCOMPARE(collages.bytes, 12);
        const CleanupPlan thumbs = QCoro::waitFor(StorageService::planThumbs(&lib.flow));
        QCOMPARE(names(thumbs.files), (QStringList{u"IMG_1.mp4.jpg"_s, u"IMG_2.mp4.jpg"_s}));
        QCOMPARE(thumbs.bytes, 7);
        QVERIFY(!thumbs.isEmpty());
    }

    void filesOutsideTheLibraryAreNeverPlannedNorDeleted()
    {
        Library lib;
        const QString inside = lib.photo(u"IMG_1.jpg"_s, 0, 5);
        const QString captured = seed(lib.flow.captureDir() + u"/IMG_2.jpg"_s, kCleanupNow, "cc");
        // The path begins with the same characters as the library's root, so a plain prefix
        // comparison without the separating slash would let it through.
        const QString sibling = seed(lib.root + u"2/IMG_3.jpg"_s, kCleanupNow, "ss"); // ".../photos2"
        // Makes sure the library folder really is called "photos"; under another name the sibling
        // would no longer be the case meant here.
        QVERIFY(sibling.contains(u"/photos2/"_s));

        const CleanupPlan plan = lib.forFiles({captured, inside, sibling});
        QCOMPARE(plan.files, QStringList{inside});

        CleanupPlan forged;
        // Filled by hand to get past the planning, so apply() has to check each path itself. It
        // must also refuse the library folder as an entry, and of the four only the 5 bytes inside
        // are freed.
        forged.files = {captured, sibling, lib.root, inside};
        QCOMPARE(lib.apply(forged), 5);
        QVERIFY(QFileInfo::exists(captured));
        QVERIFY(QFileInfo::exists(sibling));
        QVERIFY(QFileInfo(lib.root).isDir());
        QVERIFY(!QFileInfo::exists(inside));
    }

    void vanishedFilesFreeNothing()
    {
        Library lib;
        const QString kept = lib.photo(u"IMG_1.jpg"_s, 0, 7);
        const QString gone = lib.photo(u"IMG_2.jpg"_s, 0, 11);
        // Both files still exist at this point, so the plan counts 11 + 7 bytes.
        const CleanupPlan plan = lib.forFiles({gone, kept});
        QCOMPARE(plan.bytes, 18);
        QVERIFY(QFile::remove(gone));

        QSignalSpy changed(&lib.flow, &CaptureFlow::libraryRevisionChanged);
        QCOMPARE(lib.apply(plan), 7); // measured at deletion, not the plan's 18
        QCOMPARE(changed.count(), 1);

        // Nothing left to free: no library change is announced.
        QCOMPARE(lib.apply(plan), 0);
        QCOMPARE(changed.count(), 1);
    }

    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0 B"_s;
        QTest::newRow("below a KB") << qint64(1023) << u"1023 B"_s;
        QTest::newRow("one KB") << qint64(1024) << u"1.0 KB"_s;
        // 10188 / 1024 is 9.949, which rounds down to 9.9. From 10 upwards the decimal is dropped.
        QTest::newRow("one decimal below 10") << qint64(10188) << u"9.9 KB"_s;
        QTest::newRow("no decimal from 10") << qint64(10240) << u"10 KB"_s;
        // The unit is chosen before rounding: 1048575 is one byte short of a MB, so it stays in
        // KB, and 1023.999 then rounds to 1024.
        QTest::newRow("rounds up, unit stays") << qint64(1048575) << u"1024 KB"_s;
        QTest::newRow("1.5 MiB") << qint64(1572864) << u"1.5 MB"_s;
        // 5 TB written in the largest unit there is, 5 × 1024 GB. Starting from a qint64 keeps the
        // product from overflowing an int.
        QTest::newRow("no unit above GB") << qint64(5) * 1024 * 1024 * 1024 * 1024 << u"5120 GB"_s;
    }
    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(StorageService::formatBytes(bytes), text);
    }

    // Two endings are needed: a video's, in either case, and then ".jpg" in lower case only. What
    // remains in front of ".jpg" is the video's name with its case unchanged.
    void videoNameOfThumb_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("video"); // empty: none
        QTest::newRow("mp4") << u"IMG_1.mp4.jpg"_s << u"IMG_1.mp4"_s;
        QTest::newRow("upper-case MOV") << u"IMG_1.MOV.jpg"_s << u"IMG_1.MOV"_s;
        QTest::newRow("a photo's name") << u"IMG_1.jpg"_s << QString();
        QTest::newRow("JPG ending") << u"IMG_1.mp4.JPG"_s << QString();
        QTest::newRow("bare jpg") << u"jpg"_s << QString();
    }
    void videoNameOfThumb()
    {
        QFETCH(QString, name);
        QFETCH(QString, video);
        // A name that belongs to no video yields an empty optional, which is turned into an empty
        // string to match the table.
        QCOMPARE(StorageService::videoNameOfThumb(name).value_or(QString()), video);
    }

    // The paths need not exist, as nothing but their text is compared. Subfolders count as inside,
    // a slash at the end of the root makes no difference, and letter case does.
    void withinRootComparesPathText_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("kept");
        QTest::newRow("inside") << u"/d/photos"_s << u"/d/photos/a.jpg"_s << true;
        QTest::newRow("root ends in slash") << u"/d/photos/"_s << u"/d/photos/thumbs/a.jpg"_s << true;
        QTest::newRow("the root itself") << u"/d/photos"_s << u"/d/photos"_s << false;
        QTest::newRow("sibling folder") << u"/d/photos"_s << u"/d/photos2/a.jpg"_s << false;
        QTest::newRow("other case") << u"/d/photos"_s << u"/d/Photos/a.jpg"_s << false;
    }
    void withinRootComparesPathText()
    {
        QFETCH(QString, root);
        QFETCH(QString, file);
        QFETCH(bool, kept);
        // withinRoot() filters a list, so a refused path shows up as an empty result and not as an
        // error.
        QCOMPARE(StorageService::withinRoot({file}, root), kept ? QStringList{file} : QStringList{});
    }
};

// Must stay below the class, since it names the class whose slots are run.
VARDELO_TEST_MAIN(StorageServiceTest)
#include "storage_service_test.moc"
