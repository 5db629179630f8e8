#include "support/test_main.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/app_icon.h"
#include "features/camera/widgets/glass_surface.h"
#include "features/camera/widgets/placeholder_page.h"
#include "features/camera/widgets/startup_background.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"

#include <QLabel>
#include <QPainter>

// The camera section's shared pieces: the glass panel, the icon tile, the starting landscape
// and the placeholder page.
class CameraPiecesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void glassOpacity_data();
    void glassOpacity();
    void glassTones_data();
    void glassTones();
    void glassChildAndColours();
    void glassRenders();

    void iconTile();
    void landscape_data();
    void landscape();
    void ridgesAreFixedAndFollowTheHeight();
    void placeholderPage();
};

namespace {
QImage render(const QSize& size, const std::function<void(QPainter&)>& paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p);
    p.end();
    return image;
}

QImage landscapeImage(const QSize& size)
{
    return render(size, [&](QPainter& p) { StartupBackgroundPainter::paint(p, size); });
}

void save(const QImage& image, const QString& name)
{
    QVERIFY(image.save(testsupport::outputDir() + "/" + name + ".png"));
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

#define QVERIFY_COLOR(actual, expected, tolerance)                                              \
    QVERIFY2(near(actual, expected, tolerance),                                                 \
             qPrintable(QStringLiteral("%1 is not %2").arg((actual).name(QColor::HexArgb),      \
                                                           (expected).name(QColor::HexArgb))))

// The sky's colour at height y of h (the gradient's stops).
QColor skyAt(double y, double h)
{
    const double t = y / h;
    const QColor top = QColor::fromRgba(0xFF1E6ED6), mid = QColor::fromRgba(0xFF6FB3E8),
                 bottom = QColor::fromRgba(0xFFCDE7F7);
    return t <= 0.45 ? palette_math::lerp(top, mid, t / 0.45)
                     : palette_math::lerp(mid, bottom, (t - 0.45) / 0.55);
}

// The first row from the top in column x whose pixel is exactly `colour`; -1 when none.
int firstRowOf(const QImage& image, int x, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == colour)
            return y;
    return -1;
}
} // namespace

void CameraPiecesTest::init()
{
    AppColors::setActive(AppPalette::darkGold());
    applyAppTheme();
}

void CameraPiecesTest::glassOpacity_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<double>("minOpacity");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<bool>("reduced");
    QTest::addColumn<bool>("backdrop");
    QTest::addColumn<bool>("blur");
    QTest::addColumn<double>("expected");
    QTest::newRow("blur keeps the opacity") << 0.6 << 0.2 << 20.0 << false << true << true << 0.6;
    QTest::newRow("blur keeps 0.92") << 0.92 << 0.2 << 20.0 << false << true << true << 0.92;
    QTest::newRow("blur caps at 0.92") << 0.97 << 0.2 << 20.0 << false << true << true << 0.92;
    QTest::newRow("reduced animations: +0.1") << 0.6 << 0.2 << 20.0 << true << true << false << 0.7;
    QTest::newRow("reduced animations: at most 0.94") << 0.92 << 0.2 << 20.0 << true << true << false << 0.94;
    QTest::newRow("no blur sigma") << 0.5 << 0.2 << 0.0 << false << true << false << 0.6;
    QTest::newRow("no backdrop") << 0.5 << 0.2 << 20.0 << false << false << false << 0.6;
    QTest::newRow("below the minimum, blur") << 0.1 << 0.35 << 20.0 << false << true << true << 0.35;
    QTest::newRow("below the minimum, no blur") << 0.1 << 0.35 << 20.0 << true << true << false << 0.35;
}

void CameraPiecesTest::glassOpacity()
{
    QFETCH(double, opacity);
    QFETCH(double, minOpacity);
    QFETCH(double, sigma);
    QFETCH(bool, reduced);
    QFETCH(bool, backdrop);
    QFETCH(bool, blur);
    QFETCH(double, expected);
    QCOMPARE(GlassLook::usesBlur(sigma, reduced, backdrop), blur);
    QCOMPARE(GlassLook::fillOpacityFor(opacity, minOpacity, blur), expected);
}

void CameraPiecesTest::glassTones_data()
{
    QTest::addColumn<int>("tone");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("highlight");
    QTest::addColumn<double>("innerEdge");
    QTest::newRow("surface, light") << int(GlassTone::surface) << false << 0.14 << 0.12;
    QTest::newRow("surface, dark") << int(GlassTone::surface) << true << 0.09 << 0.10;
    QTest::newRow("camera, light") << int(GlassTone::onCamera) << false << 0.09 << 0.10;
    QTest::newRow("camera, dark") << int(GlassTone::onCamera) << true << 0.09 << 0.10;
}

void CameraPiecesTest::glassTones()
{
    QFETCH(int, tone);
    QFETCH(bool, dark);
    QFETCH(double, highlight);
    QFETCH(double, innerEdge);
    const ColorScheme scheme = ColorScheme::fromSeed(QColor::fromRgba(0xFF5B7A99),
                                                     SchemeVariant::TonalSpot, dark);
    const GlassLook l = GlassLook::of(GlassTone(tone), scheme.dark, false, 0.5, 0.2,
                                      scheme.surface, scheme.outlineVariant, scheme.onSurface);
    QCOMPARE(l.highlightAlpha, highlight);
    QCOMPARE(l.innerEdgeAlpha, innerEdge);
    QCOMPARE(l.fillOpacity, 0.6);
    if (GlassTone(tone) == GlassTone::onCamera) {
        QCOMPARE(l.fill.rgb(), QColor(Qt::black).rgb());
        QCOMPARE(l.fill.alpha(), qRound(0.6 * 0.34 * 255));
        QCOMPARE(l.border.rgb(), QColor(Qt::white).rgb());
        QCOMPARE(l.border.alpha(), qRound(0.16 * 255));
        QCOMPARE(l.content, QColor(Qt::white));
    } else {
        QCOMPARE(l.fill.rgb(), scheme.surface.rgb());
        QCOMPARE(l.fill.alpha(), qRound(0.6 * 255));
        QCOMPARE(l.border.rgb(), scheme.outlineVariant.rgb());
        QCOMPARE(l.border.alpha(), qRound(0.55 * 255));
        QCOMPARE(l.content, scheme.onSurface);
    }
}

void CameraPiecesTest::glassChildAndColours()
{
    CameraThemeScope scope(QColor::fromRgba(0xFFD9A302));
    scope.resize(300, 200);
    auto* bare = new GlassSurface(new QLabel(QStringLiteral("照片")), {}, &scope);
    bare->setGeometry(10, 10, 120, 48);
    GlassSurface::Options padded;
    padded.padding = QMargins(12, 8, 12, 8);
    padded.tone = GlassTone::onCamera;
    auto* spaced = new GlassSurface(new QLabel(QStringLiteral("视频")), padded, &scope);
    spaced->setGeometry(10, 80, 120, 48);
    scope.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scope));
    // Without padding the child fills the panel; with it, it sits inside.
    auto placed = [](GlassSurface* g) { return QRect(g->child()->mapTo(g, QPoint(0, 0)), g->child()->size()); };
    QCOMPARE(placed(bare), QRect(0, 0, 120, 48));
    QCOMPARE(placed(spaced), QRect(12, 8, 96, 32));
    const CameraTheme& t = *scope.theme();
    QCOMPARE(bare->contentColor(), t.scheme.onSurface);
    QCOMPARE(spaced->contentColor(), QColor(Qt::white));
    QCOMPARE(bare->child()->palette().color(QPalette::WindowText), t.scheme.onSurface);
    QCOMPARE(spaced->child()->palette().color(QPalette::WindowText), QColor(Qt::white));
    // No backdrop to blur on a widget: the panel is drawn the more opaque way.
    QVERIFY(!bare->look().blur);
    QCOMPARE(bare->look().fill.rgb(), t.scheme.surface.rgb());
    // Outside the camera section, the app-wide (dark) palette decides the tone.
    GlassSurface outside(new QLabel, {});
    QCOMPARE(outside.look().highlightAlpha, 0.09);
    QCOMPARE(outside.look().content, AppColors::text());
    QCOMPARE(outside.contentColor(), AppColors::text());
}

void CameraPiecesTest::glassRenders()
{
    // Both tones over a photo-like stripe picture, panels at r16 and no padding.
    CameraThemeScope scope(QColor::fromRgba(0xFFD9A302));
    scope.resize(360, 220);
    auto* picture = new StartupBackground(&scope);
    picture->setGeometry(0, 0, 360, 220);
    GlassSurface::Options camera;
    camera.tone = GlassTone::onCamera;
    camera.padding = QMargins(16, 10, 16, 10);
    auto* onCamera = new GlassSurface(new QLabel(QStringLiteral("拍照  视频  扫描")), camera, &scope);
    onCamera->setGeometry(20, 20, 320, 56);
    GlassSurface::Options surface;
    surface.padding = QMargins(16, 10, 16, 10);
    auto* onSurface = new GlassSurface(new QLabel(QStringLiteral("水印：一号矿区")), surface, &scope);
    onSurface->setGeometry(20, 120, 320, 56);
    const QImage shot = scope.grab().toImage();
    save(shot, "camera_glass_panels");
    // Transparent corners show the picture; the camera panel darkens it, the surface one
    // lightens it.
    const QColor behindCamera = picture->grab().toImage().pixelColor(180, 70);
    const QColor onCameraPixel = shot.pixelColor(180, 70);
    QVERIFY(onCameraPixel.lightness() < behindCamera.lightness());
    const QColor behindSurface = picture->grab().toImage().pixelColor(180, 170);
    QVERIFY(shot.pixelColor(180, 170).lightness() > behindSurface.lightness());
    QCOMPARE(shot.pixelColor(20, 20), picture->grab().toImage().pixelColor(20, 20));
}

void CameraPiecesTest::iconTile()
{
    AppIconTile tile(104);
    QCOMPARE(tile.size(), QSize(104, 104));
    const QImage icon = tile.grab().toImage();
    save(icon, "camera_icon_tile_104");
    const qreal k = 104.0 / 1024.0;
    auto at = [&](qreal x, qreal y) { return icon.pixelColor(int(x * k), int(y * k)); };
    // The rounded corner is clear; the tile's fill just inside it.
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(icon.pixelColor(103, 103).alpha(), 0);
    QCOMPARE(at(512, 120), QColor::fromRgba(0xFFCBDCEB));
    QCOMPARE(at(120, 512), QColor::fromRgba(0xFFCBDCEB));
    // Each stripe in the body, clear of the lens ring (radius 132 round (512, 536)) and the flash.
    const QList<QRgb> stripes{0xFFEF6C00, 0xFFD9A302, 0xFF7CB342, 0xFF2E7D32,
                              0xFF00838F, 0xFF1565C0, 0xFF6A1B9A, 0xFFAD1457};
    for (int i = 0; i < stripes.size(); ++i) {
        const qreal x = 212 + 75 * i + 37.5;
        const qreal y = (i == 2 || i == 3 || i == 4 || i == 5) ? 700 : 560;
        QVERIFY2(at(x, y) == QColor::fromRgba(stripes[i]), qPrintable(QString::number(i)));
    }
    // Above and below the body the stripes are cut off.
    QCOMPARE(at(250, 300), QColor::fromRgba(0xFFCBDCEB));
    QCOMPARE(at(700, 750), QColor::fromRgba(0xFFCBDCEB));
    // The lens ring, the stripes through the lens, the flash.
    QCOMPARE(at(512, 536 - 110), QColor::fromRgba(0xFF141414));
    QCOMPARE(at(512 + 110, 536), QColor::fromRgba(0xFF141414));
    QCOMPARE(at(512 - 40, 536), QColor::fromRgba(0xFF2E7D32)); // stripe 3: x 437 .. 512
    QCOMPARE(at(512 + 30, 536), QColor::fromRgba(0xFF00838F)); // stripe 4: x 512 .. 587
    QCOMPARE(at(686, 416), QColor::fromRgba(0xFFCBDCEB));

    // The widget is the design scaled: the same drawing at 1024 sampled at the same points.
    const QImage full = render(QSize(1024, 1024), [](QPainter& p) { AppIcon::paintTile(p, 1024); });
    QCOMPARE(full.pixelColor(512, 536 - 110), QColor::fromRgba(0xFF141414));
    QCOMPARE(full.pixelColor(686, 416), QColor::fromRgba(0xFFCBDCEB));
    QCOMPARE(full.pixelColor(30, 30).alpha(), 0);
    QVERIFY(AppIcon::silhouette().contains(QPointF(512, 300)));  // the hump
    QVERIFY(!AppIcon::silhouette().contains(QPointF(300, 300))); // beside the hump
}

void CameraPiecesTest::landscape_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("portrait") << QSize(400, 900);
    QTest::newRow("landscape") << QSize(1280, 720);
}

void CameraPiecesTest::landscape()
{
    QFETCH(QSize, size);
    StartupBackground background;
    background.resize(size);
    const QImage image = background.grab().toImage();
    save(image, QStringLiteral("camera_startup_%1x%2").arg(size.width()).arg(size.height()));
    const double w = size.width(), h = size.height();
    // The sky at the top; its bottom colour would lie under the ridges and the meadow.
    QVERIFY_COLOR(image.pixelColor(2, 1), QColor::fromRgba(0xFF1E6ED6), 3);
    QVERIFY_COLOR(image.pixelColor(2, int(0.40 * h)), skyAt(0.40 * h, h), 3);
    QVERIFY(image.pixelColor(int(w) - 2, int(h) - 2) != QColor::fromRgba(0xFFCDE7F7));
    // The sun's core.
    QVERIFY_COLOR(image.pixelColor(int(0.78 * w), int(0.17 * h)),
                  palette_math::over(Qt::white, 0xEB / 255.0,
                                     palette_math::over(QColor(0xFF, 0xE9, 0xA8), 0x8C / 255.0,
                                                        skyAt(0.17 * h, h))),
                  4);
    // The meadow near the bottom: its gradient's end colour; the outline's stroke runs along
    // the bottom edge too.
    QVERIFY_COLOR(image.pixelColor(int(w / 2), int(h) - 4), QColor::fromRgba(0xFF3B662B), 4);
    QCOMPARE(image.pixelColor(int(w / 2), int(h) - 1), QColor::fromRgba(0xFF9BC97A));
    QCOMPARE(image.pixelColor(int(w / 2), int(0.766 * h)), QColor::fromRgba(0xFF9BC97A));
    // The front ridge's colour between its saddles and the meadow.
    QCOMPARE(image.pixelColor(int(w / 2), int(0.74 * h)), QColor::fromRgba(0xFF4E6486));
}

void CameraPiecesTest::ridgesAreFixedAndFollowTheHeight()
{
    const QImage a = landscapeImage(QSize(400, 900));
    QCOMPARE(landscapeImage(QSize(400, 900)), a);
    // A taller canvas moves the back ridge's base line (0.52 h) and keeps its peaks' heights in
    // pixels: its outline drops by 0.52 × 100 in every column.
    const QImage taller = landscapeImage(QSize(400, 1000));
    const QRgb backRidge = 0xFF8FA6C9;
    int columns = 0;
    for (int x = 5; x < 400; x += 15) {
        // Where the middle ridge rises over the back one, the back one is hidden.
        const int top = firstRowOf(a, x, backRidge);
        const int topTaller = firstRowOf(taller, x, backRidge);
        if (top < 0 || topTaller < 0)
            continue;
        QCOMPARE(topTaller - top, 52);
        // Peaks reach up to 1.7 × 40 above the base line, saddles 9 below it.
        QVERIFY(top >= int(0.52 * 900 - 1.7 * 40) && top <= int(0.52 * 900 + 10));
        ++columns;
    }
    QVERIFY(columns > 20);
}

void CameraPiecesTest::placeholderPage()
{
    CameraThemeScope scope(QColor::fromRgba(0xFFD9A302));
    scope.resize(400, 700);
    auto* page = new PlaceholderPage(QStringLiteral("关于与版本"),
                                     QStringLiteral("相机使用说明与版本信息（待补）"),
                                     QStringLiteral("info_outline_rounded"), nullptr, &scope);
    (new QVBoxLayout(&scope))->addWidget(page);
    (static_cast<QVBoxLayout*>(scope.layout()))->setContentsMargins(0, 0, 0, 0);
    scope.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scope));
    QCOMPARE(page->findChild<AppBar*>()->title(), QString("关于与版本"));
    auto* heading = page->findChild<QLabel*>("placeholderHeading");
    QCOMPARE(heading->text(), QString("待做"));
    QCOMPARE(heading->font().pixelSize(), 16);
    const CameraTheme& t = *scope.theme();
    QCOMPARE(heading->palette().color(QPalette::WindowText), t.scheme.onSurface);
    auto* message = page->findChild<QLabel*>("placeholderMessage");
    QVERIFY(message->text().contains("相机使用说明与版本信息（待补）"));
    QCOMPARE(message->palette().color(QPalette::WindowText), t.scheme.onSurfaceVariant);
    auto* icon = page->findChild<IconView*>("placeholderIcon");
    QCOMPARE(icon->size(), QSize(44, 44));
    QVERIFY(AppIcons::hasGlyph(AppIcons::glyphName(icon->iconName())));
    // The message keeps 40 px from each side.
    QVERIFY(message->geometry().left() >= 40);
    QVERIFY(message->geometry().right() <= page->width() - 40);
    save(scope.grab().toImage(), "camera_placeholder_page");
}

VARDELO_TEST_MAIN(CameraPiecesTest)
#include "camera_pieces_test.moc"
