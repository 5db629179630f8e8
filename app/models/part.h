#pragma once
// The spare-parts store: a catalogue part, the store totals and a driver's requisition.
// Each is read once from the server's JSON; integers take any JSON number and drop the
// fraction, and a wrongly typed key fails the record, keys that are not kept included.
#include "app_export.h"
#include "utils/json.h"

#include <QString>
#include <optional>

struct APP_EXPORT PartItem {
    qint64 id = 0;
    QString partName;
    std::optional<QString> partCode;
    qint64 quantity = 0;
    std::optional<QString> unit; // shown as "个" when none
    std::optional<double> unitPrice;
    qint64 threshold = 5;
    std::optional<QString> remark;
    QString status = QStringLiteral("active"); // "active" or "disabled"
    std::optional<QString> createdAt;

    static PartItem fromJson(const Json& json);

    bool isDisabled() const { return status == QLatin1String("disabled"); }
    // A part at its threshold is already low.
    bool isLowStock() const { return quantity <= threshold; }

    bool operator==(const PartItem&) const = default;
};

struct APP_EXPORT PartStats {
    qint64 kindCount = 0;
    qint64 totalQty = 0;
    double totalValue = 0.0;

    static PartStats fromJson(const Json& json);
    bool operator==(const PartStats&) const = default;
};

struct APP_EXPORT PartRequisition {
    qint64 id = 0;
    qint64 quantity = 0;
    std::optional<QString> reason;
    QString status = QStringLiteral("pending"); // "pending", "completed", "rejected"
    std::optional<QString> partName;
    std::optional<QString> unit;
    std::optional<QString> userName;
    std::optional<QString> plateNumber;
    std::optional<QString> createdAt; // UTC without a zone

    static PartRequisition fromJson(const Json& json);

    bool isPending() const { return status == QLatin1String("pending"); }

    // What a status the client does not know reads as: the driver's own history says "未知",
    // the store's management page shows the code the server sent.
    enum class UnknownStatus { Unknown, Code };
    // "待确认", "已出库", "已驳回"; colours come from partsRequisitionStatusColor.
    static QString statusLabel(const QString& status, UnknownStatus unknown);
    QString statusLabel(UnknownStatus unknown) const { return statusLabel(status, unknown); }

    bool operator==(const PartRequisition&) const = default;
};
