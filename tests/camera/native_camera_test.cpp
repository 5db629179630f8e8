// The capture page's controller of the native camera: what each call sends, how replies and
// events are read, and its release.
#include "camera/camera_helpers.h"
#include "native_camera/native_camera_bridge.h"
#include "core/app_error.h"
#include "native_camera/native_camera.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QSet>
#include <QWidget>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Expected wire form of one CameraWatermarkLine. The keys stand in the order text, strong, which
// argumentMaps() holds the codec to.
ChannelValue line(const QString& text, bool strong)
{
    return ChannelMap{{u"text"_s, text}, {u"strong"_s, strong}};
}

// Sets each option that argumentMaps() expects in the full map except liveEdgeDetection, whose
// default therefore has to arrive as false.
NativeCameraController::InitializeOptions photoMode()
{
    NativeCameraController::InitializeOptions o;
    o.frontFacing = true;
    o.lines = {CameraWatermarkLine(u"张三 · 一号矿区"_s, true), CameraWatermarkLine(u"2025-03-14 08:15"_s, false)};
    // The hex escape ends before "P", which is no hex digit, so the array is the byte 0x89 and
    // three letters, 4 bytes in all. A letter from A to F there would be swallowed by the escape.
    o.logoBytes = QByteArray("\x89PNG", 4);
    return o;
}

// "value", "none" or "error:<text>" of a finished call.
template<class T>
QString outcomeText(testsupport::Outcome<std::optional<T>> out, std::function<QString(const T&)> show)
{
    // The error is tested first, so out.value is dereferenced only when the call did not fail. Two
    // levels are then unwrapped: the outer one is the finished call's result, the inner one says
    // whether the controller had anything to give.
    if (out.error)
        return u"error:"_s + errorText(out.error);
    return *out.value ? show(**out.value) : u"none"_s;
}

// Turns a decoded event into one line of text, so that a data row can state its expectation as a
// plain string and a failed comparison prints both sides.
QString showEvent(const NativeCameraEvent& event)
{
    if (const auto* e = std::get_if<NativeRecordingStopped>(&event.value))
        return u"stopped path=%1 error=%2"_s.arg(e->path.value_or(u"none"_s)).arg(e->error);
    if (const auto* e = std::get_if<NativeCameraError>(&event.value))
        return u"error "_s + e->message;
    // std::get throws std::bad_variant_access when the event holds another type. A further event
    // type needs its own branch above this line.
    const auto& e = std::get<NativeDocumentCorners>(event.value);
    // Corners left over from a "not found" event get a text that no data row expects, so a decoder
    // that forgets to drop them fails the comparison.
    if (!e.found)
        return e.corners.isEmpty() ? u"corners not found"_s : u"corners not found but kept"_s;
    QStringList numbers;
    // QString::number() writes a double in its shortest form up to six significant digits: 0.1
    // gives "0.1" and 1.0 gives "1", which is why integer corners read "0,0,1,0" in the expected
    // text.
    for (double d : e.corners)
        numbers << QString::number(d);
    return u"corners found "_s + numbers.join(u',');
}

// A controller that records what it hears.
struct Listener {
    NativeCameraController controller;
    QStringList heard;
    explicit Listener(AppContext* app) : controller(app)
    {
        // The callback keeps the address of this Listener, so the object must stay where it was
        // built. A copy or a move would leave the callback writing to the old object's list.
        controller.setOnEvent([this](const NativeCameraEvent& e) { heard << showEvent(e); });
    }
};

// It has no "error" key, so it decodes to "stopped path=/v/VID_1.mp4 error=0". Tests that only
// need some valid event send it as well.
const ChannelValue kStoppedEvent = ChannelMap{{u"type"_s, "recordingStopped"}, {u"path"_s, "/v/VID_1.mp4"}};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests build their own CameraWorld, or a bare channel in
// heldCallsReleasedTogether(), so no answer, call log or subscription passes from one to the next.
// The world is declared before the controllers that use its app, so it is destroyed after them.
class NativeCameraTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every operation's method name and argument map, keys in the order the codec writes them.
    void argumentMaps()
    {
        CameraWorld world;
        NativeCameraController c(world.app.get());
        struct Case {
            std::function<void()> run;
            const char* method;
            ChannelValue arguments;
        };
        // The cases share one controller and run in this order. dispose has to stay last, because
        // a disposed controller no longer sends updateWatermark, getWatermarkRect or getZoomInfo.
        // A call without arguments is expected to carry a null value, not an empty map.
        const QList<Case> cases = {
            {[&] { QCoro::waitFor(c.initialize(photoMode())); }, "initialize",
             ChannelMap{{u"frontFacing"_s, true},
                        {u"lines"_s, ChannelList{line(u"张三 · 一号矿区"_s, true), line(u"2025-03-14 08:15"_s, false)}},
                        {u"logoBytes"_s, QByteArray("\x89PNG", 4)},
                        {u"liveEdgeDetection"_s, false}}},
            {[&] {
                 // The fields left at their defaults show two different rules: an empty line list
                 // is still sent as an empty list, while a missing logo leaves the "logoBytes" key
                 // out altogether.
                 NativeCameraController::InitializeOptions scan;
                 scan.liveEdgeDetection = true;
                 QCoro::waitFor(c.initialize(scan));
             },
             "initialize",
             ChannelMap{{u"frontFacing"_s, false}, {u"lines"_s, ChannelList{}}, {u"liveEdgeDetection"_s, true}}},
            {[&] { QCoro::waitFor(c.updateWatermark({CameraWatermarkLine(u"晴 12℃"_s, false)})); }, "setWatermark",
             ChannelMap{{u"lines"_s, ChannelList{line(u"晴 12℃"_s, false)}}}},
            {[&] { QCoro::waitFor(c.getWatermarkRect()); }, "getWatermarkRect", ChannelValue()},
            {[&] { QCoro::waitFor(c.getZoomInfo()); }, "getZoomInfo", ChannelValue()},
            {[&] { QCoro::waitFor(c.setZoomRatio(2.5)); }, "setZoomRatio", ChannelMap{{u"ratio"_s, 2.5}}},
            // A whole ratio still goes as a double.
            {[&] { QCoro::waitFor(c.setZoomRatio(2)); }, "setZoomRatio", ChannelMap{{u"ratio"_s, 2.0}}},
            {[&] { QCoro::waitFor(c.setFlash(NativeFlashMode::Off)); }, "setFlash", ChannelMap{{u"mode"_s, 0}}},
            {[&] { QCoro::waitFor(c.setFlash(NativeFlashMode::Auto)); }, "setFlash", ChannelMap{{u"mode"_s, 1}}},
            {[&] { QCoro::waitFor(c.setFlash(NativeFlashMode::Torch)); }, "setFlash", ChannelMap{{u"mode"_s, 2}}},
            {[&] { QCoro::waitFor(c.takePhoto(u"/c/IMG_1.jpg"_s)); }, "takePhoto",
             ChannelMap{{u"outputPath"_s, "/c/IMG_1.jpg"}, {u"burn"_s, true}}},
            {[&] { QCoro::waitFor(c.takePhoto(u"/c/SCAN_1.jpg"_s, false)); }, "takePhoto",
             ChannelMap{{u"outputPath"_s, "/c/SCAN_1.jpg"}, {u"burn"_s, false}}},
            {[&] { QCoro::waitFor(c.startRecording(u"/c/VID_1.mp4"_s)); }, "startRecording",
             ChannelMap{{u"outputPath"_s, "/c/VID_1.mp4"}}},
            {[&] { QCoro::waitFor(c.stopRecording()); }, "stopRecording", ChannelValue()},
            {[&] { QCoro::waitFor(c.dispose()); }, "dispose", ChannelValue()},
        };
        for (const Case& k : cases) {
            // The log grows from case to case, so the check is relative: exactly one more call
            // than before this case ran.
            const qsizetype before = world.channel.calls.size();
            k.run();
            // The count is compared before last() is read. QCOMPARE leaves the test on a mismatch,
            // so an operation that sent nothing stops here instead of being compared with the
            // previous case's call.
            QCOMPARE(world.channel.calls.size(), before + 1);
            QCOMPARE(world.channel.calls.last().method, QString::fromLatin1(k.method));
            QCOMPARE(world.channel.calls.last().arguments, k.arguments);
        }
    }

    // The second column holds what the controller should end up with: the id as text, "none", or
    // "error:" and the message. An absent or null id is accepted as no texture, while an id of a
    // wrong kind is an error.
    void initializeReadsTheTextureId_data()
    {
        QTest::addColumn<ChannelValue>("reply");
        QTest::addColumn<QString>("texture");
        QTest::newRow("integer") << ChannelValue(ChannelMap{{u"textureId"_s, 7}}) << "7";
        // The codec may deliver a whole number as a double, so 7.0 has to give the same id as 7.
        QTest::newRow("double") << ChannelValue(ChannelMap{{u"textureId"_s, 7.0}}) << "7";
        QTest::newRow("missing") << ChannelValue(ChannelMap{{u"other"_s, 1}}) << "none";
        QTest::newRow("null value") << ChannelValue(ChannelMap{{u"textureId"_s, nullptr}}) << "none";
        QTest::newRow("null reply") << ChannelValue() << "none";
        // Text is not parsed as a number, even when it consists of digits only.
        QTest::newRow("text \"1\"") << ChannelValue(ChannelMap{{u"textureId"_s, "1"}})
                                    << u"error:数据格式错误: 字段 textureId 应为数字"_s;
        // A boolean must not slip through as 1.
        QTest::newRow("boolean") << ChannelValue(ChannelMap{{u"textureId"_s, true}})
                                 << u"error:数据格式错误: 字段 textureId 应为数字"_s;
        QTest::newRow("reply not a map") << ChannelValue(ChannelList{7}) << u"error:数据格式错误: 相机回复应为对象"_s;
    }
    void initializeReadsTheTextureId()
    {
        QFETCH(ChannelValue, reply);
        QFETCH(QString, texture);
        CameraWorld world;
        world.channel.answer(u"initialize"_s, reply);
        NativeCameraController c(world.app.get());
        // outcomeOf() hands a failure back as a value, so the rows with a malformed reply can be
        // examined like the others.
        const auto out = testsupport::outcomeOf(c.initialize({}));
        if (out.error) {
            QCOMPARE(u"error:"_s + errorText(out.error), texture);
            // A rejected reply must not leave a half-read id behind on the controller.
            QVERIFY(!c.textureId());
            return;
        }
        QCOMPARE(c.textureId() ? QString::number(*c.textureId()) : u"none"_s, texture);
    }

    // A restart without a texture in its reply leaves none from the earlier start.
    void restartReplacesTheTexture()
    {
        CameraWorld world;
        NativeCameraController c(world.app.get());
        world.channel.answer(u"initialize"_s, ChannelMap{{u"textureId"_s, 3}});
        QCoro::waitFor(c.initialize({}));
        QCOMPARE(c.textureId(), std::optional<qint64>(3));
        // Clearing is local to the controller: the id is gone at once, and the next initialize()
        // may set another one.
        c.clearTextureId();
        QVERIFY(!c.textureId());
        world.channel.answer(u"initialize"_s, ChannelMap{{u"textureId"_s, 4}});
        QCoro::waitFor(c.initialize({}));
        QCOMPARE(c.textureId(), std::optional<qint64>(4));
        // The controller still holds 4 at this point, so the null reply has something to erase.
        // With another clearTextureId() before it, the last check would pass even if initialize()
        // only ever overwrote the id with a new one.
        world.channel.answer(u"initialize"_s, ChannelValue());
        QCoro::waitFor(c.initialize({}));
        QVERIFY(!c.textureId());
    }

    // The expected text is minimum/maximum/current. A reply lacking the minimum or the maximum
    // gives no zoom info at all, whereas a missing current ratio is filled in from the minimum.
    void zoomInfo_data()
    {
        QTest::addColumn<ChannelValue>("reply");
        QTest::addColumn<QString>("zoom");
        // With minRatio 1, maxRatio 5 and no currentRatio, the current ratio becomes 1, hence
        // "1/5/1".
        QTest::newRow("no current ratio takes the minimum")
            << ChannelValue(ChannelMap{{u"minRatio"_s, 1}, {u"maxRatio"_s, 5}}) << "1/5/1";
        QTest::newRow("all three") << ChannelValue(ChannelMap{{u"minRatio"_s, 0.5}, {u"maxRatio"_s, 10.0},
                                                              {u"currentRatio"_s, 2.5}})
                                   << "0.5/10/2.5";
        // A current ratio does not make up for the missing maximum.
        QTest::newRow("no maximum") << ChannelValue(ChannelMap{{u"minRatio"_s, 1}, {u"currentRatio"_s, 1}})
                                    << "none";
        QTest::newRow("no minimum") << ChannelValue(ChannelMap{{u"maxRatio"_s, 5}}) << "none";
        QTest::newRow("null") << ChannelValue() << "none";
        // A field of the wrong kind differs from a missing one: it fails the call instead of
        // giving "none".
        QTest::newRow("text where a number is expected")
            << ChannelValue(ChannelMap{{u"minRatio"_s, "1"}, {u"maxRatio"_s, 5}})
            << u"error:数据格式错误: 字段 minRatio 应为数字"_s;
        // This holds for the optional field too. The minimum and maximum are good here, yet the
        // bad currentRatio fails the whole reply.
        QTest::newRow("boolean where a number is expected")
            << ChannelValue(ChannelMap{{u"minRatio"_s, 1}, {u"maxRatio"_s, 5}, {u"currentRatio"_s, true}})
            << u"error:数据格式错误: 字段 currentRatio 应为数字"_s;
    }
    void zoomInfo()
    {
        QFETCH(ChannelValue, reply);
        QFETCH(QString, zoom);
        CameraWorld world;
        world.channel.answer(u"getZoomInfo"_s, reply);
        NativeCameraController c(world.app.get());
        // The type is written out because outcomeText() deduces T from this argument as well, and
        // a bare lambda does not match std::function during deduction.
        const std::function<QString(const NativeZoomInfo&)> show = [](const NativeZoomInfo& z) {
            return u"%1/%2/%3"_s.arg(z.minRatio).arg(z.maxRatio).arg(z.currentRatio);
        };
        QCOMPARE(outcomeText(testsupport::outcomeOf(c.getZoomInfo()), show), zoom);
    }

    // "setWatermark" and "getWatermarkRect" answer the same box.
    void watermarkRect_data()
    {
        QTest::addColumn<ChannelValue>("reply");
        QTest::addColumn<QString>("rect");
        // Three edges are fixed and only the bottom varies. A null argument leaves the key out, so
        // the "bottom missing" row tests an absent key, not a null value.
        const auto box = [](ChannelValue bottom) {
            ChannelMap m{{u"left"_s, 0.02}, {u"top"_s, 0.8}, {u"right"_s, 0.5}};
            if (!bottom.isNull())
                m.insert(u"bottom"_s, bottom);
            return ChannelValue(m);
        };
        QTest::newRow("four numbers") << box(0.97) << "0.02,0.8,0.5,0.97";
        QTest::newRow("integers") << box(1) << "0.02,0.8,0.5,1";
        // Three good edges are not enough: without the fourth there is no box, and no default is
        // put in its place.
        QTest::newRow("bottom missing") << box(ChannelValue()) << "none";
        QTest::newRow("null") << ChannelValue() << "none";
        QTest::newRow("bottom as text") << box("0.97") << u"error:数据格式错误: 字段 bottom 应为数字"_s;
        // A null reply means there is no box, but any other reply that is not a map, such as true,
        // is an error.
        QTest::newRow("reply not a map") << ChannelValue(true) << u"error:数据格式错误: 相机回复应为对象"_s;
    }
    void watermarkRect()
    {
        QFETCH(ChannelValue, reply);
        QFETCH(QString, rect);
        CameraWorld world;
        // Both methods get the same reply, so each row checks that they read it by the same rules.
        world.channel.answer(u"setWatermark"_s, reply);
        world.channel.answer(u"getWatermarkRect"_s, reply);
        NativeCameraController c(world.app.get());
        const std::function<QString(const WatermarkRect&)> show = [](const WatermarkRect& r) {
            return u"%1,%2,%3,%4"_s.arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
        };
        // The line list is empty, and the reply's box is still expected back. An empty watermark
        // must therefore reach the channel and not be short-cut by the controller.
        QCOMPARE(outcomeText(testsupport::outcomeOf(c.updateWatermark({})), show), rect);
        QCOMPARE(outcomeText(testsupport::outcomeOf(c.getWatermarkRect()), show), rect);
    }

    void watermarkRectEquality()
    {
        CameraWorld world;
        world.channel.answer(u"setWatermark"_s,
                             ChannelMap{{u"left"_s, 0.02}, {u"top"_s, 0.8}, {u"right"_s, 0.5}, {u"bottom"_s, 0.97}});
        NativeCameraController c(world.app.get());
        const auto fromReply = QCoro::waitFor(c.updateWatermark({}));
        const WatermarkRect same{0.02, 0.8, 0.5, 0.97};
        // Ends the test before the dereferences below if the reply gave no box.
        QVERIFY(fromReply);
        QVERIFY(*fromReply == same);
        // Equal rectangles must have equal hashes, or the QSet two lines down could keep both of
        // them and report a size of 2.
        QCOMPARE(qHash(*fromReply), qHash(same));
        // The rectangles differ by 0.01 in one edge only, so the comparison has to cover the
        // bottom edge and must not round this difference away.
        QVERIFY(!(same == WatermarkRect{0.02, 0.8, 0.5, 0.96}));
        QCOMPARE(QSet<WatermarkRect>({*fromReply, same}).size(), 1);
        // NaN is unequal to itself under IEEE 754, so a rectangle holding one is not even equal to
        // itself. A bytewise comparison would get this wrong.
        const WatermarkRect withNaN{std::nan(""), 0.8, 0.5, 0.97};
        QVERIFY(!(withNaN == withNaN));
        // -0.0 and 0.0 are equal doubles, so they hash alike.
        QCOMPARE(qHash(WatermarkRect{-0.0, 0, 1, 1}), qHash(WatermarkRect{0.0, 0, 1, 1}));
    }

    // Only a boolean or null is accepted. The texts in the second column are those of a QVariant
    // holding a bool, or "error:" and the message.
    void takePhotoReply_data()
    {
        QTest::addColumn<ChannelValue>("reply");
        QTest::addColumn<QString>("burnt");
        QTest::newRow("true: drawn natively") << ChannelValue(true) << "true";
        QTest::newRow("false: plain") << ChannelValue(false) << "false";
        QTest::newRow("null counts as false") << ChannelValue() << "false";
        // The word "true" as text is refused, just as the number 1 is in the next row. Neither is
        // converted to a boolean.
        QTest::newRow("text") << ChannelValue("true") << u"error:数据格式错误: 相机回复应为布尔值"_s;
        QTest::newRow("number") << ChannelValue(1) << u"error:数据格式错误: 相机回复应为布尔值"_s;
    }
    void takePhotoReply()
    {
        QFETCH(ChannelValue, reply);
        QFETCH(QString, burnt);
        CameraWorld world;
        world.channel.answer(u"takePhoto"_s, reply);
        NativeCameraController c(world.app.get());
        const auto out = testsupport::outcomeOf(c.takePhoto(u"/c/IMG_1.jpg"_s));
        QCOMPARE(out.error ? u"error:"_s + errorText(out.error) : QVariant(*out.value).toString(), burnt);
    }

    // A reply the caller does not use is dropped whatever its kind; a failure still reaches the
    // caller (its "录像失败：" / "停止录像失败：").
    void ignoredRepliesStillFail()
    {
        CameraWorld world;
        NativeCameraController c(world.app.get());
        // Functions are stored instead of tasks because each operation is started twice, once for
        // a reply and once for a failure, and a task stands for a single run.
        const QList<std::pair<QString, std::function<QCoro::Task<void>()>>> calls = {
            {u"setZoomRatio"_s, [&] { return c.setZoomRatio(3); }},
            {u"setFlash"_s, [&] { return c.setFlash(NativeFlashMode::Auto); }},
            {u"startRecording"_s, [&] { return c.startRecording(u"/c/VID.mp4"_s); }},
            {u"stopRecording"_s, [&] { return c.stopRecording(); }},
        };
        for (const auto& [method, call] : calls) {
            // A map with an unrelated key is not a reply that these operations could use, so
            // finishing normally shows that nobody inspects it.
            world.channel.answer(method, ChannelMap{{u"anything"_s, "at all"}});
            QVERIFY2(testsupport::outcomeOf(call()).done, qPrintable(method));
            // The failure takes the place of the answer set above for the same method, so the
            // second run of the operation meets only the failure.
            world.channel.fail(method, u"相机正忙"_s);
            const auto failed = testsupport::outcomeOf(call());
            // The method's name is passed as the message because the loop has no data row whose
            // tag would tell which operation went wrong.
            QVERIFY2(failed.error, qPrintable(method));
            QCOMPARE(errorText(failed.error), u"相机正忙"_s);
        }
    }

    // An empty expected text means that the listener heard nothing, which is how a dropped event
    // shows.
    void eventDecoding_data()
    {
        QTest::addColumn<ChannelValue>("event");
        QTest::addColumn<QString>("decoded");
        // Lets a row list its entries in plain braces and gives the column the ChannelValue type
        // that addColumn() declared.
        const auto map = [](std::initializer_list<ChannelMap::Entry> entries) { return ChannelValue(ChannelMap(entries)); };
        QTest::newRow("stopped without error is error 0")
            << map({{u"type"_s, "recordingStopped"}, {u"path"_s, "/v/VID_1.mp4"}}) << "stopped path=/v/VID_1.mp4 error=0";
        // A missing path does not drop the event: a recording that ended with an error is still
        // reported, with the path left empty.
        QTest::newRow("stopped with an error, no path")
            << map({{u"type"_s, "recordingStopped"}, {u"error"_s, 3}}) << "stopped path=none error=3";
        QTest::newRow("stopped with error as double")
            << map({{u"type"_s, "recordingStopped"}, {u"path"_s, "/v/a.mp4"}, {u"error"_s, 2.0}})
            << "stopped path=/v/a.mp4 error=2";
        // Dropped with a line on the console.
        QTest::newRow("stopped with error as text is dropped")
            << map({{u"type"_s, "recordingStopped"}, {u"error"_s, "3"}}) << "";
        QTest::newRow("error with a numeric message is dropped")
            << map({{u"type"_s, "error"}, {u"message"_s, 404}}) << "";
        QTest::newRow("error with message") << map({{u"type"_s, "error"}, {u"message"_s, "相机被占用"}})
                                            << u"error 相机被占用"_s;
        // The message is optional and has a default text, unlike a message of the wrong kind,
        // which drops the event.
        QTest::newRow("error without message") << map({{u"type"_s, "error"}}) << u"error 未知错误"_s;
        QTest::newRow("corners: 8 integers")
            << map({{u"type"_s, "documentCorners"}, {u"found"_s, true},
                    {u"corners"_s, ChannelList{0, 0, 1, 0, 1, 1, 0, 1}}})
            << "corners found 0,0,1,0,1,1,0,1";
        // Ten elements come in. The text and the null are skipped and the eight numbers keep their
        // order, so the list still makes four corner points.
        QTest::newRow("corners: other elements skipped")
            << map({{u"type"_s, "documentCorners"}, {u"found"_s, true},
                    {u"corners"_s, ChannelList{0.1, "x", 0.2, 0.9, nullptr, 0.2, 0.9, 0.8, 0.1, 0.8}}})
            << "corners found 0.1,0.2,0.9,0.2,0.9,0.8,0.1,0.8";
        // Four corners need eight numbers. With six, the event is turned into "not found" although
        // its flag says true.
        QTest::newRow("corners: 6 numbers")
            << map({{u"type"_s, "documentCorners"}, {u"found"_s, true}, {u"corners"_s, ChannelList{0, 0, 1, 0, 1, 1}}})
            << "corners not found";
        // The list is complete, but the flag decides: the corners must be emptied too, otherwise
        // showEvent() would answer "corners not found but kept".
        QTest::newRow("corners: found false")
            << map({{u"type"_s, "documentCorners"}, {u"found"_s, false},
                    {u"corners"_s, ChannelList{0, 0, 1, 0, 1, 1, 0, 1}}})
            << "corners not found";
        // Only the boolean true counts as found. The number 1 is not an error here, it simply
        // means not found.
        QTest::newRow("corners: found as 1")
            << map({{u"type"_s, "documentCorners"}, {u"found"_s, 1}, {u"corners"_s, ChannelList{0, 0, 1, 0, 1, 1, 0, 1}}})
            << "corners not found";
        QTest::newRow("corners: no list") << map({{u"type"_s, "documentCorners"}, {u"found"_s, true}})
                                          << "corners not found";
        QTest::newRow("unknown type") << map({{u"type"_s, "zoomChanged"}, {u"ratio"_s, 2}}) << "";
        QTest::newRow("no type") << map({{u"message"_s, "x"}}) << "";
        QTest::newRow("not a map") << ChannelValue(u"recordingStopped"_s) << "";
    }
    // Each event travels the whole way: channel, bus, controller.
    void eventDecoding()
    {
        QFETCH(ChannelValue, event);
        QFETCH(QString, decoded);
        CameraWorld world;
        Listener listener(world.app.get());
        // The controller subscribes during initialize(). Without this call the listener would hear
        // nothing, and the rows that expect an empty text would pass for the wrong reason.
        QCoro::waitFor(listener.controller.initialize({}));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The expected warning has to be announced before the event is sent, and Qt Test fails the
        // row if it never appears. The branch is chosen by the row's tag, so a renamed row needs
        // the same change here.
        if (tag.startsWith(u"stopped with error as text"_s))
            QTest::ignoreMessage(QtWarningMsg, "[Camera] recordingStopped 数据格式错误: 字段 error 应为数字");
        if (tag.startsWith(u"error with a numeric message"_s))
            QTest::ignoreMessage(QtWarningMsg, "[Camera] error 数据格式错误: 字段 message 应为文本");
        world.channel.send(event);
        deliverEvents();
        // Several events would be joined with "|", so an event delivered twice fails the
        // comparison as well.
        QCOMPARE(listener.heard.join(u'|'), decoded);
    }

    void everyLiveControllerHearsEachEvent()
    {
        CameraWorld world;
        Listener a(world.app.get());
        Listener b(world.app.get());
        Listener disposed(world.app.get());
        Listener never(world.app.get()); // not initialised: not subscribed
        for (Listener* l : {&a, &b, &disposed}) {
            QCoro::waitFor(l->controller.initialize({}));
            QCoro::waitFor(l->controller.initialize({})); // a restart keeps one subscription
        }
        QCoro::waitFor(disposed.controller.dispose());
        {
            // This listener is subscribed when its scope ends, without dispose() being called. The
            // event sent afterwards must not be passed to the destroyed controller, so destruction
            // alone has to end the subscription.
            Listener gone(world.app.get());
            QCoro::waitFor(gone.controller.initialize({}));
        }
        world.channel.send(kStoppedEvent);
        // Not within the sender's call: after the current turn.
        QVERIFY(a.heard.isEmpty());
        deliverEvents();
        // One entry is expected although both controllers were initialised twice. A second
        // subscription would put the same text in the list again.
        const QStringList once{u"stopped path=/v/VID_1.mp4 error=0"_s};
        QCOMPARE(a.heard, once);
        QCOMPARE(b.heard, once);
        QVERIFY(disposed.heard.isEmpty());
        QVERIFY(never.heard.isEmpty());
        QVERIFY(!disposed.controller.isSubscribed());
    }

    void eventsBeforeTheFirstStartReachNobody()
    {
        CameraWorld world;
        Listener a(world.app.get());
        world.channel.send(kStoppedEvent);
        deliverEvents();
        // Neither building a controller nor sending an event creates the bus, so the event above
        // had nowhere to wait.
        QVERIFY(!NativeCameraBridge::of(*world.app).hasEventBus());
        QCoro::waitFor(a.controller.initialize({}));
        // A second turn of delivery after subscribing shows that the early event was not stored
        // and replayed to the late subscriber.
        deliverEvents();
        QVERIFY(a.heard.isEmpty());
        // An event sent after the start does arrive, which rules out that the silence above came
        // from a dead connection.
        world.channel.send(ChannelMap{{u"type"_s, "error"}, {u"message"_s, "断开"}});
        deliverEvents();
        QCOMPARE(a.heard, QStringList{u"error 断开"_s});
    }

    // A failed start still listens: the native side may report why.
    void aFailedStartStillSubscribes()
    {
        CameraWorld world;
        world.channel.fail(u"initialize"_s, u"没有权限"_s);
        NativeCameraController c(world.app.get()); // no onEvent: events are dropped quietly
        const auto out = testsupport::outcomeOf(c.initialize({}));
        QCOMPARE(errorText(out.error), u"没有权限"_s);
        QVERIFY(c.isSubscribed());
        // No check follows on purpose of the event itself: with no callback set, the test passes
        // by getting through the delivery.
        world.channel.send(kStoppedEvent);
        deliverEvents();
    }

    void disposeReleasesOnce()
    {
        CameraWorld world;
        // Gives the controller a texture, so that the check after dispose() has an id to see
        // removed.
        world.channel.answer(u"initialize"_s, ChannelMap{{u"textureId"_s, 9}});
        NativeCameraController c(world.app.get());
        QCoro::waitFor(c.initialize({}));
        world.channel.fail(u"dispose"_s, u"已释放"_s); // ignored
        QVERIFY(testsupport::outcomeOf(c.dispose()).done);
        QVERIFY(testsupport::outcomeOf(c.dispose()).done);
        // Both calls finished normally, yet only one message went out. The second dispose()
        // returns on its own, and the failure of the first did not make it try again.
        QCOMPARE(world.channel.count(u"dispose"_s), 1);
        QVERIFY(c.isDisposed());
        QVERIFY(!c.textureId());
        QVERIFY(!c.isSubscribed());

        // The three guarded calls answer none without asking; the others still ask.
        const qsizetype before = world.channel.calls.size();
        QVERIFY(!QCoro::waitFor(c.updateWatermark({CameraWatermarkLine(u"x"_s, false)})));
        QVERIFY(!QCoro::waitFor(c.getWatermarkRect()));
        QVERIFY(!QCoro::waitFor(c.getZoomInfo()));
        QCOMPARE(world.channel.calls.size(), before);
        // takePhoto() is not among the guarded calls, so it reaches the channel even after
        // dispose().
        QCoro::waitFor(c.takePhoto(u"/c/IMG.jpg"_s));
        QCOMPARE(world.channel.count(u"takePhoto"_s), 1);
    }

    // A reply that comes after the page let its controller go lands nowhere.
    void aLateReplyAfterTheControllerIsGone()
    {
        CameraWorld world;
        // A held method keeps its calls waiting until release(). This opens the gap in which the
        // controller can be destroyed between the request and its reply.
        world.channel.hold(u"initialize"_s);
        world.channel.answer(u"initialize"_s, ChannelMap{{u"textureId"_s, 1}});
        auto c = std::make_unique<NativeCameraController>(world.app.get());
        auto task = c->initialize({});
        // A QCoro task starts running when it is created, so the request is already waiting here,
        // before anyone has awaited the task.
        QCOMPARE(world.channel.waiting(u"initialize"_s), 1);
        // The coroutine is suspended inside initialize() while its controller dies. When it
        // resumes it must not store the id in the controller's members, which no longer exist.
        c.reset();
        world.channel.release(u"initialize"_s);
        // The task still has to finish normally, since whoever awaits it would otherwise hang or
        // get an error for a page that has merely closed.
        QVERIFY(testsupport::outcomeOf(std::move(task)).done);
        world.channel.send(kStoppedEvent);
        deliverEvents();
    }

    // The test camera: calls of two held methods let go in one turn each answer once.
    void heldCallsReleasedTogether()
    {
        FakeCameraChannel channel;
        channel.hold(u"startRecording"_s);
        channel.hold(u"shrinkImage"_s);
        // Only shrinkImage is given an answer. startRecording has to complete with whatever the
        // channel replies by default, so the two calls cannot be mistaken for each other.
        channel.answer(u"shrinkImage"_s, ChannelMap{{u"ok"_s, true}});
        auto start = channel.invokeMethod(u"startRecording"_s, ChannelValue());
        auto shrink = channel.invokeMethod(u"shrinkImage"_s, ChannelValue());
        QCOMPARE(channel.waiting(u"startRecording"_s) + channel.waiting(u"shrinkImage"_s), 2);
        // No event loop turn lies between the two releases, so the second one must not lose or
        // repeat the reply that the first has set off.
        channel.release(u"startRecording"_s);
        channel.release(u"shrinkImage"_s);
        QVERIFY(testsupport::outcomeOf(std::move(start)).value);
        const auto shrunk = testsupport::outcomeOf(std::move(shrink));
        QVERIFY(shrunk.value);
        QCOMPARE(*shrunk.value, ChannelValue(ChannelMap{{u"ok"_s, true}}));
        QCOMPARE(channel.waiting(u"startRecording"_s) + channel.waiting(u"shrinkImage"_s), 0);
    }

    void preview()
    {
        CameraWorld world;
        NativeCameraController c(world.app.get());
        // The image is 8 by 6 and the view below 40 by 30, both 4:3, so the picture can fill the
        // view without borders and the pixel at 20,15 lies in its middle.
        QImage green(8, 6, QImage::Format_RGB32);
        green.fill(Qt::green);
        world.channel.textures.insert(5, green);

        // Without a texture the preview is an empty widget that still claims its space in a
        // layout. The caller owns the returned widget, and these pointers are declared after the
        // controller, so the widgets are destroyed first.
        std::unique_ptr<QWidget> empty(c.buildPreview());
        QCOMPARE(empty->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QVERIFY(empty->children().isEmpty());

        world.channel.answer(u"initialize"_s, ChannelMap{{u"textureId"_s, 5}});
        QCoro::waitFor(c.initialize({}));
        std::unique_ptr<QWidget> view(c.buildPreview());
        // The widget is in no layout, so it needs an explicit size before grab() can paint it at
        // known coordinates.
        view->resize(40, 30);
        QCOMPARE(view->grab().toImage().pixelColor(20, 15), QColor(Qt::green));
        // The copy shares its pixels with green until fill() detaches it, so neither green nor the
        // image stored as texture 5 changes here.
        QImage red(green);
        red.fill(Qt::red);
        // The new frame has to appear in the view that already exists: the same widget is grabbed
        // again without another buildPreview().
        world.channel.showFrame(5, red);
        QCOMPARE(view->grab().toImage().pixelColor(20, 15), QColor(Qt::red));

        // Once the id is cleared, buildPreview() falls back to the placeholder, recognised here by
        // its object name.
        c.clearTextureId();
        std::unique_ptr<QWidget> cleared(c.buildPreview());
        QCOMPARE(cleared->objectName(), empty->objectName());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
// Without it the class's meta-object code would not be linked in.
VARDELO_TEST_MAIN(NativeCameraTest)
#include "native_camera_test.moc"
