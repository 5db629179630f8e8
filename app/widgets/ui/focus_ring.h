#pragma once
// The ring a painted control or a painted part of one (an answer, a photo tile, a crop frame)
// draws while it has the keyboard focus: 2 px in the text colour, inset from its box, so it
// reads apart from the gold or coloured border that says a choice is made.
#include "app_export.h"

#include <QRectF>

class QPainter;

APP_EXPORT void paintFocusRing(QPainter& p, const QRectF& box, qreal radius, qreal inset = 3);
