#pragma once
// A page's scrolling column: a frameless scroll area whose content, transparent over the page's
// own background, is a vertical layout the page fills.
#include "app_export.h"

#include <QMargins>
#include <QString>

class QLayout;
class QObject;
class QWidget;
class QScrollArea;
class QVBoxLayout;

struct ScrollColumn {
    QScrollArea* scroll;
    QVBoxLayout* column;
};

// The area is created without a parent: the page places it.
APP_EXPORT ScrollColumn pageScrollColumn(const QString& objectName, int spacing,
                                         QMargins margins = QMargins(16, 16, 16, 16));

// Empties a column before it is filled again: the items go now, their widgets are hidden and
// deleted later (one of them may be what asked for the refill).
APP_EXPORT void clearColumn(QLayout* column);

// Takes a widget out of its page at once (hidden, without a parent, so nothing finds it) and
// deletes it later, as it may be what asked for the change. Should `keeper` (the page) go
// before the event loop turns again, the widget goes with it.
APP_EXPORT void discardWidget(QWidget* widget, QObject* keeper);
