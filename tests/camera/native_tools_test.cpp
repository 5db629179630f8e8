// The native operations without a controller: shrinking photos, probing and composing videos.
#include "camera/camera_helpers.h"
#include "native_camera/native_camera_bridge.h"
#include "core/app_error.h"
#include "native_camera/native_tools.h"
#include "support/test_main.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Writes a result on one line with "-" for each empty optional, so a missing value stays distinct
// from a zero. The path is printed as it is, and an empty one leaves the line starting with a
// space.
QString show(const VideoProbeResult& r)
{
    // Going through QVariant lets one lambda print both the text path and the numeric sizes.
    const auto opt = [](const auto& v) { return v ? QVariant::fromValue(*v).toString() : u"-"_s; };
    // Passing the texts to one arg() call replaces the placeholders in a single pass, so a "%1"
    // inside a path would not be expanded again.
    return u"%1 ok=%2 ms=%3 thumb=%4 %5x%6"_s.arg(r.videoPath, r.ok ? u"1"_s : u"0"_s,
                                                 r.duration ? QString::number(r.duration->count()) : u"-"_s,
                                                 opt(r.thumbPath), opt(r.width), opt(r.height));
}

NativeVideoComposer::Request collageRequest()
{
    NativeVideoComposer::Request r;
    // The byte 0x89 and the eight characters of "PNG-base" make the 9 given as the length.
    r.baseLayerPng = QByteArray("\x89PNG-base", 9);
    r.videoPath = u"/data/photos/VID_1.mp4"_s;
    r.outPath = u"/data/photos/collage/COLLAGE_1.mp4"_s;
    r.contentRect = {0.1, 0.2, 0.9, 0.7};
    r.radiusPx = 24;
    r.width = 1080;
    r.height = 1920;
    return r;
}

} // namespace

// These operations are called with the app instead of through an object. What they must remember
// between calls, the shrinks still running, is kept by the app's NativeCameraBridge, so tests with
// separate worlds do not affect each other.
class NativeToolsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void argumentMaps()
    {
        CameraWorld world;
        AppContext* app = world.app.get();
        // The caller passes only a path. The side limit of 2200 and the quality of 88 expected
        // below are filled in by the tool.
        QCoro::waitFor(NativeImageTools::shrinkInPlace(app, u"/c/IMG_1.jpg"_s));
        // Two videos go out in one message, in the order given, and the thumbnail size limit of
        // 480 is sent once for the whole batch.
        QCoro::waitFor(NativeVideoProbe::probe(
            app, {VideoProbeTarget(u"/v/a.mp4"_s, u"/t/a.mp4.jpg"_s), VideoProbeTarget(u"/v/b.mov"_s, u"/t/b.jpg"_s)}));
        QCoro::waitFor(NativeVideoComposer::compose(app, collageRequest()));
        // The count is checked first, so the indexes 0 to 2 below are valid. It also shows that
        // each operation sends a single message.
        QCOMPARE(world.channel.calls.size(), 3);
        QCOMPARE(world.channel.calls[0].method, u"shrinkImage"_s);
        QCOMPARE(world.channel.calls[0].arguments,
                 ChannelValue(ChannelMap{{u"path"_s, "/c/IMG_1.jpg"}, {u"maxSide"_s, 2200}, {u"quality"_s, 88}}));
        QCOMPARE(world.channel.calls[1].method, u"probeVideos"_s);
        QCOMPARE(world.channel.calls[1].arguments,
                 ChannelValue(ChannelMap{
                     {u"targets"_s, ChannelList{ChannelMap{{u"videoPath"_s, "/v/a.mp4"}, {u"thumbPath"_s, "/t/a.mp4.jpg"}},
                                                ChannelMap{{u"videoPath"_s, "/v/b.mov"}, {u"thumbPath"_s, "/t/b.jpg"}}}},
                     {u"maxSize"_s, 480}}));
        QCOMPARE(world.channel.calls[2].method, u"composeCollageVideo"_s);
        // The request sets no time limit, yet maxDurationMs goes out as 60000. The radius given as
        // 24 must travel as the double 24.0, while width and height stay integers.
        QCOMPARE(world.channel.calls[2].arguments,
                 ChannelValue(ChannelMap{{u"baseLayerPng"_s, QByteArray("\x89PNG-base", 9)},
                                         {u"videoPath"_s, "/data/photos/VID_1.mp4"},
                                         {u"outPath"_s, "/data/photos/collage/COLLAGE_1.mp4"},
                                         {u"contentRect"_s, ChannelList{0.1, 0.2, 0.9, 0.7}},
                                         {u"radiusPx"_s, 24.0},
                                         {u"width"_s, 1080},
                                         {u"height"_s, 1920},
                                         {u"maxDurationMs"_s, 60000}}));
    }

    // Shrinking answers with a plain yes or no: only the boolean true counts as done, and a
    // failure or a reply of another kind becomes false instead of an error.
    void shrinkAnswer_data()
    {
        QTest::addColumn<ChannelValue>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("answer");
        QTest::newRow("true") << ChannelValue(true) << QString() << true;
        QTest::newRow("false") << ChannelValue(false) << QString() << false;
        QTest::newRow("null") << ChannelValue() << QString() << false;
        // The reply column is not used in this row. A non-empty error text makes the test install
        // a failure instead of an answer.
        QTest::newRow("a failure") << ChannelValue() << u"解码失败"_s << false;
        QTest::newRow("a number") << ChannelValue(1) << QString() << false;
    }
    void shrinkAnswer()
    {
        QFETCH(ChannelValue, reply);
        QFETCH(QString, error);
        QFETCH(bool, answer);
        CameraWorld world;
        if (error.isEmpty())
            world.channel.answer(u"shrinkImage"_s, reply);
        else
            world.channel.fail(u"shrinkImage"_s, error);
        QCOMPARE(QCoro::waitFor(NativeImageTools::shrinkInPlace(world.app.get(), u"/c/IMG_1.jpg"_s)), answer);
        // The entry for the path has to be removed after a failure as well as after a success, or
        // a later shrink of that path would join a call that has already ended.
        QVERIFY(NativeCameraBridge::of(*world.app).runningShrinks().isEmpty());
    }

    // Asked twice for one path while it runs: one call, one answer for both; afterwards a new one.
    void shrinksOfOnePathAreMerged()
    {
        CameraWorld world;
        AppContext* app = world.app.get();
        // Holding the method keeps the first call running while the others are made. Merging only
        // happens during that time.
        world.channel.hold(u"shrinkImage"_s);
        world.channel.answer(u"shrinkImage"_s, true);
        auto first = NativeImageTools::shrinkInPlace(app, u"/c/a.jpg"_s);
        auto second = NativeImageTools::shrinkInPlace(app, u"/c/a.jpg"_s);
        auto other = NativeImageTools::shrinkInPlace(app, u"/c/b.jpg"_s);
        // Three requests give two calls: both for a.jpg share one, and b.jpg has its own because
        // merging goes by path.
        QCOMPARE(world.channel.argumentsOf(u"shrinkImage"_s).size(), 2);
        QCOMPARE(world.channel.waiting(u"shrinkImage"_s), 2);
        world.channel.release(u"shrinkImage"_s);
        QVERIFY(QCoro::waitFor(std::move(first)));
        QVERIFY(QCoro::waitFor(std::move(second)));
        QVERIFY(QCoro::waitFor(std::move(other)));
        QCOMPARE(world.channel.count(u"shrinkImage"_s), 2);
        QVERIFY(NativeCameraBridge::of(*app).runningShrinks().isEmpty());

        // The answer changes to false, so a result remembered from the first round would show up
        // as true in the next check.
        world.channel.answer(u"shrinkImage"_s, false);
        QVERIFY(!QCoro::waitFor(NativeImageTools::shrinkInPlace(app, u"/c/a.jpg"_s)));
        // The third call proves that a finished path is asked about anew.
        QCOMPARE(world.channel.count(u"shrinkImage"_s), 3);
    }

    // A merged caller gets the failure's false as well.
    void aMergedShrinkSharesTheFailure()
    {
        CameraWorld world;
        world.channel.hold(u"shrinkImage"_s);
        world.channel.fail(u"shrinkImage"_s, u"磁盘已满"_s);
        auto first = NativeImageTools::shrinkInPlace(world.app.get(), u"/c/a.jpg"_s);
        auto second = NativeImageTools::shrinkInPlace(world.app.get(), u"/c/a.jpg"_s);
        world.channel.release(u"shrinkImage"_s);
        // The merged caller is awaited before the one that started the call, so its answer must
        // not depend on the first task being awaited.
        QVERIFY(!QCoro::waitFor(std::move(second)));
        QVERIFY(!QCoro::waitFor(std::move(first)));
        QCOMPARE(world.channel.count(u"shrinkImage"_s), 1);
    }

    void probeOfNothingAsksNothing()
    {
        CameraWorld world;
        // An empty target list gives an empty result straight away, without a round trip to the
        // native side.
        QVERIFY(QCoro::waitFor(NativeVideoProbe::probe(world.app.get(), {})).isEmpty());
        QVERIFY(world.channel.calls.isEmpty());
    }

    // Each expected entry is one result as show() writes it, or a single "error:" text when the
    // whole call fails.
    void probeReply_data()
    {
        QTest::addColumn<ChannelValue>("reply");
        QTest::addColumn<QStringList>("results");
        QTest::newRow("null gives nothing") << ChannelValue() << QStringList();
        QTest::newRow("full result")
            << ChannelValue(ChannelList{ChannelMap{{u"videoPath"_s, "/v/a.mp4"},
                                                   {u"ok"_s, true},
                                                   {u"durationMs"_s, 12500},
                                                   {u"thumbPath"_s, "/t/a.jpg"},
                                                   {u"width"_s, 1920},
                                                   {u"height"_s, 1080}}})
            << QStringList{u"/v/a.mp4 ok=1 ms=12500 thumb=/t/a.jpg 1920x1080"_s};
        // Of the four elements only the map gives a result. It has no videoPath, so the path is
        // empty and the line starts with a space.
        QTest::newRow("non-maps skipped, missing fields empty")
            << ChannelValue(ChannelList{"x", 7, ChannelValue(), ChannelMap{{u"ok"_s, false}}})
            << QStringList{u" ok=0 ms=- thumb=- -x-"_s};
        QTest::newRow("ok only for the boolean true")
            << ChannelValue(ChannelList{ChannelMap{{u"videoPath"_s, "/v/a.mp4"}, {u"ok"_s, 1}},
                                        ChannelMap{{u"videoPath"_s, "/v/b.mp4"}, {u"ok"_s, "true"}}})
            << QStringList{u"/v/a.mp4 ok=0 ms=- thumb=- -x-"_s, u"/v/b.mp4 ok=0 ms=- thumb=- -x-"_s};
        // Fractions are cut off: 1500.7 gives 1500, while 0.9 becomes 0 and, like 0 itself, counts
        // as no duration.
        QTest::newRow("a duration only from 1 ms")
            << ChannelValue(ChannelList{ChannelMap{{u"durationMs"_s, 1}}, ChannelMap{{u"durationMs"_s, 0}},
                                        ChannelMap{{u"durationMs"_s, 0.9}}, ChannelMap{{u"durationMs"_s, 1500.7}}})
            << QStringList{u" ok=0 ms=1 thumb=- -x-"_s, u" ok=0 ms=- thumb=- -x-"_s, u" ok=0 ms=- thumb=- -x-"_s,
                           u" ok=0 ms=1500 thumb=- -x-"_s};
        // Elements that are not maps are skipped, but a field of the wrong kind inside a map fails
        // the whole probe, not just its own entry.
        QTest::newRow("duration as text fails")
            << ChannelValue(ChannelList{ChannelMap{{u"durationMs"_s, "1200"}}})
            << QStringList{u"error:数据格式错误: 字段 durationMs 应为数字"_s};
        QTest::newRow("width as boolean fails") << ChannelValue(ChannelList{ChannelMap{{u"width"_s, true}}})
                                                << QStringList{u"error:数据格式错误: 字段 width 应为数字"_s};
        QTest::newRow("a map reply fails") << ChannelValue(ChannelMap{{u"ok"_s, true}})
                                           << QStringList{u"error:数据格式错误: 相机回复应为列表"_s};
    }
    void probeReply()
    {
        QFETCH(ChannelValue, reply);
        QFETCH(QStringList, results);
        CameraWorld world;
        world.channel.answer(u"probeVideos"_s, reply);
        // One target is asked for whatever the row replies. The rows with several results show
        // that the results follow the reply's list and are not matched against the targets.
        const auto out =
            testsupport::outcomeOf(NativeVideoProbe::probe(world.app.get(), {VideoProbeTarget(u"/v/a.mp4"_s, u"/t/a.jpg"_s)}));
        QStringList got;
        if (out.error)
            got << u"error:"_s + errorText(out.error);
        else
            for (const VideoProbeResult& r : *out.value)
                got << show(r);
        QCOMPARE(got, results);
    }

    // Once the reply is a map, path is required and the other fields may be missing. A null reply
    // is accepted too and gives a result without a path.
    void composeReply_data()
    {
        QTest::addColumn<ChannelValue>("reply");
        QTest::addColumn<QString>("result");
        QTest::newRow("null") << ChannelValue() << "-";
        // The height comes as the double 1920.0 and must still read as 1920.
        QTest::newRow("full map")
            << ChannelValue(ChannelMap{{u"path"_s, "/o.mp4"}, {u"durationMs"_s, 60000}, {u"width"_s, 1080},
                                       {u"height"_s, 1920.0}})
            << "/o.mp4 60000 1080x1920";
        QTest::newRow("path only") << ChannelValue(ChannelMap{{u"path"_s, "/o.mp4"}}) << "/o.mp4 - -x-";
        QTest::newRow("no path") << ChannelValue(ChannelMap{{u"durationMs"_s, 5}})
                                 << u"error:数据格式错误: 缺少字段 path"_s;
        QTest::newRow("path not a text") << ChannelValue(ChannelMap{{u"path"_s, 5}})
                                         << u"error:数据格式错误: 字段 path 应为文本"_s;
        QTest::newRow("width as text") << ChannelValue(ChannelMap{{u"path"_s, "/o.mp4"}, {u"width"_s, "720"}})
                                       << u"error:数据格式错误: 字段 width 应为数字"_s;
        // An empty list is not treated like null: it is a reply of the wrong kind.
        QTest::newRow("a list reply") << ChannelValue(ChannelList{}) << u"error:数据格式错误: 相机回复应为对象"_s;
    }
    void composeReply()
    {
        QFETCH(ChannelValue, reply);
        QFETCH(QString, result);
        CameraWorld world;
        world.channel.answer(u"composeCollageVideo"_s, reply);
        const auto out = testsupport::outcomeOf(NativeVideoComposer::compose(world.app.get(), collageRequest()));
        if (out.error) {
            QCOMPARE(u"error:"_s + errorText(out.error), result);
            return;
        }
        const ComposedVideo& v = *out.value;
        const auto opt = [](const auto& x) { return x ? QVariant::fromValue(*x).toString() : u"-"_s; };
        // Without a path the whole result is shown as "-", which only the null row expects. With a
        // path, each missing number gets its own "-", as in "/o.mp4 - -x-".
        QCOMPARE(v.path ? u"%1 %2 %3x%4"_s.arg(*v.path, opt(v.durationMs), opt(v.width), opt(v.height)) : u"-"_s,
                 result);
    }

    void composeFailureReachesTheCaller()
    {
        CameraWorld world;
        // Unlike shrinkInPlace(), which turns a failure into false, compose() passes it on with
        // the native text unchanged, so the caller has to handle it.
        world.channel.fail(u"composeCollageVideo"_s, u"视频太长"_s);
        const auto out = testsupport::outcomeOf(NativeVideoComposer::compose(world.app.get(), collageRequest()));
        QCOMPARE(errorText(out.error), u"视频太长"_s);
    }
};

VARDELO_TEST_MAIN(NativeToolsTest)
#include "native_tools_test.moc"
