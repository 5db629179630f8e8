#include "services/api_response.h"

#include <nlohmann/json.hpp>

ApiResponse::ApiResponse() = default;

ApiResponse::ApiResponse(int code, std::optional<QString> msg, const Json& data)
    : m_code(code), m_msg(std::move(msg)), m_data(std::make_shared<const Json>(data))
{
}

ApiResponse::ApiResponse(int code, std::optional<QString> msg, Json&& data)
    : m_code(code), m_msg(std::move(msg)), m_data(std::make_shared<const Json>(std::move(data)))
{
}

ApiResponse::ApiResponse(int code, std::optional<QString> msg) : m_code(code), m_msg(std::move(msg)) {}

const Json& ApiResponse::data() const
{
    static const Json null;
    return m_data ? *m_data : null;
}

bool ApiResponse::isQueued() const
{
    if (m_code != 202 || !m_data || !m_data->is_object())
        return false;
    const auto it = m_data->find("queued");
    return it != m_data->end() && it->is_boolean() && it->get<bool>();
}

QString ApiResponse::queuedText()
{
    return QStringLiteral("已离线保存，联网后自动补传");
}
