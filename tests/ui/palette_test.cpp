/*
 * Compares the app's palettes with written-out colour values and checks what reads them: lookup by
 * id, blending arithmetic, saving and restoring the choice, card decorations and the widget theme.
 * The active palette is state shared by the whole process: AppColors holds it, and AppStyles and
 * appDarkTheme() follow it at the moment they are called. Tests therefore activate a palette first
 * and read styles afterwards. Those that save or restore a choice keep their preferences in a
 * temporary directory and wait for the coroutine to finish before checking.
 */
#include "support/test_main.h"

#include "theme/app_palette.h"
#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "providers/theme_provider.h"
#include "services/preferences.h"

#include <QTemporaryDir>

// Palettes, the active palette, the theme controller and the card decorations.
class PaletteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Several tests finish with
    // another palette active, and cardDecoration() and overviewHelpersFollowBrightness() count on
    // a dark one at their start.
    void init() { AppColors::setActive(AppPalette::darkGold()); }

    void paletteColours_data();
    void paletteColours();
    void paletteOrderAndLabels();
    void byIdFallsBackToDarkGold_data();
    void byIdFallsBackToDarkGold();
    void derivedRoundingHalfAwayFromZero();

    void restoreBeforeRun_data();
    void restoreBeforeRun();
    void selectWritesOnlyOnRealChange();
    void controllerRestoreFollowsSavedId();

    void cardDecoration();
    void overviewHelpersFollowBrightness();
    void themeFollowsPaletteBrightness();
};

// Each row joins shared lists and its own accents into 20 hex values: 8 + 3 + 9 for a dark
// palette, 8 + 3 + 4 + 2 + 3 for a light one. The joined order has to match ColorRole, because the
// test looks colours up by position.
void PaletteTest::paletteColours_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("hex");
    // bg surface surface2 surface3 border cardNavy text text2 gold gold2 copper warning danger
    // success info partsStatsStart partsStatsEnd blue lightBlue purple
    const QStringList darkCommon{"#12141A", "#1E2129", "#252932", "#2A2E38", "#3A3F4A",
                                 "#1A1A2E", "#D0D4DC", "#9098A6"};
    // Everything from warning to purple is the same in the five dark palettes, so only gold, gold2
    // and copper vary between their rows.
    const QStringList darkTail{"#D4A017", "#E05555", "#5A9E5F", "#7A8A9A", "#6A8FAE",
                               "#4A6A8A", "#2980B9", "#5B9BD5", "#7B68EE"};
    const QStringList lightCommon{"#F1F3F9", "#FFFFFF", "#ECEEF3", "#E6E8EE", "#C2C7CF",
                                  "#F7F9FF", "#181C20", "#42474E"};
    // The light tail is split in two because the partsStats pair, which sits between info and
    // blue, differs from one light palette to the next.
    const QStringList lightStatus{"#8A5A00", "#BA1A1A", "#2E7D32", "#5B7A99"};
    const QStringList lightHues{"#1565C0", "#4A86C5", "#6A4FB6"};
    auto dark = [&](const char* id, QStringList accents) {
        QTest::newRow(id) << QString(id) << darkCommon + accents + darkTail;
    };
    auto light = [&](const char* id, QStringList accents, QStringList stats) {
        QTest::newRow(id) << QString(id) << lightCommon + accents + lightStatus + stats + lightHues;
    };
    dark("dark_gold", {"#C8A04A", "#B8943E", "#B87333"});
    dark("dark_camera_gold", {"#D9A302", "#B28602", "#BE8208"});
    dark("dark_champagne", {"#E0CDA0", "#B8A883", "#C29D6F"});
    dark("dark_copper", {"#B87333", "#975E2A", "#A86328"});
    dark("dark_silver", {"#B9C0CB", "#989DA6", "#A9958B"});
    light("light_base", {"#1565C0", "#0D47A1", "#8A5A20"}, {"#E3ECF5", "#C9D8E8"});
    light("light_blue", {"#1565C0", "#11539D", "#3E5A83"}, {"#DAE6F5", "#F6F9FC"});
    light("light_green", {"#1B5E20", "#164D1A", "#42551B"}, {"#DBE5DB", "#F6F9F6"});
    light("light_purple", {"#6A4FB6", "#574195", "#764C7D"}, {"#E7E3F3", "#F9F8FC"});
    light("light_teal", {"#00606A", "#004F57", "#31574C"}, {"#D6E6E7", "#F5F9F9"});
}

void PaletteTest::paletteColours()
{
    QFETCH(QString, id);
    QFETCH(QStringList, hex);
    // A failed QCOMPARE returns from the function, so a list of the wrong length stops here and
    // hex[i] below cannot run past its end.
    QCOMPARE(hex.size(), kColorRoleCount);
    // byId() does not give out light_base but falls back to dark_gold, so the base has to be
    // fetched through its own accessor.
    const AppPalette& p = id == "light_base" ? AppPalette::lightBase() : AppPalette::byId(id);
    QCOMPARE(p.id, id);
    QCOMPARE(p.isLight(), id.startsWith("light"));
    // The index is both the role's numeric value and the position in the row: index 8 is the first
    // accent, #C8A04A for dark_gold. A role inserted in the middle of the enum shifts all later
    // positions and needs the same insertion in the data lists.
    for (int i = 0; i < kColorRoleCount; ++i) {
        const auto role = static_cast<ColorRole>(i);
        // The message names palette, role and both colours, since the row name alone would not
        // tell which of the 20 roles differs.
        QVERIFY2(p.color(role) == QColor(hex[i]),
                 qPrintable(QString("%1.%2: %3, expected %4")
                                .arg(id, AppPalette::roleName(role),
                                     p.color(role).name().toUpper(), hex[i])));
        QCOMPARE(p.color(role).alpha(), 255);
    }
}

void PaletteTest::paletteOrderAndLabels()
{
    QStringList ids, labels;
    // all() yields the palettes on offer and leaves out light_base, whose label is checked
    // separately below. Ids and labels are compared as whole lists, so adding or moving a palette
    // means changing both.
    for (const AppPalette& p : AppPalette::all()) {
        ids << p.id;
        labels << p.label;
    }
    QCOMPARE(ids, (QStringList{"dark_gold", "dark_camera_gold", "dark_champagne", "dark_copper",
                               "dark_silver", "light_blue", "light_green", "light_purple",
                               "light_teal"}));
    QCOMPARE(labels, (QStringList{"深色·金（原配色）", "深色·相机金", "深色·香槟金", "深色·古铜",
                                  "深色·素银", "浅色·蓝", "浅色·绿", "浅色·紫", "浅色·青"}));
    QCOMPARE(AppPalette::lightBase().label, QString("浅色基底"));
}

void PaletteTest::byIdFallsBackToDarkGold_data()
{
    // The optional column keeps "no id at all" apart from "an id that is empty"; both end at
    // dark_gold.
    QTest::addColumn<std::optional<QString>>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << std::optional<QString>() << "dark_gold";
    QTest::newRow("unknown") << std::optional<QString>("sunset") << "dark_gold";
    QTest::newRow("base is not offered") << std::optional<QString>("light_base") << "dark_gold";
    // Ids are matched with case, so "Light_Teal" does not find light_teal.
    QTest::newRow("case differs") << std::optional<QString>("Light_Teal") << "dark_gold";
    QTest::newRow("empty") << std::optional<QString>("") << "dark_gold";
    QTest::newRow("known") << std::optional<QString>("light_teal") << "light_teal";
}

void PaletteTest::byIdFallsBackToDarkGold()
{
    QFETCH(std::optional<QString>, id);
    QFETCH(QString, expected);
    QCOMPARE(AppPalette::byId(id).id, expected);
}

// All the inputs are chosen to land on a tie or next to one. Rounding ties to even would give 64
// for 64.5 and 0 for the blue channel's 0.5, and truncation would fail in the same places.
void PaletteTest::derivedRoundingHalfAwayFromZero()
{
    // 0x80 at 0.5 of the way to black is 64.0; 0x81 gives 64.5 which rounds up to 65.
    QCOMPARE(palette_math::lerp(QColor(0x81, 0x80, 0x01), Qt::black, 0.5),
             QColor(65, 64, 1));
    // Equal parts of black and white make 127.5 per channel, which has to become 128.
    QCOMPARE(palette_math::over(QColor(0, 0, 0), 0.5, QColor(0xFF, 0xFF, 0xFF)),
             QColor(128, 128, 128));
}

void PaletteTest::restoreBeforeRun_data()
{
    QTest::addColumn<QString>("stored"); // "<none>" = nothing saved
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("light");
    QTest::newRow("nothing saved") << "<none>" << "dark_gold" << false;
    QTest::newRow("light_base") << "light_base" << "dark_gold" << false;
    QTest::newRow("unknown") << "nope" << "dark_gold" << false;
    QTest::newRow("light_teal") << "light_teal" << "light_teal" << true;
    QTest::newRow("dark_copper") << "dark_copper" << "dark_copper" << false;
}

void PaletteTest::restoreBeforeRun()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QFETCH(bool, light);
    // Declared before prefs so that it is destroyed after it; the directory is removed only once
    // the store using it is gone.
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("p.ini"));
    if (stored != "<none>")
        prefs.setString("app_palette_id", stored);
    // light_green is the expected result of no row. When dark_gold comes out, the restore must
    // have set it; it cannot be left over from init().
    AppColors::setActive(AppPalette::byId(QString("light_green")));
    QCoro::waitFor(restorePaletteBeforeRunApp(&prefs));
    QCOMPARE(AppColors::active().id, expected);
    QCOMPARE(AppStyles::isLightTheme(), light);
    // Despite its name, appDarkTheme() follows the active palette and reports dark as false for a
    // light one.
    QCOMPARE(appDarkTheme().dark, !light);
    if (expected == "light_teal") {
        QCOMPARE(AppColors::gold(), QColor("#00606A"));
        QCOMPARE(AppColors::gold2(), QColor("#004F57"));
        QCOMPARE(AppColors::copper(), QColor("#31574C"));
    }
}

void PaletteTest::selectWritesOnlyOnRealChange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    Preferences prefs(path);
    ThemeController controller(&prefs);
    QSignalSpy changed(&controller, &ThemeController::changed);
    QCOMPARE(controller.state().id, QString("dark_gold"));

    // Choosing the palette already in use must leave no trace: no signal, no key and not even a
    // preferences file.
    QCoro::waitFor(controller.select(AppPalette::darkGold()));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!prefs.contains("app_palette_id"));
    QVERIFY(!QFile::exists(path));

    QCoro::waitFor(controller.select(AppPalette::byId(QString("dark_copper"))));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(AppColors::gold(), QColor("#B87333"));
    // Read through a second store on the same path, which shows that the choice reached the file
    // by the time select() finished.
    QCOMPARE(Preferences(path).stringOr("app_palette_id"), QString("dark_copper"));

    // Selecting it again writes nothing, even after the stored value was changed behind it.
    prefs.setString("app_palette_id", "marker");
    QCoro::waitFor(controller.select(AppPalette::byId(QString("dark_copper"))));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(prefs.stringOr("app_palette_id"), QString("marker"));

    // Without a preferences store the choice still holds for this run.
    ThemeController memoryOnly(nullptr);
    // light_blue differs both from dark_gold and from the dark_copper active at this point, so
    // this is a real change with no store to write to.
    QCoro::waitFor(memoryOnly.select(AppPalette::byId(QString("light_blue"))));
    QCOMPARE(AppColors::active().id, QString("light_blue"));
}

void PaletteTest::controllerRestoreFollowsSavedId()
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("p.ini"));
    prefs.setString("app_palette_id", "light_purple");
    ThemeController controller(&prefs); // created while dark_gold is active
    QSignalSpy changed(&controller, &ThemeController::changed);
    // One restore updates the controller's state and the shared active palette together, and
    // signals once.
    QCoro::waitFor(controller.restore());
    QCOMPARE(controller.state().id, QString("light_purple"));
    QCOMPARE(AppColors::active().id, QString("light_purple"));
    QCOMPARE(changed.count(), 1);
    QCoro::waitFor(controller.restore()); // same palette: nothing to rebuild
    QCOMPARE(changed.count(), 1);

    // A saved id that byId() refuses leads to dark_gold; the light_purple in use until now is not
    // kept.
    prefs.setString("app_palette_id", "light_base");
    QCoro::waitFor(controller.restore());
    QCOMPARE(controller.state().id, QString("dark_gold"));
    ThemeController unreadable(nullptr);
    // Set after the controller was created, so the dark_gold checked below has to be put in place
    // by restore() itself, without a store to read from.
    AppColors::setActive(AppPalette::byId(QString("light_teal")));
    QCoro::waitFor(unreadable.restore());
    QCOMPARE(AppColors::active().id, QString("dark_gold"));
}

void PaletteTest::cardDecoration()
{
    BoxDecoration d = AppStyles::card();
    QCOMPARE(*d.color, AppColors::surface());
    QVERIFY(d.border.has_value());
    // The default outline is the border colour at half opacity. QColor equality includes alpha, so
    // the expected value needs its alpha set too.
    QColor half = AppColors::border();
    half.setAlphaF(0.5);
    QCOMPARE(d.border->color, half);
    QCOMPARE(d.border->width, 1.0);
    QCOMPARE(d.radius, 10.0);
    QCOMPARE(d.shadows.size(), 2);
    QCOMPARE(d.shadows[0].offset, QPointF(0, 2));
    QCOMPARE(d.shadows[0].blur, 4.0);
    // QColor stores alpha as an integer, so reading 0.3 back is not exact and needs a tolerance.
    QVERIFY(qAbs(d.shadows[0].color.alphaF() - 0.3) < 0.01);
    QCOMPARE(d.shadows[0].color.rgb(), QColor(Qt::black).rgb());
    QCOMPARE(d.shadows[1].offset, QPointF(0, -1));
    QCOMPARE(d.shadows[1].blur, 2.0);
    QCOMPARE(d.shadows[1].color.rgb(), QColor(Qt::white).rgb());
    // Left, top, right, bottom, taking the larger reach of the two shadows per side. The first
    // (blur 4, offset 2 down) reaches 4, 2, 4, 6; the second (blur 2, offset 1 up) reaches 2, 3,
    // 2, 1. Together that is 4, 3, 4, 6.
    QCOMPARE(d.shadowExtent(), QMargins(4, 3, 4, 6));

    // withBorder = false wins even though a border colour is given.
    d = AppStyles::card({.color = QColor("#123456"), .borderColor = QColor(Qt::red),
                         .radius = 6, .withBorder = false});
    QVERIFY(!d.border.has_value());
    QCOMPARE(*d.color, QColor("#123456"));
    QCOMPARE(d.radius, 6.0);
    // A border colour passed in is used at its own opacity, not halved like the default.
    d = AppStyles::card({.borderColor = QColor(Qt::red)});
    QCOMPARE(d.border->color, QColor(Qt::red));

    // The overview card is painted by a gradient alone, with neither fill nor shadow. rgb() drops
    // alpha, so the start colour is compared with gold first and its opacity separately.
    const BoxDecoration o = AppStyles::overviewCard(14);
    QVERIFY(!o.color && o.shadows.isEmpty() && o.gradient);
    QCOMPARE(o.radius, 14.0);
    QCOMPARE(o.gradient->from.rgb(), AppColors::gold().rgb());
    QVERIFY(qAbs(o.gradient->from.alphaF() - 0.12) < 0.01);
    QVERIFY(qAbs(o.gradient->to.alphaF() - 0.8) < 0.01);
    QVERIFY(qAbs(o.border->color.alphaF() - 0.25) < 0.01);
}

void PaletteTest::overviewHelpersFollowBrightness()
{
    QCOMPARE(AppStyles::onOverview(), QColor(Qt::white));
    // On a dark palette the soft variant returns the colour it is given; on a light one, below, it
    // ignores the argument and returns text2.
    QCOMPARE(AppStyles::onOverviewSoft(QColor("#abcdef")), QColor("#abcdef"));
    AppColors::setActive(AppPalette::byId(QString("light_green")));
    QCOMPARE(AppStyles::onOverview(), QColor("#181C20"));
    QCOMPARE(AppStyles::onOverviewSoft(QColor("#abcdef")), QColor("#42474E"));
}

void PaletteTest::themeFollowsPaletteBrightness()
{
    AppColors::setActive(AppPalette::byId(QString("light_blue")));
    AppTheme t = appDarkTheme();
    QVERIFY(!t.dark);
    QCOMPARE(t.palette.color(QPalette::Window), QColor("#F1F3F9"));
    QCOMPARE(t.palette.color(QPalette::Highlight), QColor("#1565C0"));
    // contains() is case-sensitive, so the surface2 value is written in lower case here, unlike in
    // the data lists.
    QVERIFY(t.styleSheet.contains("#eceef3")); // inputs filled surface2
    AppColors::setActive(AppPalette::darkGold());
    // The theme is a value built from the palette active at the call, so it has to be built again
    // after each switch.
    t = appDarkTheme();
    QVERIFY(t.dark);
    QCOMPARE(t.palette.color(QPalette::Window), QColor("#12141A"));
    QCOMPARE(t.palette.color(QPalette::WindowText), QColor("#D0D4DC"));
}

VARDELO_TEST_MAIN(PaletteTest)
#include "palette_test.moc"
