#pragma once
// The ring that shows where the keyboard focus is: 2 px in the text colour over a thin dark
// edge, inset from its box, so it reads apart from the gold or coloured border that says a
// choice is made.
//
// One ring for the whole application (installFocusRings, once at start): it follows the
// focused control and is drawn over it, so every button, chip, tile, thumbnail and scroll area
// shows the focus without painting it itself. In a list or table it stands on the current row,
// and a list that gets the focus without one takes its first row as current. Text fields and
// drop-downs show their focus by their gold border instead; a control that paints its own ring
// (an answer tile, a photo grid's current photo) says so with setDrawsOwnFocusRing.
#include "app_export.h"

#include <QRectF>

class QAbstractItemView;
class QPainter;
class QWidget;

APP_EXPORT void paintFocusRing(QPainter& p, const QRectF& box, qreal radius, qreal inset = 3);

APP_EXPORT void installFocusRings();
// `w` paints its own ring (with paintFocusRing): the shared one leaves it alone.
APP_EXPORT void setDrawsOwnFocusRing(QWidget* w, bool own = true);
// `view`'s ring stands on its current cell, not across its row (a calendar's days).
APP_EXPORT void setFocusRingOnCell(QAbstractItemView* view);
// The shared ring, while it shows (for tests and the page check); null otherwise.
APP_EXPORT QWidget* shownFocusRing();
