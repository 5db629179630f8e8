// The collage drawn at any width: the layout's arithmetic, the texts' rules and the painting.
#include "core/clock.h"
#include "features/camera/services/brand_logos.h"
#include "features/camera/services/collage_painter.h"
#include "features/camera/services/collage_service.h"
#include "support/test_main.h"

#include <QDir>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Absolute slack for lengths in canvas units: products such as 0.448 * 1440 are not exact in
// binary, so the tests compare differences against this instead of using ==.
constexpr double kEps = 1e-6;

CollageSpec specOf(CollageLayout layout, const QString& title = u"三号采区日报"_s, const QString& reporter = {},
                   const QString& note = {}, QList<QImage> images = {})
{
    CollageSpec spec;
    spec.layout = layout;
    spec.title = title;
    spec.reporter = reporter;
    spec.note = note;
    // Resizing pads the list with null images up to the layout's cell count and drops extras, so a
    // test that passes no photos gets a collage of empty cells.
    images.resize(collageLayoutCells(layout));
    spec.images = images;
    return spec;
}

QImage solid(int width, int height, QColor colour)
{
    // Premultiplied ARGB is a format QPainter can draw from directly. The fill is needed because a
    // new QImage starts with undefined pixels.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

QImage paintedAt(const CollageSpec& spec, int width, const QImage& logo = {})
{
    return CollageService::rasterise(spec, logo, width);
}

QRgb pixelAt(const QImage& image, QPointF p)
{
    // Truncation picks the pixel that contains the point, for example (78.9, 12.2) reads pixel
    // (78, 12). The alpha bits are forced on so that the result can be compared with qRgb() values
    // and 0xFF literals whatever the image's format.
    return image.pixel(int(p.x()), int(p.y())) | 0xFF000000;
}

// A point of the ribbon's frame (the top-right corner turned by 45°) on the canvas.
QPointF ribbonPoint(double W, double x, double y)
{
    // The frame's origin is the corner (W, 0); x runs down and to the right along the ribbon, y
    // down and to the left into the canvas. At W = 400 the frame point (0, 30) lands at about
    // (378.8, 21.2).
    return {W + (x - y) / std::sqrt(2.0), (x + y) / std::sqrt(2.0)};
}

// The grey of the canvas at a point of the ribbon's frame, from the pixels around it, bilinearly.
double ribbonGrey(const QImage& image, double x, double y)
{
    const QPointF p = ribbonPoint(image.width(), x, y);
    // Pixel centres lie at half coordinates, so the half is taken off before splitting into a
    // whole pixel and a fraction. For p.x() = 10.75 this gives x0 = 10 and fx = 0.25: three
    // quarters of pixel 10 and one quarter of pixel 11.
    const double cx = p.x() - 0.5;
    const double cy = p.y() - 0.5;
    const int x0 = int(std::floor(cx));
    const int y0 = int(std::floor(cy));
    const double fx = cx - x0;
    const double fy = cy - y0;
    // One channel is enough, as a grey shadow over white has equal red, green and blue.
    const auto grey = [&](int px, int py) { return double(qGreen(image.pixel(px, py))); };
    return grey(x0, y0) * (1 - fx) * (1 - fy) + grey(x0 + 1, y0) * fx * (1 - fy)
        + grey(x0, y0 + 1) * (1 - fx) * fy + grey(x0 + 1, y0 + 1) * fx * fy;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with _data first fills the rows its
// partner fetches. Most tests recompute the expected geometry from fractions of the width W
// (margin 0.045, gap 0.014) and compare it with layoutCollage(); the painting tests rasterise a
// collage and probe pixels at places taken from that same layout.
class CollagePainterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test and every data row, also when a failed check has left the test early,
    // so a clock pinned by one test cannot reach the next.
    void cleanup() { Clock::reset(); }

    // All numbers follow from W = 1440. The header is margin 64.8 + title row 108 + 24.192 + date
    // 59.904 + 22.176 + rule 7.2 + 36.288 = 322.56. The cells add 2 * 860.16 + 20.16 = 1740.48,
    // then come 36.288, the band's 432 and 101.088 below it, which makes 2632.416.
    void workedExample()
    {
        const CollageSpec spec = specOf(CollageLayout::Grid4, u"周报"_s);
        // The height is passed as 0 because every expected value here comes from the width alone.
        const CollageLayoutResult laid = layoutCollage(QSizeF(1440, 0), spec, {});
        QCOMPARE(laid.cells.size(), 4);
        QVERIFY(std::abs(laid.cells[0].width() - 645.12) < kEps);
        QVERIFY(std::abs(laid.cells[0].height() - 860.16) < kEps);
        QVERIFY(std::abs(laid.cells[3].bottom() - laid.cells[0].top() - 1740.48) < kEps);
        QVERIFY(std::abs(laid.date.height() - 59.904) < kEps);
        QVERIFY(std::abs(laid.headerBottom - 322.56) < kEps);
        QVERIFY(std::abs(laid.cells[0].top() - 322.56) < kEps);
        QVERIFY(std::abs(laid.noteBand.height() - 432) < kEps);
        QVERIFY(std::abs(collageHeight(spec, {}, 1440) - 2632.416) < kEps);
        // The canvas keeps 1.8 g more under the band than the layout places.
        QVERIFY(std::abs(collageHeight(spec, {}, 1440) - laid.noteBand.bottom() - (64.8 + 1.8 * 20.16)) < kEps);
        // An image has whole pixels, so the height of 2632.416 is rounded to 2632.
        QCOMPARE(paintedAt(spec, 1440).size(), QSize(1440, 2632));
    }

    // The fractions fill the width exactly with two margins of 0.045 and gaps of 0.014: two
    // columns give 0.09 + 2 * 0.448 + 0.014 = 1, three give 0.09 + 3 * 0.294 + 2 * 0.014 = 1. A
    // change to one of them has to be balanced by the others.
    void cellsAreThreeByFour_data()
    {
        QTest::addColumn<CollageLayout>("layout");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("width");  // fractions of W
        QTest::addColumn<double>("height");
        QTest::newRow("grid2") << CollageLayout::Grid2 << 2 << 0.448 << 0.448 / 0.75;
        QTest::newRow("grid4") << CollageLayout::Grid4 << 4 << 0.448 << 0.448 / 0.75;
        QTest::newRow("grid6") << CollageLayout::Grid6 << 6 << 0.294 << 0.392;
        QTest::newRow("grid9") << CollageLayout::Grid9 << 9 << 0.294 << 0.392;
    }
    void cellsAreThreeByFour()
    {
        QFETCH(CollageLayout, layout);
        QFETCH(int, count);
        QFETCH(double, width);
        QFETCH(double, height);
        // Two widths far apart show that the cells scale purely with W, with no smallest size in
        // pixels.
        for (const double W : {150.0, 1000.0}) {
            const CollageLayoutResult laid = layoutCollage(QSizeF(W, 0), specOf(layout), {});
            QCOMPARE(laid.cells.size(), count);
            const int cols = collageLayoutCols(layout);
            for (int i = 0; i < count; ++i) {
                QVERIFY(std::abs(laid.cells[i].width() - width * W) < kEps);
                QVERIFY(std::abs(laid.cells[i].height() - height * W) < kEps);
                // Row by row, left to right, one gap apart.
                QVERIFY(std::abs(laid.cells[i].left() - (0.045 + (i % cols) * (width + 0.014)) * W) < kEps);
                // Integer division gives the row and the remainder the column. In three columns
                // cell 4 is in row 1, column 1, so at W = 1000 it starts at x = 353 and 406 below
                // the first row.
                QVERIFY(std::abs(laid.cells[i].top() - laid.cells[0].top() - (i / cols) * (height + 0.014) * W) < kEps);
            }
        }
    }

    // For an aspect (width over height) of 2 the 300 wide cell gives a height of 150, centred at
    // 20 + (400 - 150) / 2 = 145. For 0.25 the 400 high cell gives a width of 100, centred at 10 +
    // 100 = 110. An aspect of zero or less describes no shape, and the whole cell is expected
    // back.
    void containFitKeepsTheWholePhoto_data()
    {
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QRectF>("fitted");
        const QRectF cell(10, 20, 300, 400);
        QTest::newRow("zero: the rectangle") << 0.0 << cell;
        QTest::newRow("negative: the rectangle") << -1.5 << cell;
        QTest::newRow("3:4 fills") << 0.75 << cell;
        QTest::newRow("landscape: letterboxed") << 2.0 << QRectF(10, 145, 300, 150);
        QTest::newRow("tall: pillarboxed") << 0.25 << QRectF(110, 20, 100, 400);
    }
    void containFitKeepsTheWholePhoto()
    {
        QFETCH(double, aspect);
        QFETCH(QRectF, fitted);
        // This rectangle has to equal the cell in the data slot, since the expected rows are
        // computed from it.
        QCOMPARE(containFit(QRectF(10, 20, 300, 400), aspect), fitted);
    }

    void header_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("reporter");
        QTest::addColumn<bool>("withLogo");
        QTest::addColumn<QString>("shownTitle"); // "…" at the end: cut, two lines
        // A title of spaces alone counts as missing and is replaced by the default text.
        QTest::newRow("blank title") << u"   "_s << QString() << false << u"拼图汇报"_s;
        // Both texts carry outer spaces, which must be gone from what is shown. This is also the
        // row with a logo, so it covers the shifted title.
        QTest::newRow("padded title") << u"  日报  "_s << u"  王师傅 "_s << true << u"日报"_s;
        QTest::newRow("too long")
            << u"三号采区装运日报，今天的设备运行正常，道路畅通，安全检查全部完成，明天继续按计划推进剥离作业"_s
                   .repeated(2)
            << QString() << false << u"…"_s;
    }
    // Rebuilds the header from top to bottom: logo row, title, second line with reporter and date,
    // rule, and the gap above the cells. Each expected position is derived from the one before it,
    // so the first failing check points at the step that moved.
    void header()
    {
        QFETCH(QString, title);
        QFETCH(QString, reporter);
        QFETCH(bool, withLogo);
        QFETCH(QString, shownTitle);
        const double W = 1000;
        // The margin 0.045 W and the gap 0.014 W at W = 1000; the later expectations are written
        // in these two.
        const double m = 45, g = 14;
        // The logo is 2 : 1, so at the row's height of 75 it becomes 150 wide.
        const QImage logo = withLogo ? solid(200, 100, Qt::darkBlue) : QImage();
        const CollageLayoutResult laid = layoutCollage(QSizeF(W, 0), specOf(CollageLayout::Grid4, title, reporter), logo);

        if (shownTitle == u"…"_s) {
            QCOMPARE(laid.title.lineCount(), 2);
            QVERIFY2(laid.title.shownText().endsWith(u"…"_s), qPrintable(laid.title.shownText()));
            // Two lines of font size 56 with line height 1.3 make 145.6, taller than the 75 of the
            // logo row.
            QVERIFY(std::abs(laid.title.height() - 2 * 0.056 * W * 1.3) < kEps);
        } else {
            QCOMPARE(laid.title.shownText(), shownTitle);
        }
        // The title may use only what is left after its own offset, the right margin and a fixed
        // share of W. At W = 1000 that is about 767.7 without a logo and 589.7 beside one.
        QVERIFY(laid.title.width() <= W - laid.title.offset.x() - m - 0.14227922061357856 * W + kEps);
        // Without a logo the title starts at the margin, with one 0.028 W right of it (150 wide).
        QCOMPARE(laid.title.offset.x(), withLogo ? m + 150 + 28 : m);
        QCOMPARE(laid.logoRect, withLogo ? QRectF(m, m, 150, 75) : QRectF());
        // Centred on the logo row; the second line under the taller of row and title.
        QVERIFY(std::abs(laid.title.offset.y() + laid.title.height() / 2 - (m + 37.5)) < kEps);
        // A one-line title is 72.8 high, so the row's 75 decides and the second line starts at 45
        // + 75 + 16.8 = 136.8. The cut title is 145.6 high and pushes it down to 207.4.
        const double y2 = m + std::max(75.0, laid.title.height()) + 1.2 * g;

        // The clock is not pinned in this test, so the expected text comes from the same function
        // the date is made with.
        QCOMPARE(laid.date.shownText(), collageDateText());
        // The date is aligned by its right edge, whatever its text's width.
        QVERIFY(std::abs(laid.date.offset.x() + laid.date.width() - (W - m)) < kEps);
        // A reporter of spaces alone counts as none. The date then sets the height of the second
        // line by itself, and the rule moves up to follow it.
        if (reporter.trimmed().isEmpty()) {
            QVERIFY(laid.reporter.isEmpty());
            QVERIFY(std::abs(laid.date.offset.y() - y2) < kEps);
            QVERIFY(std::abs(laid.rule.top() - (y2 + laid.date.height() + 1.1 * g)) < kEps);
        } else {
            QCOMPARE(laid.reporter.shownText(), u"汇报人："_s + reporter.trimmed());
            QCOMPARE(laid.reporter.offset, QPointF(m, y2));
            // The date centred on the taller reporter line.
            QVERIFY(std::abs(laid.date.offset.y() - (y2 + (laid.reporter.height() - laid.date.height()) / 2)) < kEps);
            QVERIFY(std::abs(laid.rule.top() - (y2 + laid.reporter.height() + 1.1 * g)) < kEps);
        }
        QVERIFY(std::abs(laid.rule.height() - 5) < kEps);
        QCOMPARE(laid.rule.left(), m);
        QCOMPARE(laid.rule.right(), W - m);
        QVERIFY(std::abs(laid.headerBottom - (laid.rule.bottom() + 1.8 * g)) < kEps);
    }

    // A line takes 0.034 * 1000 * 1.3 = 44.2 and the padding 60. One line needs 104.2, so the
    // minimum of 300 applies; forty lines need 1828 and the band grows. Six lines are the first to
    // pass the minimum, at 325.2.
    void noteBand_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("lines"); // 0: no text
        QTest::newRow("blank") << u" \n "_s << 0;
        QTest::newRow("one line") << u"设备运行正常"_s << 1;
        QTest::newRow("forty lines, no …") << QStringList(40, u"第N行"_s).join(u'\n') << 40;
    }
    void noteBand()
    {
        QFETCH(QString, note);
        QFETCH(int, lines);
        const double W = 1000;
        const CollageSpec spec = specOf(CollageLayout::Grid2, u"日报"_s, {}, note);
        const CollageLayoutResult laid = layoutCollage(QSizeF(W, 0), spec, {});
        const double band = std::max(300.0, lines * 0.034 * W * 1.3 + 60);
        QVERIFY(std::abs(laid.noteBand.height() - band) < kEps);
        QCOMPARE(laid.noteBand.left(), 45.0);
        QCOMPARE(laid.noteBand.right(), W - 45);
        QVERIFY(std::abs(laid.noteBand.top() - (laid.cells.last().bottom() + 1.8 * 14)) < kEps);
        // A blank note must give no text at all, yet the band itself stays at its minimum height.
        QCOMPARE(laid.note.isEmpty(), lines == 0);
        if (lines) {
            QCOMPARE(laid.note.lineCount(), lines);
            // Inner line breaks are kept and no line is cut, unlike the title with its limit of
            // two lines.
            QCOMPARE(laid.note.shownText(), note.trimmed());
            QCOMPARE(laid.note.offset, laid.noteBand.topLeft() + QPointF(30, 30));
        }
        // A long note grows the canvas by as much as the band.
        const double blank = collageHeight(specOf(CollageLayout::Grid2, u"日报"_s), {}, W);
        // For forty lines the canvas must grow by 1828 - 300 = 1528; for the other rows the
        // difference is zero.
        QVERIFY(std::abs(collageHeight(spec, {}, W) - blank - (band - 300)) < kEps);
    }

    void dateIsTheMomentOfPainting()
    {
        // Month and day are written without leading zeros, which a single-digit date shows and the
        // two-digit date below cannot.
        Clock::setNow(QDateTime(QDate(2026, 3, 4), QTime(9, 5)));
        QCOMPARE(collageDateText(), u"2026年3月4日"_s);
        Clock::setNow(QDateTime(QDate(2026, 11, 23), QTime(23, 59)));
        // Goes through the layout and not the helper, to show that the layout takes the date from
        // the clock when it is made.
        QCOMPARE(layoutCollage(QSizeF(600, 0), specOf(CollageLayout::Grid9), {}).date.shownText(), u"2026年11月23日"_s);
    }

    // At W = 400 a cell is 179.2 by about 238.9. The 2 : 1 photo becomes 89.6 high and the 1 : 8
    // photo about 29.9 wide, which leaves roughly 74.7 of grey on either side of each.
    void cellsShowWholePhotos()
    {
        // Cell 0 empty, cell 1 a landscape photo (letterboxed), cell 2 a very tall one (pillarboxed).
        const CollageSpec spec = specOf(CollageLayout::Grid4, u"日报"_s, {}, {},
                                        {QImage(), solid(200, 100, Qt::red), solid(50, 400, Qt::blue), QImage()});
        const QImage image = paintedAt(spec, 400);
        const QList<QRectF> cells = layoutCollage(QSizeF(400, 0), spec, {}).cells;
        const QRgb grey = 0xFFE9EBEF;
        QCOMPARE(pixelAt(image, cells[0].center()), grey);

        // The aspect is that of the 200 by 100 photo. The probes stay 3 pixels outside the fitted
        // edge so that smoothing there cannot tint them.
        const QRectF wide = containFit(cells[1], 2.0);
        QCOMPARE(pixelAt(image, cells[1].center()), qRgb(255, 0, 0));
        QCOMPARE(pixelAt(image, QPointF(cells[1].center().x(), wide.top() - 3)), grey);
        QCOMPARE(pixelAt(image, QPointF(cells[1].center().x(), wide.bottom() + 3)), grey);
        QCOMPARE(pixelAt(image, QPointF(wide.left() + 1, wide.top() + 2)), qRgb(255, 0, 0)); // full width

        const QRectF tall = containFit(cells[2], 0.125);
        QCOMPARE(pixelAt(image, cells[2].center()), qRgb(0, 0, 255));
        QCOMPARE(pixelAt(image, QPointF(tall.left() - 3, cells[2].center().y())), grey);
        QCOMPARE(pixelAt(image, QPointF(tall.right() + 3, cells[2].center().y())), grey);
        // The rounded corner is cut: white outside it, grey inside.
        QCOMPARE(pixelAt(image, cells[0].topLeft() + QPointF(0.5, 0.5)), qRgb(255, 255, 255));
        QCOMPARE(pixelAt(image, cells[0].topLeft() + QPointF(8, 8)), grey);
        // The note band in its grey, the rule in gold.
        const CollageLayoutResult laid = layoutCollage(QSizeF(400, 0), spec, {});
        // The spec has no note, so the band's centre is free of text.
        QCOMPARE(pixelAt(image, laid.noteBand.center()), 0xFFF4F5F7);
        // The rule is only 2 pixels high here and lies from about 77.5 to 79.5. Its centre falls
        // in row 78, the one row it covers completely, so the colour is unmixed.
        QCOMPARE(pixelAt(image, laid.rule.center()), 0xFFD9A302);
    }

    // The offset is a fixed 1.5 pixels while band and blur scale with the width. Two widths a
    // factor of four apart tell a fixed offset from a scaled one.
    void ribbonShadowStaysOneAndAHalfPixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("400") << 400;
        QTest::newRow("1600") << 1600;
    }
    void ribbonShadowStaysOneAndAHalfPixels()
    {
        QFETCH(int, width);
        const QImage image = paintedAt(specOf(CollageLayout::Grid2), width);
        // The band's lower edge in the ribbon's frame: 30 pixels at width 400, 120 at 1600. The
        // blur's sigma is 1.6 and 6.4 pixels.
        const double b = 0.075 * width;
        const double sigma = 0.004 * width;
        // Along the band's lower edge, away from its text: the shadow's own edge lies 1.5 pixels
        // below the band at any width (half its 0x7F darkness), and its blur fades it one
        // sigma further down.
        double atEdge = 0, oneSigma = 0;
        // Averaging along the edge, from x = -0.9 b to about -0.71 b, evens out the pixel steps of
        // a line at 45°.
        const int samples = 24;
        for (int i = 0; i < samples; ++i) {
            const double x = -0.9 * b + 0.2 * b * i / samples;
            atEdge += ribbonGrey(image, x, b + 1.5) / samples;
            oneSigma += ribbonGrey(image, x, b + 1.5 + sigma) / samples;
        }
        // A straight edge under a Gaussian blur keeps half its darkness at the edge and 0.1587 of
        // it, the normal distribution's tail, one sigma out. Over white that gives about 191.5 and
        // 234.8; the slack of 8 levels allows for the rasteriser's approximations.
        const double shadowAlpha = 127.0 / 255;
        QVERIFY2(std::abs(atEdge - 255 * (1 - shadowAlpha * 0.5)) < 8, qPrintable(QString::number(atEdge)));
        QVERIFY2(std::abs(oneSigma - 255 * (1 - shadowAlpha * 0.1587)) < 8, qPrintable(QString::number(oneSigma)));
        // The band itself: dark red over white.
        const QRgb band = pixelAt(image, ribbonPoint(width, -0.8 * b, b - 0.015 * width));
        QVERIFY2(qRed(band) > qGreen(band) + 60, qPrintable(QString::number(band, 16)));
    }

    void painterRepaintsOnlyForAChange()
    {
        const CollageSpec spec = specOf(CollageLayout::Grid2, u"日报"_s);
        const QImage logo = solid(20, 10, Qt::black);
        const CollagePainter painter(spec, logo);
        // The new painter is asked about the old one. Spec and logo are copies that share their
        // data with the first painter's, so nothing counts as changed.
        QVERIFY(!CollagePainter(spec, logo).shouldRepaint(painter));
        CollageSpec retitled = spec;
        retitled.title = u"周报"_s;
        QVERIFY(CollagePainter(retitled, logo).shouldRepaint(painter));
        CollageSpec newImages = spec;
        // Two null images, just as the spec already holds, but in a list of their own. A repaint
        // is expected although the picture would look the same, so images are told apart by
        // identity and not by content.
        newImages.images = QList<QImage>(2);
        QVERIFY(CollagePainter(newImages, logo).shouldRepaint(painter));
        // The same rule for the logo: equal pixels in a separately made image still call for a
        // repaint.
        QVERIFY(CollagePainter(spec, solid(20, 10, Qt::black)).shouldRepaint(painter));
    }

    // One collage per layout, for the eye: tests/output/collage_<layout>.png.
    void rendersEveryLayout()
    {
        const QImage logo = BrandLogos().colour();
        QVERIFY(!logo.isNull());
        const QList<QColor> colours{QColor(0x4C, 0x7D, 0xB8), QColor(0x8A, 0x6D, 0x3B), QColor(0x3F, 0x8F, 0x5A)};
        for (CollageLayout layout : collageLayouts()) {
            QList<QImage> images;
            // Cell 1 stays empty on purpose. The others mix shapes: cell 0 is 300 by 400, cell 2
            // is 300 square, cell 3 is 400 square and cell 5 is 400 by 300, so the larger grids
            // show both kinds of bars.
            for (int i = 0; i < collageLayoutCells(layout); ++i)
                images.append(i == 1 ? QImage()
                                     : solid(i % 2 ? 400 : 300, i % 3 == 2 ? 300 : 400, colours[i % colours.size()]));
            const CollageSpec spec = specOf(layout, u"3号采区 · 装运日报 "_s + collageLayoutLabel(layout), u"王师傅"_s,
                                            u"设备运行正常，道路已洒水。\n下午检修2号破碎机。"_s, images);
            const QImage image = paintedAt(spec, 1440, logo);
            QCOMPARE(image.size(), QSize(1440, qRound(collageHeight(spec, logo, 1440))));
            const QString path = QDir(testsupport::outputDir())
                                     .filePath(u"collage_%1.png"_s.arg(collageLayoutName(layout)));
            // Saved at half size. The check fails if the output folder cannot be written, even
            // when the painting itself is right.
            QVERIFY(image.scaledToWidth(720, Qt::SmoothTransformation).save(path));
        }
    }
};

// The .moc include after this line has to stay: a Q_OBJECT class defined in a .cpp file needs its
// generated meta-object code compiled into the same file.
VARDELO_TEST_MAIN(CollagePainterTest)
#include "collage_painter_test.moc"
