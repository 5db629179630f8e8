#pragma once
// The external repair orders of the demo backend (demo_external_repair.cpp, data in
// external_orders.json): what tests and the snapshot tool read of their live state. The
// readers take the core's lock.
#include "demo_core.h"

#include <QList>
#include <QString>
#include <map>

class DemoExternalRepair final : public DemoFeature {
public:
    // Under the core's lock (the handlers' state).
    DemoCore* core = nullptr;
    std::map<qint64, DJson> orders;
    std::map<qint64, DJson> progress; // order id -> array, oldest first
    qint64 nextOrderId = 1;
    qint64 nextProgressId = 1;

    void addProgress(qint64 orderId, const DJson* user, const QString& action, const QString& content);
    void pushUpdated(qint64 orderId);
    // Hands the order to the next person: the notification the server sends them. The
    // notification page opens an external order's detail for the type "new_external_order"
    // only, so every hand-over of an external order carries that type and the order's id.
    void handOver(const DJson& order, qint64 userId, const QString& title, const QString& content);
    void handOverToShop(const DJson& order, const QString& title, const QString& content);
    void handOverToRoles(const DJson& order, const QString& roles, const QString& title, const QString& content);

    // Thread-safe.
    QList<qint64> orderIds() const;            // oldest first
    QString orderStatus(qint64 orderId) const; // "" if unknown
    qint64 requesterOf(qint64 orderId) const;  // the reporting user's id, 0 if none
};
