/*
 * Turns one seed colour into a complete camera theme and hands it to a widget subtree.
 * buildAppTheme merges two generated schemes, maps the result to the kit's palette, and extends
 * the app's style sheet with the camera's component rules. CameraThemeScope owns the current theme
 * and replaces it as a whole when the seed changes. Painting code asks colorSchemeOf for its
 * colours, which also works outside a scope by deriving a scheme from the app palette.
 */
#include "features/camera/theme/camera_theme.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"

#include <QLabel>
#include <algorithm>

namespace {
// Writes #rrggbb and so drops any alpha; setLabelColour below uses the form that keeps it.
QString hex(const QColor& c) { return c.name(QColor::HexRgb); }

// Steps 1 to 3: the accent scheme with every surface, text and outline colour of the neutral
// scheme.
ColorScheme mergedScheme(const QColor& seed)
{
    ColorScheme accent = ColorScheme::fromSeed(seed, SchemeVariant::Fidelity);
    const ColorScheme neutral =
        ColorScheme::fromSeed(QColor::fromRgba(kCameraNeutralSeedArgb), SchemeVariant::TonalSpot);
    // Overwriting these roles keeps pages and texts the same whatever the accent. Roles not
    // assigned here, the primary and error colours among them, keep the values generated from the
    // seed.
    accent.surface = neutral.surface;
    accent.surfaceContainerLowest = neutral.surfaceContainerLowest;
    accent.surfaceContainerLow = neutral.surfaceContainerLow;
    accent.surfaceContainer = neutral.surfaceContainer;
    accent.surfaceContainerHigh = neutral.surfaceContainerHigh;
    accent.surfaceContainerHighest = neutral.surfaceContainerHighest;
    accent.onSurface = neutral.onSurface;
    accent.onSurfaceVariant = neutral.onSurfaceVariant;
    accent.outlineVariant = neutral.outlineVariant;
    return accent;
}

// The kit's roles in the camera colours: pages on the low container, cards, dialogs and sheets
// on the lowest, texts and outlines from the neutral scheme, the accent in place of gold.
AppPalette kitPalette(const ColorScheme& s)
{
    // Starts from the light base, so a role that is not set below keeps its light value.
    AppPalette p = AppPalette::lightBase().withAccent(s.primary, QStringLiteral("camera"),
                                                      QStringLiteral("相机"));
    auto set = [&p](ColorRole r, const QColor& c) { p.colors[static_cast<int>(r)] = c; };
    set(ColorRole::Bg, s.surfaceContainerLow);
    set(ColorRole::Surface, s.surfaceContainerLowest);
    set(ColorRole::Surface2, s.surfaceContainer);
    set(ColorRole::Surface3, s.surfaceContainerHigh);
    set(ColorRole::CardNavy, s.surfaceContainerHighest);
    set(ColorRole::Border, s.outlineVariant);
    set(ColorRole::Text, s.onSurface);
    set(ColorRole::Text2, s.onSurfaceVariant);
    set(ColorRole::Danger, s.error);
    return p;
}

// Step 4's component rules, over the app's sheet built from the same colours. A style sheet
// draws whole pixels: the focused side of 1.4 becomes 2, one pixel of padding making room.
QString componentRules(const CameraTheme& t)
{
    // These rules come after the app's sheet in the final string, so where selectors are equally
    // specific the camera's rule wins.
    const ColorScheme& s = t.scheme;
    const QString inputs = QStringLiteral(
        "QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox");
    const QString focused = QStringLiteral(
        "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus,"
        " QComboBox:focus");
    QString r;
    // Under a style sheet Qt does not pass a parent's palette on: plain labels take their
    // colour from the sheet.
    r += QStringLiteral("QLabel { color: %1; }\n").arg(hex(s.onSurface));
    r += QStringLiteral("QWidget#appBar { background: %1; }\n"
                        "*[appBarTitle=\"true\"] { color: %2; font-size: %3px; font-weight: %4; }\n")
             .arg(hex(s.surfaceContainerLow), hex(s.onSurface))
             .arg(t.titlePixelSize)
             .arg(t.titleWeight);
    // The arg() calls must follow the marker numbers, because each call fills the lowest ones
    // left: the four strings take %1 to %4, the radius %5, the font size %6, and the last pair %7
    // and %8.
    r += QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: %5px;"
                        " font-size: %6px; }\n"
                        "%7 { border: 2px solid %8; padding: 0px 13px; }\n"
                        "QTextEdit:focus, QPlainTextEdit:focus { padding: 7px 7px; }\n")
             .arg(inputs, hex(s.surfaceContainerLowest), hex(s.onSurface), hex(s.outlineVariant))
             .arg(t.inputRadius)
             .arg(t.hintPixelSize)
             .arg(focused, hex(s.primary));
    r += QStringLiteral("QPushButton { color: %1; border-radius: %2px; }\n")
             .arg(hex(s.onPrimary))
             .arg(t.buttonRadius);
    return r;
}
} // namespace

// The steps depend on each other: the kit palette reads the scheme, the base theme reads the
// palette, and componentRules reads the scheme and sizes already stored in the theme.
CameraTheme buildAppTheme(const QColor& seed)
{
    CameraTheme t;
    t.seed = seed;
    t.scheme = mergedScheme(seed);
    t.palette = kitPalette(t.scheme);
    const AppTheme base = appThemeFor(t.palette);
    t.widgetPalette = base.palette;
    // Each colour group is set by itself, so inactive windows and disabled inputs get the same two
    // colours.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        t.widgetPalette.setColor(group, QPalette::HighlightedText, t.scheme.onPrimary);
        t.widgetPalette.setColor(group, QPalette::PlaceholderText, t.scheme.onSurfaceVariant);
    }
    // Shapes for the kit's own widgets, held in the ScopedTheme base, where code that knows
    // nothing of CameraTheme can read them.
    t.cardRadius = 20;
    t.flatCards = true;
    t.dialogRadius = 20;
    t.sheetTopRadius = 24;
    t.snackBarRadius = 12;
    t.styleSheet = base.styleSheet + componentRules(t);
    return t;
}

std::shared_ptr<const CameraTheme> cameraThemeOf(const QWidget* widget)
{
    // Yields null both when no theme is in force and when the one in force is not a camera theme.
    return std::dynamic_pointer_cast<const CameraTheme>(themeInForce(widget));
}

ColorScheme colorSchemeOf(const QWidget* widget)
{
    if (auto theme = cameraThemeOf(widget))
        return theme->scheme;
    // Outside the camera section: the roles the camera pieces use, read off the app palette.
    const AppPalette p = paletteOf(widget);
    ColorScheme s;
    s.dark = !p.isLight();
    s.primary = p.gold();
    s.onPrimary = p.bg();
    // The app palette has no container colour for the accent, so one is mixed: gold at 20 % over
    // the surface. The error container is made the same way.
    s.primaryContainer = palette_math::over(p.gold(), 0.2, p.surface());
    s.onPrimaryContainer = p.text();
    s.error = p.color(ColorRole::Danger);
    s.onError = QColor(Qt::white);
    s.errorContainer = palette_math::over(s.error, 0.2, p.surface());
    s.onErrorContainer = p.text();
    s.background = s.surface = p.bg();
    s.onBackground = s.onSurface = p.text();
    s.onSurfaceVariant = p.text2();
    // The palette has fewer surface steps than a scheme, so the two lowest containers share one
    // colour, as do the two highest.
    s.surfaceContainerLowest = p.surface();
    s.surfaceContainerLow = p.surface();
    s.surfaceContainer = p.surface2();
    s.surfaceContainerHigh = p.color(ColorRole::Surface3);
    s.surfaceContainerHighest = p.color(ColorRole::Surface3);
    s.outline = s.outlineVariant = p.border();
    s.inverseSurface = p.text();
    s.onInverseSurface = p.bg();
    s.shadow = s.scrim = QColor(Qt::black);
    return s;
}

QColor canvasSurface(const ColorScheme& scheme)
{
    // Either role may be unset in a scheme, so each has a fallback that is chosen separately.
    const QColor tint = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    const QColor base =
        scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface;
    return palette_math::over(tint, 0.04, base);
}

QColor canvasSurfaceOf(const QWidget* context) { return canvasSurface(colorSchemeOf(context)); }

QColor withAlphaF(QColor colour, double alpha)
{
    // Replaces the colour's own alpha instead of multiplying it; an alpha of 1.3 counts as 1 and
    // -0.2 as 0.
    colour.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return colour;
}

void setLabelColour(QLabel* label, const QColor& colour)
{
    // A label's own sheet outranks the QLabel rule of the theme's sheet. Setting it replaces
    // whatever sheet the label had before, and the #AARRGGBB form carries the colour's alpha.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb)));
}

QFont cameraFont(const QWidget* widget, double pixels, int weight)
{
    QFont font = appFont(12, weight);
    // QFont takes pixel sizes as whole numbers, so the size is set in points, which may be
    // fractional: 10.5 pixels at 96 dpi become 10.5 * 72 / 96 = 7.875 points. This overrides the
    // 12 passed to appFont; the widget must not be null, as its dpi is read.
    font.setPointSizeF(pixels * 72.0 / widget->logicalDpiY());
    return font;
}

BoxShadow BrandColors::shadow(const QWidget* context, double alpha, qreal blur, qreal dy)
{
    // Tinted with the text colour of the scheme in force, so the shadow follows the theme at the
    // widget.
    QColor c = colorSchemeOf(context).onSurface;
    c.setAlphaF(alpha);
    return BoxShadow{c, QPointF(0, dy), blur};
}

QList<BoxShadow> BrandColors::softShadow(const QWidget* context)
{
    return {shadow(context, 0.06, 16, 4)};
}

QList<BoxShadow> BrandColors::cardShadow(const QWidget* context)
{
    return {shadow(context, 0.04, 12, 2)};
}

CameraThemeScope::CameraThemeScope(const QColor& seed, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraThemeScope"));
    setAutoFillBackground(true);
    // Gives m_theme its first value; seed() dereferences it without a check and relies on this
    // call.
    setSeed(seed);
}

void CameraThemeScope::setSeed(const QColor& seed)
{
    // The theme is null on the first call, which therefore always builds one. Later calls with the
    // same seed skip the costly restyling.
    if (m_theme && m_theme->seed == seed)
        return;
    // A new object replaces the old theme rather than changing it, so anyone still holding the
    // previous pointer keeps a consistent theme. It is assigned before the restyling, so that
    // scopedTheme() already returns the new one during it.
    m_theme = std::make_shared<const CameraTheme>(buildAppTheme(seed));
    applyScopedTheme(this, m_theme.get());
    // Painted pieces read the theme when they paint.
    const auto children = findChildren<QWidget*>();
    for (QWidget* w : children)
        w->update();
}

#include "moc_camera_theme.cpp"

// Goes through colorSchemeOf, so a widget outside a camera scope gets the container mixed from the
// app's gold.
QColor cameraAccentOf(const QWidget* widget)
{
    const ColorScheme scheme = colorSchemeOf(widget);
    return scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
}
