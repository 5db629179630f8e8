#pragma once
// The active palette, read by every screen when it paints or is polished. Never cache a colour
// taken from here: a palette change restyles open windows in place (theme/app_theme).
//
// Process-wide on purpose, unlike the services (which live in the AppContext): Qt's own
// palette and style are the application's, so one program shows one palette in every window.
#include "app_export.h"
#include "theme/app_palette.h"

#include <QColor>
#include <variant>

class APP_EXPORT AppColors {
public:
    AppColors() = delete;

    // dark_gold until start-up restores the saved palette.
    static const AppPalette& active();
    // Only the palette restore at start-up and ThemeController change it.
    static void setActive(const AppPalette& palette);

    static QColor color(ColorRole role) { return active().color(role); }
    static QColor bg() { return color(ColorRole::Bg); }
    static QColor surface() { return color(ColorRole::Surface); }
    static QColor surface2() { return color(ColorRole::Surface2); }
    static QColor surface3() { return color(ColorRole::Surface3); }
    static QColor border() { return color(ColorRole::Border); }
    static QColor cardNavy() { return color(ColorRole::CardNavy); }
    static QColor text() { return color(ColorRole::Text); }
    static QColor text2() { return color(ColorRole::Text2); }
    static QColor gold() { return color(ColorRole::Gold); }
    static QColor gold2() { return color(ColorRole::Gold2); }
    static QColor copper() { return color(ColorRole::Copper); }
    static QColor warning() { return color(ColorRole::Warning); }
    static QColor danger() { return color(ColorRole::Danger); }
    static QColor success() { return color(ColorRole::Success); }
    static QColor info() { return color(ColorRole::Info); }
    static QColor partsStatsStart() { return color(ColorRole::PartsStatsStart); }
    static QColor partsStatsEnd() { return color(ColorRole::PartsStatsEnd); }
    static QColor blue() { return color(ColorRole::Blue); }
    static QColor lightBlue() { return color(ColorRole::LightBlue); }
    static QColor purple() { return color(ColorRole::Purple); }
};

// A colour a widget keeps instead of a QColor: either a palette role (resolved against the
// active palette each time it is painted) or a fixed colour (status hex colours, white),
// with an optional opacity.
class APP_EXPORT PaletteColor {
public:
    PaletteColor() : m_value(ColorRole::Text) {}
    PaletteColor(ColorRole role, double opacity = 1.0) : m_value(role), m_opacity(opacity) {}
    PaletteColor(const QColor& fixed, double opacity = 1.0) : m_value(fixed), m_opacity(opacity) {}
    PaletteColor(Qt::GlobalColor fixed) : m_value(QColor(fixed)) {}

    QColor resolve() const;
    // Against `palette` instead of the active one (a widget inside a themed scope).
    QColor resolve(const AppPalette& palette) const;
    PaletteColor withOpacity(double opacity) const;
    bool isRole(ColorRole role) const;

private:
    std::variant<ColorRole, QColor> m_value;
    double m_opacity = 1.0;
};
