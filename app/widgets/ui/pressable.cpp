#include "widgets/ui/pressable.h"
#include "widgets/ui/kit_accessibility.h"

#include <QAccessible>
#include <QWidget>

Pressable::Pressable(QWidget* self)
{
    installKitAccessibility();
    // An interface Qt made for the widget while its bases were built (at a first accessibility
    // event) knows nothing of the press: it goes, and the next request makes the button's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(self))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

Pressable::~Pressable() = default;

Pressable* Pressable::of(QObject* object) { return dynamic_cast<Pressable*>(object); }
