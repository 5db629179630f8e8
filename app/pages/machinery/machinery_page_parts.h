#pragma once
// Small pieces the machinery pages share.
#include <QLayout>
#include <QWidget>

// Takes every item out of `layout` before the data is drawn again; the widgets leave the screen
// at once and memory when control returns to the event loop (a handler of theirs may be running).
inline void clearMachineryLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}
