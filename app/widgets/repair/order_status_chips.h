#pragma once
// The status groups of the repair order lists, as status chips.
#include "app_export.h"
#include "widgets/status_chips.h"

#include <QList>

// The own-orders (and all-orders) chips, and the shop's.
APP_EXPORT const QList<StatusChip>& ownOrderStatusChips();
APP_EXPORT const QList<StatusChip>& shopOrderStatusChips();
