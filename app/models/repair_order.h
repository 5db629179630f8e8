#pragma once
// Internal repair work orders as the server sends them, their timeline entries and the status
// vocabulary (labels, fixed colours, palette colours) every repair screen shares.
#include "app_export.h"
#include "theme/color_constants.h"
#include "utils/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The twelve status codes an order can be in.
namespace RepairStatus {
inline constexpr const char* PendingDispatcher = "pending_dispatcher";
inline constexpr const char* PendingDispatcherReview = "pending_dispatcher_review";
inline constexpr const char* PendingAccept = "pending_accept";
inline constexpr const char* PendingQuote = "pending_quote";
inline constexpr const char* PendingApproval = "pending_approval";
inline constexpr const char* PendingDeptApproval = "pending_dept_approval";
inline constexpr const char* Approved = "approved";
inline constexpr const char* Rejected = "rejected";
inline constexpr const char* Repairing = "repairing";
inline constexpr const char* Completed = "completed";
inline constexpr const char* Accepted = "accepted";
inline constexpr const char* Cancelled = "cancelled";
} // namespace RepairStatus

// The status tests of every repair order, internal or external: each compares the order's
// `status` with one code.
template<class Order>
struct RepairStatusTests {
    bool isPendingDispatcher() const { return is(RepairStatus::PendingDispatcher); }
    bool isPendingDispatcherReview() const { return is(RepairStatus::PendingDispatcherReview); }
    bool isPendingAccept() const { return is(RepairStatus::PendingAccept); }
    bool isPendingQuote() const { return is(RepairStatus::PendingQuote); }
    bool isPendingApproval() const { return is(RepairStatus::PendingApproval); }
    bool isPendingDeptApproval() const { return is(RepairStatus::PendingDeptApproval); }
    bool isApproved() const { return is(RepairStatus::Approved); }
    bool isRejected() const { return is(RepairStatus::Rejected); }
    bool isRepairing() const { return is(RepairStatus::Repairing); }
    bool isCompleted() const { return is(RepairStatus::Completed); }
    // A rejected quote is quoted again.
    bool canQuote() const { return isPendingQuote() || isRejected(); }
    bool canUpdateProgress() const { return isApproved() || isRepairing(); }

    bool operator==(const RepairStatusTests&) const = default;

private:
    bool is(const char* code) const { return static_cast<const Order&>(*this).status == QLatin1String(code); }
};

// "is_urgent" of a repair order, internal or external: a number on the wire, urgent only when
// its integer value is 1; a JSON flag is the wrong type (FormatError).
APP_EXPORT bool readUrgentFlag(const Json& json);

// The shop's quote as every repair order carries it, internal or external: the same keys read
// the same way. Yuan; the amounts stay apart and are never summed here. (What a shop sends
// with a new quote is RepairQuote, services/repair_service.h.)
struct APP_EXPORT OrderQuote {
    std::optional<double> quoteAmount;
    std::optional<double> partsCost;
    std::optional<double> laborCost;
    std::optional<double> hoursCost;
    // JSON text of an array of {"name", "qty", "price"}, kept as the server wrote it.
    std::optional<QString> partsList;
    std::optional<QString> quoteDetail;
    std::optional<qint64> estimatedDays; // a real number is cut to its integer part

    // The quote's keys of an order object; a wrongly typed one fails (FormatError).
    static OrderQuote fromJson(const Json& json);

    bool operator==(const OrderQuote&) const = default;
};

// The approval signatures every repair order carries (base64 PNG images), read alike.
struct APP_EXPORT ApprovalSignatures {
    std::optional<QString> dispatcherSignature;
    std::optional<QString> leaderSignature; // section level
    std::optional<QString> deptSignature;   // division level

    // The signatures' keys of an order object; a wrongly typed one fails (FormatError).
    static ApprovalSignatures fromJson(const Json& json);

    bool operator==(const ApprovalSignatures&) const = default;
};

// Immutable once read. Every wrongly typed value fails the whole record (FormatError), and
// with it the request that carried it; missing keys take the defaults below.
struct APP_EXPORT RepairOrder : RepairStatusTests<RepairOrder>, OrderQuote, ApprovalSignatures {
    qint64 id = 0;
    QString orderNo;
    QString faultDescription;
    QString status;
    std::optional<QString> rejectReason;
    bool isUrgent = false;
    std::optional<QString> plateNumber;
    std::optional<QString> vehicleType;
    std::optional<QString> driverName;
    std::optional<QString> driverPhone;
    std::optional<QString> repairShopName;
    std::optional<QString> deptName;
    // The quote and the signatures are the bases'.
    std::optional<double> inquiryPrice;
    std::optional<QString> inquiryNotes;
    std::optional<QString> dispatcherReviewSignature;
    std::optional<QString> dispatcherReviewedAt;
    // Photo references as the server sent them (paths or URLs).
    QStringList faultImages;
    QStringList damagePhotos;
    QStringList newPhotos;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    // Photo lists never fail the order (jr::photoList).
    static RepairOrder fromJson(const Json& json);

    bool operator==(const RepairOrder&) const = default;
};

// One entry of an order's timeline.
struct APP_EXPORT RepairProgress {
    qint64 id = 0;
    QString action;
    QString content;
    std::optional<QString> createdAt; // UTC without a zone
    std::optional<QString> userName;
    QStringList images;

    static RepairProgress fromJson(const Json& json);

    bool operator==(const RepairProgress&) const = default;
};

// One page of the all-orders list. An absent "total" is the list's length, an absent "page" the
// page asked for, an absent "pageSize" 20; a data that is neither null nor an object fails.
struct APP_EXPORT RepairOrderListResult {
    QList<RepairOrder> list;
    qint64 total = 0;
    qint64 page = 1;
    qint64 pageSize = 20;

    static RepairOrderListResult fromJson(const Json& json, qint64 requestedPage);
    bool operator==(const RepairOrderListResult&) const = default;
};

// An order with its timeline. Without an "order" object, or with a "progress" that is not a
// list, the detail fails (FormatError).
struct APP_EXPORT OrderDetailResult {
    RepairOrder order;
    QList<RepairProgress> progress; // in the server's order

    static OrderDetailResult fromJson(const Json& json);
    bool operator==(const OrderDetailResult&) const = default;
};

// One order of the dispatcher's mixed queue, internal or external. Every value is read through
// its text form, so 5 and "5" behave alike, and none fails the entry.
struct APP_EXPORT DispatcherQueueEntry {
    QString id;
    QString source; // "external" for an external order
    QString status;
    QString rejectReason;
    std::optional<QString> plateNumber;      // none when absent or null
    std::optional<QString> faultDescription; // the same
    double quoteAmount = 0;                  // 0 when absent or not a finite number

    bool isExternal() const { return source == u"external"; }

    static DispatcherQueueEntry fromJson(const Json& json);
    // Null is empty; anything but a list of objects fails.
    static QList<DispatcherQueueEntry> listFromJson(const Json& data);
    bool operator==(const DispatcherQueueEntry&) const = default;
};

// One line of an order's "parts_list" (the JSON text OrderQuote::partsList), as a quote card
// shows it: the name and quantity in their text form (quantity "0" when absent or null), the
// price a number (0 when it is none).
struct APP_EXPORT QuotePartRow {
    QString name;
    QString qty; // the number as the server wrote it
    double price = 0;

    // The rows of a "parts_list" text; a text that is not a JSON array of objects fails
    // (FormatError).
    static QList<QuotePartRow> listFromText(const QString& partsList);
    bool operator==(const QuotePartRow&) const = default;
};

// One line of a "parts_list" text as a shop's quote form takes it back for editing: texts
// unchanged, an integer as is, a real as shortestRealText writes it; absent or null is empty.
struct APP_EXPORT QuotePartEntry {
    QString name;
    QString qty;
    QString price;

    // A text that is not a JSON array fails (FormatError). The lines before an element that is
    // not an object or names its part with something else than a text are kept: the list ends
    // there and `fault` says why.
    static QList<QuotePartEntry> listFromText(const QString& partsList, std::optional<QString>* fault);
    bool operator==(const QuotePartEntry&) const = default;
};

// Code -> label, in the order of the life cycle.
APP_EXPORT const QList<std::pair<QString, QString>>& repairStatusLabels();
// The label of a status; an unknown code is shown as itself.
APP_EXPORT QString repairStatusLabel(const QString& code);

// Code -> fixed colour of the detail header's status pill, independent of the palette.
APP_EXPORT const QList<std::pair<QString, QColor>>& repairStatusHexColors();
// Opaque grey #999999 for an unknown code.
APP_EXPORT QColor repairStatusHexColor(const QString& code);

// The timeline's label of a progress action; an unknown code is shown as itself.
APP_EXPORT QString repairProgressActionLabel(const QString& code);

namespace repairdetail {
// The palette role of a status in the order table's pills (resolved when painted, so it
// follows a palette change). For the order table only; external orders have their own map.
APP_EXPORT PaletteColor statusColor(const QString& code);
} // namespace repairdetail
