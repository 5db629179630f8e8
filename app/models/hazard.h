#pragma once
// Hazard reports ("隐患") as the server describes them, the status tests that decide which
// step of the workflow the client offers, and the state of the hazard actions object.
// Fields are read as the notices' are (models/safety.h), photo lists by the same rule; the
// server sets every status and the client only reads it.
#include "app_export.h"
#include "models/safety.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>

struct APP_EXPORT Hazard {
    qint64 id = 0;
    QString hazardNo;
    qint64 reporterId = 0;
    std::optional<QString> reporterName;
    std::optional<qint64> responsibleId;
    std::optional<QString> responsibleName;
    QString location;
    QString description;
    QString severity = QStringLiteral("一般"); // "低", "一般", "高", "紧急"
    QString status = QStringLiteral("reported");
    QString deadline; // "yyyy-MM-dd" as stored; "" without one
    // Paths as received; absent or null is none, never an empty list.
    std::optional<QStringList> photosBefore;
    std::optional<QStringList> photosAfter;
    std::optional<QString> rectifyDesc;
    std::optional<QString> rejectReason; // of the last rejected rectification
    QString createdAt;                   // as the server writes it, UTC

    static Hazard fromJson(const Json& json);
    // A server list in its order: null is the empty list; a value that is no list, an element
    // that is no object or one unreadable record fails it all.
    static QList<Hazard> listFromJson(const Json& data);

    // "待指派", "已指派", "整改中", "待确认", "已闭环"; any other code unchanged.
    static QString statusLabelOf(const QString& status);
    QString statusLabel() const { return statusLabelOf(status); }
    // The status alone; who may act is the page's matter.
    bool canAssign() const { return status == u"reported"; }
    bool canRectify() const { return status == u"assigned" || status == u"rectifying"; }
    bool canVerify() const { return status == u"completed"; }

    bool operator==(const Hazard&) const = default;
};

// The server's alert summary ("/hazards/alerts"): its figures by name, as sent and in the
// server's order (each value as Qt's variant: integers as qint64, reals as double, texts as
// QString). No screen shows it; the summary is fetched with the user's other hazard data.
struct APP_EXPORT HazardAlerts {
    QList<std::pair<QString, QVariant>> entries;

    // Null is the empty summary; anything but an object fails.
    static HazardAlerts fromJson(const Json& json);
    bool operator==(const HazardAlerts&) const = default;
};

// What a report came back with: the answer's data object ({} for anything else), or
// {"queued": true} for every 202; `queued` tells a report the client kept in its offline queue
// (to send once the network is back) from one the server took.
class APP_EXPORT HazardReportResult {
public:
    HazardReportResult(const Json& data, bool queued);

    const Json& data() const { return *m_data; }
    bool queued() const { return m_queued; }

private:
    std::shared_ptr<const Json> m_data;
    bool m_queued = false;
};

// The hazard list of an export as a table: the first hazard's keys as the columns, in the
// answer's order, and one row per hazard with each column's text form (numbers as JSON writes
// them; a key the hazard lacks, or null, gives an empty cell).
struct APP_EXPORT HazardExportTable {
    QStringList columns;
    QList<QStringList> rows;

    // Null is the empty table; anything but a list, or an element that is no object, fails.
    static HazardExportTable fromJson(const Json& data);
    bool operator==(const HazardExportTable&) const = default;
};

// The hazard actions object keeps the same state as the assessment one.
using HazardActionsState = SafetyActionsState;
