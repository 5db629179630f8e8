// Corner lists and the perspective correction of scanned pages.
#include "camera/camera_helpers.h"
#include "features/camera/services/scan_geometry.h"
#include "support/test_main.h"

#include <QColor>

using Corners = std::optional<QList<double>>;

namespace {

// Red = x, green = y (both 0..255), blue 0.
QImage coordinateImage()
{
    // At 256 pixels a side, a coordinate fits a colour channel exactly, so the colour of a warped
    // pixel reads back as the source position it was sampled from.
    QImage image(256, 256, QImage::Format_RGB888);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixelColor(x, y, QColor(x, y, 0));
    return image;
}

} // namespace

// Corner lists are judged first and then used. The early tests pin which lists count as a page and
// how area and convexity are computed; the later ones pass lists to warpToQuad and check the
// output's size, format and sampled colours. A list holds x, y pairs as fractions of the image, 0
// at the left or top edge and 1 at the right or bottom. The tests share no state, and each _data
// slot feeds the slot of the same name.
class ScanGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A list passes with eight numbers, coordinates within -0.02..1.02, an area within 0.06..0.95
    // and a convex outline. Most failing rows break a single rule, so a wrong limit shows up under
    // its own row name.
    void validity_data()
    {
        QTest::addColumn<Corners>("corners");
        QTest::addColumn<bool>("valid");
        QTest::newRow("null") << Corners() << false;
        QTest::newRow("six numbers") << Corners(QList<double>{0.1, 0.1, 0.9, 0.1, 0.9, 0.9}) << false;
        QTest::newRow("inset square") << Corners(scanCorners(0.1, 0.1, 0.9, 0.9)) << true;
        // The same square as the row above with the opposite winding: the sign of the turns must
        // not matter, just that they agree.
        QTest::newRow("counter-clockwise")
            << Corners(QList<double>{0.1, 0.1, 0.1, 0.9, 0.9, 0.9, 0.9, 0.1}) << true;
        QTest::newRow("-0.02 passes") << Corners(scanCorners(-0.02, 0.1, 0.8, 0.9)) << true;
        QTest::newRow("1.02 passes") << Corners(scanCorners(0.2, 0.1, 1.02, 0.9)) << true;
        // The area is 0.821 x 0.8 = 0.6568, well inside the limits, so the coordinate range alone
        // rejects this row.
        QTest::newRow("-0.021 fails") << Corners(scanCorners(-0.021, 0.1, 0.8, 0.9)) << false;
        // The coordinates are in range and the outline is convex; the upper area limit is what
        // turns this list down. Later tests use it as a well-formed but invalid list.
        QTest::newRow("whole image: area 1") << Corners(scanCorners(0, 0, 1, 1)) << false;
        QTest::newRow("area 0.95 passes") << Corners(scanCorners(0, 0, 0.95, 1)) << true;
        QTest::newRow("area 0.06 passes") << Corners(scanCorners(0, 0, 0.06, 1)) << true;
        QTest::newRow("area under 0.06") << Corners(scanCorners(0, 0, 0.059, 1)) << false;
        QTest::newRow("self-crossing") << Corners(QList<double>{0.9, 0.1, 0.1, 0.1, 0.9, 0.9, 0.1, 0.9}) << false;
        // The area of 0.28 would pass, so this row fails on convexity alone.
        QTest::newRow("concave") << Corners(QList<double>{0.1, 0.1, 0.9, 0.1, 0.9, 0.9, 0.5, 0.4}) << false;
    }
    void validity()
    {
        QFETCH(Corners, corners);
        QFETCH(bool, valid);
        QCOMPARE(ScanGeometry::isValidQuad(corners), valid);
    }

    void areaAndTurns_data()
    {
        QTest::addColumn<QList<double>>("corners");
        QTest::addColumn<double>("area");
        QTest::addColumn<bool>("convex");
        QTest::newRow("whole") << scanCorners(0, 0, 1, 1) << 1.0 << true;
        QTest::newRow("inset") << scanCorners(0.1, 0.1, 0.9, 0.9) << 0.64 << true;
        // The outline forms two triangles with opposite winding, whose signed areas cancel to 0.
        QTest::newRow("self-crossing") << QList<double>{0.9, 0.1, 0.1, 0.1, 0.9, 0.9, 0.1, 0.9} << 0.0 << false;
        QTest::newRow("concave") << QList<double>{0.1, 0.1, 0.9, 0.1, 0.9, 0.9, 0.5, 0.4} << 0.28 << false;
        // Three corners on one line are skipped; the one real turn decides.
        QTest::newRow("triangle with a corner on an edge")
            << QList<double>{0.1, 0.1, 0.5, 0.1, 0.9, 0.1, 0.5, 0.9} << 0.32 << true;
        // There is no turn at all here, and without one the outline does not count as convex.
        QTest::newRow("all on one point") << QList<double>{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5} << 0.0 << false;
    }
    void areaAndTurns()
    {
        QFETCH(QList<double>, corners);
        QFETCH(double, area);
        QFETCH(bool, convex);
        // Decimals such as 0.8 have no exact binary form, so the areas are compared within 1e-12.
        // On failure the computed area is printed.
        QVERIFY2(qAbs(ScanGeometry::area(corners) - area) < 1e-12, qPrintable(QString::number(ScanGeometry::area(corners))));
        QCOMPARE(ScanGeometry::isConvex(corners), convex);
    }

    // Fractions are scaled by the last pixel index, hence source sizes one above a round number:
    // 0.8 x 2000 = 1600 for a width of 2001. The width to height ratio is held within 0.55..0.95,
    // and the height is raised to 600 or cut to maxSide.
    void outputSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<Corners>("corners");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<QSize>("expected"); // 0 x 0: no image
        // Page 1600 x 800: landscape squeezed to 0.95.
        QTest::newRow("wide page") << QSize(2001, 1001) << Corners(scanCorners(0.1, 0.1, 0.9, 0.9)) << 1000
                                   << QSize(760, 800);
        // Average height 300: enlarged to 600.
        QTest::newRow("small page") << QSize(401, 376) << Corners(scanCorners(0.1, 0.1, 0.9, 0.9)) << 1000
                                    << QSize(570, 600);
        // Average height 3000, width 800: height limited, ratio raised to 0.55.
        QTest::newRow("tall page") << QSize(1001, 3751) << Corners(scanCorners(0.1, 0.1, 0.9, 0.9)) << 1200
                                   << QSize(660, 1200);
        // The page is 0.8 x 4 = 3.2 pixels wide, too narrow to straighten.
        QTest::newRow("page under 4 pixels wide") << QSize(5, 1000) << Corners(scanCorners(0.1, 0.1, 0.9, 0.9))
                                                  << 1000 << QSize(0, 0);
        // The last pixel index is 0, so the page's width collapses to 0 whatever the corners are.
        QTest::newRow("one pixel wide") << QSize(1, 1000) << Corners(scanCorners(0.1, 0.1, 0.9, 0.9)) << 1000
                                        << QSize(0, 0);
        QTest::newRow("invalid corners") << QSize(400, 400) << Corners(scanCorners(0, 0, 1, 1)) << 1000 << QSize(0, 0);
    }
    void outputSize()
    {
        QFETCH(QSize, source);
        QFETCH(Corners, corners);
        QFETCH(int, maxSide);
        QFETCH(QSize, expected);
        // The source is deliberately not RGB888, so the format check below proves a conversion.
        QImage image(source, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const QImage out = ScanGeometry::warpToQuad(image, corners, maxSide);
        QCOMPARE(out.size(), expected);
        // A null image has the size 0 x 0 but no valid format, so the format is compared just for
        // real results.
        if (!out.isNull())
            QCOMPARE(out.format(), QImage::Format_RGB888);
    }

    // Corners 0.2..0.8 of a 256 x 256 image: the page (51, 51)..(204, 204) is 153 pixels high,
    // so the output is 570 x 600 and pixel (j, i) samples x = 51 + 153 j / 569, y = 51 + 153 i / 599.
    void warpSamplesBilinearly_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QColor>("expected");
        // The first and last output pixels fall exactly on the page's corners, 0.2 x 255 = 51 and
        // 0.8 x 255 = 204, with nothing to interpolate.
        QTest::newRow("top left") << QPoint(0, 0) << QColor(51, 51, 0);
        QTest::newRow("bottom right") << QPoint(569, 599) << QColor(204, 204, 0);
        // x = 131.668, y = 102.085
        QTest::newRow("inside") << QPoint(300, 200) << QColor(132, 102, 0);
        // x = 51.269, y = 203.745
        QTest::newRow("near the bottom left") << QPoint(1, 598) << QColor(51, 204, 0);
    }
    void warpSamplesBilinearly()
    {
        QFETCH(QPoint, pixel);
        QFETCH(QColor, expected);
        const QImage out = ScanGeometry::warpToQuad(coordinateImage(), scanCorners(0.2, 0.2, 0.8, 0.8), 1000);
        // The sample positions worked out for the rows divide by 569 and 599, so they hold for
        // this size alone. A square page gets it from the minimum height and the ratio limit: 600
        // x 0.95 = 570.
        QCOMPARE(out.size(), QSize(570, 600));
        QCOMPARE(out.pixelColor(pixel), expected);
    }

    // Corners on the image's right and bottom edges (1.02 clamped to 1): the last column and
    // row are sampled without reading past them.
    void warpReachesTheLastColumnAndRow()
    {
        // The page starts at 0.05 x 255 = 12.75 and ends at 255. Its side of 242.25 is enlarged to
        // a height of 600.
        const QImage out = ScanGeometry::warpToQuad(coordinateImage(), scanCorners(0.05, 0.05, 1.02, 1.02), 1000);
        QCOMPARE(out.size(), QSize(570, 600));
        QCOMPARE(out.pixelColor(569, 599), QColor(255, 255, 0));
        // The top edge lies at y = 12.75, which rounds to 13, while x has already reached the last
        // column.
        QCOMPARE(out.pixelColor(569, 0), QColor(255, 13, 0));
    }

    // A trapezoid (projective mapping): its corners land on the source's corners.
    void warpProjective()
    {
        // No two opposite sides are parallel, so scaling and shearing alone could not map this
        // outline to a rectangle.
        const QList<double> c{0.1, 0.2, 0.9, 0.1, 0.8, 0.9, 0.2, 0.8};
        // Rejected corners would give a null image, so their validity is settled first to keep the
        // two failures apart.
        QVERIFY(ScanGeometry::isValidQuad(c));
        const QImage out = ScanGeometry::warpToQuad(coordinateImage(), c, 1000);
        QVERIFY(!out.isNull());
        // These are the last valid indexes rather than the sizes, since pixelColor takes positions
        // inside the image.
        const int w = out.width() - 1, h = out.height() - 1;
        // Within 1 of (25.5, 51), (229.5, 25.5), (204, 229.5), (51, 204): a half may round either way.
        const auto near = [&](int x, int y, int r, int g) {
            const QColor c = out.pixelColor(x, y);
            return qAbs(c.red() - r) <= 1 && qAbs(c.green() - g) <= 1 && c.blue() == 0;
        };
        QVERIFY(near(0, 0, 26, 51));
        QVERIFY(near(w, 0, 230, 26));
        QVERIFY(near(w, h, 204, 230));
        QVERIFY(near(0, h, 51, 204));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it for the
// Q_OBJECT members to be defined.
VARDELO_TEST_MAIN(ScanGeometryTest)
#include "scan_geometry_test.moc"
