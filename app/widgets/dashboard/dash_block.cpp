/*
 * Paints the shared pieces of the dashboard blocks and wires their taps. Colours are kept as
 * PaletteColor and resolved at each repaint, so a repaint is enough to follow a palette change.
 * DashCardButton builds on the free functions: its constructor picks between a wired and a passive
 * button, and boxRect() sets the area for both card and focus ring.
 */
#include "widgets/dashboard/dash_block.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

QMargins dashShadowRoom()
{
    return AppStyles::card().shadowExtent();
}

QMargins dashWiderOf(QMargins a, QMargins b)
{
    // Compares side by side: (4, 4, 4, 8) and (0, 10, 0, 0) give (4, 10, 4, 8).
    return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                    std::max(a.bottom(), b.bottom()));
}

Card::Style dashGoldCardStyle(int padding)
{
    Card::Style style;
    style.borderColor = PaletteColor(ColorRole::Gold);
    style.padding = padding;
    return style;
}

// A copy, as the action may replace the widget that ran it.
void connectDashTap(QAbstractButton* button, const TapAction& onTap)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [onTap] {
        if (onTap)
            onTap();
    });
}

void makeDashPassive(QAbstractButton* button)
{
    button->setFocusPolicy(Qt::NoFocus);
    button->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void paintDashFocusRing(QPainter& p, const QRectF& box, qreal radius)
{
    p.setPen(QPen(AppColors::gold(), 1.5));
    p.setBrush(Qt::NoBrush);
    // The 1.5-pixel line is centred 1 pixel outside the box, so it reaches 1.75 pixels out and
    // needs that much room around it. The radius grows by the same 1 pixel to keep the corners
    // parallel.
    p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
}
DashFill::DashFill(PaletteColor color, qreal radius, QWidget* parent) : QWidget(parent), m_color(color), m_radius(radius)
{
}

void DashFill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color.resolve());
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

DashText::DashText(const QString& text, int px, int weight, PaletteColor color, QWidget* parent)
    : QLabel(text, parent), m_color(color)
{
    setFont(appFont(px, weight));
}

void DashText::setColor(PaletteColor color)
{
    m_color = color;
    update();
}

void DashText::setElide(bool elide)
{
    m_elide = elide;
    // The minimum width depends on m_elide, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize DashText::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    // Width 0 lets a layout squeeze the label below its text; with QLabel's own minimum the
    // ellipsis would hardly ever be needed.
    return m_elide ? QSize(0, hint.height()) : hint;
}

void DashText::paintEvent(QPaintEvent*)
{
    // QLabel's painting is replaced, so the text is drawn as plain characters.
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color.resolve());
    const QRect area = contentsRect();
    const QString shown = m_elide ? fontMetrics().elidedText(text(), Qt::ElideRight, area.width()) : text();
    p.drawText(area, int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), shown);
}

DashCardButton::DashCardButton(TapAction onTap, QWidget* parent) : QAbstractButton(parent), m_onTap(std::move(onTap))
{
    installKitAccessibility();
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        connectDashTap(this, m_onTap);
    } else {
        makeDashPassive(this);
    }
}

void DashCardButton::setCardStyle(const CardStyle& roles, PaletteColor border, QMargins outer)
{
    m_roles = roles;
    m_border = border;
    m_outer = outer;
    update();
}

QRect DashCardButton::boxRect() const
{
    // The wider room counts, not the sum: a shadow of 8 and an outer margin of 12 leave 12.
    return rect().marginsRemoved(dashWiderOf(dashShadowRoom(), m_outer));
}

BoxDecoration DashCardButton::decoration() const
{
    CardStyle style = m_roles;
    // The border given to setCardStyle() replaces whatever border colour the roles carry.
    style.borderColor = m_border.resolve();
    return AppStyles::card(style);
}

void DashCardButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BoxDecoration d = decoration();
    AppStyles::paint(p, QRectF(boxRect()), d);
    if (hasFocus())
        paintDashFocusRing(p, QRectF(boxRect()), d.radius);
}

#include "moc_dash_block.cpp"
