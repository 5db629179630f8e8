/*
 * Turns report records from JSON into structs and decodes the second JSON document that a report
 * carries as text in dataJson. Reading the record leaves that text undecoded; reportDataDocument,
 * reportFoldedGroups and prettyReportJson each decode it afresh when called. They go through one
 * decoder that hands back an error string for bad text, which they log before falling back to an
 * empty result or the raw text.
 */
#include "models/digital_staff.h"

#include "core/app_error.h"
#include "utils/json_list.h"
#include "utils/json_read.h"
#include "utils/number_text.h"

#include <QDebug>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

QString reportText(const Json& json, std::string_view key, const QString& fallback = {})
{
    const Json* value = jr::member(json, key);
    // An empty text counts as present, so a status sent as "" does not become "draft".
    return value && !value->is_null() ? jr::textForm(*value) : fallback;
}

} // namespace

DigitalStaffReport DigitalStaffReport::fromJson(const Json& json)
{
    jr::requireObject(json, "报告");
    DigitalStaffReport r;
    r.id = jr::readIntTruncating(json, "id").value_or(0);
    r.reportType = reportText(json, "report_type");
    r.title = reportText(json, "title");
    r.period = reportText(json, "period");
    r.content = reportText(json, "content");
    r.status = reportText(json, "status", QStringLiteral("draft"));
    r.rejectReason = reportText(json, "reject_reason");
    r.approvedAt = reportText(json, "approved_at");
    r.createdAt = reportText(json, "created_at");
    r.dataJson = reportText(json, "data_json");
    return r;
}

QList<DigitalStaffReport> DigitalStaffReport::listFromJson(const Json& data)
{
    return jr::recordList<DigitalStaffReport>(data, QStringLiteral("数据格式错误: 报告列表应为列表"));
}

QString DigitalStaffReport::reportTypeLabelOf(const QString& code)
{
    if (code == u"daily")
        return QStringLiteral("日报");
    if (code == u"weekly")
        return QStringLiteral("周报");
    if (code == u"monthly")
        return QStringLiteral("月报");
    if (code == u"anomaly")
        return QStringLiteral("异常提醒");
    return code;
}

QString DigitalStaffReport::statusLabelOf(const QString& code)
{
    if (code == u"draft")
        return QStringLiteral("待审批");
    if (code == u"approved")
        return QStringLiteral("已发布");
    if (code == u"rejected")
        return QStringLiteral("已驳回");
    return code;
}

namespace {

// The text decoded as JSON; a discarded value with `error` set when it is none. Read without
// exceptions: a number too large to hold (1e400) is no valid document either.
Json decodeReportText(const QString& text, QString* error)
{
    const QByteArray bytes = text.toUtf8();
    Json decoded = jr::tryParse(bytes);
    // The error is written only on failure. Blank input gets its own message: two spaces and a
    // line break trim to nothing, while "{" is reported as invalid JSON.
    if (decoded.is_discarded())
        *error = bytes.trimmed().isEmpty() ? QStringLiteral("数据为空") : QStringLiteral("不是有效的 JSON");
    return decoded;
}

QStringList itemTexts(const Json& group)
{
    QStringList out;
    const Json* items = jr::member(group, "items");
    if (!items || !items->is_array())
        return out;
    for (const Json& item : *items)
        out << jr::textForm(item);
    return out;
}

} // namespace

// Both constructors store an object, so the methods read m_json without testing its type. Copies
// share the same document, which is const and so cannot change under one of them.
ReportDocument::ReportDocument() : m_json(std::make_shared<const Json>(Json::object())) {}

ReportDocument::ReportDocument(const Json& json)
    : m_json(std::make_shared<const Json>(json.is_object() ? json : Json::object()))
{
}

bool ReportDocument::has(std::string_view key) const
{
    return jr::has(*m_json, key);
}

QString ReportDocument::figure(std::string_view key) const
{
    return reportValueText(jr::member(*m_json, key));
}

QList<ReportRuleGroup> ReportDocument::ruleGroups() const
{
    QList<ReportRuleGroup> out;
    const Json* groups = jr::member(*m_json, "groups");
    if (!groups || !groups->is_array())
        return out;
    for (const Json& g : *groups) {
        if (!g.is_object())
            continue;
        out << ReportRuleGroup{reportText(g, "rule"), reportText(g, "severity", QStringLiteral("info")), itemTexts(g)};
    }
    return out;
}

QByteArray ReportDocument::dump() const
{
    return jr::dump(*m_json);
}

QString reportValueText(const Json* value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_number_float()) {
        // The 'f' format with no decimals keeps large whole figures out of exponent form: 1e20
        // becomes a 1 with twenty zeros. Integers in the JSON are not floats and go straight to
        // textForm.
        const double d = value->get<double>();
        if (std::isfinite(d) && d == std::trunc(d))
            return QString::number(d, 'f', 0);
        if (std::isfinite(d))
            return shortestRealText(d);
    }
    return jr::textForm(*value);
}

ReportDocument reportDataDocument(const QString& dataJson)
{
    QString error;
    const Json doc = decodeReportText(dataJson, &error);
    // Only text that is no JSON is logged. A valid document of another kind, such as [1], passes
    // on and the constructor silently turns it into the empty one.
    if (doc.is_discarded()) {
        qDebug().noquote() << "[DigitalStaff] 解析指标失败:" << error;
        return ReportDocument();
    }
    return ReportDocument(doc);
}

QList<ReportFoldedGroup> reportFoldedGroups(const QString& dataJson)
{
    QString error;
    const Json doc = decodeReportText(dataJson, &error);
    QList<ReportFoldedGroup> out;
    if (!doc.is_discarded()) {
        const Json* folded = jr::member(doc, "folded");
        if (!folded || !folded->is_array())
            return out;
        // requireObject and readIntTruncating throw FormatError on a bad element. The handler
        // keeps its message, control falls to the log line below, and the groups already gathered
        // in out are dropped: with a bad third element the first two are not returned.
        try {
            for (const Json& g : *folded) {
                jr::requireObject(g, "折叠分组");
                out << ReportFoldedGroup{reportText(g, "rule"), jr::readIntTruncating(g, "count").value_or(0),
                                         itemTexts(g)};
            }
            return out;
        } catch (const FormatError& e) {
            error = e.message();
        }
    }
    qDebug().noquote() << "[DigitalStaff] 解析列表失败:" << error;
    return {};
}

QString prettyReportJson(const QString& dataJson)
{
    QString error;
    const Json doc = decodeReportText(dataJson, &error);
    if (doc.is_discarded()) {
        qDebug().noquote() << "[DigitalStaff] 解析报告数据失败:" << error;
        return dataJson;
    }
    // The text is rebuilt from the decoded values, so numbers may change their spelling: 1e2 comes
    // out as 100.0.
    return QString::fromStdString(doc.dump(2));
}
