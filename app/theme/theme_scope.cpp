/*
 * Finds the theme a widget paints with by climbing its parent chain, and puts a theme on a widget
 * or takes it off again.
 */
#include "theme/theme_scope.h"

#include "theme/color_constants.h"

#include <QWidget>

std::shared_ptr<const ScopedTheme> themeInForce(const QWidget* widget)
{
    // The walk starts at the widget itself, so a scope gets its own theme; a null widget ends it
    // at once.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* scope = dynamic_cast<const ThemeScope*>(w))
            if (auto theme = scope->scopedTheme())
                return theme;
    return nullptr;
}

AppPalette paletteOf(const QWidget* widget)
{
    if (auto theme = themeInForce(widget))
        return theme->palette;
    return AppColors::active();
}

void applyScopedTheme(QWidget* widget, const ScopedTheme* theme)
{
    if (!widget)
        return;
    if (theme) {
        widget->setPalette(theme->widgetPalette);
        widget->setStyleSheet(theme->styleSheet);
    } else {
        widget->setStyleSheet(QString());
        widget->setPalette(QPalette());
    }
    widget->update();
}
