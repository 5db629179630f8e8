#pragma once
// How the repair order detail page reaches the ratings feature, which plugs itself in at
// start-up with store.set(repairRatingEntryProvider, ...). Until then the page offers no rating.
#include "app_export.h"
#include "state/definitions.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QObject;
class QWidget;
class Store;

// A rating the signed-in user still owes: business type ("repair" for a repair order) and id.
struct APP_EXPORT OwedRating {
    QString bizType;
    qint64 bizId = 0;
};

struct APP_EXPORT RepairRatingEntry {
    // The pending ratings now (empty while they load or after a failure); `changed` runs after
    // each of their changes while `context` lives.
    std::function<QList<OwedRating>(Store& store, QObject* context, std::function<void()> changed)> watchOwed;
    // Opens a repair order's rating in place of the page's own rating sheet; completes when
    // it closes, however. None: the page opens the rating sheet.
    std::function<QCoro::Task<void>(QWidget* page, qint64 orderId)> openSheet;
    // The pending ratings are fetched again.
    std::function<void(Store& store)> invalidateOwed;
};
extern APP_EXPORT const ValueDef<std::optional<RepairRatingEntry>> repairRatingEntryProvider;
