#pragma once
// The entries of a repair-shop drop-down, from the shop list of externalShopsProvider.
#include "app_export.h"

#include <QList>

class QComboBox;
struct ExternalShop;

// Replaces the entries by the shops in the list's order: each shop's name standing for its id.
// A shop without an id cannot be chosen and is left out. Nothing is current afterwards.
APP_EXPORT void fillShopChoices(QComboBox* combo, const QList<ExternalShop>& shops);
