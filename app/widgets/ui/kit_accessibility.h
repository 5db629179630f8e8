#pragma once
// Accessible roles of the kit's painted widgets (cards, pills, overlays, the busy indicator),
// so screen readers and UI automation see them as what they are; a widget declared Pressable
// reads as a button with a Press action. Installed once, on the first
// kit widget created. Also the keyboard and screen-reader helpers pages share.
#include "app_export.h"

#include <QString>

class QAccessibleInterface;
class QAction;
class QIcon;
class QLabel;
class QLineEdit;
class QWidget;

APP_EXPORT void installKitAccessibility();
// For an accessibility factory: `button` (a checkable QAbstractButton) read as a button that is
// selected while checked (a dock slot, a colour swatch), not as a check box, with a press action.
APP_EXPORT QAccessibleInterface* selectableButtonAccessible(QWidget* button);
// Enter activates a focused button as Space does (tiles, chips and tool buttons included), for
// the whole application; check boxes and radio buttons leave Enter to the form around them (a
// dialog's default button). The arrow keys move the focus along a row of chips without
// choosing one (Space or Enter chooses), and Tab comes back to the chosen chip. Installed once
// at start.
APP_EXPORT void installKeyboardActivation();

// The accessible name of a control that shows a chosen value: what it is, then the value
// ("开始日期 2026-12-18"); the caption alone while nothing is chosen.
APP_EXPORT QString nameWithValue(const QString& caption, const QString& value);

// A field's leading picture (a phone, a lock, a magnifier): drawn where a field action's icon
// goes, but it takes no clicks and reads as a picture, not as a button without a name.
APP_EXPORT QAction* addFieldPicture(QLineEdit* field, const QIcon& icon);
// The field's clear button, with the name a screen reader reads for it ("清除").
APP_EXPORT void enableClearButton(QLineEdit* field);
// A field's label reaches screen readers as the labelled-by relation of a QLabel beside it whose
// buddy is the field (on Linux a combo box is named by its current value, and this relation is
// all that says what it is for). For a field whose only visible label is its hint (a filter
// drop-down in a bar), this adds such a label that nobody sees, beside the field: call it once
// the field has its parent.
APP_EXPORT QLabel* addUnseenLabel(QWidget* field, const QString& text);
// Puts the Tab order of the controls under `root` in the order its layouts show them. Widgets
// made after the page's skeleton (rows of a reload, photo tiles) otherwise join the window's
// Tab chain at its end, after the page's bottom buttons. Call after such a rebuild.
APP_EXPORT void orderTabByLayout(QWidget* root);
