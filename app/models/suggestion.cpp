/*
 * Turns suggestion records from a server answer into values for display: listFromData finds the
 * array and passes it to jr::recordList, while sender and timeText derive the shown texts from the
 * stored fields on each call.
 */
#include "models/suggestion.h"

#include "utils/json_list.h"
#include "utils/json_read.h"
#include "utils/time_fmt.h"

#include <nlohmann/json.hpp>

Suggestion Suggestion::fromJson(const Json& j)
{
    jr::requireObject(j, "建议");
    Suggestion s;
    s.content = jr::textForm(j.value("content", Json()));
    // The dialog sends a JSON boolean while older records carry 1: both mean anonymous.
    s.anonymous = jr::isTrueOrOne(j, "is_anonymous");
    if (jr::has(j, "user_name"))
        s.userName = jr::textForm(j["user_name"]);
    s.createdAt = jr::textForm(j.value("created_at", Json()));
    return s;
}

QList<Suggestion> Suggestion::listFromData(const Json& data)
{
    const QString failure = QStringLiteral("数据格式错误: 建议应为列表");
    if (data.is_array())
        return jr::recordList<Suggestion>(data, failure);
    if (data.is_object()) {
        const Json* list = jr::member(data, "data");
        return list ? jr::recordList<Suggestion>(*list, failure) : QList<Suggestion>();
    }
    return {};
}

QString Suggestion::sender() const
{
    if (anonymous)
        return QStringLiteral("匿名");
    // Only an unset name becomes "未知"; a name that is present but empty is shown empty.
    return userName.value_or(QStringLiteral("未知"));
}

QString Suggestion::timeText() const
{
    // Sixteen characters is the length of "2024-05-01T08:30", so a bare date of ten characters
    // gets no zone conversion.
    return createdAt.size() >= 16 ? TimeFmt::displayUtc(createdAt) : createdAt;
}
