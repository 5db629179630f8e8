/*
 * Draws one line of text by hand instead of through a label. The setters store text, colour and
 * alignment and ask for a repaint; the colour is resolved and the text cut to the current width in
 * paintEvent, so nothing computed there can go stale.
 */
#include "widgets/ui/painted_text.h"

#include "theme/app_theme.h"

#include <QFontMetrics>
#include <QPainter>

PaintedText::PaintedText(const QString& text, int px, PaletteColor color, int weight, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    setFont(appFont(px, weight));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PaintedText::setText(const QString& text)
{
    // Unchanged text costs neither a new layout pass nor a repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void PaintedText::setColor(PaletteColor color)
{
    m_color = color;
    update();
}

void PaintedText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize PaintedText::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + 2, fm.height()};
}

QSize PaintedText::minimumSizeHint() const
{
    // The width can shrink until just the ellipsis fits.
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) + 2, QFontMetrics(font()).height()};
}

void PaintedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_color.resolve());
    p.setFont(font());
    p.drawText(rect(), int(m_alignment), QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width()));
}

#include "moc_painted_text.cpp"
