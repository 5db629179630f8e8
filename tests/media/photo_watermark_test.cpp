/*
 * Exercises PhotoWatermark on pictures made in memory: burning text into a JPEG, decoding to
 * pixels, building the text and fetching the position that goes into it. The burn tests encode a
 * plain photo, wait for the coroutine and measure the decoded result, with a few grey levels or
 * rows of slack because JPEG is lossy. The clock is set and the location cache replaced before
 * each test, so the caching tests can age a position by advancing the clock between fetches.
 */
#include "support/fake_platform.h"
#include "support/test_main.h"

#include "core/clock.h"
#include "utils/photo_watermark.h"

#include <QBuffer>
#include <QImageWriter>
#include <cmath>
#include <limits>

namespace {

// Width and height are the stored size; the transformation is handed to the writer separately and
// does not swap them here.
QByteArray jpegOf(int width, int height, QColor color = Qt::white,
                  QImageIOHandler::Transformations transform = QImageIOHandler::TransformationNone)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setTransformation(transform);
    writer.write(image);
    return out;
}

QImage imageOf(const QByteArray& bytes)
{
    return QImage::fromData(bytes);
}

// Rows at the bottom of column x that are darker than the white photo.
int bandHeight(const QImage& image, int x)
{
    int rows = 0;
    // The limit of 180 lies about midway between the band's grey (102) and white (255). Counting
    // stops at the first lighter row, so x must be a column without white text.
    for (int y = image.height() - 1; y >= 0 && qGray(image.pixel(x, y)) < 180; --y)
        ++rows;
    return rows;
}

Geolocation::Position positionAt(double lat, double lon, std::optional<double> alt = std::nullopt)
{
    Geolocation::Position p;
    p.latitude = lat;
    p.longitude = lon;
    p.altitude = alt;
    return p;
}

} // namespace

class PhotoWatermarkTest : public QObject {
    Q_OBJECT
    // The positions fetched in one test, as a program context keeps them.
    std::shared_ptr<WatermarkLocationCache> locations;

private Q_SLOTS:
    void init()
    {
        // Runs before each data row too, so a position fetched in one row cannot answer for the
        // next and upset the call counts.
        locations = std::make_shared<WatermarkLocationCache>();
        Clock::setNow(QDateTime(QDate(2024, 5, 1), QTime(8, 30, 5)));
    }
    void cleanup() { Clock::reset(); }

    void outputSizeAndFont_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("outWidth");
        QTest::addColumn<int>("outHeight");
        QTest::addColumn<double>("font");
        // The longer side comes down to 960 and the other follows: 3000 × 960 / 4000 = 720. The
        // font is 2.4 % of the output height but at least 20, so 720 gives 17.28 and is raised to
        // 20.
        QTest::newRow("4000x3000") << 4000 << 3000 << 960 << 720 << 20.0;
        QTest::newRow("3000x4000") << 3000 << 4000 << 720 << 960 << 23.04;
        // Neither side exceeds 960, so the photo keeps its size and is not enlarged.
        QTest::newRow("within 960") << 800 << 600 << 800 << 600 << 20.0;
        QTest::newRow("600x3000") << 600 << 3000 << 192 << 960 << 23.04;
        // The width already fits, but the height sets the scale: 960 × 960 / 5000 = 184.32, which
        // ends as 184.
        QTest::newRow("tall, large font") << 960 << 5000 << 184 << 960 << 23.04;
    }
    void outputSizeAndFont()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, outWidth);
        QFETCH(int, outHeight);
        QFETCH(double, font);
        const QByteArray out = QCoro::waitFor(PhotoWatermark::burn(jpegOf(width, height), QStringLiteral("2024-05-01 08:30:05")));
        // These two bytes begin a JPEG stream.
        QVERIFY(out.startsWith("\xFF\xD8"));
        const QImage image = imageOf(out);
        QCOMPARE(image.size(), QSize(outWidth, outHeight));
        QVERIFY(qAbs(PhotoWatermark::fontSize(outHeight) - font) < 1e-9);
    }

    void fontSizeIsClamped()
    {
        // 2.4 % of 100 is 2.4, raised to 20; of 4000 it is 96, cut to 64; 2000 gives 48, between
        // the limits.
        QCOMPARE(PhotoWatermark::fontSize(100), 20.0);
        QCOMPARE(PhotoWatermark::fontSize(4000), 64.0);
        QVERIFY(qAbs(PhotoWatermark::fontSize(2000) - 48.0) < 1e-9);
    }

    void orientationStandsUpright()
    {
        // Stored landscape, recorded as turned a quarter: the photo comes out in portrait.
        const QByteArray turned = jpegOf(4000, 3000, Qt::white, QImageIOHandler::TransformationRotate90);
        if (QImage::fromData(turned).size() != QSize(3000, 4000))
            QSKIP("this Qt writes no orientation into JPEG files");
        const QImage image = imageOf(QCoro::waitFor(PhotoWatermark::burn(turned, QStringLiteral("x"))));
        // A burn that ignored the recorded turn would give 960 × 720 instead.
        QCOMPARE(image.size(), QSize(720, 960));
    }

    // One line: 1.3 × 20 + 2 × 11 = 48 rows; three lines 3 × 26 + 22 = 100 (font 20 at 720).
    void bandHoldsTheLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("band");
        QTest::newRow("time alone") << QStringLiteral("2024-05-01 08:30:05") << 48;
        QTest::newRow("three lines") << QStringLiteral("12.34°N 56.78°E\n2024-05-01 08:30:05\n海拔1200m") << 100;
        // Five lines would need 5 × 26 + 22 = 152 rows; a band of 100 shows that it stops growing
        // after the third.
        QTest::newRow("at most three lines") << QStringLiteral("a\nb\nc\nd\ne") << 100;
    }
    void bandHoldsTheLines()
    {
        QFETCH(QString, text);
        QFETCH(int, band);
        const QImage image = imageOf(QCoro::waitFor(PhotoWatermark::burn(jpegOf(4000, 3000), text)));
        QCOMPARE(image.size(), QSize(960, 720));
        // Right edge: outside the text, only the band darkens it.
        QVERIFY2(qAbs(bandHeight(image, 955) - band) <= 2, qPrintable(QString::number(bandHeight(image, 955))));
        // Black at 60 % over white leaves 40 %.
        QVERIFY(qAbs(qGray(image.pixel(955, 715)) - 102) <= 6);
        // Six rows above the expected edge the photo must still be white; the gap covers the two
        // rows of slack and JPEG ringing.
        QVERIFY(qGray(image.pixel(955, 720 - band - 6)) > 245);
        // Some white text inside the band, beginning 16 px from the left.
        bool textSeen = false;
        // The band alone is about 102, so a grey above 200 in here comes from the lettering.
        for (int y = 720 - band; y < 720 && !textSeen; ++y)
            for (int x = 16; x < 300 && !textSeen; ++x)
                textSeen = qGray(image.pixel(x, y)) > 200;
        QVERIFY(textSeen);
        // The left margin stays dark. It is checked up to 12 px, not 16, so that blur around the
        // first letters does not count.
        for (int y = 720 - band; y < 720; ++y)
            for (int x = 0; x < 12; ++x)
                QVERIFY(qGray(image.pixel(x, y)) < 140);
        // Reached only when the checks above passed. The replacement touches the file name alone,
        // not the directory: "time alone" becomes watermark_time_alone.png.
        image.save(testsupport::outputDir() + QStringLiteral("/watermark_%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
    }

    void notAnImageComesBackUnchanged()
    {
        // Input that cannot be decoded is handed back byte for byte, and empty input stays empty,
        // so the caller gets its own data instead of an error.
        const QByteArray junk("not an image at all");
        QCOMPARE(QCoro::waitFor(PhotoWatermark::burn(junk, QStringLiteral("x"))), junk);
        QCOMPARE(QCoro::waitFor(PhotoWatermark::burn(QByteArray(), QStringLiteral("x"))), QByteArray());
    }

    void pixelsRoundTrip()
    {
        // 2 × 2 pixels of four bytes need 16, so a buffer of 10 must give a null image.
        QVERIFY(PhotoWatermark::decodeFromPixels(QByteArray(10, 0), 2, 2).isNull());
        // A width of 0 is how the worker reports data it could not decode.
        QCOMPARE(PhotoWatermark::decodeWorker("junk").width, 0);
        const PhotoWatermark::Pixels p = PhotoWatermark::decodeWorker(jpegOf(20, 10, Qt::red));
        QCOMPARE(p.width, 20);
        // Rows are packed without padding: 20 × 10 × 4 = 800 bytes, in the order red, green, blue,
        // alpha.
        QCOMPARE(p.rgba.size(), 20 * 10 * 4);
        QVERIFY(uchar(p.rgba[0]) > 240 && uchar(p.rgba[1]) < 15 && uchar(p.rgba[3]) == 255);
    }

    void buildText_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("alt");
        QTest::addColumn<QString>("text");
        const QString t = QStringLiteral("2024-05-01 08:30:05");
        // The altitude is a plain double, so NaN stands for "none".
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Coordinates round to two decimals and the altitude to whole metres, 1199.5 becoming
        // 1200; its line comes after the time.
        QTest::newRow("north east, altitude") << 12.344 << 56.776 << 1199.5 << (QStringLiteral("12.34°N 56.78°E\n") + t + QStringLiteral("\n海拔1200m"));
        // The sign turns into the letter and the number is printed without it. An altitude of 0
        // gets no line.
        QTest::newRow("south west") << -12.345678 << -0.5 << 0.0 << (QStringLiteral("12.35°S 0.50°W\n") + t);
        // A negative altitude is left out as well.
        QTest::newRow("zero is north and east") << 0.0 << 0.0 << -3.0 << (QStringLiteral("0.00°N 0.00°E\n") + t);
        QTest::newRow("no altitude") << 30.0 << 120.0 << nan << (QStringLiteral("30.00°N 120.00°E\n") + t);
        QTest::newRow("infinite altitude") << 30.0 << 120.0 << std::numeric_limits<double>::infinity() << (QStringLiteral("30.00°N 120.00°E\n") + t);
        QTest::newRow("half metre rounds up") << 1.0 << 2.0 << 0.5 << (QStringLiteral("1.00°N 2.00°E\n") + t + QStringLiteral("\n海拔1m"));
    }
    void buildText()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, alt);
        QFETCH(QString, text);
        QCOMPARE(PhotoWatermark::buildText(Clock::now(), WatermarkLocation{lat, lon, alt}), text);
    }

    void buildTextWithoutLocation()
    {
        QCOMPARE(PhotoWatermark::buildText(Clock::now(), std::nullopt), QStringLiteral("2024-05-01 08:30:05"));
    }

    void positionIsCachedForTenWholeMinutes()
    {
        FakeGeolocation geo;
        geo.position = positionAt(30.5, 114.3, 25.0);
        auto first = QCoro::waitFor(PhotoWatermark::fetchLocation(&geo, locations));
        QVERIFY(first);
        QCOMPARE(first->latitude, 30.5);
        QCOMPARE(first->altitude, 25.0);
        QCOMPARE(geo.calls, 1);

        // A different position tells a cached answer from a new one. The clock then stands at
        // 599,999 ms, one short of ten minutes.
        geo.position = positionAt(1, 2);
        Clock::advance(9 * 60000 + 59999);
        QCOMPARE(QCoro::waitFor(PhotoWatermark::fetchLocation(&geo, locations))->latitude, 30.5);
        QCOMPARE(geo.calls, 1);

        // At exactly 600,000 ms the entry has expired, and the geolocator is asked again.
        Clock::advance(1);
        QCOMPARE(QCoro::waitFor(PhotoWatermark::fetchLocation(&geo, locations))->latitude, 1.0);
        QCOMPARE(geo.calls, 2);
        // A position without altitude arrives as NaN, which buildText leaves out.
        QVERIFY(std::isnan(QCoro::waitFor(PhotoWatermark::fetchLocation(&geo, locations))->altitude));
    }

    void noPermissionOrFixGivesNothing_data()
    {
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("fix");
        QTest::newRow("denied") << int(Geolocation::Permission::Denied) << true;
        QTest::newRow("denied for ever") << int(Geolocation::Permission::DeniedForever) << true;
        QTest::newRow("no fix in time") << int(Geolocation::Permission::Always) << false;
    }
    void noPermissionOrFixGivesNothing()
    {
        QFETCH(int, permission);
        QFETCH(bool, fix);
        FakeGeolocation geo;
        geo.permission = Geolocation::Permission(permission);
        if (fix)
            geo.position = positionAt(1, 2);
        QVERIFY(!QCoro::waitFor(PhotoWatermark::fetchLocation(&geo, locations)));
        // Without permission no position is requested, though one is ready; with permission the
        // single request is made and yields nothing.
        QCOMPARE(geo.calls, fix ? 0 : 1);
        QVERIFY(!QCoro::waitFor(PhotoWatermark::fetchLocation(nullptr, locations)));
    }

    void failedFetchKeepsTheCachedPosition()
    {
        FakeGeolocation geo;
        geo.position = positionAt(10, 20);
        QVERIFY(QCoro::waitFor(PhotoWatermark::fetchLocation(&geo, locations)));
        // Past the ten minutes, so the next fetch has to ask and meets the missing fix.
        Clock::advance(11 * 60000);
        geo.position.reset();
        QVERIFY(!QCoro::waitFor(PhotoWatermark::fetchLocation(&geo, locations)));
        // The old position's time stands: it is stale and not handed out again.
        geo.position = positionAt(11, 21);
        QCOMPARE(QCoro::waitFor(PhotoWatermark::fetchLocation(&geo, locations))->latitude, 11.0);
    }
};

VARDELO_TEST_MAIN(PhotoWatermarkTest)
#include "photo_watermark_test.moc"
