/*
 * Checks the camera section's accent from storage to pixels: the table of permitted colours and
 * the normalising of raw numbers, then AccentNotifier loading and saving through Preferences, then
 * the scheme buildAppTheme derives from a seed, and last the widgets drawn inside a
 * CameraThemeScope. The tests share only the app-wide palette, which init sets again before each
 * run. Tests of what was stored reopen the file with a fresh Preferences, so they see what reached
 * the disk. Tests of drawn widgets wait until their window is exposed, then compare grabbed pixels
 * with the theme's colours.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "features/camera/theme/accent.h"
#include "features/camera/theme/camera_theme.h"
#include "services/preferences.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/card.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/snack_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

// The camera section's accent, the theme built from it, and the kit wearing it.
class CameraThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void swatchTable();
    // Qt Test pairs slots by name: normalize_data fills the rows and normalize runs once for each.
    // Renaming one of such a pair without the other leaves the test without its rows.
    void normalize_data();
    void normalize();
    void restoreReadsTheStoredAccent_data();
    void restoreReadsTheStoredAccent();
    void selectSetsStateBeforeWriting_data();
    void selectSetsStateBeforeWriting();
    void failedWriteKeepsTheNewAccent();
    void seedFollowsTheAccentInTheStore();

    void primaryKeepsTheSeedHue_data();
    void primaryKeepsTheSeedHue();
    void swatchesChangeOnlyTheAccentRoles();
    void componentShapesAndCanvas();

    void kitInsideTheScopeWearsTheCameraTheme();
    void overlaysOpenedFromTheScopeWearTheCameraTheme();
    void themedFormRenders_data();
    void themedFormRenders();
};

namespace {
// Kept unsigned, so that widening it to qint64 gives the positive 4279592384. It must stay one of
// the swatches, because the tests expect it to survive normalising.
constexpr quint32 kBlue = 0xFF1565C0;

// The point is in the widget's own coordinates. It addresses the same image pixel only at a device
// pixel ratio of 1, since grab() returns device pixels.
QColor pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }

// Colours within a rounding step of each other.
bool closeTo(const QColor& a, const QColor& b, int tolerance = 3)
{
    // Each channel is judged on its own and alpha is left out, so two colours that differ only in
    // opacity count as close.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Used in failure messages; the form is #AARRGGBB, so a wrong alpha shows too.
QString describe(const QColor& c) { return c.name(QColor::HexArgb); }
} // namespace

// Qt Test calls this before every test function and every data row, so a row starts from the dark
// gold palette whatever the one before it left active.
void CameraThemeTest::init()
{
    AppColors::setActive(AppPalette::darkGold());
    applyAppTheme();
}

void CameraThemeTest::swatchTable()
{
    const QList<std::pair<quint32, QString>> expected{
        {0xFFD9A302, "奥瓦金"}, {0xFFCE0112, "朱红"},  {0xFF1565C0, "靛蓝"}, {0xFF00838F, "青碧"},
        {0xFF2E7D32, "松绿"},   {0xFF7CB342, "浅绿"},  {0xFF6A1B9A, "紫罗兰"}, {0xFFEF6C00, "橘橙"},
        {0xFFAD1457, "玫红"},   {0xFF455A64, "石墨灰"},
    };
    const auto& swatches = accentSwatches();
    // Comparing the sizes first guards the loop: a failed QCOMPARE returns from the test, so
    // expected[i] is not read past its end when the table has grown.
    QCOMPARE(swatches.size(), expected.size());
    for (int i = 0; i < swatches.size(); ++i) {
        QCOMPARE(swatches[i].argb, expected[i].first);
        QCOMPARE(swatches[i].name, expected[i].second);
        QCOMPARE(swatches[i].color().rgba(), expected[i].first);
    }
    QCOMPARE(kDefaultAccentArgb, swatches.first().argb);
    // The decimal form of 0xFFD9A302. It pins the number as it appears in a preferences file,
    // where restoreReadsTheStoredAccent_data writes the same digits.
    QCOMPARE(qint64(kDefaultAccentArgb), Q_INT64_C(4292453122));
}

void CameraThemeTest::normalize_data()
{
    QTest::addColumn<std::optional<qint64>>("value");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("absent") << std::optional<qint64>() << kDefaultAccentArgb;
    // The quint32 widens without a sign, so the lookup receives 4279592384 and finds the swatch.
    QTest::newRow("a swatch") << std::optional<qint64>(kBlue) << kBlue;
    QTest::newRow("the last swatch") << std::optional<qint64>(0xFF455A64) << quint32(0xFF455A64);
    QTest::newRow("no swatch") << std::optional<qint64>(0xFF123456) << kDefaultAccentArgb;
    // 0xFF1565C0 read through a signed 32-bit int: the same bits, another number.
    QTest::newRow("blue as a signed int") << std::optional<qint64>(qint32(kBlue)) << kDefaultAccentArgb;
    // The alpha byte is part of the match: the same red, green and blue with alpha 0 is not a
    // swatch.
    QTest::newRow("blue without alpha") << std::optional<qint64>(0x1565C0) << kDefaultAccentArgb;
    // The low 32 bits are exactly blue. Narrowing the value to quint32 before the lookup would
    // wrongly accept it, so the comparison has to be made on all 64 bits.
    QTest::newRow("beyond 32 bits") << std::optional<qint64>(Q_INT64_C(0x1FF1565C0)) << kDefaultAccentArgb;
}

void CameraThemeTest::normalize()
{
    QFETCH(std::optional<qint64>, value);
    QFETCH(quint32, expected);
    QCOMPARE(normalizeAccentArgb(value), expected);
}

void CameraThemeTest::restoreReadsTheStoredAccent_data()
{
    // What the preferences file holds (raw text), and the accent restore gives.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<quint32>("expected");
    // A null QString means that the key is not written at all, which differs from storing an empty
    // text.
    QTest::newRow("nothing stored") << QString() << kDefaultAccentArgb;
    QTest::newRow("blue") << QString::number(kBlue) << kBlue;
    QTest::newRow("the default") << QString("4292453122") << kDefaultAccentArgb;
    // This is 0xFF0000FF, a valid opaque colour that is not in the table.
    QTest::newRow("no swatch") << QString("4278190335") << kDefaultAccentArgb;
    // Stores -15374912, the bits of kBlue read as a signed number. It has to fall back to the
    // default, not be converted back to blue.
    QTest::newRow("negative") << QString::number(qint32(kBlue)) << kDefaultAccentArgb;
    // The digits are those of blue, but the quotes make the value a JSON string, and only a JSON
    // integer is accepted.
    QTest::newRow("a text") << QString("\"4279592384\"") << kDefaultAccentArgb;
    QTest::newRow("not JSON") << QString("blue") << kDefaultAccentArgb;
    // Equal to blue in value, yet JSON reads it as a floating-point number, so it is refused like
    // the text above.
    QTest::newRow("a real") << QString("4279592384.0") << kDefaultAccentArgb;
}

void CameraThemeTest::restoreReadsTheStoredAccent()
{
    QFETCH(QString, stored);
    QFETCH(quint32, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    {
        // The writer lives in its own block, so it has synced and is gone before the second
        // Preferences opens the same path.
        Preferences prefs(path);
        // Tests isNull and not isEmpty, to match the null QString of the "nothing stored" row.
        if (!stored.isNull())
            prefs.setString(kAccentPreferenceKey, stored);
        QVERIFY(prefs.sync());
    }
    Preferences prefs(path);
    AccentNotifier accent(&prefs);
    // A stored accent from an earlier run is not taken over before restore.
    QCOMPARE(accent.state(), kDefaultAccentArgb);
    // restore is a coroutine; waitFor runs the event loop until it has finished, so the state can
    // be compared right after.
    QCoro::waitFor(accent.restore());
    QCOMPARE(accent.state(), expected);
    // restore never rewrites what it found.
    QCOMPARE(Preferences(path).getString(kAccentPreferenceKey), stored.isNull() ? std::optional<QString>() : std::optional<QString>(stored));
}

void CameraThemeTest::selectSetsStateBeforeWriting_data()
{
    QTest::addColumn<quint32>("current");
    QTest::addColumn<qint64>("chosen");
    QTest::addColumn<quint32>("expected");
    QTest::addColumn<bool>("writes");
    QTest::newRow("another swatch") << kDefaultAccentArgb << qint64(kBlue) << kBlue << true;
    QTest::newRow("the current swatch") << kBlue << qint64(kBlue) << kBlue << false;
    // 0xFF000000 normalises to the default accent. With blue current that is a change, so the
    // default is stored and not the number that was asked for.
    QTest::newRow("outside the table, blue current") << kBlue << qint64(0xFF000000) << kDefaultAccentArgb << true;
    // The same number normalises to the accent already in use, so there is neither a signal nor a
    // write.
    QTest::newRow("outside the table, default current") << kDefaultAccentArgb << qint64(0xFF000000) << kDefaultAccentArgb << false;
}

void CameraThemeTest::selectSetsStateBeforeWriting()
{
    QFETCH(quint32, current);
    QFETCH(qint64, chosen);
    QFETCH(quint32, expected);
    QFETCH(bool, writes);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    Preferences prefs(path);
    AccentNotifier accent(&prefs);
    // Brings the notifier to the row's starting accent. This may itself store a value, so the key
    // is removed below; what is found later can then only come from the second select.
    QCoro::waitFor(accent.select(current));
    prefs.remove(kAccentPreferenceKey);
    QVERIFY(prefs.sync());

    // When the screens hear of the change, nothing is stored yet.
    std::optional<bool> storedWhenTold;
    // The optional tells "never signalled" (empty) from "signalled while nothing was stored"
    // (false). The lambda holds references to locals, which is fine because the connection ends
    // with accent, the sender, when the function returns.
    connect(&accent, &AccentNotifier::changed, this,
            [&] { storedWhenTold = prefs.contains(kAccentPreferenceKey); });
    QCoro::waitFor(accent.select(chosen));
    QCOMPARE(accent.state(), expected);
    QCOMPARE(storedWhenTold.has_value(), writes);
    if (storedWhenTold)
        QCOMPARE(*storedWhenTold, false);
    // Read through a new Preferences, so the value has to be in the file by the time select has
    // finished, not just in the memory of prefs.
    const std::optional<Json> stored = Preferences(path).getJson(kAccentPreferenceKey);
    QCOMPARE(stored.has_value(), writes);
    if (stored) {
        // An unsigned number that reads back equal to the state.
        QVERIFY(stored->is_number_unsigned());
        QCOMPARE(stored->get<std::uint64_t>(), std::uint64_t(expected));
        // Closes the loop: a later run, with its own Preferences and notifier, must restore the
        // accent that select wrote.
        Preferences reread(path);
        AccentNotifier next(&reread);
        QCoro::waitFor(next.restore());
        QCOMPARE(next.state(), expected);
    }
}

void CameraThemeTest::failedWriteKeepsTheNewAccent()
{
    QTemporaryDir dir;
    // The preferences file cannot be written: its folder is a file.
    QFile blocker(dir.filePath("blocked"));
    // Opening for writing creates the empty file that then takes the place of the folder.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences prefs(dir.filePath("blocked/p.ini"));
    AccentNotifier accent(&prefs);
    // Has to come before the call that logs. It also makes the warning compulsory: Qt Test fails
    // the test if the message does not arrive.
    QTest::ignoreMessage(QtWarningMsg, "[Camera] accent not saved");
    QCoro::waitFor(accent.select(kBlue));
    QCOMPARE(accent.state(), kBlue);
}

void CameraThemeTest::seedFollowsTheAccentInTheStore()
{
    Store store;
    int heard = 0;
    // Watches the derived seed, not the accent itself, so the count below shows that a change of
    // accent reaches what depends on it.
    const QColor& seed = store.watch(themeSeedColorProvider, this, [&] { ++heard; });
    QCOMPARE(seed.rgba(), kDefaultAccentArgb);
    AccentNotifier& accent = store.read(accentProvider);
    QCoro::waitFor(accent.select(kBlue));
    // Polls, because the watcher may be told from the event loop and not within select.
    QTRY_COMPARE(heard, 1);
    QCOMPARE(store.read(themeSeedColorProvider).rgba(), kBlue);
    // The accent is not tied to a user: it is no user-scoped definition.
    QVERIFY(!store.hooks().userScopedNames().contains("accentProvider"));
}

void CameraThemeTest::primaryKeepsTheSeedHue_data()
{
    // The rows come from the table itself, so a swatch added there is checked without a change
    // here.
    QTest::addColumn<quint32>("seed");
    for (const AccentSwatch& s : accentSwatches())
        QTest::newRow(qPrintable(s.name)) << s.argb;
}

// Works in lightness, chroma and hue, because the scheme may change a seed's tone but has to keep
// its hue. It runs for every swatch, so the limits must also hold for the almost grey one.
void CameraThemeTest::primaryKeepsTheSeedHue()
{
    QFETCH(quint32, seed);
    const QColor seedColor = QColor::fromRgba(seed);
    const CameraTheme theme = buildAppTheme(seedColor);
    const color_math::Lch src = color_math::toLch(seedColor);
    const color_math::Lch primary = color_math::toLch(theme.scheme.primary);
    const color_math::Lch container = color_math::toLch(theme.scheme.primaryContainer);
    // Near the seed's hue; as colourful as the tone allows (the graphite swatch is nearly grey,
    // its hue matters little).
    QVERIFY2(color_math::hueDistance(primary.h, src.h) < (src.c < 20 ? 20 : 8),
             qPrintable(describe(theme.scheme.primary)));
    // There is no wider limit for grey seeds here: the container has to match the seed within 4
    // per channel, as checked below, which leaves its hue little room to drift.
    QVERIFY2(color_math::hueDistance(container.h, src.h) < 8, qPrintable(describe(theme.scheme.primaryContainer)));
    QVERIFY(primary.c > src.c * 0.5);
    // The container is the seed's own colour; primary is a darker tone that reads on white.
    QVERIFY(closeTo(theme.scheme.primaryContainer, seedColor, 4));
    QVERIFY(qAbs(primary.l - 40) < 1);
    QCOMPARE(theme.scheme.onPrimary, QColor(Qt::white));
    // The texts read on what they stand on.
    const double onContainer = color_math::toLch(theme.scheme.onPrimaryContainer).l;
    // Measured as a distance and not a direction, since the text may be lighter or darker than the
    // container, depending on the seed.
    QVERIFY(qAbs(onContainer - container.l) > 40);
    QVERIFY(!theme.scheme.dark);
    QCOMPARE(theme.palette.gold(), theme.scheme.primary);
}

// Builds two themes that differ only in their seed. Roles that carry the accent must differ, while
// surfaces, texts on them and outlines must be identical, so that a new accent recolours the
// controls and leaves the page alone.
void CameraThemeTest::swatchesChangeOnlyTheAccentRoles()
{
    const CameraTheme gold = buildAppTheme(QColor::fromRgba(kDefaultAccentArgb));
    const CameraTheme blue = buildAppTheme(QColor::fromRgba(kBlue));
    QVERIFY(gold.scheme.primary != blue.scheme.primary);
    QVERIFY(gold.scheme.primaryContainer != blue.scheme.primaryContainer);
    QVERIFY(gold.scheme.onPrimaryContainer != blue.scheme.onPrimaryContainer);
    QCOMPARE(gold.scheme.surface, blue.scheme.surface);
    QCOMPARE(gold.scheme.surfaceContainerLowest, blue.scheme.surfaceContainerLowest);
    QCOMPARE(gold.scheme.surfaceContainerLow, blue.scheme.surfaceContainerLow);
    QCOMPARE(gold.scheme.surfaceContainer, blue.scheme.surfaceContainer);
    QCOMPARE(gold.scheme.surfaceContainerHigh, blue.scheme.surfaceContainerHigh);
    QCOMPARE(gold.scheme.surfaceContainerHighest, blue.scheme.surfaceContainerHighest);
    QCOMPARE(gold.scheme.onSurface, blue.scheme.onSurface);
    QCOMPARE(gold.scheme.onSurfaceVariant, blue.scheme.onSurfaceVariant);
    QCOMPARE(gold.scheme.outlineVariant, blue.scheme.outlineVariant);
    // The surfaces are the slate blue's: light, faintly blue, and stepping down in tone.
    const color_math::Lch slate = color_math::toLch(QColor::fromRgba(kCameraNeutralSeedArgb));
    const color_math::Lch low = color_math::toLch(gold.scheme.surfaceContainerLow);
    QVERIFY(color_math::hueDistance(low.h, slate.h) < 15);
    // A chroma below 8 keeps the tint faint; the hue check above would also pass for a strong
    // blue.
    QVERIFY(low.c < 8);
    QCOMPARE(gold.scheme.surfaceContainerLowest, QColor(Qt::white));
    QVERIFY(color_math::toLch(gold.scheme.surfaceContainerHighest).l
            < color_math::toLch(gold.scheme.surfaceContainerLow).l);
    QVERIFY(color_math::toLch(gold.scheme.inverseSurface).l < 25);
    QVERIFY(color_math::toLch(gold.scheme.errorContainer).l > 85);
}

void CameraThemeTest::componentShapesAndCanvas()
{
    const CameraTheme t = buildAppTheme(QColor::fromRgba(kDefaultAccentArgb));
    QCOMPARE(t.cardRadius, 20.0);
    QVERIFY(t.flatCards);
    QCOMPARE(t.dialogRadius, 20.0);
    QCOMPARE(t.sheetTopRadius, 24.0);
    QCOMPARE(t.snackBarRadius, 12.0);
    // The palette repeats roles of the scheme, so a widget that reads the palette and one that
    // reads the scheme paint the same page, card, text and border colours.
    QCOMPARE(t.palette.bg(), t.scheme.surfaceContainerLow);
    QCOMPARE(t.palette.surface(), t.scheme.surfaceContainerLowest);
    QCOMPARE(t.palette.text(), t.scheme.onSurface);
    QCOMPARE(t.palette.border(), t.scheme.outlineVariant);

    // The canvas: the primary container at 4 % over the low container; the primary stands in
    // for a missing container, the surface for a missing low container.
    ColorScheme s;
    // Each role gets a colour of its own, so the channels of the result show which roles were
    // mixed.
    s.primaryContainer = QColor(255, 0, 0);
    s.primary = QColor(0, 0, 255);
    s.surfaceContainerLow = QColor(0, 0, 0);
    s.surface = QColor(255, 255, 255);
    // 4 % of 255 is 10.2, rounded to 10, over black.
    QCOMPARE(canvasSurface(s), QColor(10, 0, 0));
    s.primaryContainer = QColor();
    s.surfaceContainerLow = QColor();
    // Both fallbacks at once; a default-constructed QColor is invalid and counts as missing. Blue
    // at 4 % over white leaves 255 × 0.96 = 244.8, rounded to 245, in red and green, while blue
    // stays 255.
    QCOMPARE(canvasSurface(s), QColor(245, 245, 255));

    CameraThemeScope scope(QColor::fromRgba(kDefaultAccentArgb));
    // Declared after its parent on purpose: locals are destroyed in reverse order, so the child
    // leaves the scope before the scope would delete its children.
    QWidget inside(&scope);
    QCOMPARE(canvasSurfaceOf(&inside), canvasSurface(t.scheme));
    const QList<BoxShadow> soft = BrandColors::softShadow(&inside);
    const QList<BoxShadow> card = BrandColors::cardShadow(&inside);
    QCOMPARE(soft.size(), 1);
    QCOMPARE(card.size(), 1);
    QCOMPARE(soft[0].blur, 16.0);
    QCOMPARE(soft[0].offset, QPointF(0, 4));
    // rgb() drops the alpha, so this compares the hue of the shadow alone; the opacity is checked
    // next, rounded to whole percent because QColor does not store 0.06 exactly.
    QCOMPARE(soft[0].color.rgb(), t.scheme.onSurface.rgb());
    QCOMPARE(qRound(soft[0].color.alphaF() * 100), 6);
    QCOMPARE(card[0].blur, 12.0);
    QCOMPARE(card[0].offset, QPointF(0, 2));
    QCOMPARE(qRound(card[0].color.alphaF() * 100), 4);
}

void CameraThemeTest::kitInsideTheScopeWearsTheCameraTheme()
{
    QWidget root;
    root.resize(600, 400);
    auto* col = new QVBoxLayout(&root);
    // The counterpart outside the scope: it must keep the app's own look while its sibling's
    // subtree wears the camera theme.
    auto* outsideCard = new Card(&root);
    outsideCard->setMinimumHeight(80);
    col->addWidget(outsideCard);
    auto* scope = new CameraThemeScope(QColor::fromRgba(kBlue), &root);
    auto* inner = new QVBoxLayout(scope);
    auto* bar = new AppBar(QStringLiteral("相机"), nullptr, scope);
    inner->addWidget(bar);
    auto* insideCard = new Card(scope);
    insideCard->setMinimumHeight(80);
    inner->addWidget(insideCard);
    auto* chips = new ChipRow({QStringLiteral("照片"), QStringLiteral("视频")}, scope);
    inner->addWidget(chips);
    col->addWidget(scope);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));

    // A copy, not a reference: the blue values are compared again after setSeed has given the
    // scope another theme.
    const CameraTheme t = *scope->theme();
    const BoxDecoration in = insideCard->decoration();
    QCOMPARE(*in.color, t.scheme.surfaceContainerLowest);
    QCOMPARE(in.radius, 20.0);
    QVERIFY(!in.border);
    QVERIFY(in.shadows.isEmpty());
    const BoxDecoration out = outsideCard->decoration();
    QCOMPARE(*out.color, AppColors::surface());
    QCOMPARE(out.radius, 10.0);
    QCOMPARE(out.shadows.size(), 2);

    const QPoint mid(insideCard->width() / 2, insideCard->height() / 2);
    QCOMPARE(pixel(insideCard, mid), t.scheme.surfaceContainerLowest);
    QCOMPARE(pixel(outsideCard, mid), AppColors::surface());
    // The page colour behind, and the bar on the low container with a 17 px title.
    QCOMPARE(pixel(scope, QPoint(2, scope->height() - 2)), t.scheme.surfaceContainerLow);
    QCOMPARE(pixel(bar, QPoint(bar->width() - 4, 4)), t.scheme.surfaceContainerLow);
    // Added after the window is shown, so the theme must also reach widgets that join the scope
    // late. The check polls, as the palette may arrive through the event loop.
    auto* plainText = new QLabel(QStringLiteral("说明"), scope);
    inner->addWidget(plainText);
    QTRY_COMPARE(plainText->palette().color(QPalette::WindowText), t.scheme.onSurface);
    // The selected chip in the accent, the other in the page's text colour.
    auto topEdge = [](QWidget* chip) { return pixel(chip, QPoint(chip->width() / 2, 0)); };
    // Row 0 at mid-width lies on the chip's border, away from its corners and text.
    QCOMPARE(topEdge(chips->chip(0)), t.scheme.primary);
    QCOMPARE(topEdge(chips->chip(1)), t.scheme.outlineVariant);
    auto* title = bar->findChild<QLabel*>("appBarTitle");
    QCOMPARE(title->font().pixelSize(), 17);
    QCOMPARE(title->palette().color(QPalette::WindowText), t.scheme.onSurface);

    // A new accent restyles the subtree in place.
    scope->setSeed(QColor::fromRgba(kDefaultAccentArgb));
    // The theme is fetched again after setSeed. Cards stay as they were, since surfaces do not
    // depend on the accent.
    QVERIFY(scope->theme()->scheme.primary != t.scheme.primary);
    QCOMPARE(*insideCard->decoration().color, t.scheme.surfaceContainerLowest);
}

void CameraThemeTest::overlaysOpenedFromTheScopeWearTheCameraTheme()
{
    QMainWindow window;
    window.resize(700, 600);
    auto* central = new QWidget;
    auto* col = new QHBoxLayout(central);
    auto* plain = new QPushButton(QStringLiteral("外"), central);
    auto* scope = new CameraThemeScope(QColor::fromRgba(kBlue), central);
    auto* button = new QPushButton(QStringLiteral("内"), scope);
    (new QVBoxLayout(scope))->addWidget(button);
    col->addWidget(plain);
    col->addWidget(scope);
    window.setCentralWidget(central);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const CameraTheme& t = *scope->theme();
    OverlayHost* host = OverlayHost::of(&window);

    // One way to open a sheet: the widget it is opened from, and the panel colour and top radius
    // that follow from that widget.
    struct Case {
        QWidget* context;
        QColor panel;
        qreal topRadius;
    };
    for (const Case& c : {Case{button, t.scheme.surfaceContainerLowest, 24},
                          Case{plain, AppColors::surface(), 16}}) {
        // Built the same way in both rounds and without a parent; only the context passed to
        // showOverlay differs, so it alone decides the theme.
        auto* sheet = new BottomSheet(QStringLiteral("选项"));
        auto* card = new Card;
        card->setMinimumHeight(60);
        sheet->body()->addWidget(card);
        auto* plainText = new QLabel(QStringLiteral("说明"));
        sheet->body()->addWidget(plainText);
        auto task = showOverlay(c.context, sheet);
        // The panel has no usable geometry until it has been laid out, and the pixel positions
        // below are taken from it.
        QTRY_VERIFY(sheet->panel()->height() > 0);
        QCOMPARE(sheet->topRadius(), c.topRadius);
        const QRect panel = sheet->panel()->geometry();
        const QImage shot = sheet->grab().toImage();
        // Also shows that the bottom corners are square. With a radius of 24, a point 4 px in from
        // both sides would be about 28 px from the arc's centre, and so outside the panel.
        QCOMPARE(shot.pixelColor(panel.left() + 4, panel.bottom() - 4), c.panel);
        // The top corner is rounded by the radius: scrim there, panel a radius further in.
        QVERIFY(shot.pixelColor(panel.topLeft() + QPoint(1, 1)) != c.panel);
        // For radius 24 this is 26 px from the left, just past the arc, where the top edge is
        // already straight.
        QCOMPARE(shot.pixelColor(panel.left() + int(c.topRadius) + 2, panel.top() + 2), c.panel);
        QCOMPARE(*card->decoration().color, c.panel);
        QCOMPARE(plainText->palette().color(QPalette::WindowText),
                 c.context == button ? t.scheme.onSurface : AppColors::text());
        // Clearing comes before waiting: the task ends only when the overlay closes, and nobody
        // answers it here. Closed this way, it yields no value.
        host->clear();
        QVERIFY(!QCoro::waitFor(task).has_value());
    }

    // A dialog opened from inside: r20 on the lowest container.
    auto* dialog = new ModalDialog(QStringLiteral("提示"));
    dialog->addMessage(QStringLiteral("内容"));
    auto task = showOverlay(button, dialog);
    QTRY_VERIFY(dialog->panel()->height() > 0);
    const QRect box = dialog->panel()->geometry();
    const QImage shot = dialog->grab().toImage();
    // Inside the panel's padding, clear of its text.
    QCOMPARE(shot.pixelColor(box.left() + 8, box.bottom() - 8), t.scheme.surfaceContainerLowest);
    // With a radius of 20, the point at (3, 3) lies about 24 px from the arc's centre, outside the
    // panel. The point 8 px in, used above, is about 17 px away and so inside.
    QVERIFY(shot.pixelColor(box.topLeft() + QPoint(3, 3)) != t.scheme.surfaceContainerLowest);
    host->clear();
    QVERIFY(!QCoro::waitFor(task).has_value());

    // A snack bar asked for from inside wears the theme; one from outside the palette.
    showSnackBar(button, QStringLiteral("已保存"));
    SnackBar* bar = host->snackBars()->current();
    QVERIFY(bar);
    QVERIFY(bar->scopedTheme());
    QCOMPARE(bar->grab().toImage().pixelColor(bar->width() / 2, bar->height() / 2),
             t.scheme.surfaceContainerLowest);
    // Removes the first bar, so that current() below returns the one asked for from outside.
    host->snackBars()->clear();
    showSnackBar(plain, QStringLiteral("已保存"));
    bar = host->snackBars()->current();
    QVERIFY(!bar->scopedTheme());
    QCOMPARE(bar->grab().toImage().pixelColor(bar->width() / 2, bar->height() / 2),
             AppColors::surface());
    host->snackBars()->clear();
}

void CameraThemeTest::themedFormRenders_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("gold") << kDefaultAccentArgb;
    QTest::newRow("indigo") << kBlue;
}

void CameraThemeTest::themedFormRenders()
{
    QFETCH(quint32, seed);
    QMainWindow window;
    window.resize(420, 760);
    // Has no parent yet; setCentralWidget below hands it to the window, which then deletes it and
    // everything in it.
    auto* scope = new CameraThemeScope(QColor::fromRgba(seed));
    auto* col = new QVBoxLayout(scope);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new AppBar(QStringLiteral("外观"), nullptr, scope));
    auto* card = new Card(scope);
    card->setTitle(QStringLiteral("水印信息"));
    auto* field = new QLineEdit(card);
    field->setPlaceholderText(QStringLiteral("项目名称"));
    card->body()->addWidget(field);
    auto* focused = new QLineEdit(QStringLiteral("一号矿区"), card);
    card->body()->addWidget(focused);
    card->body()->addWidget(new QPushButton(QStringLiteral("保存"), card));
    auto* wrap = new QVBoxLayout;
    wrap->setContentsMargins(12, 12, 12, 12);
    wrap->addWidget(card);
    col->addLayout(wrap);
    col->addStretch(1);
    window.setCentralWidget(scope);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A widget reports hasFocus only in the active window, so the window is activated before the
    // field is focused.
    QApplication::setActiveWindow(&window);
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());
    const CameraTheme& t = *scope->theme();
    // The focused field's side is the primary colour, the idle one's the outline variant.
    const QImage fields = card->grab().toImage();
    // The image shows the card, so points of the fields are mapped into the card's coordinates. y
    // = 0 is the field's top row, where its border is drawn.
    const QPoint f = focused->mapTo(card, QPoint(focused->width() / 2, 0));
    const QPoint i = field->mapTo(card, QPoint(field->width() / 2, 0));
    QCOMPARE(fields.pixelColor(f), t.scheme.primary);
    QCOMPARE(fields.pixelColor(i), t.scheme.outlineVariant);

    // The row's tag goes into the name, giving camera_form_gold and camera_form_indigo, so the
    // rows do not overwrite each other's pictures.
    const QString name = QStringLiteral("camera_form_%1").arg(QTest::currentDataTag());
    QVERIFY(window.grab().save(testsupport::outputDir() + "/" + name + ".png"));

    auto* dialog = new ModalDialog(QStringLiteral("删除照片"));
    dialog->addMessage(QStringLiteral("删除后无法恢复。"));
    dialog->addButton(QStringLiteral("取消"), QVariant(false));
    dialog->addButton(QStringLiteral("删除"), QVariant(true), DialogButton::Filled);
    // Opened from a field deep inside the scope, so the theme has to be found through its
    // ancestors.
    auto answer = showOverlay(field, dialog);
    QTRY_VERIFY(dialog->panel()->height() > 0);
    QVERIFY(window.grab().save(testsupport::outputDir() + "/" + name + "_dialog.png"));
    OverlayHost::of(&window)->clear();
    QCoro::waitFor(answer);

    auto* sheet = new BottomSheet(QStringLiteral("选择颜色"));
    sheet->body()->addWidget(new QLabel(QStringLiteral("强调色跟随所选色块"), sheet->panel()));
    sheet->body()->addWidget(new QPushButton(QStringLiteral("完成"), sheet->panel()));
    auto picked = showOverlay(field, sheet);
    QTRY_VERIFY(sheet->panel()->height() > 0);
    // Shown while the sheet is still open, so that one picture holds both.
    showSnackBar(field, QStringLiteral("已切换强调色"));
    QVERIFY(window.grab().save(testsupport::outputDir() + "/" + name + "_sheet.png"));
    OverlayHost::of(&window)->clear();
    // The host's clear and the snack bars' clear are separate calls; both are made so that nothing
    // is left showing when the window goes away.
    OverlayHost::of(&window)->snackBars()->clear();
    QCoro::waitFor(picked);
}

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included here,
// after the class, for its slots to be found and the test to link.
VARDELO_TEST_MAIN(CameraThemeTest)
#include "camera_theme_test.moc"
