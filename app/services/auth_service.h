#pragma once
// The two sign-in calls, and the one place that sets, loads or drops the sign-in token (the
// transport holds it). Sign-out makes no server call: the token simply stops being sent.
#include "app_export.h"
#include "models/user.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class HttpClient;

struct APP_EXPORT LoginResult {
    QString token;
    User user;
    QList<UserBinding> bindings;
};

class APP_EXPORT AuthService {
public:
    explicit AuthService(HttpClient& http) : m_http(http) {}

    // Stores the token before returning. Fails with the server's msg, or "登录失败".
    QCoro::Task<LoginResult> login(QString phone, QString password);
    // None when the server refuses the token in its envelope (code 401 or 403); another code
    // throws AppError with the server's msg, a success without a user FormatError; HTTP
    // failures (a 401 too) pass through.
    QCoro::Task<std::optional<User>> getUserInfo();
    // Drops the token from memory and from secure storage.
    QCoro::Task<void> logout();

    // The token kept from an earlier run, handed to the transport as it is read; none without one.
    QCoro::Task<std::optional<QString>> loadStoredToken();
    // Hands a kept token to the transport (and keeps it stored) so that it can be checked.
    QCoro::Task<void> adoptToken(QString token);
    // Forgets the token for this run only; the stored one stays for the next start.
    void forgetToken();
    // Changes whenever the token is set or dropped (see HttpClient::tokenChanges).
    quint64 tokenChanges() const;

private:
    HttpClient& m_http;
};
