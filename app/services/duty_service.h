#pragma once
// REST client of "/duty". Stateless: build one over the shared HttpClient wherever needed.
#include "app_export.h"
#include "models/duty.h"

#include <QCoro/QCoroTask>
#include <optional>

class HttpClient;

class APP_EXPORT DutyService {
public:
    explicit DutyService(HttpClient& client) : m_client(&client) {}

    // None for a refusal or data that is no object; a failed request or a malformed record
    // fails.
    QCoro::Task<std::optional<DutyToday>> getToday();

private:
    HttpClient* m_client;
};
