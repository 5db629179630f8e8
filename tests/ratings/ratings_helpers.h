#pragma once
// Shared by the ratings tests: a signed-in world on the fake server with both features
// registered, a router showing the pages handed in, and the snack bars it showed.
#include "config/app_theme.h"
#include "config/routes.h"
#include "core/app_context.h"
#include "providers/auth_provider.h"
#include "providers/rating_provider.h"
#include "providers/repair_provider.h"
#include "repair/detail_helpers.h"
#include "repair/repair_helpers.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/rating_sheet.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace ratingstest {

using detailtest::envelope;

// The owed ratings as the server lists them.
inline QByteArray todoAnswer(const QList<std::pair<QString, qint64>>& tasks)
{
    Json list = Json::array();
    for (const auto& [type, id] : tasks) {
        Json t = Json::object();
        t["biz_type"] = jr::utf8(type);
        t["biz_id"] = id;
        t["order_no"] = "WX-" + std::to_string(id);
        list.push_back(t);
    }
    return envelope(list);
}

struct World {
    FakeServer server;
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;
    std::unique_ptr<QWidget> window;
    Router* router = nullptr;
    QStringList snacks;

    explicit World(QList<RouteDef> routes = {}, const QString& role = QStringLiteral("driver"))
    {
        platform.secureStorage.values.insert(QStringLiteral("jwt_token"), QStringLiteral("tok"));
        Json user = Json::object();
        user["id"] = 7;
        user["name"] = "测试用户";
        user["phone"] = "13800000007";
        user["role"] = jr::utf8(role);
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(envelope(user)));
        server.on("GET", QStringLiteral("/api/ratings/todo"), FakeResponse::json(todoAnswer({})));

        AppContext::Options o;
        o.apiHost = server.origin();
        o.dataDir = dir.path();
        o.secureStorage = &platform.secureStorage;
        o.platform = &platform.platform;
        o.timeouts = {10000, 10000, 10000};
        o.retryDelayUnitMs = 1;
        app = std::make_unique<AppContext>(o);
        store = std::make_unique<Store>(app.get());
        registerRepairFeature(*store);
        registerRatingsFeature(*store);
        store->read(authProvider);
        waitUntil([this] { return !store->read(authProvider).state().isLoading; });

        applyAppTheme();
        window = std::make_unique<QWidget>();
        window->resize(560, 900);
        RouterOptions options;
        routes.prepend(RouteDef::page(QStringLiteral("/start"), [](const PageContext&) { return new QWidget; }));
        options.routes = std::move(routes);
        options.initialLocation = QStringLiteral("/start");
        options.store = store.get();
        options.signIn = [] { return SignInSnapshot{true, std::nullopt}; };
        router = new Router(std::move(options), window.get());
        router->resize(window->size());
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        router->takeOverOverlays();
        QObject::connect(OverlayHost::of(window.get())->snackBars(), &SnackBarQueue::shown, window.get(),
                         [this](const QString& text) { snacks << text; });
    }

    ~World()
    {
        testsupport::finishRequests(*app);
        window.reset();
        store.reset();
        app.reset();
    }

    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return server.waitFor(condition, timeoutMs);
    }

    // Snack bars are queued; tests read every text that was asked for, shown or waiting.
    bool waitForSnack(const QString& text)
    {
        return waitUntil([&] {
            SnackBarQueue* bars = OverlayHost::of(window.get())->snackBars();
            if (bars->currentText() == text)
                return true;
            if (snacks.contains(text))
                return true;
            // A queued bar shows only after the one before it: move the queue along.
            if (bars->current())
                bars->hideCurrent();
            return false;
        });
    }

    // The open rating sheet, if any.
    RatingSheet* sheet() const
    {
        for (RatingSheet* s : window->findChildren<RatingSheet*>())
            if (!s->isClosed())
                return s;
        return nullptr;
    }

    int posts(const QString& path) const { return server.count("POST", path); }
};

} // namespace ratingstest
