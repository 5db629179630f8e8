// The running viewfinder: zoom presets, pinch and its throttle, the flash cycle, the live
// watermark (content, ticker, tap target and hint), the position fix and its retries, the
// photo road with burning and the album message, the last-shot thumbnail and the bottom bar.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "camera/capture_world_helpers.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "features/camera/pages/capture/capture_controls.h"
#include "features/camera/pages/capture/capture_views.h"
#include "features/camera/providers/watermark_settings_provider.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/widgets/watermark_panel.h"
#include "state/store.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/snack_bar.h"

#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;

namespace capturecontrols {

using Phase = CameraCapturePage::Phase;

// Builds the answer map that tests give for getZoomInfo. The current ratio defaults to 1, and
// equal min and max, as in zoomInfo(1, 1), stand for a camera with no zoom range.
ChannelMap zoomInfo(double min, double max, double current = 1)
{
    return ChannelMap{{u"minRatio"_s, min}, {u"maxRatio"_s, max}, {u"currentRatio"_s, current}};
}

// Collects the ratios the page sent, in call order, so a test can compare the whole sequence and
// catch an extra or missing send. The lookup is dereferenced unchecked, so each recorded
// setZoomRatio call must carry a ratio.
QList<double> sentRatios(const FakeCameraChannel& channel)
{
    QList<double> ratios;
    for (const ChannelValue& args : channel.argumentsOf(u"setZoomRatio"_s))
        ratios << args.toMap().find(u"ratio"_s)->toDouble();
    return ratios;
}

// Flattens the watermark lines into plain strings and puts an asterisk before the strong ones, so
// one comparison covers both wording and emphasis.
QStringList lineTexts(const QList<CameraWatermarkLine>& lines)
{
    QStringList texts;
    for (const CameraWatermarkLine& line : lines)
        texts << (line.strong ? u"*"_s : QString()) + line.text;
    return texts;
}

// A page over the fake camera, running (no brand hold).
// The capture page's world without the brand hold.
struct QuickWorld : CaptureWorld {
    // The hold is set to zero here, before a page is opened, so tests need no wait of their own
    // for it.
    explicit QuickWorld(bool withCamera = true) : CaptureWorld(withCamera) { tuning().brandHoldMs = 0; }
};

struct ReadyWorld : QuickWorld {
    // The zoom answer is registered before the page opens, so the page's first getZoomInfo already
    // gets it. The constructor does not wait for the camera: tests call ready() and verify it
    // before they touch any control.
    explicit ReadyWorld(ChannelValue zoom = ChannelValue(), QString path = u"/cam"_s)
    {
        channel.answer(u"getZoomInfo"_s, zoom);
        open(path);
    }
    bool ready() { return reaches(Phase::ready); }
    BottomBar* bar() const { return page()->bottomBar(); }
    // The shutter pressed while the camera holds its answer: the path it is writing the photo
    // to, once the camera is asked (empty if it never was).
    QString heldShot()
    {
        // The hold has to come before the click, otherwise the camera could answer at once and the
        // moment between request and answer would be lost. Callers must check for an empty path,
        // which means that no request arrived in time.
        channel.hold(u"takePhoto"_s);
        QTest::mouseClick(bar()->shutter(), Qt::LeftButton);
        if (!waitUntil([&] { return channel.waiting(u"takePhoto"_s) == 1; }))
            return {};
        return lastPhotoPath();
    }
    // The same for a photo the camera leaves to the page to burn: `written` is what the camera
    // put in the file.
    QString heldUnburntShot(const QByteArray& written)
    {
        // The answer false tells the page that the camera did not burn the watermark. The file is
        // written while the answer is still held, so once the test releases takePhoto the page
        // finds the photo already in place.
        channel.answer(u"takePhoto"_s, false);
        const QString path = heldShot();
        if (!path.isEmpty())
            writeFile(path, written);
        return path;
    }
};

// The photo the fake camera "writes" when asked, then its answer.
bool shoot(ReadyWorld& w, const ChannelValue& answer, const std::optional<QByteArray>& bytes)
{
    // The world's own shoot() takes the bytes before the answer, the reverse of the order here.
    // Empty bytes mean that the camera answers without having written a file.
    return w.shoot(w.bar()->shutter(), bytes, answer);
}

} // namespace capturecontrols

using namespace capturecontrols;

// Qt Test runs each private slot as a test, and a slot named with _data fills the table whose rows
// its partner then runs one by one. Tests that need a page build their own world, so no page, fake
// camera or server answer carries over from one test to the next.
class CaptureControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- zoom ---------------------------------------------------------------------------------

    void zoomRanges_data()
    {
        // Each tap list ends back at 1×, so the pinch that follows starts from ratio 1 and its
        // scale is also the ratio it asks for.
        QTest::addColumn<ChannelValue>("info");
        QTest::addColumn<bool>("pill");
        QTest::addColumn<QStringList>("taps");  // the pill after each tap, from the start
        QTest::addColumn<double>("pinchTo");    // a pinch from the start to this scale ...
        QTest::addColumn<QString>("pinched");   // ... shows this
        QTest::addColumn<QString>("tapAfter");  // and a tap then goes here
        // Minimum and maximum are equal, so there is nothing to choose: the pill stays hidden, and
        // neither a pinch to 2.0 nor a tap moves the ratio from 1×.
        QTest::newRow("no range") << ChannelValue(zoomInfo(1, 1)) << false << QStringList{u"1×"_s} << 2.0
                                  << u"1×"_s << u"1×"_s;
        QTest::newRow("no info") << ChannelValue() << false << QStringList{u"1×"_s} << 2.0 << u"1×"_s << u"1×"_s;
        // Taps go through 1, 2 and 3 and back to 1. The 0.5 end of the range is not a tap stop. A
        // pinch to 2.97 is shown rounded as 3×, and the next tap wraps to 1×.
        QTest::newRow("0.5 to 10") << ChannelValue(zoomInfo(0.5, 10))
                                   << true << QStringList{u"1×"_s, u"2×"_s, u"3×"_s, u"1×"_s} << 2.97 << u"3×"_s
                                   << u"1×"_s;
        // The stop at 3 lies beyond the maximum of 2.5, so the tap after 2× wraps to 1×. A pinch
        // to 3.0 is clamped to 2.5, and from there a tap also goes back to 1×.
        QTest::newRow("1 to 2.5") << ChannelValue(zoomInfo(1, 2.5)) << true
                                  << QStringList{u"1×"_s, u"2×"_s, u"1×"_s} << 3.0 << u"2.5×"_s << u"1×"_s;
    }
    void zoomRanges()
    {
        QFETCH(ChannelValue, info);
        QFETCH(bool, pill);
        QFETCH(QStringList, taps);
        QFETCH(double, pinchTo);
        QFETCH(QString, pinched);
        QFETCH(QString, tapAfter);
        ReadyWorld w(info);
        QVERIFY(w.ready());
        CameraCapturePage* page = w.page();
        // First the request must have gone out, then settle() lets its answer be handled. Checking
        // the pill earlier would pass for the hidden rows without proving anything.
        QVERIFY(w.waitUntil([&] { return w.channel.count(u"getZoomInfo"_s) == 1; }));
        w.settle();
        QCOMPARE(page->zoomPill()->isVisible(), pill);
        QCOMPARE(page->zoomPill()->shownText(), taps.first());
        // With a range the start sends 1×.
        QCOMPARE(sentRatios(w.channel), pill ? QList<double>{1.0} : QList<double>{});
        // Starts at 1 because the first entry is the text before any tap, which was compared
        // above.
        for (qsizetype i = 1; i < taps.size(); ++i) {
            Clock::advance(1000);
            page->zoomPill()->click();
            QCOMPARE(page->zoomPill()->shownText(), taps.at(i));
        }
        // The second argument of zoomUpdate is the number of fingers, and two are needed for the
        // pinch to count.
        page->zoomStart();
        page->zoomUpdate(pinchTo, 2);
        page->zoomEnd();
        QCOMPARE(page->zoomPill()->shownText(), pinched);
        // Called on the page itself rather than through the pill, so the rows with a hidden pill
        // also show that the page keeps its ratio when there is no range.
        page->cycleZoom();
        QCOMPARE(page->zoomPill()->shownText(), tapAfter);
        if (!pill)
            QCOMPARE(page->zoomRatio(), 1.0);
    }

    void pillFormat_data()
    {
        // The text has at most one decimal, and a zero decimal is dropped: 2.96 rounds to 3.0 and
        // is shown as 3, while 2.5 and 0.5 keep their digit.
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1.0 << u"1"_s;
        QTest::newRow("2.5") << 2.5 << u"2.5"_s;
        QTest::newRow("2.96") << 2.96 << u"3"_s;
        QTest::newRow("0.5") << 0.5 << u"0.5"_s;
    }
    void pillFormat()
    {
        QFETCH(double, ratio);
        QFETCH(QString, text);
        QCOMPARE(ZoomPill::format(ratio), text);
    }

    void pinchIsThrottledAndNeedsTwoFingers()
    {
        ReadyWorld w(zoomInfo(1, 10));
        QVERIFY(w.ready());
        CameraCapturePage* page = w.page();
        QVERIFY(w.waitUntil([&] { return page->zoomPill()->isVisible(); }));
        w.settle();
        // Drops the 1× that the page sends at the start, so the lists below hold only what the
        // pinches send.
        w.channel.calls.clear();
        // One finger moves nothing.
        page->zoomStart();
        page->zoomUpdate(2, 1);
        page->zoomEnd();
        QCOMPARE(page->zoomRatio(), 1.0);
        QCOMPARE(sentRatios(w.channel), QList<double>{});
        // Updates every 10 ms for 120 ms: one send per 50 ms, then the last on lifting.
        Clock::advance(1000);
        page->zoomStart();
        // With the test clock moved by hand the sends are exact. Step 1 (1.1) goes out at 0 ms,
        // step 6 (1.6) at 50 ms and step 11 (2.1) at 100 ms; the steps between them fall inside
        // the 50 ms window and are not sent.
        for (int step = 1; step <= 12; ++step) {
            page->zoomUpdate(1 + step * 0.1, 2);
            Clock::advance(10);
        }
        w.settle();
        QCOMPARE(sentRatios(w.channel), (QList<double>{1.1, 1.6, 2.1}));
        // Step 12 (2.2) came at 110 ms, too soon after the send at 100 ms. Lifting the fingers has
        // to send it, or the camera would stay at 2.1 while the pill shows 2.2×.
        page->zoomEnd();
        w.settle();
        QCOMPARE(sentRatios(w.channel), (QList<double>{1.1, 1.6, 2.1, 2.2}));
        QCOMPARE(page->zoomPill()->shownText(), u"2.2×"_s);
    }

    // ---- flash and flip -------------------------------------------------------------------------

    void flashCyclesAndIsRefusedWhileSaving()
    {
        ReadyWorld w;
        QVERIFY(w.ready());
        CameraCapturePage* page = w.page();
        // The page starts with the flash off, so the first tap gives automatic, the second always
        // on and the third off again. The button is lit for the first two only.
        const QStringList labels{u"闪光灯：自动"_s, u"闪光灯：常亮"_s, u"闪光灯：关"_s};
        for (int i = 0; i < 3; ++i) {
            page->flashButton()->click();
            QCOMPARE(page->flashButton()->accessibleName(), labels.at(i));
            QCOMPARE(page->flashButton()->isActive(), i < 2);
        }
        w.settle();
        QList<qint64> modes;
        for (const ChannelValue& args : w.channel.argumentsOf(u"setFlash"_s))
            modes << args.toMap().find(u"mode"_s)->toInt();
        QCOMPARE(modes, (QList<qint64>{0, 1, 2, 0})); // the start's, then the three taps
        // While a photo is being saved neither flash nor flip does anything.
        w.channel.hold(u"takePhoto"_s);
        // The held answer keeps the page in its saving state for as long as the test needs, so the
        // two clicks below surely fall inside it.
        QTest::mouseClick(w.bar()->shutter(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return page->isSaving(); }));
        page->flashButton()->click();
        page->flipButton()->click();
        w.settle();
        // The three taps had come back to Off, so a tap that got through would show here as
        // automatic, and a flip that got through would show as a second initialize.
        QCOMPARE(page->flashMode(), NativeFlashMode::Off);
        QCOMPARE(w.channel.count(u"initialize"_s), 1);
        w.channel.release(u"takePhoto"_s);
        QVERIFY(w.waitUntil([&] { return !page->isSaving(); }));
        // A flip restarts with the front camera and the chosen flash.
        page->flashButton()->click();
        page->flipButton()->click();
        QVERIFY(w.waitUntil([&] { return w.channel.count(u"initialize"_s) == 2 && page->phase() == Phase::ready; }));
        QCOMPARE(*w.channel.argumentsOf(u"initialize"_s).last().toMap().find(u"frontFacing"_s), ChannelValue(true));
        // The count matters as well as the mode. Four calls were made before the photo, the tap
        // after it makes five and already sends mode 1, so only the sixth proves that the
        // restarted camera was given the chosen flash again.
        QVERIFY(w.waitUntil([&] {
            return w.channel.argumentsOf(u"setFlash"_s).last().toMap().find(u"mode"_s)->toInt() == 1
                && w.channel.count(u"setFlash"_s) == 6;
        }));
    }

    // ---- the live watermark ---------------------------------------------------------------------

    void titleReplacesTheWeatherLine()
    {
        QuickWorld w;
        CameraCapturePage::Params params;
        // The spaces around the title, and around the note below, are there to show that both are
        // trimmed before they reach the watermark.
        params.title = u"  3号矿区巡检  "_s;
        auto* page = new CameraCapturePage(PageContext{w.store.get(), w.router}, params);
        // The page is built directly and never opened through the router, so the test owns it. The
        // owner is declared after the world and is therefore destroyed first, while the store and
        // router the page was given still exist.
        std::unique_ptr<CameraCapturePage> owner(page);
        spawn(nullptr, w.store->read(watermarkSettingsProvider).setNote(u" 夜班 "_s));
        w.platform.geolocation.position = Geolocation::Position{};
        w.server.on("GET", "/api/weather/elevation", FakeResponse::json(R"({"code":200,"data":{}})"));
        w.server.on("GET", "/api/weather/local",
                    FakeResponse::json(R"({"code":200,"data":{"city":"演示矿区","current":{"weatherDesc":"晴","temp":12}}})"));
        // Waits for the city and not just for a fix, because the lines compared below need the
        // answer of the weather request.
        QVERIFY(w.waitUntil([&] { return page->locationFix() && page->locationFix()->city; }));
        const QDateTime at(QDate(2026, 3, 2), QTime(9, 30));
        // A fixed time is passed in, so the data does not depend on when the test runs.
        const WatermarkData data = page->buildWatermarkData(at);
        QCOMPARE(data.title, u"3号矿区巡检"_s);
        QCOMPARE(data.note, u"夜班"_s);
        QVERIFY(!data.items.weather);
        QVERIFY(data.weather.has_value()); // known, but not printed
        // The lines are joined with a bar so that one search covers all of them, wherever the
        // weather or the city would be printed.
        const QStringList texts = lineTexts(page->buildLines());
        QCOMPARE(texts.first(), u"*3号矿区巡检"_s);
        QVERIFY(!texts.join(u'|').contains(u"晴"_s));
        QVERIFY(texts.join(u'|').contains(u"演示矿区"_s));
        // Without a title the weather is there.
        auto* plain = new CameraCapturePage(PageContext{w.store.get(), w.router});
        std::unique_ptr<CameraCapturePage> plainOwner(plain);
        QVERIFY(w.waitUntil([&] { return plain->locationFix().has_value(); }));
        QVERIFY(lineTexts(plain->buildLines()).join(u'|').contains(u"晴"_s));
        // Lets work that is still under way finish while both pages and the world are alive.
        w.settle();
    }

    void hintTop_data()
    {
        // The watermark's top is a fraction of the box height, and the hint sits 22 pixels above
        // it: 0.8 of 400 is 320, which gives 298. At 0.01 the result would be 4 - 22, below zero,
        // so it stops at 0. At 1.2 it would be 458, so it stops at 380, 20 pixels above the box's
        // lower edge.
        QTest::addColumn<double>("top");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("hint");
        QTest::newRow("near the top: the box's edge") << 0.01 << 400 << 0;
        QTest::newRow("above the watermark") << 0.8 << 400 << 298;
        QTest::newRow("below the box: its last line") << 1.2 << 400 << 380;
    }
    void hintTop()
    {
        QFETCH(double, top);
        QFETCH(int, height);
        QFETCH(int, hint);
        QCOMPARE(CameraCapturePage::watermarkHintTop(top, height), hint);
    }

    void tickerPushesAndTheTapTargetOpensThePanel()
    {
        QuickWorld w;
        // Set before the page opens, because a running camera keeps the interval it started with.
        // Five milliseconds make several beats pass quickly.
        w.tuning().watermarkTickMs = 5;
        // The edges are fractions of the preview box, not pixels. Both calls return the same
        // rectangle at first, so the target stays still until the test moves it.
        const ChannelMap rect{{u"left"_s, 0.05}, {u"top"_s, 0.8}, {u"right"_s, 0.6}, {u"bottom"_s, 0.95}};
        w.channel.answer(u"getWatermarkRect"_s, rect);
        w.channel.answer(u"setWatermark"_s, rect);
        CameraCapturePage* page = w.open();
        QVERIFY(w.reaches(Phase::ready));
        QVERIFY(w.waitUntil([&] { return page->watermarkTarget()->isVisible(); }));
        // A second push is awaited because a single one could come from the start alone and would
        // not show that the ticker repeats.
        QVERIFY(w.waitUntil([&] { return w.channel.count(u"setWatermark"_s) >= 2; }));
        const QRect box = page->previewBox()->geometry();
        // Width and height come from the differences of the edges: 0.6 - 0.05 = 0.55 and 0.95 -
        // 0.8 = 0.15. The target's rectangle carries no offset of the box, while the hint's
        // position below adds the box's left and top.
        QCOMPARE(page->watermarkTarget()->geometry(),
                 QRectF(0.05 * box.width(), 0.8 * box.height(), 0.55 * box.width(), 0.15 * box.height()).toRect());
        QCOMPARE(page->watermarkHint()->text(), u"点水印改备注"_s);
        QCOMPARE(page->watermarkHint()->pos(),
                 QPoint(box.left() + 14, box.top() + CameraCapturePage::watermarkHintTop(0.8, box.height())));
        // A moved watermark moves the target.
        const ChannelMap moved{{u"left"_s, 0.05}, {u"top"_s, 0.5}, {u"right"_s, 0.6}, {u"bottom"_s, 0.7}};
        // Only the answer to setWatermark changes, so the new rectangle can reach the page only
        // through a later push by the ticker.
        w.channel.answer(u"setWatermark"_s, moved);
        QVERIFY(w.waitUntil([&] { return page->watermarkRect() && page->watermarkRect()->top == 0.5; }));
        // Hidden, the page pushes nothing.
        w.window->hide();
        // Pushes already under way when the window was hidden must be counted before the number is
        // noted, or they would look like pushes made while hidden.
        w.settle();
        const int hidden = w.channel.count(u"setWatermark"_s);
        // The ticker's beats, fired by the test rather than waited for: none pushes.
        int beats = 0;
        // The ticker is recognised by its interval, as the page may have other timers. The beat
        // counter lives outside both loops, so three beats are fired in all even if two timers
        // match.
        for (InterfaceTimer* ticker : page->findChildren<InterfaceTimer*>())
            if (ticker->interval() == w.tuning().watermarkTickMs)
                for (; beats < 3; ++beats)
                    QMetaObject::invokeMethod(ticker, "timeout");
        // Without this check the test would also pass if no ticker had been found and nothing had
        // been fired.
        QCOMPARE(beats, 3);
        w.settle();
        QCOMPARE(w.channel.count(u"setWatermark"_s), hidden);
        w.window->show();
        // The panel opens from the target; closing it pushes at once.
        w.tuning().watermarkTickMs = 100000;
        page->flipButton()->click(); // a restart takes the slow ticker
        QVERIFY(w.waitUntil([&] { return w.channel.count(u"initialize"_s) == 2 && page->phase() == Phase::ready; }));
        w.settle();
        page->watermarkTarget()->click();
        QVERIFY(w.waitUntil([&] { return qobject_cast<WatermarkPanel*>(w.topEntry()) != nullptr; }));
        const int before = w.channel.count(u"setWatermark"_s);
        w.router->pop();
        QVERIFY(w.waitUntil([&] { return w.channel.count(u"setWatermark"_s) == before + 1; }));
        w.snapshot(u"capture_watermark_target"_s);
    }

    // ---- the position fix -----------------------------------------------------------------------

    void fixWithoutCityIsAskedAgainThreeTimes()
    {
        QuickWorld w;
        // Three delays allow three retries, so with the first request the server sees 1 + 3 = 4 in
        // all.
        w.tuning().locationRetryMs = {5, 10, 15};
        Geolocation::Position position;
        position.latitude = 41.2;
        position.longitude = 108.5;
        position.altitude = 3650;
        position.verticalAccuracy = 8;
        w.platform.geolocation.position = position;
        w.server.on("GET", "/api/weather/elevation", FakeResponse::json(R"({"code":200,"data":{"elevation":3660}})"));
        // The answer succeeds but its city is empty, which must count as having no city and so
        // keep the retries going.
        w.server.on("GET", "/api/weather/local", FakeResponse::json(R"({"code":200,"data":{"city":""}})"));
        CameraCapturePage* page = w.open();
        QVERIFY(w.reaches(Phase::ready));
        QVERIFY(w.waitUntil([&] { return w.server.count("GET", "/api/weather/local") == 4; }));
        // Reaching four requests does not show that there is no fifth. The count is compared again
        // after the app has gone quiet.
        QVERIFY(testsupport::quiet(*w.app)); // the last answer in, and whatever it started done
        QCOMPARE(w.server.count("GET", "/api/weather/local"), 4); // the first and three retries
        QVERIFY(page->locationFix() && !page->locationFix()->city);
        // A live fix with the city replaces it.
        w.server.on("GET", "/api/weather/local", FakeResponse::json(R"({"code":200,"data":{"city":"演示矿区"}})"));
        // The retries are used up and the page asks for nothing itself. The test asks the location
        // service directly and waits for the coroutine, so the page must pick up the new fix from
        // the shared service.
        QCoro::waitFor(CameraServices::of(*w.app).locationService().current());
        QCOMPARE(page->locationFix()->city, u"演示矿区"_s);
        QVERIFY(lineTexts(page->buildLines()).join(u'|').contains(u"演示矿区"_s));
    }

    void retriesStopOnceTheFixIsComplete()
    {
        QuickWorld w;
        // Three retries are allowed, but the second answer already has the city. The count must
        // therefore stop at two, with two delays left unused.
        w.tuning().locationRetryMs = {5, 5, 5};
        Geolocation::Position position;
        position.latitude = 41.2;
        position.longitude = 108.5;
        position.altitude = 3650;
        position.verticalAccuracy = 8;
        w.platform.geolocation.position = position;
        w.server.on("GET", "/api/weather/elevation", FakeResponse::json(R"({"code":200,"data":{"elevation":3660}})"));
        // The first answer has no city, the retry's has.
        w.server.onSequence("GET", "/api/weather/local",
                            {FakeResponse::json(R"({"code":200,"data":{"city":""}})"),
                             FakeResponse::json(R"({"code":200,"data":{"city":"演示矿区"}})")});
        CameraCapturePage* page = w.open();
        QVERIFY(page);
        QVERIFY(w.waitUntil([&] { return page->locationFix() && page->locationFix()->city; }));
        QVERIFY(testsupport::quiet(*w.app));
        QCOMPARE(w.server.count("GET", "/api/weather/local"), 2);
    }

    // ---- photos ---------------------------------------------------------------------------------

    void photoRoad_data()
    {
        // The answer says whether the camera burnt the watermark itself: true leaves the file
        // alone, while false or no answer leaves the burning to the page. The burns column says
        // whether the file's bytes must change.
        QTest::addColumn<ChannelValue>("answer");
        QTest::addColumn<bool>("front");
        QTest::addColumn<int>("written"); // 0: none, 1: a photo, 2: bytes that are no picture
        QTest::addColumn<bool>("burns");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("red");
        const QString saved = u"已保存 到 App"_s;
        QTest::newRow("burnt by the camera") << ChannelValue(true) << false << 1 << false << saved << false;
        QTest::newRow("plain photo") << ChannelValue(false) << false << 1 << true << saved << false;
        QTest::newRow("no answer") << ChannelValue() << false << 1 << true << saved << false;
        QTest::newRow("front camera, mirrored") << ChannelValue(false) << true << 1 << true << saved << false;
        // Bytes that cannot be decoded are left exactly as the camera wrote them, and the photo
        // still counts as saved with the ordinary message.
        QTest::newRow("undecodable") << ChannelValue(false) << false << 2 << false << saved << false;
        // The camera reports a photo but there is no file, so the message adds that the album
        // write failed and turns red.
        QTest::newRow("vanished") << ChannelValue(false) << false << 0 << false
                                  << u"已保存 到 App。相册写入失败，只有 App 里这份"_s << true;
    }
    void photoRoad()
    {
        QFETCH(ChannelValue, answer);
        QFETCH(bool, front);
        QFETCH(int, written);
        QFETCH(bool, burns);
        QFETCH(QString, message);
        QFETCH(bool, red);
        ReadyWorld w;
        QVERIFY(w.ready());
        CameraCapturePage* page = w.page();
        // The flip comes before the shot, and the test waits for the second initialize and for
        // ready, so that the shutter is pressed on the running front camera.
        if (front) {
            page->flipButton()->click();
            QVERIFY(w.waitUntil([&] { return w.channel.count(u"initialize"_s) == 2 && page->phase() == Phase::ready; }));
        }
        // Left half white, right half black: a mirrored burn swaps them.
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::black);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 200; ++x)
                photo.setPixel(x, y, qRgb(255, 255, 255));
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            photo.save(&buffer, "JPEG", 95);
        }
        // Without a value no file is written at all, which is a different case from a file whose
        // content is no picture.
        const std::optional<QByteArray> bytes =
            written == 0 ? std::nullopt : std::optional<QByteArray>(written == 1 ? jpeg : QByteArray("not a picture"));
        const int revision = w.flow().libraryRevision();
        // Registers the warning expected for the missing file. Qt Test fails the test if an
        // announced message does not come, so this also checks that the failure is logged.
        if (written == 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[Camera\\] 照片烧印失败，保留原图: 无法读取 .*"_s));
        QVERIFY(shoot(w, answer, bytes));
        // Both conditions are needed: the message has to be there to be compared, and saving has
        // to be over before the file and the counters are read.
        QVERIFY(w.waitUntil([&] { return !page->isSaving() && !w.snacks.isEmpty(); }));
        QCOMPARE(w.snacks.last(), message);
        // Comparing the result with the flag checks both directions: the failure must be red, and
        // the ordinary messages must not be.
        QCOMPARE(w.currentSnack()->options().background->resolve() == QColor::fromRgba(0xFFE5484D), red);
        QCOMPARE(w.flow().libraryRevision(), revision + 1);
        const QString path = w.lastPhotoPath();
        QVERIFY(path.startsWith(w.flow().libraryDir()));
        QCOMPARE(*w.channel.argumentsOf(u"takePhoto"_s).last().toMap().find(u"burn"_s), ChannelValue(true));
        const QByteArray after = fileBytes(path);
        // The bytes must differ exactly in the rows that burn, so a needless rewrite of a photo
        // the camera already burnt would fail too.
        QCOMPARE(after != bytes.value_or(QByteArray()), burns);
        if (burns) {
            const QImage burnt = QImage::fromData(after);
            QCOMPARE(burnt.size(), QSize(400, 300)); // under 2560: not shrunk
            // The point lies in the left half, which was painted white. Mirroring brings the black
            // half there, so the front camera must give a dark pixel. The threshold of 200 leaves
            // room for JPEG losses.
            const bool leftWhite = QColor(burnt.pixel(20, 20)).lightness() > 200;
            QCOMPARE(leftWhite, !front);
        }
        // The row that writes no file passes whether or not a last shot turns up, as there is no
        // photo to show.
        QVERIFY(w.waitUntil([&] { return page->lastShot() && page->lastShot()->file() == path; }) || written == 0);
    }

    // The disk refuses the burnt photo half-way: the photo stays whole as the camera wrote it.
    void failedWriteBackKeepsTheOriginal()
    {
#ifdef Q_OS_LINUX
        ReadyWorld w;
        QVERIFY(w.ready());
        const QByteArray original = encodedImage(QSize(640, 480), QColor(30, 160, 90));
        const QString path = w.heldUnburntShot(original);
        QVERIFY(!path.isEmpty());
        // Files may grow to half the photo only: the write of the burnt one fails part-way.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered. The hard limit keeps its value, because an ordinary
        // process could not raise it again afterwards.
        const rlimit half{rlim_t(original.size() / 2), saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &half);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[Camera\\] 照片烧印失败，保留原图: 无法写回 .*"_s));
        w.channel.release(u"takePhoto"_s);
        // The result is kept rather than verified here. A failing QVERIFY returns at once and
        // would leave the size limit and the ignored signal in force for the tests that follow.
        const bool done = w.waitUntil([&] { return !w.page()->isSaving(); });
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(done);
        QCOMPARE(fileBytes(path), original);
        // The photo must be alone in its folder, so a partly written file beside it would be
        // noticed.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 1); // no leftovers
        QCOMPARE(w.snacks.last(), u"已保存 到 App"_s);
#else
        QSKIP("needs a file size limit");
#endif
    }

    // The page closed while the camera works: the photo is still burnt, with the logo taken
    // while the page was there (the page itself is gone by then).
    void closedMidPhotoStillBurns()
    {
        ReadyWorld w;
        QVERIFY(w.ready());
        const QByteArray original = encodedImage(QSize(640, 480), QColor(30, 160, 90));
        const QString path = w.heldUnburntShot(original);
        QVERIFY(!path.isEmpty());
        // The QPointer becomes null when the page is destroyed, so gone() can confirm that before
        // the camera answers. Releasing earlier would only test a page that is still open.
        QPointer<CameraCapturePage> page = w.page();
        w.router->pop();
        QVERIFY(w.gone(page));
        w.channel.release(u"takePhoto"_s);
        QVERIFY(w.waitUntil([&] { return fileBytes(path) != original; }));
        w.settle();
        const QImage burnt = QImage::fromData(fileBytes(path), "JPEG");
        // The burnt photo keeps its size. The pixel read below is in row 470 of 480, close to the
        // lower edge and in the left corner, and is compared with the same pixel of the original.
        QCOMPARE(burnt.size(), QSize(640, 480));
        // The card's dark band at the bottom left, where the green photo was.
        QVERIFY(qGray(burnt.pixel(5, 470)) < qGray(QImage::fromData(original).pixel(5, 470)));
    }

    // The camera had begun writing when it failed: no broken tile is left in the library.
    void photoFailureIsRedAndClearsSaving()
    {
        ReadyWorld w;
        QVERIFY(w.ready());
        const QString partial = w.heldShot();
        QVERIFY(!partial.isEmpty());
        // A few bytes stand for a photo that was begun and never finished. They are written while
        // the camera's answer is held, so the file exists when the failure arrives.
        writeFile(partial, QByteArray("\xFF\xD8\xFF"));
        // The failure is set while the call is still held, so the release delivers it to the
        // request already made.
        w.channel.fail(u"takePhoto"_s, u"对焦失败"_s);
        w.channel.release(u"takePhoto"_s);
        QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
        QVERIFY(!QFile::exists(partial));
        QCOMPARE(w.snacks.last(), u"拍照失败：对焦失败"_s);
        QCOMPARE(w.currentSnack()->options().background->resolve(), QColor::fromRgba(0xFFE5484D));
        QVERIFY(!w.page()->isSaving());
    }

    void captureOnlyReturnsTheFile()
    {
        // The world opens on another page so that the camera can be pushed on top of it and has
        // somewhere to return its result to.
        ReadyWorld w(ChannelValue(), u"/start"_s);
        std::optional<QVariant> result;
        bool done = false;
        // The flag is separate from the result because the callback may also run without a value.
        // Waiting on the flag tells a page closed with nothing from one that has not closed yet.
        spawn(nullptr, w.router->pushForResult(u"/cam-only"_s), [&](std::optional<QVariant> r) {
            result = r;
            done = true;
        });
        QVERIFY(w.reaches(Phase::ready));
        QPointer<CameraCapturePage> page = w.page();
        const int revision = w.flow().libraryRevision();
        QVERIFY(shoot(w, false, encodedImage(QSize(64, 48))));
        QVERIFY(w.waitUntil([&] { return done; }));
        QVERIFY(result);
        const QString path = result->toString();
        // The photo goes to the capture folder and not to the library. That is why the library
        // revision stays the same and no saved message appears.
        QVERIFY(path.startsWith(w.flow().captureDir()));
        QVERIFY(QFile::exists(path));
        QVERIFY(w.gone(page));
        QCOMPARE(w.flow().libraryRevision(), revision);
        QVERIFY(w.snacks.isEmpty());
    }

    void tapsWhileBusyDoNothing()
    {
        ReadyWorld w;
        QVERIFY(w.ready());
        QVERIFY(!w.heldShot().isEmpty());
        QVERIFY(w.page()->savingLayer()->isVisible());
        QTest::mouseClick(w.bar()->shutter(), Qt::LeftButton);
        // Calls capture() directly, past the shutter, so the page itself must refuse a second
        // photo and not only its button.
        spawn(nullptr, w.page()->capture());
        w.settle();
        QCOMPARE(w.channel.count(u"takePhoto"_s), 1);
        // The gallery stays reachable while saving.
        w.bar()->thumbSlot()->click();
        QVERIFY(w.waitUntil([&] { return w.router->location() == u"/camera/photos"_s; }));
        w.channel.release(u"takePhoto"_s);
    }

    // ---- the bottom bar -------------------------------------------------------------------------

    void mmss_data()
    {
        // Minutes are not carried into hours: 3600 seconds give 60:00. Both parts are padded to
        // two digits, so 75 seconds become 01:15.
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << u"00:00"_s;
        QTest::newRow("59") << 59 << u"00:59"_s;
        QTest::newRow("75") << 75 << u"01:15"_s;
        QTest::newRow("3600") << 3600 << u"60:00"_s;
    }
    void mmss()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(BottomBar::mmss(seconds), text);
    }

    void hints_data()
    {
        // The long press is always offered by the ordinary camera, even with allowVideo false as
        // in the first row. The flag matters only in capture-only mode, which also adds that the
        // photo is handed back automatically.
        QTest::addColumn<bool>("captureOnly");
        QTest::addColumn<bool>("allowVideo");
        QTest::addColumn<QString>("hint");
        QTest::newRow("camera") << false << false << u"轻触拍照\u3000长按录像"_s;
        QTest::newRow("capture only, video") << true << true << u"轻触拍照\u3000长按录像\u3000拍完自动带回"_s;
        QTest::newRow("capture only, photo") << true << false << u"轻触拍照\u3000拍完自动带回"_s;
    }
    void hints()
    {
        QFETCH(bool, captureOnly);
        QFETCH(bool, allowVideo);
        QFETCH(QString, hint);
        // The page is a local declared after the world, so it is destroyed first. The hint is read
        // without opening the page or waiting for a camera.
        QuickWorld w(false);
        CameraCapturePage::Params params;
        params.captureOnly = captureOnly;
        params.allowVideo = allowVideo;
        CameraCapturePage page(PageContext{w.store.get(), w.router}, params);
        QCOMPARE(page.shutterHint(), hint);
        QCOMPARE(page.bottomBar()->label()->text(), hint);
        w.settle();
    }

    void recordingLookAndRelease()
    {
        int ends = 0;
        // Only the third callback is filled, the one that ends a recording. The others stay empty
        // because a release while recording must not need them.
        BottomBar bar({{}, {}, [&] { ++ends; }, {}});
        bar.resize(400, 140);
        BottomBar::State state;
        state.recording = true;
        state.elapsed = 75;
        bar.setState(state);
        QCOMPARE(bar.label()->text(), u"01:15\u3000松手结束"_s);
        // A pointer lifted on the shutter while recording ends it, long press or not.
        QTest::mouseRelease(bar.shutter(), Qt::LeftButton);
        QCOMPARE(ends, 1);
        // The recording flag is still set, but saving takes precedence: a second release must not
        // end the same recording again, so the count stays at 1.
        state.saving = true;
        bar.setState(state);
        QTest::mouseRelease(bar.shutter(), Qt::LeftButton);
        QCOMPARE(ends, 1);
    }

    void lastShotVideoShowsPlaceholderThenThumbnail()
    {
        QuickWorld w;
        const QString video = seed(w.flow().libraryDir() + u"/IMG_20260302090000_000.mp4"_s,
                                   QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        // Held before the page opens, so the video has no still yet and the placeholder stays long
        // enough to be checked.
        w.channel.hold(u"probeVideos"_s);
        CameraCapturePage* page = w.open();
        QVERIFY(w.reaches(Phase::ready));
        QVERIFY(w.waitUntil([&] { return page->lastShot().has_value(); }));
        QCOMPARE(page->lastShot()->file(), video);
        QVERIFY(page->bottomBar()->thumb()->showsPlaceholder());
        QVERIFY(!page->bottomBar()->libraryIcon()->isVisible());
        // The probe makes the still: the slot shows it.
        const QString still = writeFile(w.flow().thumbsDir() + u"/IMG_20260302090000_000.mp4.jpg"_s,
                                        encodedImage(QSize(90, 160), QColor(220, 60, 60)));
        // The still is already on disk when this answer names it, and the answer is set before the
        // release, so the waiting probe receives it.
        w.channel.answer(u"probeVideos"_s,
                         ChannelList{ChannelMap{{u"videoPath"_s, video}, {u"ok"_s, true}, {u"durationMs"_s, 4000},
                                                {u"thumbPath"_s, still}, {u"width"_s, 1080}, {u"height"_s, 1920}}});
        w.channel.release(u"probeVideos"_s);
        QVERIFY(w.waitUntil([&] { return !page->bottomBar()->thumb()->showsPlaceholder(); }));
        QCOMPARE(page->lastShot()->thumb(), std::optional<QString>(still));
        // The still was filled with a red value of 220. A limit of 180 allows for JPEG losses and
        // shows that the picture itself is drawn, not just that the placeholder has gone.
        QVERIFY(page->bottomBar()->thumb()->image().pixelColor(10, 10).red() > 180);
    }

    void emptyLibraryShowsTheIconAndOpensTheGallery()
    {
        ReadyWorld w;
        QVERIFY(w.ready());
        // Gives the search for the last shot time to finish. Otherwise its absence would be true
        // simply because nothing had been looked up yet.
        w.settle();
        QVERIFY(!w.page()->lastShot());
        QVERIFY(w.bar()->libraryIcon()->isVisible());
        QTest::mouseClick(w.bar()->thumbSlot(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return w.router->location() == u"/camera/photos"_s; }));
    }

    // The viewfinder as it runs: picture, pill, watermark hint, bottom bar with a thumbnail.
    void readyViewfinderPicture()
    {
        QuickWorld w;
        QImage frame(300, 400, QImage::Format_RGB32);
        frame.fill(QColor(70, 90, 110));
        w.channel.textures.insert(5, frame);
        w.channel.answer(u"getZoomInfo"_s, zoomInfo(0.5, 10));
        w.channel.answer(u"getWatermarkRect"_s,
                         ChannelMap{{u"left"_s, 0.04}, {u"top"_s, 0.78}, {u"right"_s, 0.62}, {u"bottom"_s, 0.96}});
        // The photo is written before the page opens, so the page finds it as the last shot when
        // it starts.
        writeFile(w.flow().libraryDir() + u"/IMG_20260302085900_000.jpg"_s,
                  encodedImage(QSize(120, 160), QColor(200, 150, 60)));
        CameraCapturePage* page = w.open();
        QVERIFY(w.reaches(Phase::ready));
        // The parts arrive separately, from the zoom answer, the watermark rectangle and the
        // library. All of them must be there before the snapshot, or the picture would differ from
        // run to run.
        QVERIFY(w.waitUntil([&] {
            return page->zoomPill()->isVisible() && page->watermarkHint()->isVisible() && page->lastShot()
                && !page->bottomBar()->thumb()->showsPlaceholder() && !page->blurredBackground().isNull();
        }));
        w.snapshot(u"capture_ready_controls"_s);
        // Every control says what it does.
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(b->objectName()));
        }
        // The shutter is checked by itself, so its name is verified even if it is not among the
        // QAbstractButton children visited above.
        QAccessibleInterface* shutter = QAccessible::queryAccessibleInterface(page->bottomBar()->shutter());
        QVERIFY(shutter && !shutter->text(QAccessible::Name).isEmpty());
        // The recording look.
        BottomBar::State state = page->bottomBar()->state();
        state.recording = true;
        state.elapsed = 7;
        page->bottomBar()->setState(state);
        // Waits for the recording look to reach its full value of 1.0, so the snapshot is not
        // taken half-way through the change.
        QVERIFY(w.waitUntil([&] { return page->bottomBar()->shutter()->recordingLook() == 1.0; }));
        w.snapshot(u"capture_recording_look"_s);
    }
};

VARDELO_TEST_MAIN(CaptureControlsTest)
#include "capture_controls_test.moc"
