/*
 * Paints a push button by hand: a rounded box filled from left to right between two colours, then
 * an optional icon and the text, centred as one block. sizeHint() and paintEvent() reserve the
 * same icon width, the font height plus 6, and must change together. Colours are resolved at each
 * paint.
 */
#include "widgets/ui/gradient_button.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

GradientButton::GradientButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    // Painted here; the stylesheet's button rules must not add their own box.
    setAttribute(Qt::WA_StyledBackground, false);
    setProperty("variant", QStringLiteral("gradient"));
    setFont(appFont(14, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
}

void GradientButton::setIconName(const QString& icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void GradientButton::setRadius(qreal radius)
{
    // The radius does not enter sizeHint(), so a repaint is enough.
    m_radius = radius;
    update();
}

void GradientButton::setFontPixelSize(int px)
{
    setFont(appFont(px, QFont::DemiBold));
    m_hPadding = px <= 12 ? 10 : 20;
    updateGeometry();
}

QSize GradientButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // With a text 60 wide, font height 20, padding 20 and an icon, the width is 60 + 40 + 26 = 126
    // and the height 20 + 2 * 10 = 40.
    int w = fm.horizontalAdvance(text()) + 2 * m_hPadding;
    if (!m_icon.isEmpty())
        w += fm.height() + 6;
    const int vPad = fm.height() <= 18 ? 6 : 10;
    return QSize(w, fm.height() + 2 * vPad);
}

// The same as the hint, so a layout does not squeeze the button below its text.
QSize GradientButton::minimumSizeHint() const { return sizeHint(); }

void GradientButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = rect();
    QLinearGradient g(r.topLeft(), r.topRight());
    QColor from = m_from.resolve(), to = m_to.resolve();
    // The order matters: a pressed button is usually under the mouse too, and must darken, not
    // lighten.
    if (!isEnabled()) {
        from.setAlphaF(0.38);
        to.setAlphaF(0.38);
    } else if (isDown()) {
        from = from.darker(112);
        to = to.darker(112);
    } else if (underMouse()) {
        from = from.lighter(108);
        to = to.lighter(108);
    }
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    p.fillPath(path, g);
    if (hasFocus()) {
        QColor ring = m_foreground.resolve();
        ring.setAlphaF(0.5);
        p.setPen(QPen(ring, 1, Qt::DashLine));
        p.drawRoundedRect(r.adjusted(2.5, 2.5, -2.5, -2.5), m_radius - 2, m_radius - 2);
    }
    const QFontMetrics fm(font());
    const int textW = fm.horizontalAdvance(text());
    const int iconW = m_icon.isEmpty() ? 0 : fm.height() + 6;
    // In a button 200 wide, text 60 and icon 26 start at x = 57, and the text follows at 83.
    qreal x = (r.width() - textW - iconW) / 2;
    const QColor fg = m_foreground.resolve();
    if (iconW) {
        AppIcons::paint(p, QRectF(x, (r.height() - fm.height()) / 2, fm.height(), fm.height()),
                        m_icon, fg);
        x += iconW;
    }
    p.setPen(fg);
    p.setFont(font());
    p.drawText(QRectF(x, 0, textW + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

#include "moc_gradient_button.cpp"
