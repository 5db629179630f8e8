#include "services/api_response.h"

#include <QThreadPool>
#include <nlohmann/json.hpp>
#include <vector>

ApiResponse::ApiResponse() = default;

ApiResponse::ApiResponse(int code, std::optional<QString> msg, const Json& data)
    : m_code(code), m_msg(std::move(msg)), m_data(std::make_shared<const Json>(data))
{
}

namespace {

// Whether a document has more than `limit` values; looks at no more than that many.
bool hasMoreValues(const Json& root, std::size_t limit)
{
    std::vector<const Json*> pending{&root};
    std::size_t seen = 1;
    while (!pending.empty()) {
        const Json* value = pending.back();
        pending.pop_back();
        if (!value->is_structured())
            continue;
        for (const Json& child : *value) {
            if (++seen > limit)
                return true;
            pending.push_back(&child);
        }
    }
    return false;
}

} // namespace

ApiResponse::ApiResponse(int code, std::optional<QString> msg, Json&& data) : m_code(code), m_msg(std::move(msg))
{
    // Freeing a large answer value by value takes as long as building it did: that happens on
    // a worker, not in the middle of the interface's work.
    constexpr std::size_t kFreedOnWorkerFrom = 4096;
    if (!hasMoreValues(data, kFreedOnWorkerFrom)) {
        m_data = std::make_shared<const Json>(std::move(data));
        return;
    }
    m_data = std::shared_ptr<const Json>(new Json(std::move(data)), [](const Json* value) {
        QThreadPool::globalInstance()->start([value] { delete value; });
    });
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
