#include "models/digital_staff.h"

#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

QString reportText(const Json& json, std::string_view key, const QString& fallback = {})
{
    const Json* value = jr::member(json, key);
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
