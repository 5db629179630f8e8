/*
 * Draws a rounded tag either as a widget or, through the static functions, straight into someone
 * else's painter. The widget's setters store values that paintEvent turns into box, fill and text
 * on each repaint. Its size depends on text and font alone, so just those two setters also ask for
 * a new layout.
 */
#include "widgets/ui/pill.h"

#include "theme/app_theme.h"
#include "widgets/ui/kit_accessibility.h"

#include <QPainter>

Pill::Pill(const QString& text, PaletteColor color, Kind kind, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color), m_kind(kind)
{
    installKitAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The weight is chosen from the kind once, here; setFontPixelSize later carries it over from
    // the current font.
    setFont(appFont(m_px, kind == Kind::Tinted ? QFont::DemiBold : QFont::Medium));
    setAccessibleName(text);
}

void Pill::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Pill::setColor(PaletteColor color)
{
    m_color = color;
    update();
}

void Pill::setForeground(PaletteColor color)
{
    m_foreground = color;
    update();
}

void Pill::setFontPixelSize(int px)
{
    m_px = px;
    setFont(appFont(px, font().weight()));
    updateGeometry();
}

void Pill::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void Pill::setFillOpacity(qreal opacity)
{
    m_fillOpacity = opacity;
    update();
}

void Pill::setBorderOpacity(qreal opacity)
{
    m_borderOpacity = opacity;
    update();
}

QSize Pill::sizeHint() const
{
    const QFontMetrics fm(font());
    const int h = fm.height() + 4;
    // 8 px on each side of the text and 2 px above and below it: text 40 wide in a font 16 high
    // gives 56 by 20.
    return QSize(fm.horizontalAdvance(m_text) + 16, h);
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSize hint = sizeHint();
    // Keeps its own size at the start of a wider cell, vertically centred.
    QRectF box(0, (height() - hint.height()) / 2.0, std::min(width(), hint.width()),
               hint.height());
    // A negative radius means half the height, so a box 20 high gets round ends of radius 10.
    const qreal radius = m_radius < 0 ? box.height() / 2 : m_radius;
    const QColor c = m_color.resolve();
    QColor textColor = c;
    if (m_kind == Kind::Tinted) {
        QColor fill = c, side = c;
        // The opacity multiplies the colour's own alpha: a half-transparent colour at 0.12 is
        // filled at 0.06.
        fill.setAlphaF(c.alphaF() * m_fillOpacity);
        side.setAlphaF(c.alphaF() * m_borderOpacity);
        p.setPen(QPen(side, 1));
        p.setBrush(fill);
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the border inside the
        // box and on whole pixels.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(box, radius, radius);
        textColor = m_foreground.resolve();
    }
    p.setPen(textColor);
    p.setFont(font());
    // 12 px are held back, not the 16 of the size hint, so text at its natural width has 4 px to
    // spare and is not cut.
    const QString shown = QFontMetrics(font()).elidedText(m_text, Qt::ElideRight,
                                                          static_cast<int>(box.width()) - 12);
    p.drawText(box, Qt::AlignCenter, shown);
}

int Pill::tintedWidth(const QString& text, int px)
{
    // Must match the font and padding in paintTinted, so that a row can reserve the width before
    // it paints.
    return QFontMetrics(appFont(px, QFont::DemiBold)).horizontalAdvance(text) + 16;
}

int Pill::paintTinted(QPainter& p, qreal left, qreal centreY, const QString& text, const PaletteColor& color, int px,
                      qreal fillOpacity, qreal borderOpacity)
{
    const QFont font = appFont(px, QFont::DemiBold);
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(text) + 16;
    const qreal height = fm.height() + 4;
    const QRectF box(left, centreY - height / 2, width, height);
    const QColor c = color.resolve();
    QColor fill = c, side = c;
    fill.setAlphaF(c.alphaF() * fillOpacity);
    side.setAlphaF(c.alphaF() * borderOpacity);
    // The caller's pen, brush, font and render hints come back at restore(), so a row can go on
    // painting. Unlike the widget, this never shortens the text.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(side, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), height / 2, height / 2);
    p.setPen(c);
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
    return width;
}

#include "moc_pill.cpp"
