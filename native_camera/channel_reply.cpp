/*
 * Reads typed values out of the camera's replies and tells three cases apart: a usable value,
 * none, and a value of the wrong kind. Some readers check a reply as a whole, others one field of
 * a map and name that field in the error. The map and list pointers are borrowed, so the reply
 * must stay alive while they are used.
 */
#include "native_camera/channel_reply.h"

#include "core/app_error.h"

#include <cmath>

namespace camreply {

namespace {

// Never returns; the readers rely on that and use the value right after the check.
[[noreturn]] void wrongField(const QString& key, const char* expected)
{
    throw FormatError(QStringLiteral("数据格式错误: 字段 %1 应为%2").arg(key, QString::fromUtf8(expected)));
}

[[noreturn]] void wrongReply(const char* expected)
{
    throw FormatError(QStringLiteral("数据格式错误: 相机回复应为%1").arg(QString::fromUtf8(expected)));
}

const ChannelValue* present(const ChannelMap& map, const QString& key)
{
    // Merges an absent key and a null value into one case.
    const ChannelValue* v = map.find(key);
    return v && !v->isNull() ? v : nullptr;
}

} // namespace

const ChannelMap* mapOrNull(const ChannelValue& reply)
{
    if (reply.isNull())
        return nullptr;
    if (!reply.isMap())
        wrongReply("对象");
    return &reply.toMap();
}

const ChannelList* listOrNull(const ChannelValue& reply)
{
    if (reply.isNull())
        return nullptr;
    if (reply.kind() != ChannelValue::Kind::List)
        wrongReply("列表");
    return &reply.toList();
}

bool boolOrFalse(const ChannelValue& reply)
{
    if (reply.isNull())
        return false;
    if (reply.kind() != ChannelValue::Kind::Bool)
        wrongReply("布尔值");
    return reply.toBool();
}

std::optional<double> number(const ChannelMap& map, const QString& key)
{
    const ChannelValue* v = present(map, key);
    if (!v)
        return std::nullopt;
    if (!v->isNumber())
        wrongField(key, "数字");
    return v->toDouble();
}

std::optional<qint64> integer(const ChannelMap& map, const QString& key)
{
    const ChannelValue* v = present(map, key);
    if (!v)
        return std::nullopt;
    // Returned directly, since a detour through double would lose digits above 2^53.
    if (v->kind() == ChannelValue::Kind::Int)
        return v->toInt();
    // A double beyond the integers' range (or not a number at all) is no integer.
    const double d = v->toDouble();
    // The limit lies just below 2^63 (about 9.22e18), so the conversion below cannot overflow.
    if (v->kind() != ChannelValue::Kind::Double || !std::isfinite(d) || std::fabs(d) >= 9.2e18)
        wrongField(key, "数字");
    // 2.9 gives 2 and -2.9 gives -2.
    return qint64(std::trunc(d));
}

std::optional<QString> text(const ChannelMap& map, const QString& key)
{
    const ChannelValue* v = present(map, key);
    if (!v)
        return std::nullopt;
    if (v->kind() != ChannelValue::Kind::Text)
        wrongField(key, "文本");
    return v->toText();
}

bool isTrue(const ChannelMap& map, const QString& key)
{
    const ChannelValue* v = map.find(key);
    return v && v->kind() == ChannelValue::Kind::Bool && v->toBool();
}

} // namespace camreply
