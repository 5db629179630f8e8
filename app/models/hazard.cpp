/*
 * Reads hazard records, the alert summary and the export table from the server's JSON, and holds
 * the outcome of a submitted report. A hazard has fixed fields with defaults, while the alerts and
 * the export take whatever keys arrive, in the object's iteration order.
 */
#include "models/hazard.h"

#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

QString hazardText(const Json& json, std::string_view key, const QString& fallback = {})
{
    return jr::readText(json, key).value_or(fallback);
}

// An absent key gives nullopt without reaching the parser; any value that is present is judged by
// the assessments' photo rule.
std::optional<QStringList> hazardPhotos(const Json& json, std::string_view key)
{
    const Json* value = jr::member(json, key);
    return value ? Assessment::parsePhotos(*value) : std::nullopt;
}

} // namespace

Hazard Hazard::fromJson(const Json& json)
{
    jr::requireObject(json, "隐患");
    Hazard h;
    h.id = jr::readInt(json, "id").value_or(0);
    h.hazardNo = hazardText(json, "hazard_no");
    h.reporterId = jr::readInt(json, "reporter_id").value_or(0);
    h.reporterName = jr::readText(json, "reporter_name");
    h.responsibleId = jr::readInt(json, "responsible_id");
    h.responsibleName = jr::readText(json, "responsible_name");
    h.location = hazardText(json, "location");
    h.description = hazardText(json, "description");
    h.severity = hazardText(json, "severity", QStringLiteral("一般"));
    h.status = hazardText(json, "status", QStringLiteral("reported"));
    h.deadline = hazardText(json, "deadline");
    h.photosBefore = hazardPhotos(json, "photos_before");
    h.photosAfter = hazardPhotos(json, "photos_after");
    h.rectifyDesc = jr::readText(json, "rectify_desc");
    h.rejectReason = jr::readText(json, "reject_reason");
    h.createdAt = hazardText(json, "created_at");
    return h;
}

QList<Hazard> Hazard::listFromJson(const Json& data)
{
    return jr::recordList<Hazard>(data, QStringLiteral("数据格式错误: 隐患应为列表"));
}

QString Hazard::statusLabelOf(const QString& status)
{
    if (status == u"reported")
        return QStringLiteral("待指派");
    if (status == u"assigned")
        return QStringLiteral("已指派");
    if (status == u"rectifying")
        return QStringLiteral("整改中");
    if (status == u"completed")
        return QStringLiteral("待确认");
    if (status == u"verified")
        return QStringLiteral("已闭环");
    return status;
}

HazardAlerts HazardAlerts::fromJson(const Json& json)
{
    HazardAlerts alerts;
    // Null has to be answered before the object check, which would reject it.
    if (json.is_null())
        return alerts;
    jr::requireObject(json, "隐患预警");
    for (auto it = json.begin(); it != json.end(); ++it)
        alerts.entries.append({jr::qstr(it.key()), jr::toVariant(it.value())});
    return alerts;
}

// Copies the answer once into shared constant storage. Copies of the result then share that one
// document, and a reference from data() stays valid while any of them lives.
HazardReportResult::HazardReportResult(const Json& data, bool queued)
    : m_data(std::make_shared<const Json>(data)), m_queued(queued)
{
}

HazardExportTable HazardExportTable::fromJson(const Json& data)
{
    const QList<Json> hazards = jr::objectList(data, QStringLiteral("数据格式错误: 隐患数据应为列表"), "隐患记录");
    HazardExportTable table;
    if (hazards.isEmpty())
        return table;
    // The first hazard alone fixes the columns. With {"id":1,"a":"x"} and then {"id":2,"b":"y"},
    // the columns are id and a, the second row is "2" and "", and b is dropped.
    QList<std::string> keys;
    for (auto it = hazards.front().begin(); it != hazards.front().end(); ++it) {
        keys << it.key();
        table.columns << jr::qstr(it.key());
    }
    for (const Json& hazard : hazards) {
        QStringList cells;
        for (const std::string& key : keys) {
            // Looked up by key, not by position, so a hazard with its keys in another order still
            // lines up with the columns.
            const Json* value = jr::member(hazard, key);
            cells << (value ? jr::textForm(*value) : QString());
        }
        table.rows << cells;
    }
    return table;
}
