/*
 * Reads assessment notices, the people to choose from and the answer to an issued notice. Notices
 * are strict, so a wrong type throws and fails the list around them; only their photos accept
 * several shapes. People are lenient field by field once they are known to be objects.
 */
#include "models/safety.h"

#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

QString assessmentText(const Json& json, std::string_view key, const QString& fallback = {})
{
    return jr::readText(json, key).value_or(fallback);
}

// Elements that are not texts are converted rather than rejected, so the photo count matches the
// array's length.
QStringList safetyElementTexts(const Json& array)
{
    QStringList out;
    out.reserve(qsizetype(array.size()));
    for (const Json& e : array)
        out << jr::textForm(e);
    return out;
}

} // namespace

std::optional<QStringList> Assessment::parsePhotos(const Json& value)
{
    if (value.is_array())
        return safetyElementTexts(value);
    if (!value.is_string())
        return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // tryParse reports bad JSON as a discarded value, which a plain path normally is. So
    // ["a.jpg","b.jpg"] sent as text gives two paths, a.jpg gives one, and 123, valid JSON but no
    // array, gives the single path "123".
    const Json decoded = jr::tryParse(QByteArray::fromStdString(text));
    if (!decoded.is_discarded() && decoded.is_array())
        return safetyElementTexts(decoded);
    return QStringList{jr::qstr(text)};
}

Assessment Assessment::fromJson(const Json& json)
{
    jr::requireObject(json, "考核通报");
    Assessment a;
    a.id = jr::readInt(json, "id").value_or(0);
    a.assessNo = assessmentText(json, "assess_no");
    a.issuerId = jr::readInt(json, "issuer_id").value_or(0);
    a.issuerName = jr::readText(json, "issuer_name");
    a.targetId = jr::readInt(json, "target_id").value_or(0);
    a.targetName = jr::readText(json, "target_name");
    a.title = assessmentText(json, "title");
    a.content = assessmentText(json, "content");
    // The fallback has to be repeated here because the assignment replaces the member's default.
    // An empty text from the server is kept as it is.
    a.assessType = assessmentText(json, "assess_type", QStringLiteral("通报"));
    // Without the key the photos stay none; an empty array gives a list with no entries.
    if (const Json* photos = jr::member(json, "photos"))
        a.photos = parsePhotos(*photos);
    a.createdAt = assessmentText(json, "created_at");
    a.status = assessmentText(json, "status", QStringLiteral("approved"));
    a.approverName = assessmentText(json, "approver_name");
    a.approvedAt = assessmentText(json, "approved_at");
    a.rejectReason = assessmentText(json, "reject_reason");
    a.assessDate = assessmentText(json, "assess_date");
    return a;
}

QList<Assessment> Assessment::listFromJson(const Json& data)
{
    return jr::recordList<Assessment>(data, QStringLiteral("数据格式错误: 考核通报应为列表"));
}

QString Assessment::statusLabelOf(const QString& status)
{
    if (status == u"pending")
        return QStringLiteral("待审批");
    if (status == u"approved")
        return QStringLiteral("已通过");
    if (status == u"rejected")
        return QStringLiteral("已驳回");
    return status;
}

PersonChoice PersonChoice::fromJson(const Json& json)
{
    jr::requireObject(json, "人员");
    PersonChoice p;
    p.id = jr::intOrNone(json, "id");
    // Reads the same key as the line above under a looser rule: 7.9 leaves id none but gives 7
    // here.
    p.wholeId = jr::intTruncatingOrNone(json, "id");
    p.name = jr::textOr(json, "name");
    p.role = jr::textOr(json, "role");
    p.phone = jr::textOr(json, "phone");
    p.deptName = jr::textOr(json, "dept_name");
    return p;
}

QList<PersonChoice> PersonChoice::listFromJson(const Json& data)
{
    return jr::recordList<PersonChoice>(data, QStringLiteral("数据格式错误: 人员列表应为列表"));
}

QString PersonChoice::label() const
{
    // Nothing is dropped for an empty role: the full-width brackets then stand empty after the
    // name.
    return name + QStringLiteral("（") + role + QStringLiteral("）");
}

IssuedAssessment IssuedAssessment::fromJson(const Json& json)
{
    // No object check on purpose of the lenient read: an answer without a usable id still yields a
    // record.
    IssuedAssessment issued;
    issued.id = jr::intOrNone(json, "id");
    return issued;
}
