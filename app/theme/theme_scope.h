#pragma once
// A look of its own for one part of the window (the camera section), in place of the app-wide
// palette. The kit asks themeInForce(widget) before it paints: the nearest ThemeScope among the
// widget's ancestors that has a theme, else nothing, and then it paints from AppColors as
// everywhere else. Overlay entries and snack bars are not inside the page that opened them;
// they are handed the theme of the widget they were opened from (showOverlay, showSnackBar).
#include "app_export.h"
#include "theme/app_palette.h"

#include <QPalette>
#include <QString>
#include <memory>

class QWidget;

// A themed section may extend it with what its own screens need.
struct APP_EXPORT ScopedTheme {
    virtual ~ScopedTheme() = default;
    AppPalette palette;    // the colours by role, as AppColors gives them elsewhere
    QPalette widgetPalette;
    QString styleSheet;    // set on the scope and on every overlay opened from it
    qreal cardRadius = 10;
    bool flatCards = false; // cards without border and shadows
    qreal dialogRadius = 14;
    qreal sheetTopRadius = 16;
    qreal snackBarRadius = 8;
};

// Implemented by a widget that gives its subtree a theme.
class APP_EXPORT ThemeScope {
public:
    virtual ~ThemeScope() = default;
    // Null: the scope passes its ancestors' theme on.
    virtual std::shared_ptr<const ScopedTheme> scopedTheme() const = 0;
};

// The theme of the nearest scope among `widget` and its ancestors; null where none holds one.
APP_EXPORT std::shared_ptr<const ScopedTheme> themeInForce(const QWidget* widget);
// The palette `widget` paints with: its scope's, else the active one.
APP_EXPORT AppPalette paletteOf(const QWidget* widget);
// Gives `widget` the theme's palette and style sheet (none: the application's again).
APP_EXPORT void applyScopedTheme(QWidget* widget, const ScopedTheme* theme);
