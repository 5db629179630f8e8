// The camera section's video player: set-up, the ready view with its clocks, slider and
// play/pause, the failure view, and the desktop where nothing plays.
#include "camera/camera_helpers.h"
#include "core/spawn.h"
#include "widgets/ui/app_bar.h"
#include "features/camera/pages/video_player_page.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/icon_button.h"

#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace playertest {

struct PlayerWorld : testsupport::PageWorld {
    FakeVideoPlayback playback;
    bool closed = false;

    // withPlayback false: the platform has none (the desktop).
    explicit PlayerWorld(bool withPlayback = true)
    {
        if (withPlayback)
            platform.platform.videoPlayback = &playback;
        start({});
    }
    // A set-up still held back by holdSetUp is let go first, then the world is stopped. Both steps
    // belong here: playback is a member of this derived class and is gone by the time the base
    // destructor runs, while the platform may still point at it.
    ~PlayerWorld()
    {
        playback.finishSetUp();
        stop();
    }

    // Starts the page's task on the router, lets the world settle and looks the page up in the
    // window, so the result is null if no page was built. The pointer is borrowed: a test that
    // closes the page must watch it through a QPointer. closed turns true when the task ends,
    // which is how tests see that the page was left.
    VideoPlayerPage* open(const QString& file = u"/data/photos/IMG_20250101120000_123.mp4"_s)
    {
        PageContext ctx;
        ctx.store = store.get();
        ctx.router = router;
        spawn(router, VideoPlayerPage::open(ctx, file), [this] { closed = true; });
        settle();
        return window->findChild<VideoPlayerPage*>();
    }
};

} // namespace playertest

using namespace playertest;

class VideoPlayerPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mmss_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << u"00:00"_s;
        QTest::newRow("75 s") << qint64(75000) << u"01:15"_s;
        // Part seconds are cut, not rounded: 59900 ms gives 59 whole seconds, not 01:00.
        QTest::newRow("59.9 s") << qint64(59900) << u"00:59"_s;
        // 3723000 ms is 62 minutes and 3 seconds; the minutes wrap at 60, so 62 is shown as 02.
        QTest::newRow("hours dropped") << qint64((3600 + 2 * 60 + 3) * 1000) << u"02:03"_s;
    }
    void mmss()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(VideoPlayerPage::mmss(ms), text);
    }

    void startsPlayingOnceSetUp()
    {
        PlayerWorld w;
        w.playback.durationMs = 75000;
        w.playback.aspectRatio = 16.0 / 9;
        auto* page = w.open();
        QVERIFY(page);
        QVERIFY(w.waitUntil([&] { return page->isReady(); }));
        // Borrowed from the fake; it is destroyed once the page has closed, so it must not be used
        // after the wait at the end.
        FakeVideoController* c = w.playback.last();
        QCOMPARE(c->path, u"/data/photos/IMG_20250101120000_123.mp4"_s);
        // The whole list is compared, so a changed order, a second play or an extra call fails
        // here.
        QCOMPARE(c->calls, (QStringList{u"set up"_s, u"looping off"_s, u"play"_s}));
        QCOMPARE(page->bar()->title(), u"IMG_20250101120000_123.mp4"_s);
        QVERIFY(page->player()->isVisible());
        QVERIFY(page->ring()->isHidden());
        QVERIFY(page->messageView()->isHidden());

        // A video of 75 seconds.
        QCOMPARE(page->positionClock()->text(), u"00:00"_s);
        QCOMPARE(page->durationClock()->text(), u"01:15"_s);
        QCOMPARE(page->slider()->maximum(), 75000);
        QVERIFY(page->playCircle()->isHidden());
        // The button is named after what a click will do, so it says pause while the video plays.
        QCOMPARE(page->playButton()->accessibleName(), u"暂停"_s);
        QVERIFY(!page->slider()->accessibleName().isEmpty());
        QVERIFY(!page->tapArea()->accessibleName().isEmpty());

        // The picture's frame keeps the video's aspect.
        const QWidget* view = page->tapArea()->findChild<QWidget*>(u"fakeVideoView"_s);
        QVERIFY(view);
        // The view has whole-pixel sides, so its ratio can only come near 16:9; the cast to double
        // keeps the division from dropping the fraction.
        QVERIFY(qAbs(double(view->width()) / view->height() - 16.0 / 9) < 0.02);

        // The position moves on; the slider follows, held within the range.
        VideoController::Value moved = c->value();
        // Starting from the current value changes the position alone and leaves the other fields
        // as set-up filled them.
        moved.positionMs = 61500;
        c->report(moved);
        QCOMPARE(page->positionClock()->text(), u"01:01"_s);
        QCOMPARE(page->slider()->value(), 61500);
        // 90000 ms lies past the 75000 ms duration, so the slider must stop at its maximum.
        moved.positionMs = 90000;
        c->report(moved);
        QCOMPARE(page->slider()->value(), 75000);
        w.snapshot(u"camera_player_ready"_s);
        QVERIFY(w.router->back());
        QVERIFY(w.waitUntil([&] { return w.closed; }));
        // Objects freed with deleteLater() may wait for an event loop that a test does not enter,
        // so their deletion is pushed through on each try. The entry in made stays in the list and
        // turns null when its controller is destroyed.
        QVERIFY(w.waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return w.playback.made.last().isNull(); // released
        }));
    }

    void pausingShowsThePlayCircle()
    {
        PlayerWorld w;
        w.playback.durationMs = 10000;
        auto* page = w.open();
        QVERIFY(w.waitUntil([&] { return page->isReady(); }));
        FakeVideoController* c = w.playback.last();

        // The video already plays once the page is ready, so the first tap has to pause it. The
        // button then resumes it, which shows that both controls switch the same state.
        QTest::mouseClick(page->tapArea(), Qt::LeftButton);
        QCOMPARE(c->calls.last(), u"pause"_s);
        QVERIFY(page->playCircle()->isVisible());
        QCOMPARE(page->playButton()->accessibleName(), u"播放"_s);

        page->playButton()->click();
        QCOMPARE(c->calls.last(), u"play"_s);
        QVERIFY(page->playCircle()->isHidden());
        QCOMPARE(page->playButton()->accessibleName(), u"暂停"_s);
    }

    void sliderSeeksToTheChosenMillisecond()
    {
        PlayerWorld w;
        w.playback.durationMs = 20000;
        auto* page = w.open();
        QVERIFY(w.waitUntil([&] { return page->isReady(); }));
        QSlider* slider = page->slider();
        const int y = slider->height() / 2;
        // The track runs between the halo's margins: the middle is half the length.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, y));
        // Half of 20000 ms is 10000 ms. The seek is compared as exact text, so a position that is
        // off by one millisecond fails.
        QCOMPARE(w.playback.last()->calls.last(), u"seek 10000"_s);
        QCOMPARE(page->positionClock()->text(), u"00:10"_s);
        // Home jumps to the slider's minimum, so the keyboard has to seek just as the mouse does.
        QTest::keyClick(slider, Qt::Key_Home);
        QCOMPARE(w.playback.last()->calls.last(), u"seek 0"_s);
    }

    void tapsDoNothingWhileSettingUp()
    {
        PlayerWorld w;
        // Must be set before open(), because opening the page begins the set-up. The page then
        // stays in its waiting view until finishSetUp().
        w.playback.holdSetUp = true;
        auto* page = w.open();
        QVERIFY(page->ring()->isVisible());
        QVERIFY(page->player()->isHidden());
        // The player and its tap area are hidden now, so the toggle is called directly as well as
        // clicking on the page. The call list below shows that neither reached the controller.
        page->togglePlay();
        QTest::mouseClick(page, Qt::LeftButton);
        QCOMPARE(w.playback.last()->calls, QStringList{u"set up"_s});

        // Before the duration is known the slider spans 0 … 1 ms and the clock reads 00:00.
        QCOMPARE(page->slider()->minimum(), 0);
        QCOMPARE(page->slider()->maximum(), 1);
        QCOMPARE(page->durationClock()->text(), u"00:00"_s);

        w.playback.finishSetUp();
        QVERIFY(w.waitUntil([&] { return page->isReady(); }));
        // This world sets no duration, so the slider keeps its 0 to 1 range even when ready and
        // never shrinks to an empty one.
        QCOMPARE(page->slider()->maximum(), 1);
    }

    void failureShowsTheReasonAndWins()
    {
        PlayerWorld w;
        // Makes the fake's set-up fail with this reason; the page puts it on a second line under
        // its own fixed heading.
        w.playback.failure = u"不支持的视频格式"_s;
        auto* page = w.open();
        QVERIFY(w.waitUntil([&] { return page->error().has_value(); }));
        QVERIFY(!page->isReady());
        QVERIFY(page->messageView()->isVisible());
        QCOMPARE(page->messageText()->text(), u"打不开这段视频\n不支持的视频格式"_s);
        QVERIFY(page->player()->isHidden());
        QVERIFY(page->ring()->isHidden());
        QCOMPARE(w.playback.last()->calls, QStringList{u"set up"_s}); // nothing started, no retry
    }

    void setUpEndingAfterCloseChangesNothing()
    {
        PlayerWorld w;
        w.playback.holdSetUp = true;
        // The page is deleted during this test, so a guarded pointer is needed to ask whether it
        // still exists.
        QPointer<VideoPlayerPage> page = w.open();
        QVERIFY(w.router->back());
        QVERIFY(w.waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return page.isNull() && w.closed;
        }));
        QVERIFY(w.playback.made.last().isNull());
        // The late answer arrives when page and controller are both gone. Nothing is compared
        // afterwards: the test passes if the continuation, run by settle(), touches neither of
        // them. The fixture's destructor calls finishSetUp() once more, so a repeated call must do
        // no harm.
        w.playback.finishSetUp();
        w.settle();
    }

    void desktopEndsInItsFailureView()
    {
        PlayerWorld w(false);
        auto* page = w.open();
        QVERIFY(w.waitUntil([&] { return page->error().has_value(); }));
        QCOMPARE(page->messageText()->text(), u"打不开这段视频\n当前环境不能播放视频"_s);
        QVERIFY(page->player()->isHidden());
        // With no playback there is nothing to toggle: the call and the click must leave the page
        // in its failure view, with the back button still there as the way out.
        page->togglePlay();
        QTest::mouseClick(page, Qt::LeftButton);
        QVERIFY(!page->isReady());
        QCOMPARE(page->bar()->backButton()->accessibleName(), u"返回"_s);
        w.snapshot(u"camera_player_failed"_s);
    }
};

VARDELO_TEST_MAIN(VideoPlayerPageTest)
#include "video_player_page_test.moc"
