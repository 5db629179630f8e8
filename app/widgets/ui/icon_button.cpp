/*
 * Paints a square tool button of fixed size, then lays its icon over the middle.
 */
#include "widgets/ui/icon_button.h"

#include "widgets/ui/app_icons.h"

#include <QPainter>

IconButton::IconButton(const QString& iconName, const PaletteColor& color, const QString& tooltip, int size,
                       QWidget* parent)
    : QToolButton(parent), m_icon(iconName), m_color(color)
{
    setAccessibleName(tooltip);
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(size, size);
}

void IconButton::paintEvent(QPaintEvent* e)
{
    QToolButton::paintEvent(e); // hover background from the stylesheet
    QPainter p(this);
    // At the default width of 36 the margin is 36 * 0.22 = 7.92 a side, leaving about 20 pixels; a
    // glyph of 16 gets (36 - 16) / 2 = 10.
    const qreal inset = m_glyph > 0 ? (width() - m_glyph) / 2.0 : width() * 0.22;
    const QColor c = isEnabled() ? m_color.resolve() : AppColors::border();
    AppIcons::paint(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_icon, c);
}

#include "moc_icon_button.cpp"
