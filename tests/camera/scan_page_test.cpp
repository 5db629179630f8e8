// The scanned-page pipeline: orientation, straightening or the guide frame, size limit,
// enhancement and JPEG.
#include "camera/camera_helpers.h"
#include "features/camera/services/scan_pdf_service.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QCoro/QCoroTask>

using Corners = std::optional<QList<double>>;
using namespace Qt::StringLiterals;

// Photo bytes go into processPage and JPEG bytes, or nothing, come out; the results are decoded
// again to look at size and colour. The arguments after the bytes are the corners, whether to
// crop, whether to enhance and the longest side allowed. Two tests also take the route through
// processInWorker, which wraps the same arguments in a ScanJob. The enhancement is tested apart on
// a raw image as well, where no JPEG loss blurs the numbers.
class ScanPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With crop on, valid corners straighten the page, and missing or rejected ones fall back to
    // the guide frame. With crop off, just the size limit applies.
    void sizes_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<Corners>("corners");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<QSize>("expected");
        const Corners inset = scanCorners(0.1, 0.1, 0.9, 0.9);
        // Valid corners are passed although crop is off, to show that they are then ignored. The
        // longer side sets the scale: 2200 / 4000 = 0.55, and 3000 x 0.55 = 1650.
        QTest::newRow("crop off: size limit only") << QSize(4000, 3000) << inset << false << 2200 << QSize(2200, 1650);
        // 333 x 1000 / 1001 = 332.67 must round to 333. QSize::scaled with Qt::KeepAspectRatio
        // would truncate it to 332.
        QTest::newRow("exact size, not a kept-aspect box") << QSize(1001, 333) << Corners() << false << 1000
                                                           << QSize(1000, 333);
        // Both sides are below the limit, and a small photo is not enlarged to meet it.
        QTest::newRow("fits: unchanged") << QSize(300, 200) << Corners() << false << 1000 << QSize(300, 200);
        // Frame (80, 44)..(920, 756).
        QTest::newRow("no corners: frame") << QSize(1000, 800) << Corners() << true << 2200 << QSize(840, 712);
        // A malformed list does not fail the page: it gives the same cut as having no corners.
        QTest::newRow("six numbers: frame") << QSize(1000, 800) << Corners(QList<double>{0.1, 0.1, 0.9, 0.1, 0.9, 0.9})
                                            << true << 2200 << QSize(840, 712);
        QTest::newRow("whole-image corners: frame") << QSize(1000, 800) << Corners(scanCorners(0, 0, 1, 1)) << true
                                                    << 2200 << QSize(840, 712);
        // A photo this narrow is not cut to the frame but kept whole.
        QTest::newRow("12 pixels wide: whole") << QSize(12, 400) << Corners() << true << 2200 << QSize(12, 400);
        // Page 799.2 x 639.2: ratio 0.95, height 639.
        QTest::newRow("valid corners: straightened") << QSize(1000, 800) << inset << true << 1000 << QSize(607, 639);
    }
    void sizes()
    {
        QFETCH(QSize, source);
        QFETCH(Corners, corners);
        QFETCH(bool, crop);
        QFETCH(int, maxSide);
        QFETCH(QSize, expected);
        const std::optional<QByteArray> out =
            ScanPdfService::processPage(encodedImage(source, Qt::white, "png"), corners, crop, false, maxSide);
        // This has to come before the result is dereferenced, because QVERIFY leaves the test when
        // it fails.
        QVERIFY(out);
        QCOMPARE(QImage::fromData(*out).size(), expected);
        // FF D8 are the bytes a JPEG starts with: PNG input still comes out as JPEG.
        QVERIFY(out->startsWith("\xFF\xD8"));
    }

    // The guide frame of a 1000 x 800 photo is (80, 44)..(920, 756): a photo white inside it
    // and black outside gives a page white to its edges.
    void frameCutsExactly()
    {
        QImage photo(1000, 800, QImage::Format_RGB32);
        photo.fill(Qt::black);
        // The upper bounds are exclusive, so the white area is 920 - 80 = 840 wide and 756 - 44 =
        // 712 high, the size expected of the page.
        for (int y = 44; y < 756; ++y)
            for (int x = 80; x < 920; ++x)
                photo.setPixel(x, y, qRgb(255, 255, 255));
        // PNG is lossless, so the black and white border reaches processPage sharp to the pixel.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "png");
        const QImage page = QImage::fromData(*ScanPdfService::processPage(png, std::nullopt, true, false, 2200));
        QCOMPARE(page.size(), QSize(840, 712));
        // A frame off by one pixel would bring a black row or column into one of these edge
        // points. The limit of 240 instead of 255 leaves room for JPEG loss.
        for (const QPoint p : {QPoint(0, 0), QPoint(839, 0), QPoint(0, 711), QPoint(839, 711), QPoint(420, 0)})
            QVERIFY2(qGray(page.pixel(p)) > 240, qPrintable(u"%1,%2"_s.arg(p.x()).arg(p.y())));
    }

    // Through the whole pipeline an enhanced colour page comes out grey.
    void enhancedPageIsGrey()
    {
        const std::optional<QByteArray> out = ScanPdfService::processPage(
            encodedImage(QSize(64, 48), QColor(200, 100, 50), "png"), std::nullopt, false, true, 1000);
        QVERIFY(out);
        // The colour becomes grey 124 and then 133 in the enhancement. JPEG coding may shift it
        // slightly, hence the margin of 2 per channel.
        const QColor c = QImage::fromData(*out).pixelColor(30, 20);
        QVERIFY2(qAbs(c.red() - 133) <= 2 && qAbs(c.green() - 133) <= 2 && qAbs(c.blue() - 133) <= 2,
                 qPrintable(c.name()));
    }

    void undecodable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not an image at all");
        // The first 20 bytes still begin like a JPEG but hold no picture, so recognising the
        // format is not enough to succeed.
        QTest::newRow("cut-off JPEG") << encodedImage(QSize(64, 64)).left(20);
    }
    void undecodable()
    {
        QFETCH(QByteArray, bytes);
        // Bad input is reported by an empty result, both from the direct call and through the
        // worker. waitFor runs an event loop until the worker's coroutine has finished.
        QVERIFY(!ScanPdfService::processPage(bytes, std::nullopt, true, true, 1000));
        QVERIFY(!QCoro::waitFor(ScanPdfService::processInWorker(ScanJob(bytes, std::nullopt, true, true, 1000))));
    }

    // Left half red, right half blue, tagged "rotate 90° clockwise": upright it is 20 x 40,
    // red on top.
    void orientationApplied()
    {
        const QByteArray bytes = fileBytes(testsupport::fixturePath(u"camera/exif_right_top.jpg"_s));
        // A fixture that cannot be read fails here, instead of looking like a page that could not
        // be processed.
        QVERIFY(!bytes.isEmpty());
        const std::optional<QByteArray> out =
            QCoro::waitFor(ScanPdfService::processInWorker(ScanJob(bytes, std::nullopt, false, false, 1000)));
        QVERIFY(out);
        const QImage image = QImage::fromData(*out);
        QCOMPARE(image.size(), QSize(20, 40));
        // The samples lie in the middle of the upper and lower halves, 15 pixels from the border
        // at y = 20, so JPEG colour bleeding cannot reach them. Swapped colours would mean a turn
        // the wrong way.
        QVERIFY(image.pixelColor(10, 5).red() > 200 && image.pixelColor(10, 5).blue() < 60);
        QVERIFY(image.pixelColor(10, 35).blue() > 200 && image.pixelColor(10, 35).red() < 60);
    }

    // Grey, c' = 1.4 (1.06 c) - 0.2, then the sharpen mixed 0.2 / 0.8 with clamped edges.
    void enhancement_data()
    {
        // The rows are images one pixel high. With clamped edges a pixel stands in for its own
        // missing neighbours above, below and to the outer side, which is where the factor 3 in
        // the sums below comes from.
        QTest::addColumn<QList<QColor>>("row");
        QTest::addColumn<QList<int>>("expected");
        // 0.299 200 + 0.587 100 + 0.114 50 = 124.2 -> 124 -> 133; flat, so the sharpen keeps it.
        QTest::newRow("flat colour") << QList<QColor>{QColor(200, 100, 50), QColor(200, 100, 50)}
                                     << QList<int>{133, 133};
        // 128 -> 139 and 64 -> 44; left: 5·139 − 3·139 − 44 = 234 -> 0.2·139 + 0.8·234 = 215;
        // right: 5·44 − 3·44 − 139 < 0 -> 0 -> 0.2·44 = 8.8 -> 9.
        QTest::newRow("edge sharpened") << QList<QColor>{QColor(128, 128, 128), QColor(64, 64, 64)}
                                        << QList<int>{215, 9};
        // White maps to 1.484 - 0.2 = 1.284 and black to -0.2, both outside 0..1. Without clamping
        // they would wrap round when stored in 8 bits.
        QTest::newRow("clamped") << QList<QColor>{Qt::white, Qt::black} << QList<int>{255, 0};
    }
    void enhancement()
    {
        QFETCH(QList<QColor>, row);
        QFETCH(QList<int>, expected);
        QImage image(int(row.size()), 1, QImage::Format_RGB32);
        for (int x = 0; x < row.size(); ++x)
            image.setPixelColor(x, 0, row[x]);
        // The image is read straight from enhanced, without JPEG in between, so the values can be
        // compared exactly.
        const QImage out = ScanPdfService::enhanced(image);
        QList<int> got;
        for (int x = 0; x < out.width(); ++x) {
            const QColor c = out.pixelColor(x, 0);
            // Comparing the channels with each other first allows the list to hold one number per
            // pixel.
            QCOMPARE(c.green(), c.red());
            QCOMPARE(c.blue(), c.red());
            got << c.red();
        }
        QCOMPARE(got, expected);
    }
};

VARDELO_TEST_MAIN(ScanPageTest)
#include "scan_page_test.moc"
