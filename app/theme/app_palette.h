#pragma once
// The nine named colour palettes the user chooses from, and the two bases they derive from.
#include "app_export.h"

#include <QColor>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// The twenty colour roles, in the order the palettes list them.
enum class ColorRole {
    Bg, Surface, Surface2, Surface3, Border, CardNavy, Text, Text2, Gold, Gold2, Copper,
    Warning, Danger, Success, Info, PartsStatsStart, PartsStatsEnd, Blue, LightBlue, Purple,
};
inline constexpr int kColorRoleCount = 20;

// Immutable; the app's palettes are built in app_palette.cpp (a themed section builds its own
// from lightBase(): theme/theme_scope).
class APP_EXPORT AppPalette {
public:
    enum class Brightness { Dark, Light };

    QString id;
    QString label;
    Brightness brightness = Brightness::Dark;
    std::array<QColor, kColorRoleCount> colors;

    QColor color(ColorRole role) const { return colors[static_cast<int>(role)]; }
    bool isLight() const { return brightness == Brightness::Light; }

    QColor bg() const { return color(ColorRole::Bg); }
    QColor surface() const { return color(ColorRole::Surface); }
    QColor surface2() const { return color(ColorRole::Surface2); }
    QColor border() const { return color(ColorRole::Border); }
    QColor text() const { return color(ColorRole::Text); }
    QColor text2() const { return color(ColorRole::Text2); }
    QColor gold() const { return color(ColorRole::Gold); }

    // Same brightness and colours, with the accent and the shades derived from it.
    AppPalette withAccent(const QColor& accent, const QString& newId,
                          const QString& newLabel) const;

    static const AppPalette& darkGold();
    static const AppPalette& lightBase(); // only a base, never offered
    // The nine palettes in the picker's order.
    static const QList<AppPalette>& all();
    // Exact id match in all(); anything else (none, unknown, "light_base") gives dark_gold.
    static const AppPalette& byId(const std::optional<QString>& id);

    // Role names as the accessors spell them ("bg", "surface2", "partsStatsStart" ...).
    static QString roleName(ColorRole role);
};

namespace palette_math {
// Linear interpolation per channel (0..1, alpha included), then 8 bits rounded half away
// from zero.
APP_EXPORT QColor lerp(const QColor& a, const QColor& b, double t);
// Source-over of `color` at `opacity` onto an opaque background.
APP_EXPORT QColor over(const QColor& color, double opacity, const QColor& background);
} // namespace palette_math
