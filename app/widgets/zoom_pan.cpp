#include "widgets/zoom_pan.h"

#include <algorithm>

namespace zoom_pan {

QPointF panAfterZoom(QPointF pan, QPointF at, QPointF viewCentre, double from, double to)
{
    const QPointF relative = (at - (viewCentre + pan)) / from;
    return at - relative * to - viewCentre;
}

QPointF clampedPan(QPointF pan, QSizeF shown, QSizeF view)
{
    const double limitX = std::max(0.0, (shown.width() - view.width()) / 2);
    const double limitY = std::max(0.0, (shown.height() - view.height()) / 2);
    return {std::clamp(pan.x(), -limitX, limitX), std::clamp(pan.y(), -limitY, limitY)};
}

} // namespace zoom_pan
