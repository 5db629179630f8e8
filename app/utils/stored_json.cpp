/*
 * Sorts a stored JSON text into a kind with its value, and turns single values into JSON text.
 * read parses once and fills the member that belongs to the kind; the getters check that kind, so
 * a member's default of false or 0 is not taken for a stored value.
 */
#include "utils/stored_json.h"

#include "utils/json_read.h"

#include <nlohmann/json.hpp>

StoredJson StoredJson::read(const std::optional<QString>& text)
{
    StoredJson out;
    if (!text)
        return out;
    const Json value = jr::tryParse(text->toUtf8());
    // Discarded means the text did not parse; the text "null" does parse and gets a kind of its
    // own.
    if (value.is_discarded()) {
        out.m_kind = Kind::NotJson;
    } else if (value.is_null()) {
        out.m_kind = Kind::Null;
    } else if (value.is_boolean()) {
        out.m_kind = Kind::Flag;
        out.m_flag = value.get<bool>();
    } else if (value.is_string()) {
        out.m_kind = Kind::Text;
        out.m_text = QString::fromStdString(value.get<std::string>());
    } else if (value.is_number()) {
        out.m_kind = Kind::Number;
        out.m_number = value.get<double>();
        // 7 fills both number members, -7 and 7.0 only the double. The integer copy stays exact
        // above 2^53, where a double starts to round.
        if (value.is_number_unsigned())
            out.m_unsigned = value.get<std::uint64_t>();
    } else {
        // Arrays and objects count as JSON, but no getter returns them.
        out.m_kind = Kind::Other;
    }
    return out;
}

std::optional<bool> StoredJson::flag() const
{
    return m_kind == Kind::Flag ? std::optional<bool>(m_flag) : std::nullopt;
}

std::optional<QString> StoredJson::text() const
{
    return m_kind == Kind::Text ? std::optional<QString>(m_text) : std::nullopt;
}

std::optional<double> StoredJson::number() const
{
    return m_kind == Kind::Number ? std::optional<double>(m_number) : std::nullopt;
}

std::optional<quint64> StoredJson::unsignedNumber() const
{
    return m_unsigned;
}

QString StoredJson::ofFlag(bool value)
{
    return QString::fromUtf8(jr::dump(Json(value)));
}

QString StoredJson::ofText(const QString& value)
{
    return QString::fromUtf8(jr::dump(Json(value.toStdString())));
}

QString StoredJson::ofInteger(qint64 value)
{
    return QString::fromUtf8(jr::dump(Json(std::int64_t(value))));
}

QString StoredJson::ofUnsigned(quint64 value)
{
    return QString::fromUtf8(jr::dump(Json(std::uint64_t(value))));
}

QString StoredJson::ofReal(double value)
{
    return QString::fromUtf8(jr::dump(Json(value)));
}
