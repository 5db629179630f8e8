#include "widgets/ui/focus_ring.h"

#include "theme/color_constants.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

void paintFocusRing(QPainter& p, const QRectF& box, qreal radius, qreal inset)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A thin dark edge under the ring keeps it seen over a photo as over a plain surface.
    const QRectF ring = box.adjusted(inset + 1, inset + 1, -inset - 1, -inset - 1);
    const qreal r = std::max<qreal>(0, radius - inset - 1);
    QColor shade = AppColors::bg();
    shade.setAlphaF(0.7);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(shade, 4));
    p.drawRoundedRect(ring, r, r);
    p.setPen(QPen(AppColors::text(), 2));
    p.drawRoundedRect(ring, r, r);
    p.restore();
}
