#pragma once
// The daily check pages under test: driver 7 signed in from the stored token against the fake
// server, the pages' router in a window, and every snack bar's text collected.
#include "config/router.h"
#include "core/app_context.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

inline const QByteArray kCheckPageUser =
    R"({"code":200,"data":{"id":7,"name":"张师傅","phone":"13800000007","role":"driver"}})";

struct CheckPageHarness {
    std::unique_ptr<QTemporaryDir> data;
    FakeServer server;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;
    std::unique_ptr<QWidget> window;
    Router* router = nullptr;
    QStringList snacks;

    // Before each test: a new program folder, no routes, the stored token and the user.
    void reset()
    {
        data = std::make_unique<QTemporaryDir>();
        server.clearRoutes();
        server.clearRequests();
        platform.secureStorage.values.insert(QStringLiteral("jwt_token"), QStringLiteral("tok-7"));
        platform.filePicker.answers.clear();
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(kCheckPageUser));
        snacks.clear();
    }

    // Signs in and shows "/home" with `page` routed at `path`; false when the sign-in fails.
    bool start(const QString& path, std::function<QWidget*(const PageContext&)> page)
    {
        AppContext::Options options;
        options.apiHost = server.origin();
        options.dataDir = data->path();
        options.secureStorage = &platform.secureStorage;
        options.platform = &platform.platform;
        options.timeouts = {3000, 3000, 3000};
        options.retryDelayUnitMs = 1;
        app = std::make_unique<AppContext>(options);
        store = std::make_unique<Store>(app.get());
        registerInspectionFeature(*store);
        if (!server.waitFor([this] { return store->read(authProvider).state().isLoggedIn; }))
            return false;

        RouterOptions ro;
        ro.store = store.get();
        ro.initialLocation = QStringLiteral("/home");
        Store* s = store.get();
        ro.signIn = [s] {
            const AuthState& a = s->read(authProvider).state();
            return SignInSnapshot{a.isLoggedIn, a.user};
        };
        ro.routes = {RouteDef::page(QStringLiteral("/home"), [](const PageContext&) -> QWidget* { return new QWidget; }),
                     RouteDef::page(path, std::move(page))};
        window = std::make_unique<QWidget>();
        window->resize(480, 1100);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new Router(ro, window.get());
        layout->addWidget(router);
        window->show();
        QObject::connect(OverlayHost::of(window.get())->snackBars(), &SnackBarQueue::shown, window.get(),
                         [this](const QString& text) { snacks << text; });
        return true;
    }

    // Drops the bar on screen, so the next message shows at once.
    void dropSnacks()
    {
        OverlayHost::of(window.get())->snackBars()->clear();
        snacks.clear();
    }

    void finish()
    {
        if (app)
            testsupport::finishRequests(*app);
        window.reset();
        router = nullptr;
        store.reset();
        app.reset();
        data.reset();
    }
};
