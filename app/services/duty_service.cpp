#include "services/duty_service.h"

#include "services/api_response.h"
#include "services/http_client.h"

#include <nlohmann/json.hpp>

QCoro::Task<std::optional<DutyToday>> DutyService::getToday()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/duty/today"));
    if (!res.isSuccess() || !res.data().is_object())
        co_return std::nullopt;
    co_return DutyToday::fromJson(res.data());
}
