#include "theme/color_constants.h"

namespace {
// The palette every widget paints with. Process-wide on purpose, unlike the services (which live
// in the AppContext): like Qt's own palette it belongs to the application, which shows one
// palette in all its windows.
AppPalette& activeSlot()
{
    static AppPalette palette = AppPalette::darkGold();
    return palette;
}
} // namespace

const AppPalette& AppColors::active() { return activeSlot(); }

void AppColors::setActive(const AppPalette& palette) { activeSlot() = palette; }

QColor PaletteColor::resolve() const { return resolve(AppColors::active()); }

QColor PaletteColor::resolve(const AppPalette& palette) const
{
    QColor c = std::holds_alternative<ColorRole>(m_value)
                   ? palette.color(std::get<ColorRole>(m_value))
                   : std::get<QColor>(m_value);
    if (m_opacity < 1.0)
        c.setAlphaF(c.alphaF() * std::clamp(m_opacity, 0.0, 1.0));
    return c;
}

PaletteColor PaletteColor::withOpacity(double opacity) const
{
    PaletteColor p = *this;
    p.m_opacity = opacity;
    return p;
}

bool PaletteColor::isRole(ColorRole role) const
{
    return std::holds_alternative<ColorRole>(m_value) && std::get<ColorRole>(m_value) == role;
}
