#pragma once
// The application's look, built from the active palette: a QPalette, a small proxy style over
// Fusion and one compact stylesheet. Sizes are logical pixels.
//
// Widgets that colour text by a palette role without painting it themselves set the dynamic
// property "fg" to the role's name (label->setProperty("fg", "text2")), or "bg" for a filled
// background; the stylesheet resolves it, so a palette change recolours them in place.
// Standard buttons are the filled (gold) kind; property "variant" = "outlined" or "text"
// gives the other two. Property "error" = true draws an input's border in danger.
//
// Labels and tooltips show their text plainly unless a label declares Qt::RichText (the style
// sets Qt::PlainText on every label left to Qt's guess): text from the server or a user is
// shown as written. Where the program builds rich text around data, it escapes the data
// (toHtmlEscaped) and sets Qt::RichText on the label.
#include "app_export.h"

#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class AppPalette;
class QStyle;
class QWidget;

struct AppTheme {
    bool dark = true;
    QPalette palette;
    QString styleSheet;
};

// "HarmonyOS Sans SC" and its fall-backs, the Debian CJK family included.
APP_EXPORT QStringList appFontFamilies();
// The application font at a pixel size and weight.
APP_EXPORT QFont appFont(int pixelSize, int weight = QFont::Normal);

// Built from the palette active at the call.
APP_EXPORT AppTheme appDarkTheme();
// Built from `palette` (a themed scope's palette: theme/theme_scope).
APP_EXPORT AppTheme appThemeFor(const AppPalette& palette);
// A new instance of the application's proxy style (over Fusion).
APP_EXPORT QStyle* createAppStyle();
// Applies the active palette's theme to the application and repaints every open window in
// place: call at start and after every palette change. Widgets keep their state.
APP_EXPORT void applyAppTheme();
// Re-evaluates a widget's stylesheet after one of the dynamic properties above changed.
APP_EXPORT void repolish(QWidget* widget);
