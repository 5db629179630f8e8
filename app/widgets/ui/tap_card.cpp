/*
 * Turns a left click or an activating key into one call of the callback given at construction.
 * Mouse and keyboard both end in press(), which does nothing when there is no callback.
 */
#include "widgets/ui/tap_card.h"

#include <QKeyEvent>
#include <QMouseEvent>

TapCard::TapCard(const Style& style, std::function<void()> open, QWidget* parent)
    : Card(style, parent), Pressable(this), m_open(std::move(open))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TapCard::mousePressEvent(QMouseEvent* e)
{
    // The flag follows the latest press, so pressing another button while the left one is held
    // calls off the tap.
    m_pressed = e->button() == Qt::LeftButton;
}

void TapCard::mouseReleaseEvent(QMouseEvent* e)
{
    // A press that leaves the card before it is let go opens nothing.
    const bool tap = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    if (tap)
        press();
}

void TapCard::press()
{
    if (m_open)
        m_open();
}

void TapCard::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && m_open)
        press();
    else
        Card::keyPressEvent(e);
}

#include "moc_tap_card.cpp"
