#include "widgets/ui/picker_field.h"

#include <QKeyEvent>
#include <QMouseEvent>

PickerField::PickerField(QWidget* parent) : QLineEdit(parent), Pressable(this)
{
    setReadOnly(true);
    setCursor(Qt::PointingHandCursor);
}

void PickerField::press()
{
    if (onOpen)
        onOpen();
}

void PickerField::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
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

#include "moc_picker_field.cpp"
