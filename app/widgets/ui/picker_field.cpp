/*
 * Makes a line edit behave like a button: mouse and keyboard both end in press(), which runs the
 * page's onOpen.
 */
#include "widgets/ui/picker_field.h"

#include "theme/color_constants.h"
#include "widgets/ui/app_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

PickerField::PickerField(QWidget* parent) : QLineEdit(parent), Pressable(this)
{
    setReadOnly(true);
    setCursor(Qt::PointingHandCursor);
}

void PickerField::setTrailingIcon(const QString& name)
{
    m_trailingIcon = name;
    setTextMargins(0, 0, name.isEmpty() ? 0 : 26, 0);
    update();
}

void PickerField::press()
{
    // Mouse and keys come here without asking canPress(), and calling an empty std::function would
    // throw.
    if (onOpen)
        onOpen();
}

void PickerField::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // Releasing outside the field cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

void PickerField::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        press();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PickerField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (m_trailingIcon.isEmpty())
        return;
    QPainter p(this);
    // Drawn over the finished field: at 200 by 36 the icon spans x 172 to 190 and starts at y 9.
    AppIcons::paint(p, QRectF(width() - 28, (height() - 18) / 2.0, 18, 18), m_trailingIcon, AppColors::text2());
}

#include "moc_picker_field.cpp"
