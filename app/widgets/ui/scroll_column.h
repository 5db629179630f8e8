#pragma once
// A page's scrolling column: a frameless scroll area whose content, transparent over the page's
// own background, is a vertical layout the page fills.
#include "app_export.h"

#include <QMargins>
#include <QString>

class QLayout;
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
