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
#include <optional>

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

// The hazard actions object keeps the same state as the assessment one.
using HazardActionsState = SafetyActionsState;
