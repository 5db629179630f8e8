#include "models/hazard.h"

#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

QString hazardText(const Json& json, std::string_view key, const QString& fallback = {})
{
    return jr::readText(json, key).value_or(fallback);
}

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
