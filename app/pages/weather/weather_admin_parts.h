#pragma once
// What the zone and threshold administration pages share: the bar with its one plus action,
// a field with its caption above it, and the reading of a typed number.
#include "config/color_constants.h"

#include <QString>
#include <optional>

class IconButton;
class QLabel;
class QVBoxLayout;
class QWidget;
class Router;

// A column filling `page` (no margins, no spacing) that starts with the bar titled `title`
// (back arrow to `router`) and `add` at its right end; the page adds the rest.
QVBoxLayout* addWeatherAdminHead(QWidget* page, const QString& title, Router* router, IconButton* add);

// `field` under its caption (`captionPx` pixels, secondary colour), which names it for screen
// readers; the caption is the returned box's "caption" child.
QWidget* captionedField(const QString& caption, QWidget* field, int captionPx);

// A scrolling column of the dialog's fields, `spacing` apart, `width` wide; the column to fill.
QVBoxLayout* addDialogFieldColumn(QVBoxLayout* dialogBody, int spacing, int width);

// A typed decimal number (blanks around it allowed); none when the text is not a finite number.
std::optional<double> typedReal(const QString& text);
// A typed whole number (blanks around it allowed); none when the text is not one.
std::optional<qint64> typedInteger(const QString& text);
