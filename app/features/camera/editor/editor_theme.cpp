/*
 * Turns the camera section's colour scheme into the colours of the editor's screens. A context
 * widget yields the scheme, editorColors maps its roles to the editor's own, with a substitute for
 * roles that are not set, and the style functions pass on the part one screen needs. No result is
 * kept, so each call looks the scheme up again.
 */
#include "features/camera/editor/editor_theme.h"

#include "features/camera/theme/camera_theme.h"

namespace {
// Only an invalid QColor, the state a default-constructed one is in, gives way to the fallback; a
// valid but fully transparent colour is kept.
QColor either(const QColor& colour, const QColor& fallback) { return colour.isValid() ? colour : fallback; }

EditorColors colorsOf(const QWidget* context) { return editorColors(colorSchemeOf(context)); }
} // namespace

EditorColors editorColors(const ColorScheme& s)
{
    EditorColors c;
    c.accent = s.primary;
    c.bar = either(s.surfaceContainerLowest, s.surface);
    c.canvas = canvasSurface(s);
    c.field = either(s.surfaceContainerHigh, s.surface);
    c.fieldBorder = either(s.outlineVariant, s.onBackground);
    c.hint = either(s.onSurfaceVariant, s.onSurface);
    c.iconButtonBg = either(s.secondaryContainer, s.secondary);
    c.iconButtonFg = s.onSurface;
    c.onBar = s.onSurface;
    return c;
}

EditorTheme editorThemeOf(const QWidget* context)
{
    // The radius of the icon buttons keeps its default of 14.
    EditorTheme t;
    t.colors = colorsOf(context);
    t.iconButtonFg = t.colors.iconButtonFg;
    t.iconButtonBg = t.colors.iconButtonBg;
    return t;
}

MainEditorStyle mainEditorStyleOf(const QWidget* context)
{
    const EditorColors c = colorsOf(context);
    return {.background = c.canvas, .bar = c.bar, .onBar = c.onBar};
}

CropRotateStyle cropRotateStyleOf(const QWidget* context)
{
    const EditorColors c = colorsOf(context);
    // Frame and bar differ, but veil and background share the canvas colour, so the veiled part of
    // the picture fades towards its surroundings.
    return {.background = c.canvas, .bar = c.bar, .onBar = c.onBar, .frame = c.accent, .veil = c.canvas};
}

PaintStyle paintStyleOf(const QWidget* context)
{
    const EditorColors c = colorsOf(context);
    // Initial colour, stroke width and opacity stay at the struct's defaults, whatever the scheme.
    PaintStyle s;
    s.background = c.canvas;
    s.bar = c.bar;
    s.onBar = c.onBar;
    s.activeMode = c.accent;
    return s;
}

TextStyle textStyleOf(const QWidget* context)
{
    const EditorColors c = colorsOf(context);
    TextStyle s;
    s.background = c.canvas;
    s.bar = c.bar;
    s.onBar = c.onBar;
    s.hint = c.hint;
    s.cursor = c.accent;
    s.field = c.field;
    s.fieldBorder = c.fieldBorder;
    return s;
}
