/*
 * Collects an export's filters in one owned JSON object, each call returning the same body so that
 * calls can be chained.
 */
#include "services/export_body.h"

#include "utils/json_read.h"

#include <nlohmann/json.hpp>

ExportBody::ExportBody() : m_json(std::make_unique<Json>(Json::object())) {}
ExportBody::~ExportBody() = default;
ExportBody::ExportBody(const ExportBody& other) : m_json(std::make_unique<Json>(*other.m_json)) {}

ExportBody& ExportBody::operator=(const ExportBody& other)
{
    *m_json = *other.m_json;
    return *this;
}

ExportBody& ExportBody::text(std::string_view key, const std::optional<QString>& value)
{
    // None does not erase: a value put earlier under the key stays.
    if (value)
        (*m_json)[std::string(key)] = jr::utf8(*value);
    return *this;
}

ExportBody& ExportBody::id(std::string_view key, const std::optional<qint64>& value)
{
    if (value)
        (*m_json)[std::string(key)] = *value;
    return *this;
}
