#include "services/auth_service.h"

#include "core/app_error.h"
#include "services/http_client.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

LoginResult readLogin(const Json& data)
{
    if (!data.is_object())
        throw FormatError(QStringLiteral("数据格式错误: 登录返回应为对象"));
    LoginResult result;
    result.token = jr::requireText(data, "token");
    const Json* user = jr::member(data, "user");
    if (!user || !user->is_object())
        throw FormatError(QStringLiteral("数据格式错误: 字段 user 应为对象"));
    result.user = User::fromJson(*user);
    if (const Json* bindings = jr::member(data, "bindings"); bindings && !bindings->is_null()) {
        if (!bindings->is_array())
            throw FormatError(QStringLiteral("数据格式错误: 字段 bindings 应为列表"));
        for (const Json& b : *bindings) {
            if (!b.is_object())
                throw FormatError(QStringLiteral("数据格式错误: 字段 bindings 应为对象列表"));
            result.bindings.append(UserBinding::fromJson(b));
        }
    }
    // Not kept, but a department of the wrong form means the answer is not what we think.
    if (const Json* dept = jr::member(data, "department"); dept && !dept->is_null() && !dept->is_object())
        throw FormatError(QStringLiteral("数据格式错误: 字段 department 应为对象"));
    return result;
}

} // namespace

// The members are read before the first suspension only: the service may be gone when an
// answer arrives, the client (held by the app context) is not.
QCoro::Task<LoginResult> AuthService::login(QString phone, QString password)
{
    HttpClient& http = m_http;
    const Json body{{"phone", jr::utf8(phone)}, {"password", jr::utf8(password)}, {"device_type", "pc"}};
    const ApiResponse resp = co_await http.post(QStringLiteral("/auth/login"), body);
    if (!resp.isSuccess() || !resp.hasData())
        throw AppError(resp.msgOr(QStringLiteral("登录失败")));
    LoginResult result = readLogin(resp.data());
    co_await http.initToken(result.token);
    co_return result;
}

QCoro::Task<std::optional<User>> AuthService::getUserInfo()
{
    HttpClient& http = m_http;
    const ApiResponse resp = co_await http.get(QStringLiteral("/auth/userinfo"));
    if (resp.code() == 401 || resp.code() == 403)
        co_return std::nullopt;
    // Any other code is the server's trouble, not a verdict on the token.
    if (!resp.isSuccess())
        throw AppError(resp.msgOr(QStringLiteral("获取用户信息失败(%1)").arg(resp.code())));
    if (!resp.hasData())
        throw FormatError(QStringLiteral("数据格式错误: 缺少字段 data"));
    co_return User::fromJson(resp.data());
}

QCoro::Task<void> AuthService::logout()
{
    HttpClient& http = m_http;
    co_await http.clearToken();
}

QCoro::Task<std::optional<QString>> AuthService::loadStoredToken()
{
    HttpClient& http = m_http;
    std::optional<QString> token = co_await http.loadToken();
    co_return token;
}

QCoro::Task<void> AuthService::adoptToken(QString token)
{
    HttpClient& http = m_http;
    co_await http.initToken(std::move(token));
}

void AuthService::forgetToken()
{
    m_http.forgetToken();
}

quint64 AuthService::tokenChanges() const
{
    return m_http.tokenChanges();
}
