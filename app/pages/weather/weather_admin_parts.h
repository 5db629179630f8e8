#pragma once
// What the zone and threshold administration pages share: the list under the bar, a field
// with its caption above it, and the reading of a typed number.
#include "theme/color_constants.h"

#include <QString>
#include <optional>

class AsyncView;
class QVBoxLayout;
class QWidget;

// The list of a page under its bar: a scrolling column of rows (margin 12, `spacing` apart)
// shown through an AsyncView at the end of `pageColumn`. Objects named `name` + "List" and
// `name` + "ListView".
struct AdminList {
    AsyncView* view;
    QWidget* list;
    QVBoxLayout* rows;
};
AdminList addAdminList(QVBoxLayout* pageColumn, QWidget* page, const QString& name, int spacing);
// Takes every row out (deleted once control returns to the event loop).
void clearRows(QVBoxLayout* rows);

// `field` under its caption (`captionPx` pixels, secondary colour), which names it for screen
// readers; the caption is the returned box's "caption" child.
QWidget* captionedField(const QString& caption, QWidget* field, int captionPx);

// A scrolling column of the dialog's fields, `spacing` apart, `width` wide; the column to fill.
QVBoxLayout* addDialogFieldColumn(QVBoxLayout* dialogBody, int spacing, int width);

// A typed decimal number (blanks around it allowed); none when the text is not a finite number.
std::optional<double> typedReal(const QString& text);
// A typed whole number (blanks around it allowed); none when the text is not one.
std::optional<qint64> typedInteger(const QString& text);
