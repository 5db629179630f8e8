#pragma once
// The camera section's own light look: a scheme generated from the chosen accent, with the
// surfaces, texts and outlines of a fixed slate-blue scheme, and the shapes of its components.
// The camera screens wear it through a CameraThemeScope; the kit (cards, bars, dialogs,
// sheets, snack bars) finds it there and paints in its colours.
#include "app_export.h"
#include "theme/app_styles.h"
#include "theme/theme_scope.h"
#include "features/camera/theme/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>
#include <memory>

class QLabel;

// The seed of the neutral scheme every camera theme takes its surfaces from.
inline constexpr quint32 kCameraNeutralSeedArgb = 0xFF5B7A99;
// The camera screens' one red: their error messages, the recording shutter and signing out wear
// this fixed colour whatever the accent, not the palette's danger colour (the screens are drawn
// that way).
inline constexpr quint32 kCameraRedArgb = 0xFFE5484D;

struct APP_EXPORT CameraTheme : ScopedTheme {
    QColor seed;
    ColorScheme scheme;
    // The app bar's title.
    int titlePixelSize = 17;
    int titleWeight = 600;
    // Inputs.
    qreal inputRadius = 14;
    qreal focusedSideWidth = 1.4;
    int hintPixelSize = 15;
    qreal buttonRadius = 14;
};

// The camera theme seeded with `seed` (light).
APP_EXPORT CameraTheme buildAppTheme(const QColor& seed);

// The camera theme `widget` wears (its scope's, or the theme an overlay or snack bar was
// handed); null outside the camera section.
APP_EXPORT std::shared_ptr<const CameraTheme> cameraThemeOf(const QWidget* widget);
// The colour scheme `widget` paints with: the camera theme's, else one read off the app-wide
// palette (dark or light as that palette is).
APP_EXPORT ColorScheme colorSchemeOf(const QWidget* widget);
// The colour the theme's accent gives a control over the camera picture: the primary
// container, else the primary.
APP_EXPORT QColor cameraAccentOf(const QWidget* widget);

// The canvas colour: the primary container (primary when absent) at 4 % over the low surface
// container.
APP_EXPORT QColor canvasSurface(const ColorScheme& scheme);
APP_EXPORT QColor canvasSurfaceOf(const QWidget* context);

// `colour` at `alpha` (0 … 1, clamped).
APP_EXPORT QColor withAlphaF(QColor colour, double alpha);

// Gives a label its text colour over a see-through background (style sheets outrank palettes).
APP_EXPORT void setLabelColour(QLabel* label, const QColor& colour);

// The app font at `pixels` logical pixels for `widget`, fractional sizes (10.5, 15.5) exact.
APP_EXPORT QFont cameraFont(const QWidget* widget, double pixels, int weight = QFont::Normal);

// Fixed colours and the soft shadows of the camera screens.
class APP_EXPORT BrandColors {
public:
    BrandColors() = delete;
    static QColor gold() { return QColor::fromRgba(0xFFD9A302); }
    // On-surface at 6 %, blur 16, 4 down (the drawer).
    static QList<BoxShadow> softShadow(const QWidget* context);
    // On-surface at 4 %, blur 12, 2 down (cards of the storage, appearance and collage pages).
    static QList<BoxShadow> cardShadow(const QWidget* context);

private:
    static BoxShadow shadow(const QWidget* context, double alpha, qreal blur, qreal dy);
};

// Gives its subtree the camera theme: the kit inside paints in it, and overlays and snack bars
// opened from inside wear it too. The background is the page colour (the low container).
class APP_EXPORT CameraThemeScope : public QWidget, public ThemeScope {
    Q_OBJECT
public:
    explicit CameraThemeScope(const QColor& seed, QWidget* parent = nullptr);
    // Rebuilds the theme (a new accent) and restyles the subtree in place.
    void setSeed(const QColor& seed);
    QColor seed() const { return m_theme->seed; }
    std::shared_ptr<const CameraTheme> theme() const { return m_theme; }
    std::shared_ptr<const ScopedTheme> scopedTheme() const override { return m_theme; }

private:
    std::shared_ptr<const CameraTheme> m_theme;
};
