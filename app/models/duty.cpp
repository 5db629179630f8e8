#include "models/duty.h"

#include "core/app_error.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

std::optional<DutyPerson> dutyPersonOf(const Json& obj, std::string_view key)
{
    const Json* value = jr::member(obj, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_object())
        throw FormatError(QStringLiteral("数据格式错误: 值班人员应为对象"));
    DutyPerson person;
    person.name = jr::textForm(value->value("name", Json()));
    const Json id = value->value("id", Json());
    if (!id.is_null())
        person.idKey = QString::fromStdString(id.dump());
    return person;
}

} // namespace

DutyToday DutyToday::fromJson(const Json& json)
{
    jr::requireObject(json, "今日值班");
    DutyToday d;
    d.rotationUser = dutyPersonOf(json, "rotationUser");
    d.switchUser = dutyPersonOf(json, "switchUser");
    const Json* me = jr::member(json, "isMe");
    d.isMe = me && me->is_boolean() && me->get<bool>();
    return d;
}
