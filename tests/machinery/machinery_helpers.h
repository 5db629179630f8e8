#pragma once
// Shared by the machinery state and page tests: a fake server answering every machinery read,
// an app context and store over it with the machinery feature registered, and sign-in through
// the real sign-in notifier (the server tells users apart by their token).
#include "config/app_theme.h"
#include "config/router.h"
#include "core/app_context.h"
#include "core/clock.h"
#include "providers/auth_provider.h"
#include "providers/machinery_provider.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"
#include "utils/json.h"
#include "utils/json_read.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QTest>

#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

namespace machinerytest {

inline QByteArray okEnvelope(const QByteArray& data)
{
    return R"({"code":200,"msg":"ok","data":)" + data + "}";
}

// The paths of the seven plain queries, in the order the realtime event refreshes them.
inline const QStringList kQueryPaths{"/machinery/my-applications", "/machinery/active",  "/machinery/my-cost-stats",
                                     "/machinery/pending-list",    "/machinery/driver-tasks", "/machinery/driver-history",
                                     "/machinery/kanban"};

struct MachineryWorld {
    FakeServer server;
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;
    QObject page; // the watchers' context

    // storedToken: a user signed in at start (answered by "/auth/userinfo" as `role`).
    explicit MachineryWorld(std::optional<QString> storedToken = std::nullopt, const QString& role = "applicant")
    {
        const QByteArray list = okEnvelope(R"([{"id":1,"application_no":"MA-1"}])");
        for (const char* path : {"/machinery/my-applications", "/machinery/active", "/machinery/driver-tasks",
                                 "/machinery/driver-history", "/machinery/list-all"})
            server.on("GET", route(path), FakeResponse::json(list));
        server.on("GET", route("/machinery/pending-list"),
                  FakeResponse::json(okEnvelope(R"({"list":[{"id":2}],"stats":{"totalVehicles":3}})")));
        server.on("GET", route("/machinery/dispatched-list"),
                  FakeResponse::json(okEnvelope(R"({"list":[],"stats":{"totalCount":0}})")));
        server.on("GET", route("/machinery/kanban"), FakeResponse::json(okEnvelope(R"({"date":"2025-03-01"})")));
        server.on("GET", route("/machinery/my-cost-stats"),
                  FakeResponse::json(okEnvelope(R"({"thisMonth":{"totalCount":1}})")));
        if (storedToken) {
            platform.secureStorage.values.insert(QStringLiteral("jwt_token"), *storedToken);
            server.on("GET", route("/auth/userinfo"),
                      FakeResponse::json(okEnvelope(R"({"id":7,"name":"测试用户","phone":"13800000009","role":")"
                                                    + role.toUtf8() + R"("})")));
        }
        AppContext::Options o;
        o.apiHost = server.origin();
        o.dataDir = dir.path();
        o.secureStorage = &platform.secureStorage;
        o.platform = &platform.platform;
        o.timeouts = {10000, 10000, 10000};
        o.retryDelayUnitMs = 1;
        app = std::make_unique<AppContext>(o);
        store = std::make_unique<Store>(app.get());
        registerMachineryFeature(*store);
        store->read(authProvider);
        waitUntil([this] { return !store->read(authProvider).state().isLoading; });
    }

    static QString route(const QString& path) { return "/api" + path; }
    int count(const QString& path) const { return server.count("GET", route(path)); }
    QList<int> counts(const QStringList& paths) const
    {
        QList<int> out;
        for (const QString& p : paths)
            out << count(p);
        return out;
    }
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return server.waitFor(condition, timeoutMs);
    }
    // Runs the loop until none of the states is fetching.
    template<class... Q>
    bool settled(const Q&... states)
    {
        return waitUntil([&] { return (!states.isFetching() && ...); });
    }
};

// The world with a window whose router shows `routes` (starting at an empty "/start" page) over
// the world's store, its overlays taken over and every snack bar noted.
struct RoutedMachineryWorld : MachineryWorld {
    std::unique_ptr<QWidget> window;
    Router* router = nullptr;
    QStringList snacks;
    QObject snackWatcher;

    RoutedMachineryWorld(std::optional<QString> storedToken, QList<RouteDef> routes, QSize size,
                         const QString& role = QStringLiteral("applicant"))
        : MachineryWorld(storedToken, role)
    {
        applyAppTheme();
        window = std::make_unique<QWidget>();
        window->resize(size);
        RouterOptions options;
        options.routes = {RouteDef::page(QStringLiteral("/start"), [](const PageContext&) { return new QWidget; })};
        options.routes << routes;
        options.initialLocation = QStringLiteral("/start");
        options.store = store.get();
        options.signIn = [] { return SignInSnapshot{true, std::nullopt}; };
        router = new Router(std::move(options), window.get());
        router->resize(window->size());
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        router->takeOverOverlays();
        QObject::connect(OverlayHost::of(window.get())->snackBars(), &SnackBarQueue::shown, &snackWatcher,
                         [this](const QString& text) { snacks << text; });
    }
    ~RoutedMachineryWorld()
    {
        // The pages' requests finish while the server still answers.
        testsupport::finishRequests(*app);
        window.reset();
        // Closing the pages can still start a read: finish it too before the store goes.
        testsupport::finishRequests(*app);
        store.reset();
        app.reset();
        Clock::reset();
    }
    // The topmost dialog or sheet; none when nothing is open.
    OverlayEntry* dialog() const
    {
        const QList<OverlayEntry*> entries = router->presentedEntries();
        return entries.isEmpty() ? nullptr : entries.last();
    }
};

} // namespace machinerytest
