/*
 * Refills a repair-shop combo box without emitting its signals.
 */
#include "widgets/repair/shop_choices.h"

#include "models/external_repair.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVariant>

void fillShopChoices(QComboBox* combo, const QList<ExternalShop>& shops)
{
    const QSignalBlocker block(combo);
    combo->clear();
    for (const ExternalShop& shop : shops) {
        if (shop.id)
            combo->addItem(shop.name, QVariant::fromValue(*shop.id));
    }
    // Needed because a combo makes the first item added to it current.
    combo->setCurrentIndex(-1);
}
