/*
 * Builds the server's answer bodies and the world that sign-in tests run in. The constructor fills
 * the fakes before it creates the app context and then the store, so a token to be found at start
 * is in storage before anything can look for it. Nothing here reads authProvider until start() or
 * a fetch of one of the scoped queries does. Waiting is done by running the event loop in the
 * test's own thread.
 */
#include "auth/auth_helpers.h"

#include "core/clock.h"
#include "services/network_status.h"

#include <QTest>
#include <nlohmann/json.hpp>

namespace authtest {

namespace {

QCoro::Task<QString> ready(QString value)
{
    co_return value;
}

} // namespace

QByteArray loginBody(const QString& token, const QByteArray& userJson, const QByteArray& extra)
{
    // The parts are joined as raw JSON with no escaping, so the token may hold no quote or
    // backslash. The extra text lands inside "data" right after the user and must bring its own
    // leading comma.
    return R"({"code": 200, "msg": "ok", "data": {"token": ")" + token.toUtf8() + R"(", "user": )"
           + userJson + extra + "}}";
}

QByteArray userBody(const QByteArray& userJson)
{
    return R"({"code": 200, "data": )" + userJson + "}";
}

World::World(std::optional<QString> storedToken, bool secureStorage)
{
    platform.secureStorage.isAvailable = secureStorage;
    if (storedToken)
        platform.secureStorage.values.insert("jwt_token", *storedToken);
    AppContext::Options options;
    options.apiHost = server.origin();
    options.secureStorage = &platform.secureStorage;
    options.push = &push;
    options.retryDelayUnitMs = 1;
    options.timeouts.connectMs = 2000;
    options.timeouts.receiveMs = 2000;
    options.timeouts.sendMs = 2000;
    app = std::make_unique<AppContext>(options);
    store = std::make_unique<Store>(app.get());

    auto scoped = [this](int index, const char* name) {
        // Each fetch reads authProvider, so watching a scoped query can itself begin the automatic
        // sign-in. The entry is the name and the user seen, "A:-" with nobody signed in and
        // "A:张师傅" for the driver.
        return std::make_unique<QueryDef<QString>>(name, [this, index, name](Deps& deps) {
            ++fetches[index];
            const AuthState& s = deps.read(authProvider).state();
            const QString entry = QString::fromLatin1(name) + ':' + (s.user ? s.user->name : "-");
            fetchLog << entry;
            return ready(entry);
        });
    };
    scopedA = scoped(0, "A");
    scopedB = scoped(1, "B");
    scopedC = scoped(2, "C");
    store->hooks().addUserScoped(*scopedA);
    store->hooks().addUserScoped(*scopedB);
    store->hooks().addUserScoped(*scopedC);
}

World::~World()
{
    // As the application ends: requests still running end before what awaits them goes.
    app->http().sharedConnection().closeAll();
    // The watcher goes while the store it watches still exists, and the store goes before the app
    // context it was given a pointer to.
    watcher.reset();
    store.reset();
    app.reset();
    Clock::reset();
}

bool World::start()
{
    auth();
    return waitUntil([this] { return !auth().state().isLoading; });
}

bool World::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it is tried at least once even with a
    // timeout of 0, and a result that arrives in the last pass still counts.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void World::watchScoped()
{
    watcher = std::make_unique<QObject>();
    for (auto* def : {scopedA.get(), scopedB.get(), scopedC.get()})
        store->watch(*def, watcher.get(), [] {});
}

std::optional<QString> World::storedToken() const
{
    // Asking contains() first keeps a missing token apart from a stored empty one.
    if (!platform.secureStorage.values.contains("jwt_token"))
        return std::nullopt;
    return platform.secureStorage.values.value("jwt_token");
}

} // namespace authtest
