#pragma once
// Reports the server's digital staff writes by itself (daily, weekly, monthly, anomaly
// reminders). The client only reads them and acts on them; it never edits one.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>

struct APP_EXPORT DigitalStaffReport {
    qint64 id = 0;
    QString reportType;                      // "daily", "weekly", "monthly", "anomaly"; others as sent
    QString title;
    QString period;
    QString content;                         // the body in the report view's small markdown
    QString status = QStringLiteral("draft"); // "draft", "approved", "rejected"; others as sent
    QString rejectReason;
    QString approvedAt;
    QString createdAt;
    QString dataJson; // a JSON document kept as text: the figures behind the report

    // Texts take the text form of whatever value stands under their key; "id" takes any
    // number (a fraction dropped), and any other type fails the record.
    static DigitalStaffReport fromJson(const Json& json);
    // A server list in its order: null is the empty list; a value that is no list, an element
    // that is no object or one unreadable record fails it all.
    static QList<DigitalStaffReport> listFromJson(const Json& data);

    // The labels of the known codes; any other code unchanged.
    static QString reportTypeLabelOf(const QString& code);
    static QString statusLabelOf(const QString& code);
    QString reportTypeLabel() const { return reportTypeLabelOf(reportType); }
    QString statusLabel() const { return statusLabelOf(status); }

    bool operator==(const DigitalStaffReport&) const = default;
};
