// Without a native camera (the desktop) every camera call fails cleanly, with the text the
// capture page shows after "相机启动失败：".
#include "camera/camera_helpers.h"
#include "core/app_error.h"
#include "native_camera/native_camera.h"
#include "native_camera/native_tools.h"
#include "support/test_main.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;

// Checks what the camera API answers when a context has only the desktop channel: calls finish
// with one fixed error text, while an empty probe and a dispose still succeed. The first test
// settles which channel a context hands out, and the second drives a controller and the static
// tools through such a context. Failures are collected as outcomes, so they can be compared as
// values instead of ending the test.
class DesktopCameraTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contextAnswersThePlatformsChannelOrNone()
    {
        CameraWorld withCamera;
        QCOMPARE(&withCamera.app->cameraChannel(), static_cast<CameraChannel*>(&withCamera.channel));
        CameraWorld desktop(false);
        QVERIFY(dynamic_cast<DesktopCameraChannel*>(&desktop.app->cameraChannel()));
        // Only the data directory is set, so the context has to fall back to the desktop channel
        // by itself.
        AppContext::Options bare;
        bare.dataDir = desktop.dir.filePath(u"bare"_s);
        AppContext noPlatform(bare);
        QVERIFY(dynamic_cast<DesktopCameraChannel*>(&noPlatform.cameraChannel()));
    }

    void everyCallFails()
    {
        CameraWorld world(false);
        AppContext* app = world.app.get();
        NativeCameraController c(app);
        QStringList heard;
        c.setOnEvent([&](const NativeCameraEvent&) { heard << u"event"_s; });

        const auto started = testsupport::outcomeOf(c.initialize({}));
        QVERIFY(started.error);
        QCOMPARE(errorText(started.error), u"当前环境没有相机"_s);
        QVERIFY(!c.textureId());
        std::unique_ptr<QWidget> preview(c.buildPreview());
        QCOMPARE(preview->objectName(), u"cameraPreviewEmpty"_s);

        const auto photo = testsupport::outcomeOf(c.takePhoto(u"/c/IMG.jpg"_s));
        QCOMPARE(errorText(photo.error), u"当前环境没有相机"_s);
        QCOMPARE(errorText(testsupport::outcomeOf(c.startRecording(u"/c/VID.mp4"_s)).error), u"当前环境没有相机"_s);
        QCOMPARE(errorText(testsupport::outcomeOf(c.getZoomInfo()).error), u"当前环境没有相机"_s);

        // Here the missing camera shows as a false result; an exception would escape waitFor and
        // fail the test.
        QVERIFY(!QCoro::waitFor(NativeImageTools::shrinkInPlace(app, u"/c/IMG.jpg"_s)));
        const auto probed = testsupport::outcomeOf(
            NativeVideoProbe::probe(app, {VideoProbeTarget(u"/v/a.mp4"_s, u"/t/a.jpg"_s)}));
        QCOMPARE(errorText(probed.error), u"当前环境没有相机"_s);
        // With no targets the same probe succeeds with an empty list.
        QVERIFY(QCoro::waitFor(NativeVideoProbe::probe(app, {})).isEmpty());
        QCOMPARE(errorText(testsupport::outcomeOf(NativeVideoComposer::compose(app, {})).error),
                 u"当前环境没有相机"_s);

        QVERIFY(testsupport::outcomeOf(c.dispose()).done);
        QVERIFY(c.isDisposed());
        // Runs pending events first, so that an event queued by an earlier call would be heard
        // before the check.
        deliverEvents();
        QVERIFY(heard.isEmpty());
    }
};

VARDELO_TEST_MAIN(DesktopCameraTest)
#include "desktop_camera_test.moc"
