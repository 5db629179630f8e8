#include "widgets/repair/shop_choices.h"

#include "utils/json_read.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVariant>

#include <nlohmann/json.hpp>

void fillShopChoices(QComboBox* combo, const QList<Json>& shops)
{
    const QSignalBlocker block(combo);
    combo->clear();
    for (const Json& shop : shops) {
        const std::optional<qint64> id = jr::intOrNone(shop, "id");
        if (!id)
            continue;
        const Json* name = jr::member(shop, "name");
        combo->addItem(name ? jr::textForm(*name) : QString(), QVariant::fromValue(*id));
    }
    combo->setCurrentIndex(-1);
}
