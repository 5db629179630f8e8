#pragma once
// The archive form and detail pages routed over a fake server, signed in with a role; the
// list and the maintenance board are echo pages that show where navigation ended.
#include "support/test_main.h"

#include "config/app_theme.h"
#include "core/app_context.h"
#include "core/clock.h"
#include "pages/vehicle_archive/archive_detail_page.h"
#include "pages/vehicle_archive/archive_form_page.h"
#include "providers/auth_provider.h"
#include "providers/vehicle_archive_provider.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

inline QByteArray archiveWorldOk(const QByteArray& data)
{
    return R"({"code":200,"data":)" + data + "}";
}

struct ArchiveWorld {
    FakeServer server;
    QTemporaryDir dir;
    QTemporaryDir pictures;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;
    std::unique_ptr<QWidget> window;
    Router* router = nullptr;
    QStringList snacks;

    explicit ArchiveWorld(const QString& role = QStringLiteral("dispatcher"), QSize size = QSize(600, 1600))
    {
        Clock::setNow(QDateTime(QDate(2025, 3, 3), QTime(10, 0)));
        platform.secureStorage.values.insert(QStringLiteral("jwt_token"), QStringLiteral("tok"));
        Json user = Json::object();
        user["id"] = 3;
        user["name"] = "测试用户";
        user["phone"] = "13800000003";
        user["role"] = jr::utf8(role);
        server.on("GET", "/api/auth/userinfo", FakeResponse::json(archiveWorldOk(jr::dump(user))));
        server.on("GET", "/api/vehicle-archives/list", FakeResponse::json(archiveWorldOk("[]")));
        server.on("POST", "/api/vehicle-archives", FakeResponse::json(R"({"code":200,"msg":"创建成功"})"));
        server.onHandler("POST", "/api/upload/single", [](const FakeRequest& r) {
            return FakeResponse::json(archiveWorldOk(R"({"url":"/uploads/)" + r.uploadFileName().toUtf8() + R"("})"));
        });

        AppContext::Options o;
        o.apiHost = server.origin();
        o.dataDir = dir.path();
        o.secureStorage = &platform.secureStorage;
        o.platform = &platform.platform;
        o.timeouts = {10000, 10000, 10000};
        o.retryDelayUnitMs = 1;
        app = std::make_unique<AppContext>(o);
        store = std::make_unique<Store>(app.get());
        registerVehicleArchiveFeature(*store);
        store->read(authProvider);
        server.waitFor([this] { return !store->read(authProvider).state().isLoading; });

        applyAppTheme();
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto echo = [](const PageContext& ctx) -> QWidget* {
            auto* label = new QLabel(ctx.location);
            label->setObjectName(QStringLiteral("echo"));
            return label;
        };
        RouterOptions options;
        options.routes = {
            RouteDef::page(QStringLiteral("/start"), echo),
            RouteDef::page(QStringLiteral("/vehicle-archive/list"), echo),
            RouteDef::page(QStringLiteral("/ledger/maintenance"), echo),
            RouteDef::page(QStringLiteral("/vehicle-archive/add"),
                           [](const PageContext& ctx) -> QWidget* { return new ArchiveFormPage(ctx); }),
            RouteDef::page(QStringLiteral("/vehicle-archive/edit/:plateNumber"),
                           [](const PageContext& ctx) -> QWidget* { return new ArchiveFormPage(ctx); },
                           QStringLiteral("vehicle-archive-edit")),
            RouteDef::page(QStringLiteral("/vehicle-archive/detail/:plateNumber"),
                           [](const PageContext& ctx) -> QWidget* { return new ArchiveDetailPage(ctx); },
                           QStringLiteral("vehicle-archive-detail")),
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

    ~ArchiveWorld()
    {
        testsupport::finishRequests(*app);
        window.reset();
        store.reset();
        app.reset();
        Clock::reset();
    }

    // GET of one record answers `record` (a JSON object), or the raw response given.
    void serveRecord(const QString& plate, const QByteArray& record)
    {
        server.on("GET", QStringLiteral("/api/vehicle-archives/") + plate, FakeResponse::json(archiveWorldOk(record)));
    }
    void serveRecord(const QString& plate, FakeResponse response)
    {
        server.on("GET", QStringLiteral("/api/vehicle-archives/") + plate, std::move(response));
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
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    OverlayEntry* top() const
    {
        const QList<OverlayEntry*> entries = router->presentedEntries();
        return entries.isEmpty() ? nullptr : entries.last();
    }
    QString lastSnack() const { return snacks.isEmpty() ? QString() : snacks.last(); }
    // A JPEG file to pick from disk.
    QString picture(const QString& name, int width = 400)
    {
        QImage image(width, width / 2, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = QDir(pictures.path()).filePath(name);
        image.save(path, "JPEG");
        return path;
    }
    QString snapshot(const QString& name) const
    {
        const QString path = QDir(testsupport::outputDir()).filePath(name + QStringLiteral(".png"));
        window->grab().save(path);
        return path;
    }
};
