// The app icon drawn in code: the points its geometry fixes carry their colours at the export
// size, at a launcher size and on a canvas that is not square (where a length taken from the
// wrong side shows), the corners stay transparent, and a small icon is the large one scaled.
#include "support/test_main.h"

#include "utils/app_icon_painter.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

QColor paintedRgb(QRgb value) { return QColor::fromRgb(value); }

// `top` at `opacity` over the opaque `below`.
QColor blendOver(QRgb top, qreal opacity, QRgb below)
{
    const QColor t = paintedRgb(top), b = paintedRgb(below);
    const auto mix = [opacity](int a, int c) { return int(std::lround(a * opacity + c * (1 - opacity))); };
    return QColor(mix(t.red(), b.red()), mix(t.green(), b.green()), mix(t.blue(), b.blue()));
}

// The sky's gradient at height `y` of a canvas `height` tall.
QColor iconSkyAt(qreal y, qreal height)
{
    return blendOver(0x2D1F3D, y / height, 0x1A2A4A);
}

QImage paintIconOn(QSize canvas)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    AppIconPainter(QSizeF(canvas)).paint(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

int iconColourDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

class AppIconPainterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pointsTheGeometryFixes_data();
    void pointsTheGeometryFixes();
    void smallIconIsTheLargeOneScaled();
};

void AppIconPainterTest::pointsTheGeometryFixes_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QColor>("expected"); // alpha 0: transparent, whatever the colour
    QTest::addColumn<int>("tolerance");

    const QColor transparent(0, 0, 0, 0);
    for (const QSize canvas : {QSize(1024, 1024), QSize(64, 64), QSize(512, 1024)}) {
        const qreal w = canvas.width(), h = canvas.height();
        const qreal cx = w / 2, cy = h / 2;
        const qreal yT = cy - 0.32 * h, yF = cy + 0.06 * h;
        const QByteArray size = QByteArray::number(canvas.width()) + 'x' + QByteArray::number(canvas.height());
        const auto row = [&](const char* name) -> QTestData& { return QTest::newRow((size + ' ' + name).constData()) << canvas; };

        row("top left corner") << QPointF(0, 0) << transparent << 0;
        row("top right corner") << QPointF(w - 1, 0) << transparent << 0;
        row("bottom left corner") << QPointF(0, h - 1) << transparent << 0;
        row("bottom right corner") << QPointF(w - 1, h - 1) << transparent << 0;
        row("sky at the top") << QPointF(cx, 0) << iconSkyAt(0.5, h) << 2;
        row("sky at the bottom") << QPointF(cx, h - 1) << iconSkyAt(h - 0.5, h) << 2;
        if (canvas.width() < 256)
            continue; // the lights and screens are a pixel or less
        row("red signal light") << QPointF(cx, yT - 0.027 * w) << paintedRgb(0xFF4444) << 3;
        row("axle") << QPointF(cx, yT) << paintedRgb(0xB8912E) << 3;
        row("middle screen's green over the building")
            << QPointF(cx, yF + 0.07 * h) << blendOver(0x3DA87A, 0.3, 0x2A2D3A) << 3;
        row("middle lamp over the building") << QPointF(cx, yF + 0.13 * h) << blendOver(0xE8C860, 0x88 / 255.0, 0x2A2D3A) << 3;
        row("green light on the roof") << QPointF(cx - 0.1 * w, yF + 0.005 * w) << paintedRgb(0x3DA87A) << 3;
        // The roof slab overhangs the building; its height is a fraction of the width.
        row("roof slab") << QPointF(cx - 0.23 * w, yF + 0.0075 * w) << paintedRgb(0x556677) << 3;
        row("sky under the slab's overhang") << QPointF(cx - 0.23 * w, yF + 0.0225 * w)
                                             << iconSkyAt(std::floor(yF + 0.0225 * w) + 0.5, h) << 3;
    }
}

void AppIconPainterTest::pointsTheGeometryFixes()
{
    QFETCH(QSize, canvas);
    QFETCH(QPointF, point);
    QFETCH(QColor, expected);
    QFETCH(int, tolerance);

    const QImage icon = paintIconOn(canvas);
    const QColor got = icon.pixelColor(QPoint(int(std::floor(point.x())), int(std::floor(point.y()))));
    if (expected.alpha() == 0) {
        QCOMPARE(got.alpha(), 0);
        return;
    }
    QCOMPARE(got.alpha(), 255);
    QVERIFY2(iconColourDistance(got, expected) <= tolerance,
             qPrintable(QStringLiteral("got %1, expected %2").arg(got.name(), expected.name())));
}

void AppIconPainterTest::smallIconIsTheLargeOneScaled()
{
    const QImage small = AppIconPainter::image(64);
    QCOMPARE(small.size(), QSize(64, 64));
    const QImage large = AppIconPainter::image(1024);
    QCOMPARE(large.size(), QSize(1024, 1024));

    // Every length is a fraction of the canvas: pixel by pixel only lines thinner than a pixel
    // differ, and seen a little coarser the two agree everywhere. Compared premultiplied, so
    // the colour of a nearly transparent corner pixel does not count.
    const auto differences = [](const QImage& a, const QImage& b) {
        double total = 0;
        int worst = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                total += d;
                worst = std::max(worst, d);
            }
        }
        return std::pair<double, int>(total / (a.width() * a.height()), worst);
    };
    const auto scaledTo = [](const QImage& image, int edge) {
        return image.scaled(edge, edge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const double mean = differences(small.convertToFormat(QImage::Format_ARGB32_Premultiplied), scaledTo(large, 64)).first;
    QVERIFY2(mean < 3.0, qPrintable(QString::number(mean)));
    const int coarseWorst = differences(scaledTo(small, 16), scaledTo(large, 16)).second;
    QVERIFY2(coarseWorst < 16, qPrintable(QString::number(coarseWorst)));
}

VARDELO_TEST_MAIN(AppIconPainterTest)
#include "app_icon_painter_test.moc"
