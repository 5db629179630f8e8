#pragma once
// Small pieces the machinery pages share.
#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/scroll_column.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

// A text button with an icon in a palette role (a card's action, an app bar's entry).
inline QPushButton* machineryTextButton(const QString& icon, const QString& text, ColorRole role, QWidget* parent)
{
    auto* b = new QPushButton(AppIcons::icon(icon, 16, AppColors::active().color(role)), text, parent);
    b->setProperty("variant", QStringLiteral("text"));
    b->setProperty("fg", AppPalette::roleName(role));
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(text);
    return b;
}

// The page's scrolling column over the page background, 16 px from the edges.
using MachineryScrollColumn = ScrollColumn;
inline MachineryScrollColumn machineryScrollColumn(const QString& objectName, int spacing)
{
    return pageScrollColumn(objectName, spacing);
}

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
