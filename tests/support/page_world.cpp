/*
 * Sets up and takes down a whole program around a fake server for one test. AppWorld::start()
 * fixes the clock and stores the token, then builds folder, context and store, each needed by the
 * next, and reads the sign-in; takeDown() releases them in reverse. PageWorld adds a window whose
 * router reads through that store, so the window has to go before the store does. Waiting goes
 * through the fake server's event loop, and the snack texts seen collect in one list shared by the
 * helpers.
 */
#include "program/routes.h"
#include "support/page_world.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "providers/auth_provider.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "utils/json.h"
#include "utils/json_read.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkReply>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace testsupport {

namespace {

QByteArray userInfoAnswer(const QString& role, const TestUser& user)
{
    Json record = Json::object();
    record["id"] = user.id;
    record["name"] = jr::utf8(user.name);
    record["phone"] = jr::utf8(user.phone);
    record["role"] = jr::utf8(role);
    if (user.deptName)
        record["dept_name"] = jr::utf8(*user.deptName);
    Json body = Json::object();
    body["code"] = 200;
    body["data"] = record;
    return jr::dump(body);
}

// Thread-pool work counts as well as replies, since a worker may still be busy with an answer
// after its reply has finished.
bool requestsUnderWay(AppContext& app)
{
    for (QNetworkReply* reply : app.http().findChildren<QNetworkReply*>())
        if (reply->isRunning())
            return true;
    return QThreadPool::globalInstance()->activeThreadCount() > 0;
}

} // namespace

bool AppWorld::start(const WorldOptions& options)
{
    if (options.now) {
        Clock::setNow(*options.now);
        m_clockSet = true;
    }
    // The token and the answer must both be in place before the sign-in is read below, as that
    // read starts the restoring of the user.
    if (!options.role.isEmpty()) {
        platform.secureStorage.values.insert(QStringLiteral("jwt_token"), options.user.token);
        server.on("GET", QStringLiteral("/api/auth/userinfo"),
                  FakeResponse::json(userInfoAnswer(options.role, options.user)));
    }
    dataDir = std::make_unique<QTemporaryDir>();
    app = std::make_unique<AppContext>(
        platform.contextOptions(server.origin(), dataDir->path(), options.requestTimeoutMs));
    store = std::make_unique<Store>(app.get());
    for (FeatureRegistration registerFeature : options.features)
        registerFeature(*store);
    store->read(authProvider);
    // When loading does not end in time, settle() is skipped and start() returns false at once.
    return waitUntil([this] { return !store->read(authProvider).state().isLoading; }) && settle();
}

void AppWorld::stop()
{
    if (app)
        finishRequests(*app);
    takeDown();
}

void AppWorld::takeDown()
{
    // The store was built on the context and the context on the folder's path, so they go in the
    // opposite order.
    store.reset();
    app.reset();
    dataDir.reset();
    // Only a clock this world has set is reset; a start without options.now leaves the clock alone
    // here.
    if (m_clockSet) {
        Clock::reset();
        m_clockSet = false;
    }
}

bool AppWorld::signedIn() const
{
    return store && store->read(authProvider).state().isLoggedIn;
}

bool AppWorld::waitUntil(const std::function<bool()>& condition, int timeoutMs) const
{
    return server.waitFor(condition, timeoutMs);
}

bool AppWorld::settle(int timeoutMs, std::source_location where)
{
    // With no program there is nothing to wait for: one turn of the loop delivers what is queued,
    // and the answer is true.
    if (!app) {
        QCoreApplication::processEvents();
        return true;
    }
    return testsupport::settle(server, *app, timeoutMs, where);
}

bool PageWorld::start(const WorldOptions& options)
{
    // The window is built even when the sign-in did not settle, so router and window exist
    // whatever start() returns.
    const bool settled = AppWorld::start(options);
    showPages(options);
    return settled;
}

void PageWorld::showPages(const WorldOptions& options)
{
    applyAppTheme();
    window = std::make_unique<QWidget>();
    window->resize(options.size);
    RouterOptions ro;
    ro.redirect = appRedirect;
    ro.routes = options.routes;
    // The start path is compared with the patterns as exact text. With "/start" and the single
    // route "/admin/config" nothing matches, so an empty page is put in front and the router gets
    // two routes.
    const bool startRouted = std::any_of(ro.routes.cbegin(), ro.routes.cend(),
                                         [&](const RouteDef& r) { return r.pattern == options.startPath; });
    if (!startRouted)
        ro.routes.prepend(RouteDef::page(options.startPath, [](const PageContext&) { return new QWidget; }));
    ro.initialLocation = options.startPath;
    ro.store = store.get();
    // Whoever the store knows, the pages open: a test without a user sees what such a user sees.
    ro.signIn = [] { return SignInSnapshot{true, std::nullopt}; };
    if (options.redirectBySignIn) {
        // The state is read afresh at each call, so a later sign-in or sign-out counts. The plain
        // pointer holds because takeDown() drops the store after the window.
        Store* s = store.get();
        ro.signIn = [s] {
            const AuthState& auth = s->read(authProvider).state();
            return SignInSnapshot{auth.isLoggedIn, auth.user};
        };
    }
    // The window owns the router; the member only points to it, and stop() sets it to null once
    // the window is gone.
    router = new Router(std::move(ro), window.get());
    router->resize(window->size());
    window->show();
    window->activateWindow();
    // The activation usually arrives with the next events; waiting for it costs a 10 ms nap.
    QCoreApplication::processEvents();
    if (!window->isActiveWindow())
        (void)QTest::qWaitForWindowActive(window.get());
    if (options.dialogsInRouter)
        router->takeOverOverlays(OverlayHost::of(router));
    QObject::connect(OverlayHost::of(window.get())->snackBars(), &SnackBarQueue::shown, window.get(),
                     [this](const QString& text) { snacks << text; });
}

// The destructor calls this and then AppWorld's own stop(), which finds app null and has no
// requests left to wait for.
void PageWorld::stop()
{
    if (app)
        finishRequests(*app);
    window.reset();
    router = nullptr;
    snacks.clear();
    // Closing the pages can still start a read; one that starts in the next turns finishes
    // too before the store goes (the turns cost nothing when none does).
    if (app) {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            if (requestsUnderWay(*app)) {
                finishRequests(*app);
                break;
            }
        }
    }
    takeDown();
}

void PageWorld::clearServer()
{
    // This also drops the "/api/auth/userinfo" answer start() served, so a test that reads it
    // again must serve it anew.
    server.clearRoutes();
    server.clearRequests();
    snacks.clear();
}

QString PageWorld::snapshot(const QString& name) const
{
    // Lay out what the last step changed first, so the picture shows the page as drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString path = QDir(outputDir()).filePath(name + QStringLiteral(".png"));
    window->grab().save(path);
    return path;
}

OverlayEntry* PageWorld::topEntry() const
{
    return OverlayHost::of(window.get())->top();
}

SnackBar* PageWorld::currentSnack() const
{
    return OverlayHost::of(window.get())->snackBars()->current();
}

void PageWorld::dropSnacks()
{
    OverlayHost::of(window.get())->snackBars()->clear();
    snacks.clear();
}

bool PageWorld::snackReads(const QString& text, std::optional<ColorRole> background)
{
    // Each check closes at most one wrong bar. With "A" on screen and "B" queued, waiting for "B"
    // hides "A" and fails that check; a later one finds "B". A bar with the right text but another
    // background stays, and the wait goes on.
    return waitUntil([&] {
        SnackBar* s = currentSnack();
        if (s && s->text() != text) {
            OverlayHost::of(window.get())->snackBars()->hideCurrent();
            return false;
        }
        if (!s)
            return false;
        return !background || (s->options().background && s->options().background->isRole(*background));
    });
}

} // namespace testsupport
