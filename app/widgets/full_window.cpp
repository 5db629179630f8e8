/*
 * Fills the overlay's panel edge to edge with the content and turns barrier dismissal off.
 */
#include "widgets/full_window.h"

#include <QVBoxLayout>

FullWindowEntry::FullWindowEntry(QWidget* content)
{
    setObjectName(QStringLiteral("mediaViewEntry"));
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setBarrierDismissible(false);
}
