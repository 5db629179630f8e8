// Scan mode on the capture page: switching in and out (also while a picture is saved or a
// video recorded), the smoothing of the detected corners, the scan layer's inputs and
// actions, taking pages and processing them one after another.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "camera/capture_world_helpers.h"
#include "core/spawn.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/widgets/scan_viewfinder.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <QTest>

using namespace Qt::StringLiterals;

namespace capturescan {

using Phase = CameraCapturePage::Phase;
using Corners = QList<double>;

const QString kInit = u"initialize"_s;
const QString kShrink = u"shrinkImage"_s;

// A detection as the camera sends it; found false with no corners for "nothing found".
ChannelMap detection(const std::optional<Corners>& corners)
{
    ChannelList values;
    for (double v : corners.value_or(Corners()))
        values << v;
    return ChannelMap{{u"type"_s, "documentCorners"}, {u"corners"_s, values}, {u"found"_s, corners.has_value()}};
}

Corners shifted(Corners c, double by)
{
    for (double& v : c)
        v += by;
    return c;
}

const Corners kFirst{0.10, 0.10, 0.90, 0.12, 0.88, 0.90, 0.12, 0.88};

bool near(const std::optional<Corners>& a, const std::optional<Corners>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->size() != b->size())
        return false;
    for (qsizetype i = 0; i < a->size(); ++i)
        if (std::abs(a->at(i) - b->at(i)) > 1e-9)
            return false;
    return true;
}

// A page over the fake camera that starts in scan mode (or not), running.
// No brand hold; a change of scan mode that waits on a save or a recording looks again after
// `switchSavingMs` and 5 ms.
struct ScanWorld : CaptureWorld {
    explicit ScanWorld(bool scan = true, int switchSavingMs = 5)
    {
        tuning().brandHoldMs = 0;
        tuning().scanSwitchSavingMs = switchSavingMs;
        tuning().scanSwitchRecordingMs = 5;
        if (scan)
            flow().enterScanMode();
        open(u"/cam"_s);
    }
    bool ready() { return reaches(Phase::ready); }
    ScanViewfinder* view() const { return page()->scanViewfinder(); }
    bool shootPage(const std::optional<QByteArray>& bytes = encodedImage(QSize(300, 400)))
    {
        return shoot(view()->shutter(), bytes);
    }
    void detect(const std::optional<Corners>& corners)
    {
        channel.send(detection(corners));
        deliverEvents();
    }
    // Processing decodes and shrinks real images on worker threads: on a loaded machine three
    // large pages take longer than the usual wait, so this one waits longer for the outcome.
    bool processed()
    {
        return waitUntil([&] {
            for (const ScanPage& p : flow().scanPages())
                if (p.processing)
                    return false;
            return page()->scanPagesPending() == 0;
        }, 30000);
    }
    ChannelMap lastStart() const { return channel.argumentsOf(kInit).last().toMap(); }
    QString location() const { return router->location(); }
};

} // namespace capturescan

using namespace capturescan;

class CaptureScanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QGuiApplication::styleHints()->setMousePressAndHoldInterval(20); }

    // ---- the detected corners ------------------------------------------------------------------

    void cornerSmoothing_data()
    {
        QTest::addColumn<QList<std::optional<Corners>>>("detections");
        QTest::addColumn<std::optional<Corners>>("shown");
        Corners jump = kFirst;
        jump[2] = 0.60; // 0.3 to the left
        Corners eased = kFirst;
        for (double& v : eased)
            v += 0.02 * 0.18;
        QTest::newRow("first set as it is") << QList<std::optional<Corners>>{kFirst} << std::optional(kFirst);
        QTest::newRow("0.02 further: 18 %") << QList<std::optional<Corners>>{kFirst, shifted(kFirst, 0.02)}
                                            << std::optional(eased);
        QTest::newRow("0.005 further: unchanged")
            << QList<std::optional<Corners>>{kFirst, shifted(kFirst, 0.005)} << std::optional(kFirst);
        Corners drift = kFirst;
        for (double& v : drift)
            v += 0.012 * 0.18;
        QTest::newRow("slow drift adds up against the set kept")
            << QList<std::optional<Corners>>{kFirst, shifted(kFirst, 0.005), shifted(kFirst, 0.012)}
            << std::optional(drift);
        QTest::newRow("a 0.3 jump taken at once") << QList<std::optional<Corners>>{kFirst, jump} << std::optional(jump);
        QTest::newRow("limited to 0 … 1")
            << QList<std::optional<Corners>>{Corners{-0.1, 0.1, 1.2, 0.1, 0.9, 0.9, 0.1, 0.9}}
            << std::optional(Corners{0, 0.1, 1, 0.1, 0.9, 0.9, 0.1, 0.9});
        QTest::newRow("nothing found clears") << QList<std::optional<Corners>>{kFirst, std::nullopt}
                                              << std::optional<Corners>();
        QTest::newRow("after clearing, a set is taken as it is")
            << QList<std::optional<Corners>>{kFirst, std::nullopt, shifted(kFirst, 0.02)}
            << std::optional(shifted(kFirst, 0.02));
        QTest::newRow("seven numbers clear")
            << QList<std::optional<Corners>>{kFirst, Corners{0.1, 0.1, 0.9, 0.1, 0.9, 0.9, 0.1}}
            << std::optional<Corners>();
    }
    void cornerSmoothing()
    {
        QFETCH(QList<std::optional<Corners>>, detections);
        QFETCH(std::optional<Corners>, shown);
        ScanWorld w;
        QVERIFY(w.ready());
        for (const std::optional<Corners>& d : detections)
            w.detect(d);
        QVERIFY2(near(w.page()->corners(), shown), "corners");
        // The guide draws what the page holds.
        QVERIFY(near(w.view()->inputs().corners, shown));
        QVERIFY(near(w.view()->guide()->corners(), shown));
    }

    // The outline at the tap goes with the page; after "nothing found" the next page has none.
    void pagesTakeTheCornersShown()
    {
        ScanWorld w;
        QVERIFY(w.ready());
        w.detect(kFirst);
        QVERIFY(w.shootPage());
        QVERIFY(w.waitUntil([&] { return !w.page()->isSaving(); }));
        w.detect(std::nullopt);
        QVERIFY(w.shootPage());
        QVERIFY(w.waitUntil([&] { return w.flow().scanPages().size() == 2; }));
        QCOMPARE(w.flow().scanPages()[0].corners, std::optional(kFirst));
        QCOMPARE(w.flow().scanPages()[1].corners, std::optional<Corners>());
        QVERIFY(w.processed());
    }

    // Outside scan mode detections are not looked at.
    void photoModeIgnoresDetections()
    {
        ScanWorld w(false);
        QVERIFY(w.ready());
        w.detect(kFirst);
        QVERIFY(!w.page()->corners());
        QVERIFY(!w.view());
    }

    // ---- switching -----------------------------------------------------------------------------

    // Entering: back camera, no watermark, edge detection; leaving: the camera chosen before,
    // the watermark again. One start each way; the pages stay.
    void switchingRestartsOnce()
    {
        ScanWorld w(false);
        w.channel.answer(u"getWatermarkRect"_s,
                         ChannelMap{{u"left"_s, 0.04}, {u"top"_s, 0.78}, {u"right"_s, 0.62}, {u"bottom"_s, 0.96}});
        QVERIFY(w.ready());
        QTest::mouseClick(w.page()->flipButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return w.channel.count(kInit) == 2 && w.page()->phase() == Phase::ready; }));
        QVERIFY(w.page()->frontCamera());
        QVERIFY(w.waitUntil([&] { return w.page()->watermarkRect().has_value(); }));

        w.flow().enterScanMode();
        QVERIFY(w.page()->scanMode());
        QVERIFY(!w.page()->frontCamera());
        QVERIFY(!w.page()->watermarkRect());
        QVERIFY(w.waitUntil([&] { return w.channel.count(kInit) == 3 && w.page()->phase() == Phase::ready; }));
        QCOMPARE(*w.lastStart().find(u"frontFacing"_s), ChannelValue(false));
        QCOMPARE(*w.lastStart().find(u"liveEdgeDetection"_s), ChannelValue(true));
        QVERIFY(w.view() && w.view()->isVisible());
        QVERIFY(!w.page()->viewfinder()->isVisible());
        w.detect(kFirst);
        QVERIFY(w.page()->corners());
        QVERIFY(w.shootPage());
        QVERIFY(w.processed());

        // The layer's exit: scan mode and the table purpose end, the pages stay.
        w.flow().setScanForTable(true);
        QTest::mouseClick(w.view()->exitButton(), Qt::LeftButton);
        QVERIFY(!w.flow().scanMode());
        QVERIFY(!w.flow().scanForTable());
        QVERIFY(!w.page()->scanMode());
        QVERIFY(!w.page()->corners());
        QCOMPARE(w.flow().scanPages().size(), 1);
        QVERIFY(w.waitUntil([&] { return w.channel.count(kInit) == 4 && w.page()->phase() == Phase::ready; }));
        QCOMPARE(*w.lastStart().find(u"liveEdgeDetection"_s), ChannelValue(false));
        QCOMPARE(*w.lastStart().find(u"frontFacing"_s), ChannelValue(false));
        QVERIFY(w.page()->viewfinder()->isVisible());
        QVERIFY(!w.view()->isVisible());
        QVERIFY(w.waitUntil([&] { return w.page()->watermarkRect().has_value(); }));
    }

    // Leaving while a page is saved: nothing changes until the save has ended, then the next
    // retry switches (reading the notifier again).
    void leavingWhileSavingWaitsForTheSave()
    {
        // Retries at every turn of the event loop: several pass while the camera holds the photo.
        ScanWorld w(true, 0);
        QVERIFY(w.ready());
        const int starts = w.channel.count(kInit);
        w.channel.hold(u"takePhoto"_s);
        QTest::mouseClick(w.view()->shutter(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(u"takePhoto"_s) == 1; }));
        w.flow().exitScanMode();
        for (int i = 0; i < 5; ++i)
            deliverEvents();
        QVERIFY(w.page()->scanMode());
        QVERIFY(w.page()->isSaving());
        QCOMPARE(w.channel.count(kInit), starts);
        writeFile(w.lastPhotoPath(), encodedImage(QSize(40, 40)));
        w.channel.release(u"takePhoto"_s);
        QVERIFY(w.waitUntil([&] { return !w.page()->scanMode(); }));
        QVERIFY(!w.page()->isSaving());
        QVERIFY(w.waitUntil([&] { return w.channel.count(kInit) == starts + 1; }));
        QCOMPARE(*w.lastStart().find(u"liveEdgeDetection"_s), ChannelValue(false));
        // The page shot before leaving is still in the session.
        QCOMPARE(w.flow().scanPages().size(), 1);
        QVERIFY(w.processed());
    }

    // Entering while a video records: the recording stops first, then the camera restarts for
    // scanning.
    void enteringWhileRecordingStopsFirst()
    {
        ScanWorld w(false);
        QVERIFY(w.ready());
        const int starts = w.channel.count(kInit);
        w.channel.hold(u"stopRecording"_s);
        QTest::mousePress(w.page()->bottomBar()->shutter(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return w.page()->isRecording(); }));
        w.flow().enterScanMode();
        QVERIFY(w.waitUntil([&] { return w.channel.count(u"stopRecording"_s) >= 1; }));
        QVERIFY(!w.page()->scanMode());
        QCOMPARE(w.channel.count(kInit), starts);
        w.channel.release(u"stopRecording"_s);
        QVERIFY(w.waitUntil([&] { return w.page()->scanMode(); }));
        QVERIFY(!w.page()->isRecording());
        QVERIFY(w.waitUntil([&] { return w.channel.count(kInit) == starts + 1; }));
        QCOMPARE(*w.lastStart().find(u"liveEdgeDetection"_s), ChannelValue(true));
        QTest::mouseRelease(w.page()->bottomBar()->shutter(), Qt::LeftButton);
    }

    // ---- the scan layer ------------------------------------------------------------------------

    // The layer follows the session's pages and purpose, the flash and the saving; the purpose
    // pill sets the purpose; the side slot opens the review only with pages.
    void layerFollowsTheSession()
    {
        ScanWorld w;
        QVERIFY(w.ready());
        ScanViewfinder* view = w.view();
        QVERIFY(view->inputs().pages.isEmpty());
        QTest::mouseClick(view->sideSlot(), Qt::LeftButton);
        QCOMPARE(w.location(), u"/cam"_s);

        QTest::mouseClick(view->tableSegment(), Qt::LeftButton);
        QVERIFY(w.flow().scanForTable());
        QVERIFY(view->inputs().forTable);
        QTest::mouseClick(view->documentSegment(), Qt::LeftButton);
        QVERIFY(!w.flow().scanForTable());
        QVERIFY(!view->inputs().forTable);

        QTest::mouseClick(view->flashButton(), Qt::LeftButton);
        QCOMPARE(w.page()->flashMode(), NativeFlashMode::Auto);
        QCOMPARE(view->inputs().flashMode, NativeFlashMode::Auto);

        const QString raw = writeFile(w.flow().reserveScanPage().path, encodedImage(QSize(30, 40)));
        w.flow().addScanPage(raw, std::nullopt, raw);
        QCOMPARE(view->inputs().pages, w.flow().scanPages());

        QTest::mouseClick(view->sideSlot(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return w.location() == u"/camera/scan/review"_s; }));
        w.router->pop();
        QVERIFY(w.waitUntil([&] { return w.location() == u"/cam"_s; }));
    }

    // The camera's picture reaches the layer (sharp in the window, blurred behind); with a
    // detected document and a processed page: look at the PNG.
    void layerShowsThePicture()
    {
        ScanWorld w;
        QVERIFY(w.ready());
        QImage frame(300, 400, QImage::Format_RGB32);
        frame.fill(QColor(200, 190, 170));
        w.channel.showFrame(5, frame);
        QVERIFY(w.waitUntil([&] { return !w.page()->blurredBackground().isNull(); }));
        const QPoint middle = ScanViewfinder::previewWindow(w.view()->size(), w.view()->inputs().dockReserve).center().toPoint();
        QCOMPARE(w.view()->grab().toImage().pixelColor(middle), QColor(200, 190, 170));
        w.detect(Corners{0.14, 0.12, 0.86, 0.16, 0.82, 0.86, 0.18, 0.84});
        QVERIFY(w.shootPage(fileBytes(testsupport::fixturePath(u"demo/camera/IMG_{d0}072015_120.jpg"_s))));
        QVERIFY(w.processed());
        QVERIFY(w.waitUntil([&] { return !w.view()->sideSlot()->thumbnail().isNull(); }));
        w.snapshot(u"capture_scan_mode"_s);
    }

    // ---- taking pages --------------------------------------------------------------------------

    void thirtyFirstPageRefused()
    {
        ScanWorld w;
        QVERIFY(w.ready());
        for (int i = 0; i < CameraCapturePage::kMaxScanPages; ++i)
            w.flow().addScanPage(u"/nowhere/%1.jpg"_s.arg(i), std::nullopt, u"/nowhere/%1.jpg"_s.arg(i));
        QTest::mouseClick(w.view()->shutter(), Qt::LeftButton);
        QVERIFY(w.snackReads(u"最多 30 页，先完成这一批"_s));
        QCOMPARE(w.channel.count(u"takePhoto"_s), 0);
        QCOMPARE(w.flow().scanPages().size(), CameraCapturePage::kMaxScanPages);
        QVERIFY(!w.page()->isSaving());
    }

    // A photo without watermark in the scan folder; the shutter is free again before the
    // page is processed; three pages are processed one after another in the order taken.
    void pagesProcessedOneAfterAnother()
    {
        ScanWorld w;
        QVERIFY(w.ready());
        w.channel.hold(kShrink);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(w.shootPage(encodedImage(QSize(1600, 1200 + 100 * i))));
            QVERIFY(w.waitUntil([&] { return !w.page()->isSaving(); }));
        }
        const QList<ScanPage> taken = w.flow().scanPages();
        QCOMPARE(taken.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const ChannelMap args = w.channel.argumentsOf(u"takePhoto"_s)[i].toMap();
            QCOMPARE(*args.find(u"burn"_s), ChannelValue(false));
            QCOMPARE(taken[i].rawPath, args.find(u"outputPath"_s)->toText());
            QCOMPARE(taken[i].path, taken[i].rawPath);
            QVERIFY(QFileInfo(taken[i].rawPath).fileName().startsWith(u"SCAN_"_s));
            QCOMPARE(QFileInfo(taken[i].rawPath).absolutePath(), w.flow().scanDir());
            QVERIFY(taken[i].processing);
        }
        // Only the first page is being processed.
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(kShrink) == 1; }));
        QCOMPARE(w.channel.count(kShrink), 1);
        w.channel.release(kShrink);
        QVERIFY(w.processed());
        QStringList shrunk;
        for (const ChannelValue& args : w.channel.argumentsOf(kShrink))
            shrunk << args.toMap().find(u"path"_s)->toText();
        QCOMPARE(shrunk, (QStringList{taken[0].rawPath, taken[1].rawPath, taken[2].rawPath}));
        QSet<QString> shown;
        for (const ScanPage& page : w.flow().scanPages()) {
            QVERIFY(QFileInfo(page.path).fileName().startsWith(u"SCAN_P_"_s));
            QCOMPARE(QFileInfo(page.path).absolutePath(), w.flow().scanDir());
            const QImage image(page.path);
            QCOMPARE(std::max(image.width(), image.height()), 1000);
            QVERIFY(page.crop && page.enhance);
            QVERIFY(QFileInfo::exists(page.rawPath));
            shown.insert(page.path);
        }
        QCOMPARE(shown.size(), 3);
        QVERIFY(!w.snacks.contains(u"拍摄失败："_s));
    }

    // The options are read when a page's processing starts, not when it was shot.
    void optionsReadWhenProcessingStarts()
    {
        ScanWorld w;
        QVERIFY(w.ready());
        w.channel.hold(kShrink);
        QVERIFY(w.shootPage());
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(kShrink) == 1; }));
        QVERIFY(w.waitUntil([&] { return !w.page()->isSaving(); }));
        QVERIFY(w.shootPage());
        QVERIFY(w.waitUntil([&] { return w.flow().scanPages().size() == 2 && !w.page()->isSaving(); }));
        CameraServices::of(*w.app).scanOptions() = ScanOptions{false, false};
        w.channel.release(kShrink);
        QVERIFY(w.processed());
        const QList<ScanPage> pages = w.flow().scanPages();
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].crop && pages[0].enhance);
        QVERIFY(!pages[1].crop && !pages[1].enhance);
        QVERIFY(pages[1].path != pages[1].rawPath);
        CameraServices::of(*w.app).scanOptions() = ScanOptions();
    }

    // A page that cannot be processed keeps its raw file, stops processing, and says nothing.
    void unprocessablePageKeepsItsPhoto_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("bytes");
        QTest::newRow("not a picture") << std::optional<QByteArray>("not a jpeg");
        QTest::newRow("no file written") << std::optional<QByteArray>();
    }
    void unprocessablePageKeepsItsPhoto()
    {
        QFETCH(std::optional<QByteArray>, bytes);
        ScanWorld w;
        QVERIFY(w.ready());
        QVERIFY(w.shootPage(bytes));
        QVERIFY(w.processed());
        const ScanPage page = w.flow().scanPages().value(0);
        QCOMPARE(page.path, page.rawPath);
        QVERIFY(!page.processing);
        QCOMPARE(QFileInfo::exists(page.rawPath), bytes.has_value());
        QCOMPARE(QDir(w.flow().scanDir()).entryList(QDir::Files).size(), bytes ? 1 : 0);
        QVERIFY(w.snacks.isEmpty());
    }

    // A camera that fails: "拍摄失败：" and its message alone; no page joins, and what it had
    // begun to write is gone.
    void failedShot()
    {
        ScanWorld w;
        QVERIFY(w.ready());
        w.channel.hold(u"takePhoto"_s);
        QTest::mouseClick(w.view()->shutter(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(u"takePhoto"_s) == 1; }));
        const QString partial = w.lastPhotoPath();
        writeFile(partial, QByteArray("\xFF\xD8"));
        w.channel.fail(u"takePhoto"_s, u"对焦失败"_s);
        w.channel.release(u"takePhoto"_s);
        QVERIFY(w.snackReads(u"拍摄失败：对焦失败"_s));
        QVERIFY(!QFile::exists(partial));
        QVERIFY(w.flow().scanPages().isEmpty());
        QVERIFY(w.waitUntil([&] { return !w.page()->isSaving(); }));
    }

    // For a table the table page opens on the new page; the layer stays busy until it closes.
    void tablePurposeStaysBusyUntilTheTablePageCloses()
    {
        ScanWorld w;
        QVERIFY(w.ready());
        w.flow().setScanForTable(true);
        QVERIFY(w.shootPage());
        QVERIFY(w.waitUntil([&] { return w.location() == u"/camera/scan/table?focus=last&ocr=1"_s; }));
        QVERIFY(w.page()->isSaving());
        QVERIFY(w.view()->inputs().busy);
        QCOMPARE(w.flow().scanPages().size(), 1);
        spawn(nullptr, w.page()->capture());
        QCOMPARE(w.channel.count(u"takePhoto"_s), 1);
        w.router->pop();
        QVERIFY(w.waitUntil([&] { return !w.page()->isSaving(); }));
        QVERIFY(!w.view()->inputs().busy);
        QVERIFY(w.processed());
    }

    // Closing the camera while pages wait: the chain leaves the page alone and the session
    // with its files goes.
    void closingWhilePagesWait()
    {
        ScanWorld w;
        QVERIFY(w.ready());
        w.channel.hold(kShrink);
        QVERIFY(w.shootPage());
        QVERIFY(w.waitUntil([&] { return !w.page()->isSaving(); }));
        QVERIFY(w.shootPage());
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(kShrink) == 1; }));
        QPointer<CameraCapturePage> page = w.page();
        w.router->go(u"/home"_s);
        QVERIFY(w.gone(page));
        w.channel.release(kShrink);
        deliverEvents();
        QVERIFY(w.flow().scanPages().isEmpty());
        QVERIFY(w.waitUntil([&] { return QDir(w.flow().scanDir()).entryList(QDir::Files).isEmpty(); }));
        QCOMPARE(w.channel.count(kShrink), 1);
    }
};

VARDELO_TEST_MAIN(CaptureScanTest)
#include "capture_scan_test.moc"
