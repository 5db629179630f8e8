// The scan PDF export: pages processed again, unreadable ones skipped, cancelling, the
// placement on A4 and the copies on disk.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "features/camera/services/scan_pdf_service.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

using Corners = std::optional<QList<double>>;
using namespace Qt::StringLiterals;

namespace {

// A program's standard output, or a text saying why it failed.
QString toolOutput(const QString& program, const QStringList& args)
{
    // The result is always text, so a caller can search it and print it when the search fails. A
    // program that cannot be started also ends in the failure branch, since waitForFinished then
    // returns false.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return u"<%1 failed: %2>"_s.arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Both paths name the same unprocessed file, and the page's other fields keep their defaults.
ScanPage pageOf(const QString& rawPath, Corners corners = std::nullopt)
{
    ScanPage p;
    p.path = rawPath;
    p.rawPath = rawPath;
    p.corners = std::move(corners);
    return p;
}

} // namespace

// A scan's pages go through exportPdf, and the tests look at what comes back, what progress was
// reported and which files exist afterwards. init builds a fresh world and fixes the clock for
// each test, because file names are made from the time. No file saver is present until a test
// calls installSaver, so its absence can be tested too. The outcome holds either a value or an
// error, and error has to be checked before value is read.
class ScanPdfExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CameraWorld> world;
    // Borrowed: the app's file saver owns the object, so the pointer is good only while the world
    // of the current test lives.
    FakeFileSaverIO* saver = nullptr;
    // The (done, total) pairs in the order the export reported them.
    QList<QPair<int, int>> progress;

    AppContext* app() { return world->app.get(); }
    QString rawPage(const QString& name, const QByteArray& bytes)
    {
        return writeFile(world->dir.path() + u"/raw/"_s + name, bytes);
    }
    // Runs an export to its end with the app's current scan options and records its progress. By
    // default it is never cancelled.
    testsupport::Outcome<ScanExportResult> exportPages(const QList<ScanPage>& pages,
                                                       std::function<bool()> cancelled = [] { return false; })
    {
        return testsupport::outcomeOf(ScanPdfService::exportPdf(
            app(), std::move(cancelled), [this](int done, int total) { progress.append({done, total}); },
            CameraServices::of(*app()).scanOptions(), pages));
    }
    void installSaver()
    {
        // The plain pointer has to be taken before the move, which leaves io empty.
        auto io = std::make_unique<FakeFileSaverIO>();
        saver = io.get();
        app()->fileSaver().init(std::move(io));
    }

private Q_SLOTS:
    void init()
    {
        world = std::make_unique<CameraWorld>(false);
        // The previous test's world is gone by now, so a pointer kept from it would dangle.
        saver = nullptr;
        progress.clear();
        // The 900 milliseconds are there to show that the file name cuts the seconds off rather
        // than rounding them up.
        Clock::setNow(QDateTime(QDate(2026, 3, 5), QTime(9, 15, 2, 900)));
    }
    void cleanup()
    {
        world.reset();
        // The fixed time is held outside this object, so it would carry over into later code if it
        // were not reset.
        Clock::reset();
    }

    void optionsStartOn()
    {
        // The exports below take these options from the app, and the pages they compare are
        // processed with both switched on.
        QVERIFY(CameraServices::of(*app()).scanOptions().crop);
        QVERIFY(CameraServices::of(*app()).scanOptions().enhance);
    }

    void fileNames()
    {
        QCOMPARE(ScanPdfService::fileName(), u"扫描_20260305_091502.pdf"_s);
        // Just 200 milliseconds later, but in the next second, so the name changes.
        Clock::setNow(QDateTime(QDate(2026, 3, 5), QTime(9, 15, 3, 100)));
        QCOMPARE(ScanPdfService::fileName(), u"扫描_20260305_091503.pdf"_s);
    }

    // Three pages, the second unreadable; every written page's JPEG is in the file unchanged.
    void skipsUnreadablePages()
    {
        installSaver();
        const QByteArray first = encodedImage(QSize(600, 800), QColor(200, 60, 60));
        const QByteArray third = fileBytes(testsupport::fixturePath(u"camera/exif_right_top.jpg"_s));
        const Corners corners = scanCorners(0.1, 0.1, 0.9, 0.9);
        // The first page is straightened by its corners; the third has none and is cut to the
        // guide frame.
        const QList<ScanPage> pages{pageOf(rawPage(u"a.jpg"_s, first), corners),
                                    pageOf(rawPage(u"b.jpg"_s, "broken")), pageOf(rawPage(u"c.jpg"_s, third))};
        const auto out = exportPages(pages);
        QVERIFY(!out.error);
        QCOMPARE(out.value->pages, 2);
        QCOMPARE(out.value->skipped, 1);
        // The skipped page counts as done as well, so the progress still reaches the total.
        QCOMPARE(progress, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
        QVERIFY(out.value->savedToDownloads);
        QCOMPARE(out.value->path, u"/downloads/扫描_20260305_091502.pdf"_s);
        QCOMPARE(out.value->appPath, app()->dataDir() + u"/scans/扫描_20260305_091502.pdf"_s);
        const QByteArray pdf = fileBytes(*out.value->appPath);
        // The saver's copy and the app's own copy are the same bytes, so checking one file covers
        // both.
        QCOMPARE(saver->bytes, pdf);
        // Each readable page is processed again here with the arguments the export should have
        // used. Finding those exact bytes in the PDF shows that the JPEG was embedded as it is,
        // not encoded a second time.
        for (const auto& [bytes, c] : {std::pair{first, corners}, std::pair{third, Corners()}}) {
            const std::optional<QByteArray> jpeg = ScanPdfService::processPage(bytes, c, true, true, 2200);
            QVERIFY(jpeg && pdf.contains(*jpeg));
        }

        // Kept for a look (pdftoppm) beside the other rendered test output.
        QFile::remove(testsupport::outputDir() + u"/scan_export.pdf"_s);
        // QFile::copy does not overwrite, so the result of an earlier run has to be removed first.
        QFile::copy(*out.value->appPath, testsupport::outputDir() + u"/scan_export.pdf"_s);

        // A separate program reads the file, so its structure is checked by something other than
        // the code that wrote it.
        const QString info = toolOutput(u"pdfinfo"_s, {*out.value->appPath});
        QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+2\\n"_s)), qPrintable(info));
        QVERIFY2(info.contains(u"595.28 x 841.89 pts (A4)"_s), qPrintable(info));
        // The document carries no entries naming the software that made it.
        QVERIFY2(!info.contains(u"Producer"_s) && !info.contains(u"Creator"_s), qPrintable(info));
        // pdfimages lists one image per line with its encoding, so the count gives the embedded
        // JPEGs: one for each of the two written pages.
        const QString images = toolOutput(u"pdfimages"_s, {u"-list"_s, *out.value->appPath});
        QCOMPARE(images.count(u" jpeg "_s), 2);
    }

    void everyPageUnreadable()
    {
        installSaver();
        // One file holds bytes that are no image and the other does not exist. Both are skipped in
        // the same way, and with no page left the export fails.
        const auto out = exportPages({pageOf(rawPage(u"a.jpg"_s, "x")), pageOf(world->dir.path() + u"/missing.jpg"_s)});
        QVERIFY(out.error);
        QCOMPARE(errorText(out.error), u"所有页都无法读取"_s);
        QCOMPARE(progress, (QList<QPair<int, int>>{{1, 2}, {2, 2}}));
        // The folder is not created before there is something to put in it.
        QVERIFY(!QDir(app()->dataDir() + u"/scans"_s).exists());
    }

    // Cancelled while the second of five pages is processed: that page still reports progress,
    // the test before the third throws and nothing is written.
    void cancelBetweenPages()
    {
        installSaver();
        QList<ScanPage> pages;
        for (int i = 0; i < 5; ++i)
            pages << pageOf(rawPage(u"p%1.jpg"_s.arg(i), encodedImage(QSize(40, 60))));
        bool cancel = false;
        const ScanOptions options;
        // exportPdf is called directly because the progress callback has to set the cancel flag,
        // which exportPages leaves no way to do.
        auto out = testsupport::outcomeOf(ScanPdfService::exportPdf(
            app(), [&] { return cancel; },
            [&](int done, int total) {
                progress.append({done, total});
                // The flag rises in the report for page two, so the next cancel test is the one
                // before page three.
                cancel = done == 2;
            },
            options, pages));
        QVERIFY(out.error);
        // The error is stored as an exception_ptr, so it must be thrown again to find its type. A
        // cancel has a type of its own and is thus told apart from a failed export.
        try {
            std::rethrow_exception(out.error);
        } catch (const ScanPdfCancelled&) {
        } catch (...) {
            QFAIL("not a cancel");
        }
        QCOMPARE(progress, (QList<QPair<int, int>>{{1, 5}, {2, 5}}));
        // Neither the saver nor the app's folder received a partial document.
        QVERIFY(saver->bytes.isEmpty());
        QVERIFY(!QDir(app()->dataDir() + u"/scans"_s).exists());
    }

    // Printable area 567.28 x 813.89 from (14, 14); points with the origin at the bottom left.
    void placement_data()
    {
        // The printable area is A4 less a margin of 14 on each side: 595.28 - 28 = 567.28 and
        // 841.89 - 28 = 813.89. The image takes the largest size that fits and is centred in the
        // direction left over.
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QRectF>("expected");
        // 567.28 / 0.95 = 597.1368; (813.89 − 597.1368) / 2 = 108.3766
        QTest::newRow("ratio 0.95: full width") << QSizeF(950, 1000) << QRectF(14, 122.3766, 567.28, 597.1368);
        // 19 / 20 is again 0.95: the ratio alone sets the rectangle, not the number of pixels.
        QTest::newRow("small image enlarged") << QSizeF(19, 20) << QRectF(14, 122.3766, 567.28, 597.1368);
        // 813.89 × 0.6 = 488.334; (567.28 − 488.334) / 2 = 39.473
        QTest::newRow("ratio 0.6: full height") << QSizeF(600, 1000) << QRectF(53.473, 14, 488.334, 813.89);
    }
    void placement()
    {
        QFETCH(QSizeF, image);
        QFETCH(QRectF, expected);
        const QRectF got = ScanPdfService::placement(image);
        // The expected numbers are rounded to four decimals, so the sides are compared within
        // 1e-4.
        for (auto [a, b] : {std::pair{got.x(), expected.x()}, std::pair{got.y(), expected.y()},
                            std::pair{got.width(), expected.width()}, std::pair{got.height(), expected.height()}})
            QVERIFY2(qAbs(a - b) < 1e-4, qPrintable(u"%1 x %2 at %3, %4"_s.arg(got.width()).arg(got.height()).arg(got.x()).arg(got.y())));
    }

    // Where the copies go: saver answering, refusing or missing; data and temporary folders
    // usable or not (a file stands where the folder would be).
    void copies_data()
    {
        QTest::addColumn<int>("saverMode"); // 0 none, 1 working, 2 refusing
        QTest::addColumn<bool>("dataUsable");
        QTest::addColumn<bool>("tempUsable");
        QTest::addColumn<QString>("path"); // relative: "downloads", "scans", "tmp", "" none
        QTest::addColumn<bool>("appCopy");
        QTest::newRow("Downloads and scans") << 1 << true << true << u"downloads"_s << true;
        // Losing the app's copy is no failure as long as the saver took the file; appPath is then
        // empty.
        QTest::newRow("Downloads only") << 1 << false << true << u"downloads"_s << false;
        QTest::newRow("saver refuses: app copy") << 2 << true << true << u"scans"_s << true;
        QTest::newRow("no saver: app copy") << 0 << true << true << u"scans"_s << true;
        // The temporary folder is the last resort, and a file placed there is not reported as an
        // app copy.
        QTest::newRow("saver refuses, no data folder: temporary") << 2 << false << true << u"tmp"_s << false;
        QTest::newRow("nowhere: fails") << 0 << false << false << QString() << false;
    }
    void copies()
    {
        QFETCH(int, saverMode);
        QFETCH(bool, dataUsable);
        QFETCH(bool, tempUsable);
        QFETCH(QString, path);
        QFETCH(bool, appCopy);
        // With mode 0 no saver is installed at all, which is a different case from one that
        // refuses.
        if (saverMode) {
            installSaver();
            saver->fail = saverMode == 2;
        }
        // A plain file of that name keeps the folder from being created. This must be in place
        // before the export runs.
        if (!dataUsable)
            writeFile(app()->dataDir() + u"/scans"_s, "a file");
        if (!tempUsable)
            writeFile(app()->tempDir(), "a file");
        const auto out = exportPages({pageOf(rawPage(u"a.jpg"_s, encodedImage(QSize(60, 80))))});
        const QString name = u"扫描_20260305_091502.pdf"_s;
        // The row without a path expects an error, so the test ends here before the missing value
        // is read.
        if (path.isEmpty()) {
            QVERIFY(out.error);
            QCOMPARE(errorText(out.error), u"PDF 文件保存失败"_s);
            return;
        }
        QVERIFY(!out.error);
        QCOMPARE(out.value->savedToDownloads, path == u"downloads"_s);
        const QString expected = path == u"downloads"_s ? u"/downloads/"_s + name
                                 : path == u"scans"_s   ? app()->dataDir() + u"/scans/"_s + name
                                                        : app()->tempDir() + u"/"_s + name;
        QCOMPARE(out.value->path, expected);
        // The app copy is checked apart from the main path, since the two differ when the saver
        // has worked.
        QCOMPARE(out.value->appPath.has_value(), appCopy);
        // The path under /downloads comes from the fake saver, so just the other two are read back
        // from disk.
        if (path != u"downloads"_s)
            QVERIFY(fileBytes(expected).startsWith("%PDF-"));
    }

    void share()
    {
        // Without a saver sharing fails with an error; with the fake one the same call completes
        // and returns false.
        QVERIFY(testsupport::outcomeOf(ScanPdfService::share(app(), u"/x.pdf"_s)).error);
        installSaver();
        const auto out = testsupport::outcomeOf(ScanPdfService::share(app(), u"/x.pdf"_s));
        QVERIFY(!out.error);
        QCOMPARE(*out.value, false);
    }
};

VARDELO_TEST_MAIN(ScanPdfExportTest)
#include "scan_pdf_export_test.moc"
