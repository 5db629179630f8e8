// The camera screen: the start, the brand hold, the start chain, the error view and its retry,
// the viewfinder's layout and picture, capture-only controls, native events and what leaving
// the page clears; on the desktop (no camera) and with a camera the test plays.
#include "camera/camera_helpers.h"
#include "camera/capture_world_helpers.h"
#include "program/routes.h"
#include "core/clock.h"
#include "features/camera/pages/capture/camera_capture_page.h"
#include "features/camera/pages/capture/capture_views.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/shell/app_drawer.h"
#include "features/camera/shell/camera_shell_host.h"
#include "support/page_world.h"
#include "support/snacks.h"
#include "support/test_main.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

// A named namespace: the test's lambdas capture the world.
namespace capturepage {

using Phase = CameraCapturePage::Phase;

// Every phase the page went through, in order.
struct PhaseLog {
    // Repeats are kept, so a restart shows up as a second initializing. Phases from before the log
    // was made are missing.
    QList<Phase> phases;
    // The page is the connection's context, so the connection ends with the page. The lambda holds
    // this log's address, so a log must not be copied or moved once it is made.
    explicit PhaseLog(CameraCapturePage* page)
    {
        QObject::connect(page, &CameraCapturePage::phaseChanged, page, [this](Phase p) { phases << p; });
    }
};

QPushButton* retryOf(CameraCapturePage* page) { return page->errorView()->retryButton(); }

} // namespace capturepage

using namespace capturepage;

// The tests script the camera through w.channel: hold() parks a call until release(), fail() and
// answer() set its outcome, and send() plays a native event. The clock moves only when a test
// advances it, so timing is exact and needs no real waiting.
class CapturePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- start, error and retry -----------------------------------------------------------

    void desktopStartFailsAtOnceAndRetryFailsAgain()
    {
        // False means a world without a camera, as on the desktop.
        CaptureWorld w(false);
        // Looked at before the event loop has run (so not through open(), which settles): the
        // first frame shows the start view, before the camera is asked.
        w.router->push(u"/cam"_s);
        CameraCapturePage* page = w.page();
        QVERIFY(page);
        QCOMPARE(page->phase(), Phase::initializing);
        QVERIFY(page->startingView()->isVisible());
        // The page already says initializing when the log is attached, yet the log expects that
        // phase first: the start announces it once more when it begins to run.
        PhaseLog log(page);
        // No brand hold for a failure: the clock stands still and the error comes.
        QVERIFY(w.reaches(Phase::error));
        QCOMPARE(page->errorText(), u"相机启动失败：当前环境没有相机"_s);
        QVERIFY(page->errorView()->isVisible());
        QVERIFY(!page->startingView()->isVisible());
        QCOMPARE(page->errorView()->message(), u"相机启动失败：当前环境没有相机"_s);
        w.snapshot(u"capture_error"_s);

        QCOMPARE(log.phases, (QList<Phase>{Phase::initializing, Phase::error}));

        retryOf(page)->click();
        // Two more entries complete the second round. Waiting for the phase alone would not do,
        // because the page is already in the error phase before the retry has run.
        QVERIFY(w.waitUntil([&] { return log.phases.size() == 4; }));
        QCOMPARE(log.phases, (QList<Phase>{Phase::initializing, Phase::error, Phase::initializing, Phase::error}));
        QCOMPARE(page->errorText(), u"相机启动失败：当前环境没有相机"_s);
        // The generation counts the starts: the first one and the retry.
        QCOMPARE(page->startGeneration(), 2);
        // A failed start is shown in the error view only, with no snack bar on top of it.
        QVERIFY(w.snacks.isEmpty());
    }

    void failureTextGetsThePrefixOnce_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"设备忙"_s << u"相机启动失败：设备忙"_s;
        QTest::newRow("already prefixed") << u"相机启动失败：设备忙"_s << u"相机启动失败：设备忙"_s;
        // The "Exception: " in front of a printed error is dropped before the prefix is added.
        QTest::newRow("printed exception") << u"Exception: 设备忙"_s << u"相机启动失败：设备忙"_s;
    }
    void failureTextGetsThePrefixOnce()
    {
        QFETCH(QString, error);
        QFETCH(QString, shown);
        CaptureWorld w;
        // The failure is set before the page opens, because opening the page starts the camera
        // without further action.
        w.channel.fail(u"initialize"_s, error);
        w.open();
        QVERIFY(w.reaches(Phase::error));
        QCOMPARE(w.page()->errorText(), shown);
    }

    // A failed flash step does not stop the camera.
    void flashFailureIsIgnored()
    {
        CaptureWorld w;
        w.channel.fail(u"setFlash"_s, u"没有闪光灯"_s);
        // No brand hold, so the ready phase does not wait for a test clock that nobody advances.
        w.tuning().brandHoldMs = 0;
        CameraCapturePage* page = w.open();
        QVERIFY(w.reaches(Phase::ready));
        // The phase can be ready before the flash call has gone out, so the call is waited for
        // separately.
        QVERIFY(w.waitUntil([&] { return w.channel.count(u"setFlash"_s) == 1; }));
        QCOMPARE(w.channel.argumentsOf(u"setFlash"_s).first(), ChannelValue(ChannelMap{{u"mode"_s, 0}}));
        // Lets the flash error travel back to the page. Checked too early, the phase would be
        // ready whether or not the error is ignored.
        w.settle();
        QCOMPARE(page->phase(), Phase::ready);
        QVERIFY(w.snacks.isEmpty());
    }

    // ---- the brand hold -----------------------------------------------------------------------

    void firstStartIsHeldUntilOneAndAHalfSecondsLaterOnesAreNot()
    {
        CaptureWorld w;
        w.channel.hold(u"initialize"_s);
        CameraCapturePage* page = w.open();
        // Time is advanced only once the call has reached the channel, so the 300 ms fall inside
        // the start being measured.
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(u"initialize"_s) == 1; }));
        Clock::advance(300);
        w.channel.release(u"initialize"_s);
        // Texture 5 shows that the camera has answered. From here on only the brand hold keeps the
        // page in its initializing phase.
        QVERIFY(w.waitUntil([&] { return page->controller().textureId() == 5; }));
        // The camera answered at 300 ms: the start view stays until 1500 ms.
        Clock::advance(1199);
        // 300 + 1199 = 1499 ms, one short of the limit. Several turns of the event loop give a
        // change that comes too early the chance to show itself.
        for (int turn = 0; turn < 20; ++turn)
            QVERIFY(w.settle());
        QCOMPARE(page->phase(), Phase::initializing);
        QVERIFY(page->startingView()->isVisible());
        // This last millisecond reaches 1500 and ends the hold.
        Clock::advance(1);
        QVERIFY(w.reaches(Phase::ready));
        QVERIFY(page->viewfinder()->isVisible());

        // Ten seconds later another start shows the start view only while the camera starts.
        Clock::advance(10000);
        w.channel.hold(u"initialize"_s);
        // The test emits the flow's signal itself, as if another user of the camera had taken the
        // session. The page answers with a new start.
        Q_EMIT w.flow().cameraSessionStolenChanged(1);
        QVERIFY(w.reaches(Phase::initializing));
        // The texture belonged to the old session, so the page must not go on painting it while
        // the new one starts.
        QVERIFY(!page->controller().textureId()); // the old picture is gone meanwhile
        w.channel.release(u"initialize"_s);
        // Ready comes without advancing the clock, which shows that the hold applies to the first
        // start alone.
        QVERIFY(w.reaches(Phase::ready)); // the clock has not moved
        QCOMPARE(w.channel.count(u"initialize"_s), 2);
    }

    // ---- the start chain ----------------------------------------------------------------------

    void quickRetriesRunOneAfterAnother()
    {
        CaptureWorld w;
        w.tuning().brandHoldMs = 0;
        w.channel.fail(u"initialize"_s, u"设备忙"_s);
        CameraCapturePage* page = w.open();
        QVERIFY(w.reaches(Phase::error));
        PhaseLog log(page);
        // Replaces the failure, so the first retry will succeed.
        w.channel.answer(u"initialize"_s, ChannelMap{{u"textureId"_s, 9}});
        // Parking the flash call keeps the first retry unfinished for as long as the test needs
        // it.
        w.channel.hold(u"setFlash"_s);
        // Both clicks come before the event loop turns, so the second is requested while the first
        // has yet to run.
        retryOf(page)->click();
        retryOf(page)->click();
        w.settle();
        // The first retry's camera is up and setting its flash; the second waits for it.
        QCOMPARE(w.channel.count(u"initialize"_s), 2);
        // Two initialize calls so far, the failed opening and the first retry. The second retry
        // has asked for nothing, because the flash step still belongs to the start before it.
        QCOMPARE(w.channel.waiting(u"setFlash"_s), 1);
        // Ready is published before the flash step is done, so a slow flash does not delay the
        // viewfinder.
        QCOMPARE(log.phases, (QList<Phase>{Phase::initializing, Phase::ready}));
        // Only then does the second start, and its failure decides the phase.
        w.channel.fail(u"initialize"_s, u"设备忙"_s);
        // Releasing the flash ends the first retry and lets the second begin. The failure was set
        // just before, so it meets the third initialize call.
        w.channel.release(u"setFlash"_s);
        QVERIFY(w.reaches(Phase::error));
        QCOMPARE(w.channel.count(u"initialize"_s), 3);
        QCOMPARE(log.phases,
                 (QList<Phase>{Phase::initializing, Phase::ready, Phase::initializing, Phase::error}));
        // One opening and two retries. No click was dropped or merged with the other.
        QCOMPARE(page->startGeneration(), 3);
        QCOMPARE(page->errorText(), u"相机启动失败：设备忙"_s);
    }

    void closingThePageMidStartChangesNothing_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("start fails after closing") << false;
        QTest::newRow("start succeeds after closing") << true;
    }
    void closingThePageMidStartChangesNothing()
    {
        QFETCH(bool, succeeds);
        CaptureWorld w;
        w.channel.hold(u"initialize"_s);
        // A QPointer turns null when its object is deleted, so the test can watch the page go
        // without touching freed memory.
        QPointer<CameraCapturePage> page = w.open();
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(u"initialize"_s) == 1; }));
        // The page closes while its initialize call is still waiting for an answer.
        w.router->pop();
        QVERIFY(w.gone(page));
        if (!succeeds)
            w.channel.fail(u"initialize"_s, u"设备忙"_s);
        // Well past the 1500 ms of the brand hold, so a hold still pending from the closed page
        // would have run out by now.
        Clock::advance(5000);
        w.channel.release(u"initialize"_s);
        for (int turn = 0; turn < 5; ++turn)
            w.settle();
        QVERIFY(w.snacks.isEmpty());
        // The camera is given back exactly once whether the late start succeeds or fails, and a
        // late success does not go on to set the flash.
        QCOMPARE(w.channel.count(u"dispose"_s), 1);
        QCOMPARE(w.channel.count(u"setFlash"_s), 0);
    }

    // ---- what a start asks for ----------------------------------------------------------------

    void initializeArgumentsFollowTheMode_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("scan");
        QTest::addColumn<bool>("logoFile");
        QTest::addColumn<bool>("sendsLogo");
        QTest::newRow("photo") << u"/cam"_s << false << true << true;
        // A logo file that cannot be read does not stop the start. The picture simply goes without
        // it.
        QTest::newRow("photo, logo missing") << u"/cam"_s << false << false << false;
        QTest::newRow("scan") << u"/cam"_s << true << true << false;
        // The capture-only page takes a single shot for its caller, so it behaves as in photo mode
        // even while the flow is scanning.
        QTest::newRow("capture only ignores scan mode") << u"/cam-only"_s << true << true << true;
    }
    void initializeArgumentsFollowTheMode()
    {
        QFETCH(QString, path);
        QFETCH(bool, scan);
        QFETCH(bool, logoFile);
        QFETCH(bool, sendsLogo);
        CaptureWorld w;
        if (!logoFile)
            w.logos().setWhitePath(u":/assets/brand/no_such_logo.png"_s);
        w.tuning().brandHoldMs = 0;
        // Scan mode is set before the page opens, because the arguments checked below belong to
        // its first start.
        if (scan)
            w.flow().enterScanMode();
        CameraCapturePage* page = w.open(path);
        QVERIFY(w.reaches(Phase::ready));
        // The mode the page should really use: scanning needs both the flow's mode and the normal
        // camera route.
        const bool scanning = scan && path == u"/cam"_s;
        QCOMPARE(page->scanMode(), scanning);
        const ChannelMap args = w.channel.argumentsOf(u"initialize"_s).first().toMap();
        QCOMPARE(*args.find(u"frontFacing"_s), ChannelValue(false));
        // The watermark's lines, none in scan mode.
        ChannelList lines;
        if (!scanning)
            for (const CameraWatermarkLine& line : page->buildLines())
                lines << line.toValue();
        // Comparing with the page's own lines would also pass if both were empty. This makes sure
        // that photo mode has lines and scan mode has none.
        QVERIFY(!scanning == !lines.isEmpty());
        QCOMPARE(*args.find(u"lines"_s), ChannelValue(lines));
        QCOMPARE(*args.find(u"liveEdgeDetection"_s), ChannelValue(scanning));
        // Without a logo the key is left out altogether, not sent with empty bytes.
        QCOMPARE(args.contains(u"logoBytes"_s), sendsLogo);
        if (sendsLogo) {
            // The bytes sent must be the file as it is stored, not a decoded or re-encoded
            // picture.
            QFile logo(u":/assets/brand/olvar_logo_white.png"_s);
            QVERIFY(logo.open(QIODevice::ReadOnly));
            QCOMPARE(args.find(u"logoBytes"_s)->toBytes(), logo.readAll());
        }
    }

    // ---- capture only -------------------------------------------------------------------------

    void captureOnlyShowsCancelAndHasNoDrawer()
    {
        CaptureWorld w;
        w.tuning().brandHoldMs = 0;
        CameraCapturePage* page = w.open(u"/cam-only"_s);
        QVERIFY(w.reaches(Phase::ready));
        QVERIFY(!page->findChild<QAbstractButton*>(u"cameraMenuButton"_s));
        QCOMPARE(page->firstButton()->accessibleName(), u"取消"_s);
        QCOMPARE(page->firstButton()->objectName(), u"cameraCloseButton"_s);
        // The error view's way to the drawer leads nowhere here.
        page->errorView()->drawerButton()->click();
        // Gives a drawer the time to appear if the click wrongly opened one. Otherwise the next
        // check would pass too soon.
        w.settle();
        QVERIFY(!w.topEntry());
        QCOMPARE(w.router->location(), u"/cam-only"_s);
        // "取消" closes the page without a result.
        QPointer<CameraCapturePage> guard = page;
        page->firstButton()->click();
        QVERIFY(w.gone(guard));
        QCOMPARE(w.router->location(), u"/start"_s);
    }

    void errorViewOpensTheDrawerInTheShell()
    {
        CaptureWorld w(false);
        // The same page is reached here through /camera, where the drawer button has a drawer to
        // open.
        w.router->go(u"/camera"_s);
        QVERIFY(w.reaches(Phase::error));
        w.page()->errorView()->drawerButton()->click();
        // The drawer arrives as the top entry a little after the click, and the cast tells it
        // apart from other entries.
        QVERIFY(w.waitUntil([&] { return qobject_cast<AppDrawer*>(w.topEntry()) != nullptr; }));
    }

    // ---- layout -------------------------------------------------------------------------------

    void reservesAndBoxes_data()
    {
        // The numbers add up from a few parts. The inset is added in full: 80 + 32 = 112 for the
        // dock, 218 + 32 = 250 for the chrome. Scan mode adds 42 to the chrome (218 to 260), and
        // capture only takes 68 off both (80 to 12, 218 to 150). Its scan row is therefore 150 +
        // 42 + 32 = 224.
        QTest::addColumn<bool>("captureOnly");
        QTest::addColumn<bool>("scan");
        QTest::addColumn<int>("inset");
        QTest::addColumn<int>("dock");
        QTest::addColumn<int>("chrome");
        QTest::addColumn<QRectF>("preview"); // in a page of 400 x 900
        // 900 - 250 = 650 high: the box is 400 x 533.3 at 650 - 533.3.
        QTest::newRow("photo, inset 32") << false << false << 32 << 112 << 250
                                         << QRectF(0, 650 - 400 / 0.75, 400, 400 / 0.75);
        // Without an inset the chrome is 218, so the box stands on 900 - 218 = 682. It always has
        // the full width and a 3:4 shape.
        QTest::newRow("photo, desktop") << false << false << 0 << 80 << 218
                                        << QRectF(0, 682 - 400 / 0.75, 400, 400 / 0.75);
        QTest::newRow("scan, desktop") << false << true << 0 << 80 << 260
                                       << QRectF(0, 640 - 400 / 0.75, 400, 400 / 0.75);
        QTest::newRow("capture only, photo") << true << false << 0 << 12 << 150
                                             << QRectF(0, 750 - 400 / 0.75, 400, 400 / 0.75);
        QTest::newRow("capture only, scan") << true << true << 32 << 44 << 224
                                            << QRectF(0, 676 - 400 / 0.75, 400, 400 / 0.75);
    }
    void reservesAndBoxes()
    {
        QFETCH(bool, captureOnly);
        QFETCH(bool, scan);
        QFETCH(int, inset);
        QFETCH(int, dock);
        QFETCH(int, chrome);
        QFETCH(QRectF, preview);
        QCOMPARE(CameraCapturePage::dockReserve(captureOnly, inset), dock);
        QCOMPARE(CameraCapturePage::bottomChromeReserve(captureOnly, scan, inset), chrome);
        // The box is placed from the bottom up: its lower edge touches the chrome, and space left
        // over stays above it.
        QCOMPARE(CameraCapturePage::previewRect(QSizeF(400, 900), chrome), preview);
    }

    void fitAndCover_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSizeF>("fit");
        QTest::addColumn<QRectF>("cover");
        // Fit is limited by the width: 400 / 0.75 = 533.3 high. Cover fills the height: 900 * 0.75
        // = 675 wide, centred at (400 - 675) / 2 = -137.5, so both sides hang over.
        QTest::newRow("tall") << QSizeF(400, 900) << QSizeF(400, 400 / 0.75) << QRectF(-137.5, 0, 675, 900);
        // Here the roles change. Fit is limited by the height, 720 * 0.75 = 540 wide, while cover
        // takes the full width and hangs over at the top and bottom.
        QTest::newRow("wide") << QSizeF(1280, 720) << QSizeF(540, 720)
                              << QRectF(0, (720 - 1280 / 0.75) / 2, 1280, 1280 / 0.75);
        QTest::newRow("exactly 3:4") << QSizeF(300, 400) << QSizeF(300, 400) << QRectF(0, 0, 300, 400);
    }
    void fitAndCover()
    {
        QFETCH(QSizeF, size);
        QFETCH(QSizeF, fit);
        QFETCH(QRectF, cover);
        QCOMPARE(CameraCapturePage::fitImageBox(size), fit);
        QCOMPARE(CameraCapturePage::coverRect(size), cover);
    }

    // The picture the camera gives fills the preview box above the bars, blurred behind it.
    void viewfinderShowsTheCameraPicture()
    {
        CaptureWorld w;
        w.tuning().brandHoldMs = 0;
        QImage frame(300, 400, QImage::Format_RGB32);
        frame.fill(Qt::black);
        // Only the right half is painted, which puts one sharp edge at x = 150 for the blur to
        // soften.
        for (int y = 0; y < 400; ++y)
            for (int x = 150; x < 300; ++x)
                frame.setPixel(x, y, qRgb(240, 200, 40));
        // The key must be the texture id the played camera answers with, or the page would have no
        // picture to show.
        w.channel.textures.insert(5, frame);
        CameraCapturePage* page = w.open();
        QVERIFY(w.reaches(Phase::ready));
        // The desktop chrome is 218, so the box ends at 682 and starts at 682 - 533.3 = 148.7. In
        // whole pixels that is 149 with a height of 533.
        QCOMPARE(page->previewBox()->geometry(), QRect(0, 149, 400, 533));
        QWidget* slot = page->bottomBarSlot();
        // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge.
        // The bar ends 88 above the foot of the page.
        QCOMPARE(slot->geometry().bottom() + 1, 900 - 88);
        QCOMPARE(page->firstButton()->objectName(), u"cameraMenuButton"_s);
        QCOMPARE(page->flashButton()->accessibleName(), u"闪光灯：关"_s);
        QVERIFY(!page->flashButton()->isActive());
        // Box and frame have the same 3:4 shape, so the halves stay halves: three quarters across
        // is gold, one quarter across is black.
        const QImage shown = page->previewBox()->grab().toImage();
        QCOMPARE(QColor(shown.pixel(shown.width() * 3 / 4, shown.height() / 2)).rgb(), qRgb(240, 200, 40));
        QCOMPARE(QColor(shown.pixel(shown.width() / 4, shown.height() / 2)).rgb(), qRgb(0, 0, 0));
        // The background is the same picture, blurred: grey where black meets gold.
        QVERIFY(w.waitUntil([&] { return !page->blurredBackground().isNull(); }));
        // The blur keeps the size of the frame, so the points checked below are frame coordinates.
        const QImage blurred = page->blurredBackground();
        QCOMPARE(blurred.size(), frame.size());
        const QColor edge = blurred.pixelColor(150, 200);
        // Red is 240 on one side and 0 on the other. A value well between them on the edge shows
        // mixing, while near the left border, 145 pixels from the gold, the picture must still be
        // black.
        QVERIFY2(edge.red() > 40 && edge.red() < 200, qPrintable(edge.name()));
        QVERIFY(blurred.pixelColor(5, 200).red() < 20);
        w.snapshot(u"capture_ready"_s);
    }

    // ---- the start view -----------------------------------------------------------------------

    void startViewShowsTheBrand_data()
    {
        QTest::addColumn<QString>("colourLogo");
        QTest::addColumn<bool>("logoShown");
        QTest::newRow("logo") << u":/assets/brand/olvar_logo_color.png"_s << true;
        QTest::newRow("logo missing") << u":/assets/brand/no_such_logo.png"_s << false;
    }
    void startViewShowsTheBrand()
    {
        QFETCH(QString, colourLogo);
        QFETCH(bool, logoShown);
        CaptureWorld w;
        w.logos().setColourPath(colourLogo);
        w.channel.hold(u"initialize"_s);
        CameraCapturePage* page = w.open();
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(u"initialize"_s) == 1; }));
        StartingView* view = page->startingView();
        QVERIFY(view->isVisible());
        // A missing file leaves no logo widget at all, and the view is shown without it.
        QCOMPARE(view->logo() != nullptr, logoShown);
        if (logoShown)
            QCOMPARE(view->logo()->height(), 26);
        // The brand's centre: (900 - 496) * 0.38 + 248 = 401.5 in a 400 x 900 page.
        QCOMPARE(view->brand()->geometry().center().x(), 199);
        // One pixel of tolerance covers rounding 401.5 to whole pixels. QRect::center() also
        // rounds down, which is why the horizontal centre of a page 400 wide is 199.
        QVERIFY(qAbs(view->brand()->geometry().center().y() - 401) <= 1);
        if (logoShown)
            w.snapshot(u"capture_starting"_s);
        // The start is still parked. It is answered so that the test does not end with a call left
        // waiting.
        w.channel.release(u"initialize"_s);
    }

    // ---- events, restarts and leaving -----------------------------------------------------------

    void cameraErrorEventShowsARedBarAndKeepsThePhase()
    {
        CaptureWorld w;
        w.tuning().brandHoldMs = 0;
        CameraCapturePage* page = w.open();
        QVERIFY(w.reaches(Phase::ready));
        // An error reported while the camera runs is a message, not a failed start: it goes to a
        // snack bar and the viewfinder stays.
        w.channel.send(ChannelMap{{u"type"_s, u"error"_s}, {u"message"_s, u"镜头被占用"_s}});
        QVERIFY(w.waitUntil([&] { return w.currentSnack() != nullptr; }));
        SnackBar* bar = w.currentSnack();
        QCOMPARE(bar->text(), u"镜头被占用"_s);
        QCOMPARE(bar->durationMs(), 2000);
        QCOMPARE(bar->options().background->resolve(), QColor::fromRgba(0xFFE5484D));
        QCOMPARE(page->phase(), Phase::ready);

        // A long message keeps three lines, the last cut short.
        const QString longText = QString(u"镜头被占用，请关闭其他使用相机的程序后重试。"_s).repeated(8);
        w.channel.send(ChannelMap{{u"type"_s, u"error"_s}, {u"message"_s, longText}});
        // The second bar queues behind the first, so each turn asks for the queued one to be
        // shown. The text is compared as well, because the first bar may still be the current one.
        QVERIFY(w.waitUntil([&] {
            testsupport::showQueuedSnackNow(w.window.get());
            return w.currentSnack() && w.currentSnack()->text() != u"镜头被占用"_s;
        }));
        const QStringList lines = w.currentSnack()->text().split(u'\n');
        // The cut text holds its own line breaks, which makes the lines countable. The last ends
        // with the ellipsis character U+2026, and the first is the unchanged beginning of the
        // message.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QVERIFY(longText.startsWith(lines.first()));
    }

    void sessionStolenRestartsTheCamera()
    {
        CaptureWorld w;
        w.tuning().brandHoldMs = 0;
        CameraCapturePage* page = w.open();
        QVERIFY(w.reaches(Phase::ready));
        // The log starts at ready, so it holds just the restart: initializing, then ready.
        PhaseLog log(page);
        Q_EMIT w.flow().cameraSessionStolenChanged(1);
        QVERIFY(w.waitUntil([&] { return log.phases.size() == 2; }));
        QCOMPARE(log.phases, (QList<Phase>{Phase::initializing, Phase::ready}));
        QCOMPARE(w.channel.count(u"initialize"_s), 2);
    }

    void leavingDropsTheScanSession_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("camera page") << u"/cam"_s << true;
        QTest::newRow("capture only keeps it") << u"/cam-only"_s << false;
    }
    void leavingDropsTheScanSession()
    {
        QFETCH(QString, path);
        QFETCH(bool, cleared);
        // No camera here, so the page never gets past the error. Leaving must clear the session
        // all the same, since it does not depend on a successful start.
        CaptureWorld w(false);
        w.flow().enterScanMode();
        const QString raw = writeFile(w.flow().reserveScanPage().path, encodedImage(QSize(8, 8)));
        // The session now has a page with a real file on disk, so the test can see both the list
        // and the file go.
        w.flow().addScanPage(raw, std::nullopt, raw);
        QPointer<CameraCapturePage> page = w.open(path);
        QVERIFY(w.reaches(Phase::error));
        w.router->pop();
        QVERIFY(w.gone(page));
        // Leaving the normal camera page ends scan mode and drops its pages. The capture-only page
        // is a guest in someone else's session and must leave both alone.
        QCOMPARE(w.flow().scanMode(), !cleared);
        QCOMPARE(w.flow().scanPages().isEmpty(), cleared);
        // The file may disappear a little after the page, so it is waited for. In the row that
        // keeps the session the condition holds as soon as the file is found.
        QVERIFY(w.waitUntil([&] { return QFile::exists(raw) != cleared; }));
    }

    // Every control of the three views says what it does.
    void everyButtonHasAName()
    {
        CaptureWorld w;
        w.tuning().brandHoldMs = 0;
        CameraCapturePage* page = w.open();
        QVERIFY(w.reaches(Phase::ready));
        const QList<QAbstractButton*> buttons = page->findChildren<QAbstractButton*>();
        // A lower limit, because the loop below would pass without checking anything if no buttons
        // were found.
        QVERIFY(buttons.size() >= 5);
        for (QAbstractButton* b : buttons) {
            // The name is read through the accessibility interface, as a screen reader gets it.
            // Buttons of the hidden start and error views are searched too, since findChildren()
            // ignores visibility.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(b->objectName()));
        }
    }
};

// As in any .cpp file that declares a Q_OBJECT class, the generated .moc must follow the class
// definition.
VARDELO_TEST_MAIN(CapturePageTest)
#include "capture_page_test.moc"
