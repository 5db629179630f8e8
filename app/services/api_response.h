#pragma once
// The server's answer envelope {code, msg, data}. Built once per answer, never changed.
#include "app_export.h"
#include "utils/json.h"

#include <QString>
#include <memory>
#include <optional>

class APP_EXPORT ApiResponse {
public:
    ApiResponse(); // code -1, no msg, no data
    ApiResponse(int code, std::optional<QString> msg, const Json& data);
    ApiResponse(int code, std::optional<QString> msg, Json&& data);
    ApiResponse(int code, std::optional<QString> msg); // no data

    int code() const { return m_code; }
    const std::optional<QString>& msg() const { return m_msg; }
    bool hasData() const { return m_data != nullptr; }
    // The data, or a JSON null when there is none.
    const Json& data() const;

    // Callers' convention: 200 and 202 are success, any other code is a refusal.
    bool isSuccess() const { return m_code == 200 || m_code == 202; }
    // The answer the client gives for a submission it kept in the offline queue.
    bool isQueued() const;
    // That answer's msg, which a form shows in place of its own success text.
    static QString queuedText();
    // The server's msg, or the caller's text when there is none.
    QString msgOr(const QString& fallback) const { return m_msg.value_or(fallback); }

private:
    int m_code = -1;
    std::optional<QString> m_msg;
    std::shared_ptr<const Json> m_data;
};
