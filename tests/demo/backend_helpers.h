#pragma once
// The demo backend on a fake server and an app context talking to it, for tests that drive
// the backend through the program's own services.
#include "services/app_context.h"
#include "core/app_error.h"
#include "demo_server/demo_backend.h"
#include "services/auth_service.h"
#include "services/http_client.h"
#include "services/realtime_service.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QTemporaryDir>
#include <memory>

struct DemoBackendEnv {
    FakeServer server;
    std::unique_ptr<DemoBackend> backend;
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> ctx;

    // With `fixedNow` the backend's clock stands still there ("today" of the data set).
    explicit DemoBackendEnv(const std::optional<QDateTime>& fixedNow = std::nullopt)
    {
        backend = std::make_unique<DemoBackend>(server, testsupport::fixturePath(QStringLiteral("demo")), fixedNow);
        AppContext::Options o = platform.contextOptions(server.origin(), dir.path());
        o.retryDelayUnitMs = 5;
        ctx = std::make_unique<AppContext>(o);
    }
    HttpClient& http() { return ctx->http(); }

    // Reads that failed, kept for the test that made them to report.
    QStringList failures;
    // A task's value; on failure T() and the failure's text in `failures`.
    template<class T>
    T read(QCoro::Task<T> task)
    {
        auto out = testsupport::outcomeOf(std::move(task));
        if (out.error)
            failures << errorText(out.error);
        return out.value.value_or(T());
    }

    // Signs in with the role's documented demo account; the token is returned.
    QString signIn(const QString& role)
    {
        const auto account = backend->account(role);
        return account ? signInAs(*account) : QString();
    }
    // Signs in with that account (a role may have more than one).
    QString signInAs(const DemoBackend::Account& account)
    {
        AuthService auth(http());
        auto out = testsupport::outcomeOf(auth.login(account.phone, account.password));
        return out.value ? out.value->token : QString();
    }
};

// A demo environment whose client hears one realtime event after signing in, counting its
// pushes: `event` is the service's callback of that event (&RealtimeService::onDutyUpdated).
struct DemoPushEnv : DemoBackendEnv {
    int pushes = 0;
    std::unique_ptr<RealtimeService> realtime;

    explicit DemoPushEnv(const std::optional<QDateTime>& fixedNow = std::nullopt) : DemoBackendEnv(fixedNow) {}
    ~DemoPushEnv()
    {
        if (realtime)
            realtime->stop();
    }
    bool signInHearing(const QString& role, RealtimeService::Callback RealtimeService::*event)
    {
        const QString token = signIn(role);
        if (token.isEmpty())
            return false;
        // The channel offers this sign-in's token whoever signs in on the client later.
        realtime = std::make_unique<RealtimeService>([token] { return token; });
        (*realtime).*event = [this](const Json&) { ++pushes; };
        realtime->start(1);
        return server.waitForWebSockets(1);
    }
};

// A task's value; none when it failed, with the failure's text in `error` when asked for.
template<class T>
std::optional<T> demoRead(QCoro::Task<T> task, QString* error = nullptr)
{
    auto out = testsupport::outcomeOf(std::move(task));
    if (out.error && error)
        *error = errorText(out.error);
    return out.value;
}

// A change's end; false when it failed, with the failure's text in `error` when asked for.
inline bool demoDone(QCoro::Task<void> task, QString* error = nullptr)
{
    auto out = testsupport::outcomeOf(std::move(task));
    if (out.error && error)
        *error = errorText(out.error);
    return out.done;
}
