#include "support/fake_platform.h"
#include "support/test_main.h"

#include "core/clock.h"
#include "utils/photo_watermark.h"
#include "widgets/media_picker.h"

#include <QTemporaryDir>

namespace {

QString writeJpeg(const QTemporaryDir& dir, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString path = dir.filePath(name);
    image.save(path, "JPEG", 90);
    return path;
}

} // namespace

class MediaPickerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void init()
    {
        PhotoWatermark::resetCache();
        Clock::setNow(QDateTime(QDate(2024, 5, 1), QTime(8, 30, 5)));
    }
    void cleanup() { Clock::reset(); }

    void uploadName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows path") << QStringLiteral("C:\\Users\\li\\IMG_1.JPG") << QStringLiteral(".jpg") << QStringLiteral("IMG_1.JPG");
        QTest::newRow("posix path") << QStringLiteral("/home/li/Pictures/site.png") << QStringLiteral(".jpg") << QStringLiteral("site.png");
        QTest::newRow("photo without extension") << QStringLiteral("/home/li/pump") << QStringLiteral(".jpg") << QStringLiteral("pump.jpg");
        QTest::newRow("video without extension") << QStringLiteral("/home/li/clip") << QStringLiteral(".mp4") << QStringLiteral("clip.mp4");
        QTest::newRow("dot only in a folder") << QStringLiteral("/home/li.wang/pump") << QStringLiteral(".jpg") << QStringLiteral("pump.jpg");
        QTest::newRow("bare name") << QStringLiteral("a.jpeg") << QStringLiteral(".jpg") << QStringLiteral("a.jpeg");
    }
    void uploadName()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, name);
        QCOMPARE(MediaPicker::uploadName(path, extension), name);
    }

    void cameraPhotoIsWatermarkedAndNamed()
    {
        FakeFilePicker picker;
        picker.cameraPhoto = FilePicker::Picked{writeJpeg(dir, QStringLiteral("shot.jpg"), QSize(2000, 1500)), QStringLiteral("shot.jpg"), 0};
        FakeGeolocation geo;
        geo.position = Geolocation::Position{30.59, 114.31, 25.0, {}};
        const auto photo = QCoro::waitFor(MediaPicker::openCameraSingle(&picker, &geo));
        QVERIFY(photo);
        QCOMPARE(photo->name, QStringLiteral("camera_20240501_083005_000.jpg"));
        QCOMPARE(photo->mimeType, QStringLiteral("image/jpeg"));
        const QImage image = QImage::fromData(photo->bytes, "JPEG");
        QCOMPARE(image.size(), QSize(960, 720));
        // Three lines of watermark: a band of 100 rows at the bottom.
        QVERIFY(qGray(image.pixel(955, 715)) < 120);
        QVERIFY(qGray(image.pixel(955, 625)) < 120);
        QVERIFY(qGray(image.pixel(955, 610)) > 240);
        QCOMPARE(geo.calls, 1);
    }

    void cameraFailuresGiveNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("log");
        QTest::newRow("no camera") << 0 << QStringLiteral("openCameraSingle: 相机不可用");
        QTest::newRow("cancelled") << 1 << QString();
        QTest::newRow("unreadable photo") << 2 << QStringLiteral("openCameraSingle: 无法读取照片 /nonexistent/x.jpg");
    }
    void cameraFailuresGiveNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, log);
        FakeFilePicker picker;
        if (kind == 1)
            picker.cameraPhoto = FilePicker::Picked{};
        if (kind == 2)
            picker.cameraPhoto = FilePicker::Picked{QStringLiteral("/nonexistent/x.jpg"), QStringLiteral("x.jpg"), 0};
        FakeGeolocation geo;
        if (!log.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, qPrintable(log));
        QVERIFY(!QCoro::waitFor(MediaPicker::openCameraSingle(&picker, &geo)));
    }
};

VARDELO_TEST_MAIN(MediaPickerTest)
#include "media_picker_test.moc"
