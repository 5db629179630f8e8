#pragma once
// The photo editor's colours and styles, derived from the camera section's current colour
// scheme, so the editor looks like the rest of the camera section (and follows its accent)
// instead of an editor's usual black.
#include "app_export.h"
#include "features/camera/theme/color_scheme.h"

#include <QColor>

class QWidget;

struct APP_EXPORT EditorColors {
    QColor accent;       // primary
    QColor bar;          // lowest surface container (surface when none)
    QColor canvas;       // the camera canvas colour
    QColor field;        // high surface container (surface when none)
    QColor fieldBorder;  // outline variant (on-background when none)
    QColor hint;         // on-surface variant (on-surface when none)
    QColor iconButtonBg; // secondary container (secondary when none)
    QColor iconButtonFg; // on-surface
    QColor onBar;        // on-surface

    friend bool operator==(const EditorColors&, const EditorColors&) = default;
};

APP_EXPORT EditorColors editorColors(const ColorScheme& scheme);

// The editor's look beyond the colour roles: icon buttons are squares with rounded corners.
struct APP_EXPORT EditorTheme {
    EditorColors colors;
    qreal iconButtonRadius = 14;
    QColor iconButtonFg;
    QColor iconButtonBg;
};
APP_EXPORT EditorTheme editorThemeOf(const QWidget* context);

struct APP_EXPORT MainEditorStyle {
    QColor background;
    QColor bar; // the top and bottom bars
    QColor onBar;
};

struct APP_EXPORT CropRotateStyle {
    QColor background;
    QColor bar;
    QColor onBar;
    QColor frame; // corner marks and guide lines
    QColor veil;  // over the picture outside the frame
};

struct APP_EXPORT PaintStyle {
    QColor background;
    QColor bar; // bars and the stroke width and opacity sheets
    QColor onBar;
    QColor activeMode;
    QColor initialColor = QColor::fromRgba(0xFFFF0000);
    qreal initialStrokeWidth = 10;
    qreal initialOpacity = 1;
};

struct APP_EXPORT TextStyle {
    QColor background;
    QColor bar; // bars and the font size sheet
    QColor onBar;
    QColor hint;
    QColor cursor;
    QColor field;
    QColor fieldBorder;
    qreal fieldBorderWidth = 1;
    qreal fieldRadius = 4;
};

APP_EXPORT MainEditorStyle mainEditorStyleOf(const QWidget* context);
APP_EXPORT CropRotateStyle cropRotateStyleOf(const QWidget* context);
APP_EXPORT PaintStyle paintStyleOf(const QWidget* context);
APP_EXPORT TextStyle textStyleOf(const QWidget* context);

