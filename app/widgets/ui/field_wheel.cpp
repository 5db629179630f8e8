#include "widgets/ui/field_wheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>

namespace {

// What the wheel would change: a choice or a value, not a view of the page. A scroll bar is the
// page's own (and a scroll area's wheel reaches it), so it is none.
bool changesOnWheel(const QWidget* w)
{
    if (qobject_cast<const QScrollBar*>(w))
        return false;
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractSlider*>(w);
}

// The control a wheel event reaches: one of those, or a part of one (the line edit inside a
// spin box, a tab bar's scroll arrows).
QWidget* valueField(QObject* watched)
{
    auto* w = qobject_cast<QWidget*>(watched);
    for (int depth = 0; w && depth < 2; ++depth, w = w->parentWidget()) {
        if (changesOnWheel(w))
            return w;
        if (w->isWindow())
            return nullptr; // a combo box's open list is its own
    }
    return nullptr;
}

// A drop-down inside something that scrolls: a choice made there stays focused, and the next
// turn of the wheel, meant for the page, would change it.
bool inScrollingPage(const QWidget* field)
{
    for (const QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

class FieldWheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            // Qt lets the wheel itself give these controls the focus, which would let them take it.
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->focusPolicy() == Qt::WheelFocus && changesOnWheel(w))
                w->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel)
            return false;
        QWidget* field = valueField(watched);
        if (!field)
            return false;
        const bool combo = qobject_cast<QComboBox*>(field) != nullptr;
        if (field->hasFocus() && !(combo && inScrollingPage(field)))
            return false;
        // Ignored, the event goes on to the parents: the scroll area around the field scrolls.
        event->ignore();
        return true;
    }
};

} // namespace

void installFieldWheelGuard()
{
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new FieldWheelGuard(qApp);
    qApp->installEventFilter(installed);
}
