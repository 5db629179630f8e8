#pragma once
// Reports the server's digital staff writes by itself (daily, weekly, monthly, anomaly
// reminders). The client only reads them and acts on them; it never edits one.
#include "app_export.h"
#include "utils/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <string_view>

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

// One group of the anomaly section: a rule, how urgent it is and the items it found.
struct ReportRuleGroup {
    QString rule;
    QString severity = QStringLiteral("info"); // "action" needs handling; anything else is a hint
    QStringList items;
    bool isAction() const { return severity == u"action"; }
};

// One folded group: a rule and how many items it held back.
struct ReportFoldedGroup {
    QString rule;
    qint64 count = 0;
    QStringList items;
};

// The figures behind a report, from its data text: the tiles and the rule groups read them.
// Never fails; anything but a JSON object reads as the empty document.
class APP_EXPORT ReportDocument {
public:
    ReportDocument();
    // An object as it is; anything else is the empty document.
    explicit ReportDocument(const Json& json);
    static ReportDocument fromJson(const Json& json) { return ReportDocument(json); }

    // Present and not null.
    bool has(std::string_view key) const;
    // A figure as shown: absent or null empty; a whole number without a decimal point
    // (12.0 → "12"); another number in its shortest form that reads back (12.5 → "12.5"); any
    // other value its text form, so the text "12.50" stays as sent.
    QString figure(std::string_view key) const;
    // "groups" when it is an array; an element that is no object is passed over. Texts are
    // the values' text forms; a group without a severity is "info".
    QList<ReportRuleGroup> ruleGroups() const;
    // The document as compact JSON text, keys in the order sent.
    QByteArray dump() const;

private:
    std::shared_ptr<const Json> m_json;
};

// The figure rule of ReportDocument::figure for one value (null: absent).
APP_EXPORT QString reportValueText(const Json* value);
// The data text decoded when it is a JSON object, otherwise the empty document
// ("[DigitalStaff] 解析指标失败: <error>" in the debug log when the text, the empty one too,
// is no JSON).
APP_EXPORT ReportDocument reportDataDocument(const QString& dataJson);
// "folded" of the text decoded on its own. One unreadable element (no object, a "count" that
// is no number) or a text that is no JSON gives none at all, with "[DigitalStaff] 解析列表失败:
// <error>" in the debug log.
APP_EXPORT QList<ReportFoldedGroup> reportFoldedGroups(const QString& dataJson);
// The data text decoded and written again with two blanks per level; the raw text, with
// "[DigitalStaff] 解析报告数据失败: <error>" in the debug log, when it is no JSON.
APP_EXPORT QString prettyReportJson(const QString& dataJson);
