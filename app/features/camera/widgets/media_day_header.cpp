/*
 * Measures and paints the heading of a day. height() and paint() take their font from labelFont()
 * and share the same offsets, so the row a list reserves fits what is drawn; a change to one must
 * be made in the other.
 */
#include "features/camera/widgets/media_day_header.h"

#include "features/camera/theme/color_scheme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

QFont labelFont()
{
    QFont font;
    // Given in points (10.125) because QFont takes only whole pixel sizes.
    font.setPointSizeF(13.5 * 72.0 / 96.0); // 13.5 logical pixels
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

int MediaDayHeader::height() const
{
    return m_top + int(std::ceil(QFontMetricsF(labelFont()).height())) + kBottom;
}

void MediaDayHeader::paint(QPainter& painter, const QRect& rect, const ColorScheme& scheme) const
{
    painter.save();
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QRectF line(rect.left() + kSide, rect.top() + m_top, rect.width() - 2 * kSide, metrics.height());
    painter.setFont(font);
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_label);
    const qreal ruleLeft = line.left() + metrics.horizontalAdvance(m_label) + kGap;
    // A label that fills the line leaves no room; the rule is then left out, as its width would be
    // negative.
    if (ruleLeft < line.right()) {
        QColor rule = scheme.outlineVariant;
        rule.setAlphaF(0.7f);
        painter.fillRect(QRectF(ruleLeft, line.center().y() - 0.5, line.right() - ruleLeft, 1), rule);
    }
    painter.restore();
}
