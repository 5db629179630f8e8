#pragma once
// Shared by the administration page tests: a signed-in user of a role, a store and a router over
// the fake server, the administration pages routed, and the snack bars and dialogs on screen.
#include "config/app_theme.h"
#include "core/app_context.h"
#include "pages/admin/backup_page.h"
#include "pages/admin/config_page.h"
#include "pages/admin/shop_management_page.h"
#include "pages/admin/user_management_page.h"
#include "providers/admin_provider.h"
#include "providers/auth_provider.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <nlohmann/json.hpp>

namespace admintest {

inline QByteArray ok(const QByteArray& data)
{
    return R"({"code":200,"data":)" + data + "}";
}

struct AdminPageWorld {
    FakeServer server;
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;
    std::unique_ptr<QWidget> window;
    Router* router = nullptr;
    QStringList snacks; // every snack bar shown, in order

    explicit AdminPageWorld(const QString& role)
    {
        platform.secureStorage.values.insert(QStringLiteral("jwt_token"), QStringLiteral("tok"));
        Json user = Json::object();
        user["id"] = 6;
        user["name"] = "测试管理员";
        user["phone"] = "13800000006";
        user["role"] = jr::utf8(role);
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(ok(jr::dump(user))));

        AppContext::Options o;
        o.apiHost = server.origin();
        o.dataDir = dir.path();
        o.secureStorage = &platform.secureStorage;
        o.timeouts = {10000, 10000, 10000};
        o.retryDelayUnitMs = 1;
        app = std::make_unique<AppContext>(o);
        store = std::make_unique<Store>(app.get());
        registerAdminFeature(*store);
        store->read(authProvider);
        waitUntil([this] { return !store->read(authProvider).state().isLoading; });

        applyAppTheme();
        window = std::make_unique<QWidget>();
        window->resize(900, 720);
        RouterOptions options;
        options.routes = {
            RouteDef::page(QStringLiteral("/start"), [](const PageContext&) { return new QLabel(QStringLiteral("start")); }),
            RouteDef::page(QStringLiteral("/admin/users"),
                           [](const PageContext& ctx) -> QWidget* { return new UserManagementPage(ctx); }),
            RouteDef::page(QStringLiteral("/admin/shops"),
                           [](const PageContext& ctx) -> QWidget* { return new ShopManagementPage(ctx); }),
            RouteDef::page(QStringLiteral("/admin/config"),
                           [](const PageContext& ctx) -> QWidget* { return new ConfigPage(ctx); }),
            RouteDef::page(QStringLiteral("/admin/backup"),
                           [](const PageContext& ctx) -> QWidget* { return new BackupPage(ctx); }),
        };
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

    ~AdminPageWorld()
    {
        testsupport::finishRequests(*app);
        window.reset();
        store.reset();
        app.reset();
    }

    template<class Page>
    Page* open(const QString& location)
    {
        router->push(location);
        return qobject_cast<Page*>(router->currentPage());
    }

    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return server.waitFor(condition, timeoutMs);
    }

    // Lets queued work (watch callbacks, deleteLater) run.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The window as a PNG in the tests' output folder, for a look at the page's states.
    QString snapshot(const QString& name) const
    {
        const QString path = QDir(testsupport::outputDir()).filePath(name + QStringLiteral(".png"));
        window->grab().save(path);
        return path;
    }

    // Waits until a snack bar reads `text` on the `background` colour; the bars before it are
    // closed instead of waited for.
    bool snackOn(const QString& text, ColorRole background)
    {
        return waitUntil([&] {
            SnackBar* s = currentSnack();
            if (s && s->text() != text) {
                OverlayHost::of(window.get())->snackBars()->hideCurrent();
                return false;
            }
            return s && s->options().background && s->options().background->isRole(background);
        });
    }

    OverlayEntry* topEntry() const { return OverlayHost::of(window.get())->top(); }
    SnackBar* currentSnack() const { return OverlayHost::of(window.get())->snackBars()->current(); }
    int count(const QByteArray& method, const QString& path) const { return server.count(method, "/api" + path); }
};

} // namespace admintest
