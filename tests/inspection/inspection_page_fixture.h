#pragma once
// What the inspection page tests share: a fake server, the program's folder, driver 7 signed in
// from a stored token, and a router with the tested pages in a window whose snack bars are
// recorded.
#include "config/router.h"
#include "core/app_context.h"
#include "core/clock.h"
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
#include <QWidget>
#include <memory>

class InspectionPageFixture : public QObject {
protected:
    std::unique_ptr<QTemporaryDir> data; // the program's folder, new for each test
    FakeServer server;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;
    std::unique_ptr<QWidget> window;
    Router* router = nullptr;
    QStringList snacks;

    static QByteArray signedInDriver()
    {
        return R"({"code":200,"data":{"id":7,"name":"张师傅","phone":"13800000007","role":"driver"}})";
    }

    // Signs in driver 7 from the stored token and puts a router with "/home" and `pages` in a
    // window; a failed sign-in fails the test and leaves `router` null.
    void startApp(QList<RouteDef> pages)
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
        QVERIFY(server.waitFor([this] { return store->read(authProvider).state().isLoggedIn; }));

        RouterOptions ro;
        ro.store = store.get();
        ro.initialLocation = QStringLiteral("/home");
        Store* s = store.get();
        ro.signIn = [s] {
            const AuthState& a = s->read(authProvider).state();
            return SignInSnapshot{a.isLoggedIn, a.user};
        };
        ro.routes = {RouteDef::page(QStringLiteral("/home"), [](const PageContext&) -> QWidget* { return new QWidget; })};
        ro.routes << pages;
        window = std::make_unique<QWidget>();
        window->resize(480, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new Router(ro, window.get());
        layout->addWidget(router);
        window->show();
        connect(OverlayHost::of(window.get())->snackBars(), &SnackBarQueue::shown, this,
                [this](const QString& text) { snacks << text; });
    }

    // Lets the requests under way finish, then takes the program down.
    void stopApp()
    {
        if (app)
            testsupport::finishRequests(*app);
        window.reset();
        router = nullptr;
        store.reset();
        app.reset();
        data.reset();
        Clock::reset();
    }
};
