/*
 * Turns wheel and pinch events into zoom factors and does the pan arithmetic without keeping
 * state, so scale and pan belong to the caller.
 */
#include "widgets/zoom_pan.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace zoom_pan {

QPointF panAfterZoom(QPointF pan, QPointF at, QPointF viewCentre, double from, double to)
{
    // The point's offset in unscaled units, so `from` must not be zero. With pan 0, centre 100 and
    // `at` 150, going from 1 to 2 gives a pan of -50.
    const QPointF relative = (at - (viewCentre + pan)) / from;
    return at - relative * to - viewCentre;
}

QPointF clampedPan(QPointF pan, QSizeF shown, QSizeF view)
{
    // The floor of 0 keeps clamp's bounds in order and holds a smaller picture centred.
    const double limitX = std::max(0.0, (shown.width() - view.width()) / 2);
    const double limitY = std::max(0.0, (shown.height() - view.height()) / 2);
    return {std::clamp(pan.x(), -limitX, limitX), std::clamp(pan.y(), -limitY, limitY)};
}

std::optional<ZoomRequest> zoomRequestOf(QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int steps = wheel->angleDelta().y();
        if (steps == 0)
            return std::nullopt;
        return ZoomRequest{std::pow(2.0, steps / 600.0), wheel->position()};
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture)
            return ZoomRequest{1.0 + gesture->value(), gesture->position()};
    }
    return std::nullopt;
}

} // namespace zoom_pan
