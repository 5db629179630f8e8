#pragma once
// Who is signed in. `authProvider` holds the AuthNotifier; its state() is the AuthState that
// the router, the role guard, the realtime bridge and nearly every page read.
//
//   auto& auth = store.watch(authProvider, this, [this] { render(); });
//   if (auth.state().isLoggedIn && auth.state().user->canApprove()) ...
//   spawn(this, store.read(authProvider).login(phone, password));
#include "app_export.h"
#include "models/user.h"
#include "state/definitions.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class AuthService;
class HttpClient;
class NetworkStatus;
class PushBinding;
class QTimer;
class Store;

struct APP_EXPORT AuthState {
    bool isLoading = true;
    bool isLoggedIn = false;
    std::optional<User> user; // the token itself is the transport's (HttpClient::token)
    std::optional<QString> error; // waiting to be shown by the sign-in page
    QList<UserBinding> bindings;
    // The sign-in's number: a new one at every sign-in and sign-out, so whoever follows the
    // state tells a new sign-in (even of the same user) from a repaint of the old one.
    quint64 session = 0;

    // `isLoading` replaced when given; `error` always replaced (leaving it out clears it).
    AuthState copyWith(std::optional<bool> loading = std::nullopt,
                       std::optional<QString> newError = std::nullopt) const;

    static AuthState starting() { return {}; }
    static AuthState signedOut()
    {
        AuthState s;
        s.isLoading = false;
        return s;
    }
};

class APP_EXPORT AuthNotifier : public QObject {
    Q_OBJECT
public:
    // Starts the automatic sign-in from the stored token.
    AuthNotifier(Store& store, HttpClient& http, NetworkStatus& network, PushBinding& push,
                 QObject* parent = nullptr);
    ~AuthNotifier() override;

    const AuthState& state() const { return m_state; }

    QCoro::Task<void> login(QString phone, QString password);
    QCoro::Task<void> logout();
    // Signs out and leaves "登录已过期，请重新登录" for the sign-in page.
    QCoro::Task<void> expireSession();
    void clearError();

    // A stored token that could not be checked (no network, server error) is tried again
    // no more often than this.
    static constexpr qint64 kTokenRetryIntervalMs = 15000;
    // Tests: how often the pending retry looks at the clock (default one second).
    void setRetryTickMs(int ms);
    bool isTokenRetryPending() const { return m_retryPending; }
    // A check of the stored token is under way.
    bool isCheckingToken() const { return m_attemptRunning; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> autoSignIn(bool first);
    QCoro::Task<void> checkStoredToken(QString token, bool first);
    void setState(AuthState state);
    void resetUserScoped();
    void bindPush(const User& user);
    void startRetry();
    void stopRetry();
    void maybeRetry();

    Store& m_store;
    PushBinding& m_push;
    std::unique_ptr<AuthService> m_service;
    AuthState m_state;

    bool m_retryPending = false;
    qint64 m_lastAttemptMs = 0;
    bool m_attemptRunning = false;
    quint64 m_generation = 0; // bumped by every sign-in and sign-out; older attempts step aside
    QTimer* m_retryTick = nullptr;
};

APP_EXPORT extern const ObjectDef<AuthNotifier> authProvider;
