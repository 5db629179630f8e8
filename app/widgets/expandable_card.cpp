/*
 * Builds a card that folds to a clickable head and unfolds a column of rows below it. The head
 * button's checked state is the one record of whether the card is open: a click or Space flips it,
 * its toggled signal shows the rows and turns the arrow, and isOpen() reads it back. The head's
 * labels, avatar, badges and arrow are child widgets in one horizontal layout, so the button
 * itself paints only a ring while it has the focus.
 */
#include "widgets/expandable_card.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/role_label.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

class ExpandableCardAvatar : public QWidget {
public:
    ExpandableCardAvatar(const QString& letter, QWidget* parent) : QWidget(parent), m_letter(letter)
    {
        setFixedSize(40, 40);
        setProperty("letter", m_letter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Gold is asked for at each paint and not kept in a member, so a repaint is enough to pick
        // up another colour.
        QColor fill = AppColors::gold();
        fill.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()));
        p.setPen(AppColors::gold());
        p.setFont(appFont(16, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// Paints only its focus ring; the row inside it is the card's head.
class ExpandableCardHead : public QAbstractButton {
public:
    explicit ExpandableCardHead(QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ring = AppColors::gold();
        ring.setAlphaF(0.5);
        p.setPen(ring);
        // The pen is one pixel wide and centred on its path, so half a pixel of inset keeps the
        // whole ring inside the widget: in a head 300 wide the path runs from 0.5 to 299.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

Card::Style expandableCardStyle()
{
    Card::Style style;
    style.padding = 12;
    return style;
}

} // namespace

ExpandableCard::ExpandableCard(const QString& prefix, const QString& letter, const QString& name,
                               const QString& subtitle, QWidget* parent)
    : Card(expandableCardStyle(), parent)
{
    body()->setSpacing(0);
    m_head = new ExpandableCardHead(this);
    m_head->setObjectName(prefix + QStringLiteral("Head"));
    m_line = new QHBoxLayout(m_head);
    m_line->setContentsMargins(4, 4, 4, 4);
    m_line->setSpacing(12);
    auto* avatar = new ExpandableCardAvatar(letter, m_head);
    avatar->setObjectName(prefix + QStringLiteral("Avatar"));
    m_line->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameLabel = roleLabel(name, 15, "text", m_head, QFont::DemiBold);
    nameLabel->setObjectName(prefix + QStringLiteral("Name"));
    texts->addWidget(nameLabel);
    m_subtitle = roleLabel(subtitle, 12, "text2", m_head);
    texts->addWidget(m_subtitle);
    m_line->addLayout(texts, 1);
    auto* arrow = new IconView(QStringLiteral("expand_more"), 22, ColorRole::Text2, m_head);
    m_line->addWidget(arrow, 0, Qt::AlignVCenter);
    body()->addWidget(m_head);

    m_details = new QWidget(this);
    m_details->setObjectName(prefix + QStringLiteral("Details"));
    m_rows = new QVBoxLayout(m_details);
    m_rows->setContentsMargins(4, 8, 4, 0);
    m_rows->setSpacing(0);
    // Matches the unchecked head: toggled is emitted only on a change, so nothing would fold the
    // rows at the start.
    m_details->setVisible(false);
    body()->addWidget(m_details);
    connect(m_head, &QAbstractButton::toggled, this, [this, arrow](bool open) {
        m_details->setVisible(open);
        arrow->setIconName(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    });
}

void ExpandableCard::addBadge(QWidget* badge)
{
    badge->setParent(m_head);
    // The arrow must stay the last item. With avatar, texts and arrow the count is 3, so a first
    // badge goes in at index 2 and a second at 3, each just before the arrow.
    m_line->insertWidget(m_line->count() - 1, badge, 0, Qt::AlignVCenter);
}

bool ExpandableCard::isOpen() const
{
    return m_head->isChecked();
}

#include "moc_expandable_card.cpp"
