#include "providers/auth_provider.h"

#include "services/app_context.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "providers/shell_provider.h"
#include "services/auth_service.h"
#include "services/http_client.h"
#include "services/network_status.h"
#include "services/push_binding.h"
#include "state/store.h"

#include <QDebug>
#include <QTimer>

namespace {

const QString kExpired = QStringLiteral("登录已过期，请重新登录");

// Pages show a failure's message alone, never a leading "Exception: ".
QString failureText(std::exception_ptr error)
{
    QString text = errorText(error);
    const qsizetype at = text.indexOf(QLatin1String("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

} // namespace

// Named, not anonymous: a coroutine frame holds it (GCC's -Wsubobject-linkage in a batch).
namespace auth_provider_detail {
enum class TokenCheck { Accepted, Refused, Unreachable, Unreadable };
} // namespace auth_provider_detail

using auth_provider_detail::TokenCheck;

AuthState AuthState::copyWith(std::optional<bool> loading, std::optional<QString> newError) const
{
    AuthState s = *this;
    if (loading)
        s.isLoading = *loading;
    s.error = std::move(newError);
    return s;
}

AuthNotifier::AuthNotifier(Store& store, HttpClient& http, NetworkStatus& network, PushBinding& push,
                           QObject* parent)
    : QObject(parent),
      m_store(store),
      m_push(push),
      m_service(std::make_unique<AuthService>(http)),
      m_state(AuthState::starting())
{
    m_retryTick = new QTimer(this);
    m_retryTick->setInterval(1000);
    connect(m_retryTick, &QTimer::timeout, this, &AuthNotifier::maybeRetry);
    connect(&network, &NetworkStatus::onlineChanged, this, [this](bool online) {
        if (online)
            maybeRetry();
    });
    spawn(this, autoSignIn(true));
}

AuthNotifier::~AuthNotifier() = default;

void AuthNotifier::setRetryTickMs(int ms)
{
    m_retryTick->setInterval(ms);
}

void AuthNotifier::setState(AuthState state)
{
    m_state = std::move(state);
    m_state.session = m_generation;
    Q_EMIT changed();
}

QCoro::Task<void> AuthNotifier::autoSignIn(bool first)
{
    QPointer<AuthNotifier> self(this);
    AuthService& service = *m_service;
    m_attemptRunning = true;
    std::optional<QString> token = co_await service.loadStoredToken();
    if (!self)
        co_return;
    m_attemptRunning = false;
    if (!token || token->isEmpty()) {
        stopRetry();
        if (first)
            setState(m_state.copyWith(false));
        co_return;
    }
    co_await checkStoredToken(*token, first);
}

// One check of the stored token against the server. A refusal forgets the token; a failure to
// reach the server keeps it in secure storage (but not in the client, so no request carries it
// while signed out) and tries again later: a driver who starts without network stays signed in.
// Only the first check at start ends the loading state; later ones change the state only
// when they sign the user in, so they never touch what the sign-in page shows.
QCoro::Task<void> AuthNotifier::checkStoredToken(QString token, bool first)
{
    QPointer<AuthNotifier> self(this);
    AuthService& service = *m_service;
    const quint64 generation = m_generation;
    // Handing the token over is one change; any further one is a sign-in or sign-out by hand.
    const quint64 tokenSet = service.tokenChanges() + 1;
    m_attemptRunning = true;
    m_lastAttemptMs = Clock::nowMs();

    TokenCheck outcome = TokenCheck::Unreadable;
    std::optional<User> user;
    try {
        co_await service.adoptToken(token);
        if (!self)
            co_return;
        user = co_await service.getUserInfo();
        outcome = user ? TokenCheck::Accepted : TokenCheck::Refused;
    } catch (const TransportError& e) {
        outcome = e.status() == 401 ? TokenCheck::Refused : TokenCheck::Unreachable;
    } catch (const FormatError& e) {
        qWarning().noquote() << "[Auth] 自动登录返回的用户信息无法读取:" << errorText(e);
    } catch (const AppError&) {
        // An outage answered in the envelope (code 500 ...): the token was not refused.
        outcome = TokenCheck::Unreachable;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Auth] 自动登录返回的用户信息无法读取:" << errorText(e);
    }
    if (!self)
        co_return;
    m_attemptRunning = false;
    // A sign-in or sign-out by hand happened meanwhile (its token may already be in the
    // client) and decides.
    if (generation != m_generation || service.tokenChanges() != tokenSet)
        co_return;

    switch (outcome) {
    case TokenCheck::Accepted:
        stopRetry();
        ++m_generation;
        setState(AuthState{false, true, *user, std::nullopt, {}});
        // At start nothing of a user is cached yet; a later retry signs in over the sign-in
        // page like a sign-in by hand.
        if (!first)
            resetUserScoped();
        bindPush(*user);
        break;
    case TokenCheck::Refused:
        stopRetry();
        co_await service.logout();
        if (!self)
            co_return;
        if (first)
            setState(m_state.copyWith(false));
        break;
    case TokenCheck::Unreachable:
        service.forgetToken();
        startRetry();
        if (first)
            setState(m_state.copyWith(false));
        break;
    case TokenCheck::Unreadable:
        // The server answered, but not with a user we can read: keep the token for the next
        // start rather than asking again and again.
        service.forgetToken();
        stopRetry();
        if (first)
            setState(m_state.copyWith(false));
        break;
    }
}

void AuthNotifier::startRetry()
{
    m_retryPending = true;
    if (!m_retryTick->isActive())
        m_retryTick->start();
}

void AuthNotifier::stopRetry()
{
    m_retryPending = false;
    m_retryTick->stop();
}

// Runs on every tick and when the network comes back; the clock keeps attempts apart.
void AuthNotifier::maybeRetry()
{
    if (!m_retryPending || m_attemptRunning || m_state.isLoading || m_state.isLoggedIn)
        return;
    if (Clock::nowMs() - m_lastAttemptMs < kTokenRetryIntervalMs)
        return;
    // The token is read afresh from secure storage: it is kept nowhere else meanwhile.
    spawn(this, autoSignIn(false));
}

QCoro::Task<void> AuthNotifier::login(QString phone, QString password)
{
    QPointer<AuthNotifier> self(this);
    setState(m_state.copyWith(true));
    try {
        LoginResult result = co_await m_service->login(phone, password);
        if (!self)
            co_return;
        stopRetry();
        ++m_generation;
        setState(AuthState{false, true, result.user, std::nullopt, result.bindings});
        resetUserScoped();
        bindPush(result.user);
    } catch (...) {
        if (self)
            setState(m_state.copyWith(false, failureText(std::current_exception())));
    }
}

QCoro::Task<void> AuthNotifier::logout()
{
    QPointer<AuthNotifier> self(this);
    m_push.cleanTags();
    m_push.deleteAlias();
    m_push.stop();
    stopRetry();
    ++m_generation;
    co_await m_service->logout();
    if (!self)
        co_return;
    setState(AuthState::signedOut());
    resetUserScoped();
}

QCoro::Task<void> AuthNotifier::expireSession()
{
    QPointer<AuthNotifier> self(this);
    co_await logout();
    if (self)
        setState(m_state.copyWith(std::nullopt, kExpired));
}

void AuthNotifier::clearError()
{
    setState(m_state.copyWith());
}

void AuthNotifier::resetUserScoped()
{
    m_store.hooks().resetUserScoped(m_store);
    m_store.invalidate(shellTabProvider);
}

void AuthNotifier::bindPush(const User& user)
{
    m_push.resume();
    if (!user.phone.isEmpty())
        m_push.setAlias(user.phone);
    if (!user.role.isEmpty())
        m_push.addTags({QStringLiteral("role_") + user.role});
}

const ObjectDef<AuthNotifier> authProvider{"authProvider", [](Deps& deps) {
    AppContext& app = deps.appContext();
    return std::make_unique<AuthNotifier>(deps.store(), app.http(), app.networkStatus(), app.push());
}};

#include "moc_auth_provider.cpp"
