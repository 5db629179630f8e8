#pragma once
// The arithmetic of zooming and panning a picture that is fitted into a view and centred: a
// zoom keeps the point under the pointer where it is, and a pan never opens a gap at an edge
// the zoomed picture overflows.
#include "app_export.h"

#include <QPointF>
#include <QSizeF>
#include <optional>

class QEvent;

namespace zoom_pan {

// The pan after the scale goes from `from` to `to` around `at` (view coordinates);
// `viewCentre` is where the picture's centre lies before panning.
APP_EXPORT QPointF panAfterZoom(QPointF pan, QPointF at, QPointF viewCentre, double from, double to);
// `pan` held within the overflow of a picture drawn at `shown` size in a view of `view` size.
APP_EXPORT QPointF clampedPan(QPointF pan, QSizeF shown, QSizeF view);

struct ZoomRequest {
    double factor = 1;
    QPointF at; // widget coordinates
};
// The zoom a wheel turn (a notch by 2^(1/5)) or a pinch asks for; none for any other event.
APP_EXPORT std::optional<ZoomRequest> zoomRequestOf(QEvent* event);

} // namespace zoom_pan
