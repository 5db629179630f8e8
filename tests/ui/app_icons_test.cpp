/*
 * Draws the same icon twice on equal transparent images, once with AppIcons::paint and once by
 * filling AppIcons::outline, and compares the boxes of the pixels that each leaves. The data rows
 * vary the icon and its box, and iconInk measures both images. Where the glyph is missing the test
 * is skipped.
 */
#include "support/test_main.h"

#include "widgets/ui/app_icons.h"

#include <QImage>
#include <QPainter>

namespace {

// The box of the pixels an icon covers at least half.
QRect iconInk(const QImage& image)
{
    // Starts null, and uniting a null rectangle with a pixel gives that pixel; an image without
    // ink therefore returns an empty box.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

// An icon's outline, which a turning icon keeps and fills at every frame, covers what the
// icon font draws.
class AppIconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outlineCoversThePaintedIcon_data();
    void outlineCoversThePaintedIcon();
};

void AppIconsTest::outlineCoversThePaintedIcon_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRectF>("box");
    QTest::newRow("sync, turned about its centre") << QStringLiteral("sync") << QRectF(-8, -8, 16, 16);
    // The centre (40, 16) needs a shift of (0, 16) to reach (40, 32).
    QTest::newRow("delete, in a wide box") << QStringLiteral("delete") << QRectF(10, 4, 60, 24);
    QTest::newRow("wifi_off, large") << QStringLiteral("wifi_off") << QRectF(0, 0, 48, 48);
}

void AppIconsTest::outlineCoversThePaintedIcon()
{
    QFETCH(QString, name);
    QFETCH(QRectF, box);
    if (!AppIcons::hasGlyph(name))
        QSKIP("no icon font here");
    auto blank = [] {
        QImage image(80, 64, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would count as ink.
        image.fill(Qt::transparent);
        return image;
    };
    // Both drawn with the box's centre at the image's centre.
    const QPointF shift = QPointF(40, 32) - box.center();
    QImage painted = blank();
    {
        QPainter p(&painted);
        p.translate(shift);
        AppIcons::paint(p, box, name, Qt::black);
    }
    QImage filled = blank();
    {
        QPainter p(&filled);
        // Gives edge pixels partial alpha, which the half-covered threshold in iconInk relies on.
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(shift);
        p.fillPath(AppIcons::outline(box, name), Qt::black);
    }
    const QRect expected = iconInk(painted);
    const QRect got = iconInk(filled);
    // Two empty boxes would agree without showing anything.
    QVERIFY(!expected.isEmpty());
    const QString where = QStringLiteral("painted %1,%2 %3x%4, outline %5,%6 %7x%8")
                              .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height())
                              .arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height());
    // Each edge may differ by one pixel either way: left edges 32 and 33 pass, 32 and 34 fail.
    for (int edge : {expected.left() - got.left(), expected.top() - got.top(), expected.right() - got.right(),
                     expected.bottom() - got.bottom()})
        QVERIFY2(std::abs(edge) <= 1, qPrintable(where));
}

VARDELO_TEST_MAIN(AppIconsTest)
#include "app_icons_test.moc"
