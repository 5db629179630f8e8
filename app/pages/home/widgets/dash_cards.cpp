/*
 * Assembles two dashboard cards from text, icon and fill widgets, all in their constructors. The
 * alert sets an accent bar, an icon, a title line over a message and, if it can be tapped, a
 * chevron side by side; its count pill is a small widget that measures and paints itself. The
 * section card puts a heading above a widget handed to it and takes that widget over.
 */
#include "pages/home/widgets/dash_cards.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The count pill of an alert: the count in the colour on the colour at 20 %.
class DashAlertCountPill : public QWidget {
public:
    DashAlertCountPill(const QString& text, PaletteColor color, QWidget* parent)
        : QWidget(parent), m_text(text), m_color(color)
    {
        setObjectName(QStringLiteral("alertCountPill"));
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Has to be the font paintEvent() draws with, or the fixed-size pill would not fit its
        // text. The additions leave 6 px at either side and 1 px above and below.
        const QFontMetrics fm(appFont(11, QFont::Bold));
        return QSize(fm.horizontalAdvance(m_text) + 12, fm.height() + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_color.resolve();
        // Scales the colour's own alpha, so a colour already at 0.5 fills at 0.1.
        fill.setAlphaF(fill.alphaF() * 0.2);
        QPainterPath path;
        // Half the height caps the radius: a pill 16 px high gets 8 and fully round ends, one
        // above 20 px stays at 10.
        const qreal radius = std::min<qreal>(10, height() / 2.0);
        path.addRoundedRect(QRectF(rect()), radius, radius);
        p.fillPath(path, fill);
        p.setPen(m_color.resolve());
        p.setFont(appFont(11, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    PaletteColor m_color;
};

} // namespace

AlertCard::AlertCard(const QString& icon, const QString& title, const QString& message, PaletteColor color,
                     std::optional<int> count, TapAction onTap, QWidget* parent)
    : DashCardButton(std::move(onTap), parent), m_color(color)
{
    setObjectName(QStringLiteral("alertCard"));
    setAccessibleName(title);
    setAccessibleDescription(message);
    CardStyle roles;
    roles.radius = 8;
    setCardStyle(roles, PaletteColor(ColorRole::Gold, 0.5));
    auto* row = new QHBoxLayout(this);
    // The shadow room is added so that the 12 px padding counts from the card's box and not from
    // the widget's edge.
    row->setContentsMargins(dashShadowRoom() + QMargins(12, 12, 12, 12));
    row->setSpacing(0);
    // The accent bar: 4 by 36, corner radius 2.
    auto* bar = new DashFill(color, 2, this);
    bar->setFixedSize(4, 36);
    row->addWidget(bar, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(new IconView(icon, 20, color, this), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    auto* titleText = new DashText(title, 13, QFont::DemiBold, ColorRole::Text, this);
    titleText->setObjectName(QStringLiteral("alertTitle"));
    titleText->setElide(true);
    titleRow->addWidget(titleText, 0);
    // Without a count, or with one of zero or less, no pill is made and countText() stays empty.
    if (count && *count > 0) {
        m_countText = QString::number(*count);
        titleRow->addSpacing(8);
        titleRow->addWidget(new DashAlertCountPill(m_countText, color, this), 0, Qt::AlignVCenter);
    }
    // Takes the spare width after the pill, which keeps the pill beside the title instead of at
    // the right edge.
    titleRow->addStretch(1);
    col->addLayout(titleRow);
    col->addSpacing(2);
    m_message = new DashText(message, 12, QFont::Normal, color, this);
    m_message->setObjectName(QStringLiteral("alertMessage"));
    m_message->setWordWrap(true);
    col->addWidget(m_message);
    row->addLayout(col, 1);
    // Asked of the base class, because onTap was moved into it and the parameter can no longer be
    // relied on.
    if (isTappable()) {
        m_chevron = true;
        row->addSpacing(4);
        row->addWidget(new IconView(QStringLiteral("chevron_right"), 18, ColorRole::Text2, this), 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString AlertCard::message() const
{
    return m_message->text();
}
SectionCard::SectionCard(const QString& icon, const QString& title, QWidget* child, QWidget* parent)
    : Card(dashGoldCardStyle(14), parent)
{
    setObjectName(QStringLiteral("sectionCard"));
    setAccessibleName(title);
    body()->setSpacing(0);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(0);
    heading->addWidget(new IconView(icon, 18, ColorRole::Gold, this));
    heading->addSpacing(8);
    heading->addWidget(new DashText(title, 14, QFont::DemiBold, ColorRole::Text, this));
    heading->addStretch(1);
    body()->addLayout(heading);
    body()->addSpacing(10);
    // child must not be null. The card becomes its parent and deletes it along with itself.
    child->setParent(this);
    body()->addWidget(child);
}

#include "moc_dash_cards.cpp"
