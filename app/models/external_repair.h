#pragma once
// External repair orders ("外修"): a vehicle named in free text, repaired at an outside shop and
// charged to a department and a cost centre. The records as the server sends them, one page of
// the all-orders list and one order with its history. The status codes are the repair orders'
// (models/repair_order.h); so are the labels of both.
#include "app_export.h"
#include "models/repair_order.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Immutable once read. A value of the wrong JSON type fails the whole record (FormatError),
// also in the keys the record checks but does not keep; absent or null keys take the defaults.
// The status tests, the quote and the signatures are the repair orders' (models/repair_order.h).
struct APP_EXPORT ExternalRepairOrder : RepairStatusTests<ExternalRepairOrder>, OrderQuote, ApprovalSignatures {
    qint64 id = 0;
    QString orderNo;
    qint64 userId = 0; // the requester
    QString vehicleName;
    QString faultDescription;
    QString status;
    std::optional<QString> rejectReason;
    bool isUrgent = false;
    // The quote and the signatures are the bases', read as an internal order's.
    std::optional<QString> repairShopName;
    std::optional<QString> deptName;
    std::optional<QString> userName;
    // Paths as the server wrote them; a text without brackets is no photo.
    QStringList faultImages;
    std::optional<QString> createdAt;

    static ExternalRepairOrder fromJson(const Json& json);

    bool operator==(const ExternalRepairOrder&) const = default;
};

// One entry of an order's history. Its photos are not shown, so not kept.
struct APP_EXPORT ExternalRepairProgress {
    qint64 id = 0;
    QString action;
    std::optional<QString> content;
    std::optional<QString> userName;
    std::optional<QString> createdAt;

    static ExternalRepairProgress fromJson(const Json& json);
    // The timeline's label; an unknown code is shown as itself.
    QString actionLabel() const { return repairProgressActionLabel(action); }

    bool operator==(const ExternalRepairProgress&) const = default;
};

// One page of the all-orders list.
struct APP_EXPORT ExternalOrderListResult {
    QList<ExternalRepairOrder> list;
    qint64 total = 0;
    qint64 page = 1; // from 1
    qint64 pageSize = 20;

    // From the answer's data object; anything but an object fails.
    static ExternalOrderListResult fromJson(const Json& json);

    bool operator==(const ExternalOrderListResult&) const = default;
};

// One order with its history, in the server's order.
struct APP_EXPORT ExternalOrderDetailResult {
    ExternalRepairOrder order; // defaults when the answer names none
    QList<ExternalRepairProgress> progress;

    // From the answer's data object; anything but an object fails.
    static ExternalOrderDetailResult fromJson(const Json& json);

    bool operator==(const ExternalOrderDetailResult&) const = default;
};

// One repair shop a request can be sent to. Never fails alone: a shop that is no object or
// has no integer id (absent, a text, a fraction, out of range) keeps no id and cannot be
// chosen; the name is the value's text form (numbers as written, absent or null empty).
struct APP_EXPORT ExternalShop {
    std::optional<qint64> id;
    QString name;

    static ExternalShop fromJson(const Json& json);
    // The shops in the server's order; null is none, anything but an array fails.
    static QList<ExternalShop> listFromJson(const Json& data);

    bool operator==(const ExternalShop&) const = default;
};
