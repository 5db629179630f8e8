/*
 * Paints a form button by hand: a filled rounded box with an optional border and focus ring, then
 * a mark and a label centred as one group. The setters store a value and ask for a repaint, and
 * paintEvent works out the positions afresh. While spinning, a timer turns the circle and the
 * spinning text stands in for the button's own.
 */
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/interface_timer.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QFontMetricsF>

#include <QPainter>

FilledActionButton::FilledActionButton(const QString& text, PaletteColor fill, int height, QWidget* parent)
    : QPushButton(text, parent), m_fill(fill), m_timer(new InterfaceTimer(this, 40))
{
    setFixedHeight(height);
    setFont(appFont(16, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_timer, &InterfaceTimer::timeout, this, [this] {
        // Fifteen ticks make a full turn (360 / 24), and the modulo keeps the angle from growing
        // without end.
        m_angle = (m_angle + 24) % 360;
        update();
    });
}

void FilledActionButton::setSpinning(bool spinning)
{
    if (m_spinning == spinning)
        return;
    m_spinning = spinning;
    if (spinning)
        m_timer->start();
    else
        m_timer->stop();
    update();
}

void FilledActionButton::setTextColor(PaletteColor color)
{
    m_textColor = color;
    update();
}

void FilledActionButton::setBorderColor(PaletteColor color)
{
    m_border = color;
    update();
}

void FilledActionButton::setLeadingIcon(const QString& iconName)
{
    m_icon = iconName;
    update();
}

void FilledActionButton::setSpinningText(const QString& text)
{
    m_spinningText = text;
    update();
}

void FilledActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_fill.resolve();
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5);
    else if (isDown())
        fill = fill.darker(110);
    p.setPen(m_border ? QPen(m_border->resolve(), 1) : QPen(Qt::NoPen));
    p.setBrush(fill);
    // The 1 px pen is centred on the outline, so half a pixel of inset keeps the whole border
    // inside the widget.
    p.drawRoundedRect(m_border ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect()), 10, 10);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
    }
    const QColor textColor = m_textColor.resolve();
    // The mark (circle or icon) and the text are centred together.
    const bool hasMark = m_spinning || !m_icon.isEmpty();
    const QString label = m_spinning ? m_spinningText : text();
    const qreal mark = m_spinning ? 20 : 18;
    const qreal gap = hasMark && !label.isEmpty() ? 8 : 0;
    const qreal textWidth = label.isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(label);
    // With a width of 200, an 18 px icon, a gap of 8 and a 74 px text, left is 50 and the text
    // starts at 76.
    const qreal left = (width() - (hasMark ? mark : 0) - gap - textWidth) / 2;
    const QRectF markRect(left, height() / 2.0 - mark / 2, mark, mark);
    if (m_spinning) {
        p.setPen(QPen(textColor, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // QPainter counts angles in sixteenths of a degree, anticlockwise when positive: the
        // negated start turns the circle clockwise, and the 270 degree span leaves a quarter open.
        p.drawArc(markRect, -m_angle * 16, 270 * 16);
    } else if (hasMark) {
        AppIcons::paint(p, markRect, m_icon, textColor);
    }
    if (label.isEmpty())
        return;
    p.setPen(textColor);
    p.setFont(font());
    const qreal textLeft = hasMark ? markRect.right() + gap : left;
    p.drawText(QRectF(textLeft, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

#include "moc_filled_action_button.cpp"
