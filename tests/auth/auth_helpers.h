#pragma once
// A signed-out world for sign-in tests: a fake server, the platform fakes, an app context
// pointed at both, a store with a few user-scoped queries registered, and a push binding that
// records what it is asked.
#include "services/app_context.h"
#include "providers/auth_provider.h"
#include "providers/shell_provider.h"
#include "services/push_binding.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"

#include <QStringList>
#include <memory>

namespace authtest {

class RecordingPush : public PushBinding {
public:
    QStringList calls;
    void resume() override { calls << "resume"; }
    void setAlias(QString alias) override { calls << "setAlias:" + alias; }
    void addTags(QStringList tags) override { calls << "addTags:" + tags.join(','); }
    void deleteAlias() override { calls << "deleteAlias"; }
    void cleanTags() override { calls << "cleanTags"; }
    void stop() override { calls << "stop"; }
};

// "/auth/login" answer bodies.
QByteArray loginBody(const QString& token, const QByteArray& userJson, const QByteArray& extra = {});
QByteArray userBody(const QByteArray& userJson);
inline const QByteArray driverJson =
    R"({"id": 7, "name": "张师傅", "phone": "13800000007", "role": "driver"})";
inline const QByteArray dispatcherJson =
    R"({"id": 9, "name": "李调度", "phone": "13900000009", "role": "dispatcher"})";

struct World {
    FakeServer server;
    FakePlatform platform;
    RecordingPush push;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;

    // Each user-scoped query counts its fetches and logs which user it saw, in fetch order.
    QStringList fetchLog;
    QList<int> fetches{0, 0, 0};
    std::unique_ptr<QueryDef<QString>> scopedA, scopedB, scopedC;
    std::unique_ptr<QObject> watcher; // keeps the scoped queries watched

    // storedToken: what secure storage holds at start (none: nothing).
    explicit World(std::optional<QString> storedToken = std::nullopt, bool secureStorage = true);
    ~World();

    QString route(const QString& path) const { return "/api" + path; }
    HttpClient& http() { return app->http(); }
    NetworkStatus& network() { return app->networkStatus(); }
    AuthNotifier& auth() { return store->read(authProvider); }
    // Reads authProvider (which starts the automatic sign-in) and waits until it settles.
    bool start();
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    void watchScoped();
    std::optional<QString> storedToken() const;
};

} // namespace authtest
