/*
 * Paints a decorated box behind a vertical layout that holds the card's children. The layout's
 * margins and the painted box both come from the same shadow extent, so the children stay at the
 * style's padding from the box edge. The decoration is worked out at each paint, so the colours
 * follow the theme in force.
 */
#include "widgets/ui/card.h"

#include "theme/app_theme.h"
#include "theme/theme_scope.h"
#include "widgets/ui/kit_accessibility.h"

#include <QLabel>
#include <QPainter>

Card::Card(QWidget* parent) : Card(Style{}, parent) {}

Card::Card(const Style& style, QWidget* parent) : QWidget(parent), m_style(style)
{
    installKitAccessibility();
    m_body = new QVBoxLayout(this);
    m_body->setSpacing(8);
    // The margins are set in setStyle, which needs the layout created above.
    setStyle(style);
}

void Card::setStyle(const Style& style)
{
    m_style = style;
    const QMargins shadow = AppStyles::card().shadowExtent();
    const int pad = style.padding;
    m_body->setContentsMargins(shadow.left() + pad, shadow.top() + pad, shadow.right() + pad,
                               shadow.bottom() + pad);
    update();
}

QLabel* Card::setTitle(const QString& title)
{
    if (!m_title) {
        m_title = new QLabel(this);
        m_title->setFont(appFont(15, QFont::DemiBold));
        m_title->setProperty("fg", QStringLiteral("text"));
        m_title->setWordWrap(true);
        // Index 0 puts the title on top even when children were added before it; later calls only
        // change its text.
        m_body->insertWidget(0, m_title);
    }
    m_title->setText(title);
    setAccessibleName(title);
    return m_title;
}

BoxDecoration Card::decoration() const
{
    // This look uses only the radius of the style, 12 if none is given; its colours and border
    // switch are ignored.
    if (m_style.overview)
        return AppStyles::overviewCard(m_style.radius.value_or(12));
    const auto theme = themeInForce(this);
    const AppPalette palette = theme ? theme->palette : AppColors::active();
    CardStyle s;
    // Colours left unset stay unset in the CardStyle, so AppStyles::card can tell them from chosen
    // ones.
    if (m_style.color)
        s.color = m_style.color->resolve(palette);
    if (m_style.borderColor)
        s.borderColor = m_style.borderColor->resolve(palette);
    s.radius = m_style.radius;
    s.withBorder = m_style.withBorder;
    return AppStyles::card(s, theme.get());
}

// Every kind keeps the room of the card shadows, so cards of both kinds line up in a column.
QRect Card::boxRect() const { return rect().marginsRemoved(AppStyles::card().shadowExtent()); }

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    AppStyles::paint(p, QRectF(boxRect()), decoration());
}

#include "moc_card.cpp"
