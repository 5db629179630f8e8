/*
 * Stacks a header button over a body widget and shows or hides the body on clicks on the header.
 * The open state lives in the header alone: a click asks the tile to invert it, and the tile
 * updates the header, then the body, then emits its signal. Callers fill the header through
 * addWidget and the body through its layout.
 */
#include "widgets/ui/expansion_tile.h"

#include "theme/app_palette.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/kit_accessibility.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

ExpansionHeader::ExpansionHeader(QWidget* parent) : QAbstractButton(parent)
{
    installKitAccessibility();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 10, 12, 10);
    m_row->setSpacing(8);
    m_chevron = new IconView(QStringLiteral("expand_more"), 20, ColorRole::Text2, this);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(m_chevron);
}

QSize ExpansionHeader::sizeHint() const
{
    return m_row->sizeHint();
}

QSize ExpansionHeader::minimumSizeHint() const
{
    return m_row->minimumSize();
}

void ExpansionHeader::addWidget(QWidget* widget, int stretch, Qt::Alignment alignment)
{
    // What the caller puts in the row shows the header; the click is the header's.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The chevron is the row's last item, so count() - 1 puts the new widget just before it and
    // keeps the order of the calls.
    m_row->insertWidget(m_row->count() - 1, widget, stretch, alignment);
}

void ExpansionHeader::setExpandedState(bool expanded)
{
    m_expanded = expanded;
    m_chevron->setIconName(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    // These flags mark which states changed, not their new values, so both are set whether the
    // tile opens or closes. m_expanded is updated first for whoever reads it in answer to the
    // event.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void ExpansionHeader::paintEvent(QPaintEvent*)
{
    if (!hasFocus() && !underMouse())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = AppColors::gold();
    tint.setAlphaF(hasFocus() ? 0.12 : 0.06);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

ExpansionTile::ExpansionTile(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new ExpansionHeader(this);
    column->addWidget(m_header);
    m_bodyWidget = new QWidget(this);
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_bodyWidget->hide();
    column->addWidget(m_bodyWidget);
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded()); });
}

void ExpansionTile::setExpanded(bool expanded)
{
    if (expanded == isExpanded())
        return;
    m_header->setExpandedState(expanded);
    m_bodyWidget->setVisible(expanded);
    // Emitted last, so listeners find the header and the body already in the new state.
    Q_EMIT expandedChanged(expanded);
}

#include "moc_expansion_tile.cpp"
