// Videos on the capture page: a press held on the shutter records until it is let go, the
// length limit, the program leaving the foreground, the end event that brings the file, and
// capture only (the video handed back, or no video at all).
#include "camera/camera_helpers.h"
#include "camera/capture_world_helpers.h"
#include "core/spawn.h"
#include "features/camera/pages/capture/capture_controls.h"
#include "features/camera/services/capture_flow.h"
#include "support/test_main.h"
#include "support/driven_timer.h"
#include "widgets/ui/snack_bar.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace capturerecording {

using Phase = CameraCapturePage::Phase;

const QString kStart = u"startRecording"_s;
const QString kStop = u"stopRecording"_s;

// Recording with no brand hold, a fast clock and one of the page's seconds lasting
// `limitSecondMs`.
struct RecordWorld : CaptureWorld {
    explicit RecordWorld(const QString& path = u"/cam"_s, int limitSecondMs = 1)
    {
        tuning().brandHoldMs = 0;
        tuning().recordingTickMs = 5;
        tuning().limitSecondMs = limitSecondMs;
        open(path);
    }
    ShutterButton* shutter() const { return page()->bottomBar()->shutter(); }
    // Presses the shutter until the long press has fired.
    bool hold()
    {
        const int before = channel.count(kStart);
        QTest::mousePress(shutter(), Qt::LeftButton);
        return waitUntil([&] { return channel.count(kStart) == before + 1; });
    }
    void letGo() { QTest::mouseRelease(shutter(), Qt::LeftButton); }
    // The camera reports the end of the video.
    void stopped(const ChannelMap& fields)
    {
        ChannelMap event{{u"type"_s, "recordingStopped"}};
        for (const auto& [key, value] : fields.entries())
            event.insert(key, value);
        channel.send(event);
    }
    // The ".mp4" the page asked the camera to write.
    QString reserved() const { return channel.argumentsOf(kStart).last().toMap().find(u"outputPath"_s)->toText(); }
};

void ignoreEndLines()
{
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^\\[Camera\\] recordingStopped .*"_s));
}

} // namespace capturerecording

using namespace capturerecording;

class CaptureRecordingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QGuiApplication::styleHints()->setMousePressAndHoldInterval(20); }

    // Held, then let go: one start into the library, the clock under the shutter, one stop.
    void holdRecordsUntilLetGo()
    {
        RecordWorld w;
        QVERIFY(w.reaches(Phase::ready));
        QVERIFY(w.hold());
        QVERIFY(w.waitUntil([&] { return w.page()->isRecording(); }));
        QVERIFY(w.reserved().startsWith(w.flow().libraryDir()));
        QVERIFY(w.reserved().endsWith(u".mp4"_s));
        QVERIFY(w.page()->recordingClockRuns());
        QCOMPARE(w.snacks.last(), u"正在录像，松手结束"_s);
        QVERIFY(w.page()->bottomBar()->shutter()->isRecording());
        // A second long press, a tap and the flash are refused while recording.
        spawn(nullptr, w.page()->capture());
        w.letGo();
        QVERIFY(w.waitUntil([&] { return !w.page()->isRecording(); }));
        QCOMPARE(w.channel.count(kStart), 1);
        QCOMPARE(w.channel.count(kStop), 1);
        QCOMPARE(w.channel.count(u"takePhoto"_s), 0);
        QVERIFY(!w.page()->recordingClockRuns());
        QVERIFY(!w.page()->bottomBar()->shutter()->isRecording());
    }

    // Let go while the camera is still starting: one start, then one stop at once; no clock.
    void releaseBeforeTheStartAnswers()
    {
        RecordWorld w;
        QVERIFY(w.reaches(Phase::ready));
        w.channel.hold(kStart);
        QVERIFY(w.hold());
        w.letGo();
        QCOMPARE(w.channel.count(kStop), 0);
        w.channel.release(kStart);
        QVERIFY(w.waitUntil([&] { return w.channel.count(kStop) == 1; }));
        QVERIFY(w.waitUntil([&] { return !w.page()->isRecording(); }));
        QCOMPARE(w.channel.count(kStart), 1);
        QVERIFY(!w.page()->recordingClockRuns());
        QVERIFY(!w.snacks.contains(u"正在录像，松手结束"_s));
    }

    // The stops besides letting go: the limit ("/cam-limit": 60 s) and the program leaving the
    // foreground; without a limit nothing stops the recording by itself.
    void stopTriggers_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("stops");
        QTest::addColumn<QString>("message");
        QTest::newRow("limit of 60 s") << u"/cam-limit"_s << false << true << u"已录满 60 秒，正在保存"_s;
        QTest::newRow("no limit") << u"/cam"_s << false << false << u"正在录像，松手结束"_s;
        QTest::newRow("sent to the background") << u"/cam"_s << true << true << u"正在录像，松手结束"_s;
    }
    void stopTriggers()
    {
        QFETCH(QString, route);
        QFETCH(bool, background);
        QFETCH(bool, stops);
        QFETCH(QString, message);
        // Seconds of an hour: the limit never runs out by itself while the test looks; the
        // test fires it.
        RecordWorld w(route, 3600 * 1000);
        QVERIFY(w.reaches(Phase::ready));
        QVERIFY(w.hold());
        QVERIFY(w.waitUntil([&] { return w.page()->isRecording(); }));
        if (background)
            w.page()->didChangeAppLifecycleState(Qt::ApplicationInactive);
        // The limit: a timer of 60 of the page's seconds, run out now; none without a limit.
        if (auto* limit = w.page()->findChild<QTimer*>(u"recordingLimit"_s); limit && limit->isActive()) {
            QCOMPARE(limit->interval(), 60 * w.tuning().limitSecondMs);
            limit->stop();
            QMetaObject::invokeMethod(limit, "timeout");
        }
        if (stops)
            QVERIFY(w.waitUntil([&] { return w.channel.count(kStop) == 1; }));
        else
            w.settle();
        QCOMPARE(w.channel.count(kStop), stops ? 1 : 0);
        QCOMPARE(w.page()->isRecording(), !stops);
        QVERIFY(w.snackReads(message));
        w.letGo();
    }

    // The file comes only with the end event: filed under the path the camera reports.
    void endEvent_data()
    {
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("done") << true << 0 << u"录像已保存 到 App"_s;
        QTest::newRow("no path") << false << 0 << u"录像失败（错误码 0）"_s;
        QTest::newRow("error code") << true << 3 << u"录像失败（错误码 3）"_s;
    }
    void endEvent()
    {
        QFETCH(bool, withPath);
        QFETCH(int, error);
        QFETCH(QString, message);
        RecordWorld w;
        QVERIFY(w.reaches(Phase::ready));
        const int revision = w.flow().libraryRevision();
        // Not the reserved name: the camera may have chosen its own.
        const QString video = w.flow().libraryDir() + u"/VID.mp4"_s;
        QFile file(video);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("video");
        file.close();
        ChannelMap fields{{u"error"_s, error}};
        if (withPath)
            fields.insert(u"path"_s, video);
        ignoreEndLines();
        if (withPath && error == 0)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^\\[Camera\\] finishRecording captureOnly=false mounted=true path=.*/VID.mp4$"_s));
        w.stopped(fields);
        QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
        QCOMPARE(w.snacks.last(), message);
        const bool filed = withPath && error == 0;
        QCOMPARE(w.currentSnack()->options().background.has_value() &&
                     w.currentSnack()->options().background->resolve() == QColor::fromRgba(0xFFE5484D),
                 !filed);
        QCOMPARE(w.flow().libraryRevision(), revision + (filed ? 1 : 0));
        if (filed)
            QVERIFY(w.waitUntil([&] { return w.page()->lastShot() && w.page()->lastShot()->file() == video; }));
        // A failed recording leaves no broken video behind.
        QCOMPARE(QFile::exists(video), !withPath || filed);
    }

    // A failing native stop still ends the recording state.
    void failingStopEndsTheRecording()
    {
        RecordWorld w;
        QVERIFY(w.reaches(Phase::ready));
        w.channel.fail(kStop, u"编码器错误"_s);
        QVERIFY(w.hold());
        QVERIFY(w.waitUntil([&] { return w.page()->isRecording(); }));
        w.letGo();
        QVERIFY(w.waitUntil([&] { return !w.page()->isRecording(); }));
        QVERIFY(w.snackReads(u"停止录像失败：编码器错误"_s));
    }

    // Whatever the camera had begun to write goes with the failure.
    void failingStartShowsTheMessage()
    {
        RecordWorld w;
        QVERIFY(w.reaches(Phase::ready));
        w.channel.hold(kStart);
        QVERIFY(w.hold());
        const QString partial = w.reserved();
        writeFile(partial, QByteArray("ftyp"));
        w.channel.fail(kStart, u"麦克风被占用"_s);
        w.channel.release(kStart);
        QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
        QCOMPARE(w.snacks.last(), u"录像失败：麦克风被占用"_s);
        QVERIFY(!QFile::exists(partial));
        QVERIFY(!w.page()->isRecording());
        w.letGo();
        w.settle();
        QCOMPARE(w.channel.count(kStop), 0);
    }

    // Capture only with video: the page closes with the file; no library change, no message.
    void captureOnlyReturnsTheVideo()
    {
        RecordWorld w(u"/start"_s);
        std::optional<QVariant> result;
        bool done = false;
        spawn(nullptr, w.router->pushForResult(u"/cam-only"_s), [&](std::optional<QVariant> r) {
            result = r;
            done = true;
        });
        QVERIFY(w.reaches(Phase::ready));
        QPointer<CameraCapturePage> page = w.page();
        const int revision = w.flow().libraryRevision();
        QVERIFY(w.hold());
        QVERIFY(w.reserved().startsWith(w.flow().captureDir()));
        QVERIFY(w.waitUntil([&] { return page->isRecording(); }));
        w.letGo();
        QVERIFY(w.waitUntil([&] { return !page->isRecording(); }));
        const QString video = w.flow().captureDir() + u"/VID_1.mp4"_s;
        ignoreEndLines();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^\\[Camera\\] finishRecording captureOnly=true .*"_s));
        QTest::ignoreMessage(QtInfoMsg, "[Camera] pop recording result");
        w.stopped({{u"path"_s, video}});
        QVERIFY(w.waitUntil([&] { return done; }));
        QVERIFY(result);
        QCOMPARE(result->toString(), video);
        QVERIFY(w.gone(page));
        QCOMPARE(w.flow().libraryRevision(), revision);
        QVERIFY(!w.snacks.contains(u"录像已保存 到 App"_s));
    }

    // Capture only without video: a long press neither records nor says anything.
    void captureOnlyWithoutVideoIgnoresTheHold()
    {
        RecordWorld w(u"/cam-only-photo"_s);
        QVERIFY(w.reaches(Phase::ready));
        QTest::mousePress(w.shutter(), Qt::LeftButton);
        // The press is held long enough: its timer, if any, run out by the test.
        for (QTimer* hold : w.shutter()->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            if (hold->isActive())
                testsupport::runOut(hold);
        w.settle();
        QCOMPARE(w.channel.count(kStart), 0);
        w.letGo();
        w.settle();
        QCOMPARE(w.channel.count(kStart), 0);
        QCOMPARE(w.channel.count(kStop), 0);
        QVERIFY(w.snacks.isEmpty());
    }

    // A video that ends after the page closed is neither filed nor announced.
    void endAfterTheCloseIsIgnored()
    {
        RecordWorld w;
        QVERIFY(w.reaches(Phase::ready));
        QPointer<CameraCapturePage> page = w.page();
        const int revision = w.flow().libraryRevision();
        w.router->go(u"/home"_s);
        QVERIFY(w.gone(page));
        w.stopped({{u"path"_s, u"/tmp/VID.mp4"_s}});
        w.settle();
        QCOMPARE(w.flow().libraryRevision(), revision);
        QVERIFY(w.snacks.isEmpty());
    }
};

VARDELO_TEST_MAIN(CaptureRecordingTest)
#include "capture_recording_test.moc"
