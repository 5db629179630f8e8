/*
 * Draws a 44 px round button with a shadow and a plus sign, and moves it to its parent's
 * bottom-right corner when place() is called.
 */
#include "widgets/ui/floating_add_button.h"

#include "theme/color_constants.h"
#include "widgets/ui/app_icons.h"

#include <QPainter>

FloatingAddButton::FloatingAddButton(QWidget* parent) : QToolButton(parent)
{
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
}

void FloatingAddButton::place(int margin)
{
    // In a 400 x 600 parent with a margin of 20 the button lands at 336, 536.
    if (QWidget* p = parentWidget())
        move(p->width() - width() - margin, p->height() - height() - margin);
    raise();
}

void FloatingAddButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2 px inset leaves room for the shadow, which is drawn 1.5 px lower.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor shadow(0, 0, 0, 70);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(r.translated(0, 1.5));
    QColor fill = AppColors::gold();
    if (isDown())
        fill = fill.darker(112);
    else if (underMouse())
        fill = fill.lighter(108);
    p.setBrush(fill);
    p.drawEllipse(r);
    AppIcons::paint(p, r.adjusted(10, 10, -10, -10), QStringLiteral("add"), AppColors::bg());
}

#include "moc_floating_add_button.cpp"
