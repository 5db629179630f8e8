/*
 * Builds a page's scroll area and later clears it out. Removed widgets vanish at once but are
 * deleted through the event loop, so a slot running inside one can still return.
 */
#include "widgets/ui/scroll_column.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

ScrollColumn pageScrollColumn(const QString& objectName, int spacing, QMargins margins)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    // Set after the layout is installed, as QScrollArea expects of its content.
    scroll->setWidget(content);
    return {scroll, column};
}

void clearColumn(QLayout* column)
{
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // takeAt gave up ownership of the item; deleting it leaves its widget alive for
        // deleteLater.
        delete item;
    }
}

void discardWidget(QWidget* widget, QObject* keeper)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
    // The widget is the connection's context: once it is gone, the page's end touches nothing.
    QObject::connect(keeper, &QObject::destroyed, widget, [widget] { delete widget; });
}
