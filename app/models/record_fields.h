#pragma once
// Field rules the administration, ledger and budget records share: a present value of the
// wrong JSON type fails the whole record (FormatError); absent or null takes the default.
// Included by those readers only, so it may bring the full JSON header.
#include "utils/json_read.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <string_view>

namespace field {

inline QString text(const Json& j, std::string_view key, const QString& def = {})
{
    return jr::readText(j, key).value_or(def);
}

inline double real(const Json& j, std::string_view key)
{
    return jr::readReal(j, key).value_or(0.0);
}

// Any JSON number, the fraction dropped (12.7 is 12).
inline qint64 whole(const Json& j, std::string_view key)
{
    return jr::readIntTruncating(j, key).value_or(0);
}

// Nested records read with T::fromJson, in order: absent or null is none, anything but an
// array fails, and so does one element that is not the record.
template<class T>
QList<T> list(const Json& j, std::string_view key)
{
    QList<T> out;
    if (const Json* items = jr::readArray(j, key))
        for (const Json& e : *items)
            out << T::fromJson(e);
    return out;
}

// A nested record read with T::fromJson; absent or null reads as an empty object, so every
// member keeps its default.
template<class T>
T record(const Json& j, std::string_view key)
{
    const Json* v = jr::member(j, key);
    return T::fromJson(v && !v->is_null() ? *v : Json::object());
}

} // namespace field
