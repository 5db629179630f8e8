// Pictures the user picks from disk are checked before anything is sent: too large ones are
// refused before they are read, and what is not a whole picture of a photo format (an empty
// file, a cut-off JPEG, a PNG that claims thirty thousand pixels a side, an SVG drawing) is
// refused as "不是有效的图片". Both ways a form picks: several photos for a form's photo
// section, and one image file for a form that uploads it itself.
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"

#include "services/app_context.h"
#include "theme/app_theme.h"
#include "widgets/media_picker.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

namespace {

quint32 pngCrc(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray beBytes(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

QByteArray pngChunkOf(const QByteArray& type, const QByteArray& data)
{
    return beBytes(quint32(data.size())) + type + data + beBytes(pngCrc(type + data));
}

// A valid PNG of `edge` × `edge` black pixels (one bit each): about a hundred kilobytes on disk.
QByteArray bombPngOf(int edge)
{
    QByteArray header = beBytes(quint32(edge)) + beBytes(quint32(edge));
    header += QByteArray("\x01\x00\x00\x00\x00", 5); // 1 bit, grey, deflate, no filter, no interlace
    const QByteArray rows(qsizetype(edge) * (1 + (edge + 7) / 8), '\0');
    const QByteArray zlib = qCompress(rows, 9).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunkOf("IHDR", header) + pngChunkOf("IDAT", zlib)
           + pngChunkOf("IEND", {});
}

QByteArray noisyJpegBytes()
{
    QImage image(400, 300, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return out;
}

FakeResponse answerPickedUpload(const FakeRequest& request)
{
    return FakeResponse::json(
        QStringLiteral("{\"code\":200,\"msg\":\"ok\",\"data\":{\"url\":\"/uploads/%1\"}}").arg(request.uploadFileName()).toUtf8());
}

using WritePicture = std::function<void(const QString& path)>;

WritePicture pictureBytes(const QByteArray& content)
{
    return [content](const QString& path) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
}

} // namespace

Q_DECLARE_METATYPE(WritePicture)

class PickedPicturesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QTemporaryDir data;
    FakeServer server;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<QWidget> page;

    SnackBarQueue* snacks() { return OverlayHost::of(page.get())->snackBars(); }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }
    void init()
    {
        server.clearRoutes();
        server.clearRequests();
        server.onHandler("POST", QStringLiteral("/api/upload/single"), answerPickedUpload);
        AppContext::Options options;
        options.apiHost = server.origin();
        options.dataDir = data.path();
        app = std::make_unique<AppContext>(options);
        page = std::make_unique<QWidget>();
        page->resize(480, 800);
        page->show();
        platform.filePicker.answers.clear();
    }
    void cleanup()
    {
        page.reset();
        app.reset();
    }

    void pickedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<WritePicture>("write");
        QTest::addColumn<QString>("refusal"); // empty: accepted and uploaded

        const QString invalid = QStringLiteral("不是有效的图片");
        const QByteArray jpeg = noisyJpegBytes();
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                               "<rect width=\"64\" height=\"64\" fill=\"red\"/></svg>";
        for (const bool several : {true, false}) {
            const char* way = several ? "several" : "one";
            QTest::addRow("0 bytes, %s", way) << QStringLiteral("empty.jpg") << pictureBytes({}) << invalid;
            QTest::addRow("over the limit, %s", way)
                << QStringLiteral("huge.jpg")
                << WritePicture([](const QString& path) {
                       QFile f(path);
                       QVERIFY(f.open(QIODevice::WriteOnly));
                       QVERIFY(f.resize(MediaPicker::kMaxBytes + 1));
                   })
                << QStringLiteral("照片 huge.jpg 超过50MB，已跳过");
            QTest::addRow("truncated, %s", way) << QStringLiteral("cut.jpg") << pictureBytes(jpeg.left(jpeg.size() * 3 / 5))
                                                << invalid;
            QTest::addRow("decompression bomb, %s", way) << QStringLiteral("bomb.png") << pictureBytes(bombPngOf(30000))
                                                         << invalid;
            QTest::addRow("svg, %s", way) << QStringLiteral("drawing.svg") << pictureBytes(svg) << invalid;
            QTest::addRow("good jpeg, %s", way) << QStringLiteral("good.jpg") << pictureBytes(jpeg) << QString();
        }
    }
    void pickedFiles()
    {
        QFETCH(QString, name);
        QFETCH(WritePicture, write);
        QFETCH(QString, refusal);
        const QString path = dir.filePath(name);
        write(path);
        if (QTest::currentTestFailed())
            return;
        platform.filePicker.answers << QList<FilePicker::Picked>{
            FilePicker::Picked{path, name, QFileInfo(path).size()}};

        if (QByteArray(QTest::currentDataTag()).endsWith("several")) {
            // A form's photo section: the refused file is skipped with its message.
            QStringList references;
            MediaPicker picker(page.get(), MediaPickerEnv{app.get(), &platform.filePicker},
                               [&](QStringList photos, QStringList) { references = photos; }, 0);
            QCoro::waitFor(picker.openPhotos());
            if (refusal.isEmpty()) {
                QCOMPARE(references, QStringList{QStringLiteral("/uploads/good.jpg")});
                QVERIFY(!snacks()->current());
            } else {
                QVERIFY(references.isEmpty());
                QCOMPARE(snacks()->currentText(), refusal);
            }
        } else {
            // A form that uploads the one file itself gets it refused, with the text to show.
            const std::optional<MediaPicker::PreparedPhoto> prepared =
                QCoro::waitFor(MediaPicker::pickImageFile(&platform.filePicker, MediaPicker::kCameraMaxWidth,
                                                          MediaPicker::kCameraQuality));
            QVERIFY(prepared);
            QCOMPARE(prepared->ok, refusal.isEmpty());
            QCOMPARE(prepared->error, refusal);
            if (refusal.isEmpty()) {
                QCOMPARE(prepared->name, name);
                QVERIFY(!QImage::fromData(prepared->bytes).isNull());
            }
        }
        const int uploads = server.count("POST", QStringLiteral("/api/upload/single"));
        QCOMPARE(uploads, refusal.isEmpty() && QByteArray(QTest::currentDataTag()).endsWith("several") ? 1 : 0);
    }
};

VARDELO_TEST_MAIN(PickedPicturesTest)
#include "picked_pictures_test.moc"
