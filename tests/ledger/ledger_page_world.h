#pragma once
// A signed-in store against the fake server, a window with a router holding the ledger pages
// under test, and the snack bars shown, for the ledger page tests.
#include "support/test_main.h"

#include "config/app_theme.h"
#include "config/router.h"
#include "core/app_context.h"
#include "core/clock.h"
#include "providers/auth_provider.h"
#include "providers/ledger_provider.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

inline QByteArray ledgerPageOk(const Json& data, const QString& msg = {})
{
    Json answer{{"code", 200}, {"data", data}};
    if (!msg.isEmpty())
        answer["msg"] = jr::utf8(msg);
    return QByteArray::fromStdString(answer.dump());
}

struct LedgerTestWorld {
    FakeServer server;
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;
    std::unique_ptr<QWidget> window;
    Router* router = nullptr;
    QStringList snacks;

    // `routes`: the pages under test beside "/start".
    LedgerTestWorld(const QString& role, QDate today, QList<RouteDef> routes)
    {
        Clock::setNow(QDateTime(today, QTime(10, 0)));
        platform.secureStorage.values.insert(QStringLiteral("jwt_token"), QStringLiteral("tok"));
        Json user{{"id", 6}, {"name", "测试"}, {"phone", "13800000006"}, {"role", jr::utf8(role)}};
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(ledgerPageOk(user)));

        AppContext::Options o;
        o.apiHost = server.origin();
        o.dataDir = dir.path();
        o.secureStorage = &platform.secureStorage;
        o.timeouts = {10000, 10000, 10000};
        o.retryDelayUnitMs = 1;
        app = std::make_unique<AppContext>(o);
        store = std::make_unique<Store>(app.get());
        registerLedgerFeature(*store);
        store->read(authProvider);
        server.waitFor([this] { return !store->read(authProvider).state().isLoading; });

        applyAppTheme();
        window = std::make_unique<QWidget>();
        window->resize(900, 760);
        RouterOptions options;
        options.routes = {
            RouteDef::page(QStringLiteral("/start"), [](const PageContext&) { return new QLabel(QStringLiteral("start")); }),
        };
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
        QObject::connect(OverlayHost::of(window.get())->snackBars(), &SnackBarQueue::shown, window.get(),
                         [this](const QString& text) { snacks << text; });
    }
    ~LedgerTestWorld()
    {
        testsupport::finishRequests(*app);
        window.reset();
        store.reset();
        app.reset();
        Clock::reset();
    }

    template<class Page>
    Page* open(const QString& route)
    {
        router->push(route);
        return qobject_cast<Page*>(router->currentPage());
    }
    // Requests to `path`; with a key, only those whose query has it at `value`.
    int count(const QByteArray& method, const QString& path, const QString& key = {}, const QString& value = {}) const
    {
        int n = 0;
        for (const FakeRequest& r : server.requests(method, path))
            n += key.isEmpty() || r.queryValue(key) == value;
        return n;
    }
    // Lets queued answers and change notifications through, for a check that nothing happens.
    void settle(int ms = 100) { server.waitFor([] { return false; }, ms); }
    // The window as a PNG in the tests' output folder, to look at the page.
    void snapshot(const QString& name) const
    {
        // Lay out what the last step changed first, so the picture shows the page as drawn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window->grab().save(QDir(testsupport::outputDir()).filePath(name + QStringLiteral(".png")));
    }
    static bool showsText(QWidget* w, const QString& text)
    {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text() == text)
                return true;
        return false;
    }
    DatePickerDialog* picker() const { return qobject_cast<DatePickerDialog*>(OverlayHost::of(window.get())->top()); }
};

// The same test under each role that may open the ledger pages, and whether it may write.
inline void ledgerWriterRoles()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("offered");
    for (const char* r : {"admin", "ops", "dept_leader", "leader"})
        QTest::newRow(r) << QString::fromLatin1(r) << true;
    for (const char* r : {"driver", "dispatcher"})
        QTest::newRow(r) << QString::fromLatin1(r) << false;
}
