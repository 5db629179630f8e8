#pragma once
// The world a page test runs in: the fake server, the fake platform, a program (context and
// store) in its own folder with the features under test registered, a user of a role signed in
// from a stored token, and a window whose router opens the pages by path. A new area's page test
// starts from it:
//
//   testsupport::PageWorld w({.role = "admin",
//                             .features = {registerAdminFeature},
//                             .routes = {testsupport::pageRoute<ConfigPage>("/admin/config")}});
//   w.server.on("GET", "/api/admin/config", FakeResponse::json(R"({"code":200,"data":{}})"));
//   auto* page = w.open<ConfigPage>("/admin/config");
//   QVERIFY(page);
//   QCOMPARE(page->bodyView()->state(), AsyncView::State::Data);
//
// A page is looked at once it has taken every answer it asked for: open() settles (see
// settle()), and so does every helper step of a world that makes the program ask the server
// (a click that reloads, a sheet that submits): it ends with `return settle();`, or a test
// step with QVERIFY(w.settle()). A test that must see the page while a request is on its way
// holds that answer with a gate (FakeResponse::heldBy) and opens it when it has looked;
// settling leaves held answers alone. Work that must still run when the test looks (a pass
// over pictures, a sheet's task) is held in the same way by its fake (FakeCameraChannel::hold).
//
// An area with more to set up derives its own world: its constructor serves what the pages
// read as they open, then calls start(); its own helpers come beside it (one that owns what
// the pages use, such as a folder of pictures, calls stop() in its destructor so that outlives
// them). A test class can inherit the world instead (after QObject), start() in a test and
// stop() in cleanup().
//
//   struct ConfigWorld : testsupport::PageWorld {
//       ConfigWorld()
//       {
//           server.on("GET", "/api/admin/config", FakeResponse::json(kConfig));
//           start({.role = "admin", .features = {registerAdminFeature},
//                  .routes = {testsupport::pageRoute<ConfigPage>("/admin/config")}});
//       }
//   };
//
// At the end (or stop()) the world lets the requests under way finish before it takes the
// program down, as leak checking requires (README, "Sanitizers"). AppWorld is the same
// without a window, for tests of providers and state.
#include "widgets/ui/overlay_host.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "services/app_context.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"

#include <QDateTime>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>

class OverlayEntry;
class SnackBar;

namespace testsupport {

// A feature's registration, e.g. registerRepairFeature.
using FeatureRegistration = void (*)(Store&);

// A route whose page is built from the page context alone.
template<class Page>
RouteDef pageRoute(const QString& pattern, const QString& name = {})
{
    return RouteDef::page(pattern, [](const PageContext& ctx) -> QWidget* { return new Page(ctx); }, name);
}

// The record "/api/auth/userinfo" answers for the signed-in user, and the token stored for them.
struct TestUser {
    qint64 id = 7;
    QString name = QStringLiteral("测试用户");
    QString phone = QStringLiteral("13800000007");
    QString token = QStringLiteral("tok");
    std::optional<QString> deptName; // "dept_name"; left out when none
};

struct WorldOptions {
    // The signed-in user's role. Empty: the world signs nobody in (a test may still store a
    // token and serve "/api/auth/userinfo" itself before start()).
    QString role;
    QList<FeatureRegistration> features;
    // The pages under test, beside an empty page at startPath where the router starts.
    QList<RouteDef> routes;
    QSize size{900, 720};
    // The clock stands at this moment until the world stops.
    std::optional<QDateTime> now;
    TestUser user;
    QString startPath = QStringLiteral("/start");
    int requestTimeoutMs = 10000;
    // Dialogs, sheets and drawers become entries of the router's stack, as in the program;
    // false: they stay in the window's overlay host.
    bool dialogsInRouter = true;
    // The router redirects by the store's sign-in as the program's does (signed out, only
    // "/login" and the public forms open; signed in, "/login" leads home); false: every page
    // opens, whoever is signed in.
    bool redirectBySignIn = false;
};

class AppWorld {
public:
    FakeServer server;
    FakePlatform platform;
    std::unique_ptr<QTemporaryDir> dataDir; // the program's folder, new at every start
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;

    AppWorld() = default;
    explicit AppWorld(const WorldOptions& options) { start(options); }
    ~AppWorld() { stop(); }
    AppWorld(const AppWorld&) = delete;
    AppWorld& operator=(const AppWorld&) = delete;

    // A new program on a new folder, the features registered; waits until the sign-in from the
    // stored token has settled and what it started has run (false when not in time).
    bool start(const WorldOptions& options);
    // Lets the requests under way finish, then takes the program down; start() may follow.
    void stop();

    bool signedIn() const;
    // Runs the event loop until the condition holds; false on time-out.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) const;
    // Runs the event loop until every request the program made has its answer, taken, and what
    // the answers caused has run (the store's notifications, queued calls, zero timers, deferred
    // deletes, thread-pool work); answers held by a gate (or a hang) stay out. The one way a
    // test waits before it looks at what the program shows after a step that asked the server
    // (testsupport::settle). False, with a warning naming what is still open, after timeoutMs.
    bool settle(int timeoutMs = 10000, std::source_location where = std::source_location::current());

protected:
    // Takes the program down without waiting for anything.
    void takeDown();

private:
    bool m_clockSet = false;
};

class PageWorld : public AppWorld {
public:
    std::unique_ptr<QWidget> window;
    Router* router = nullptr;
    QStringList snacks; // the text of every snack bar shown, in order

    PageWorld() = default;
    explicit PageWorld(const WorldOptions& options) { start(options); }
    ~PageWorld() { stop(); }

    // The program, then the window with the router at options.startPath.
    bool start(const WorldOptions& options);
    // The window and router alone, over the program AppWorld::start() made.
    void showPages(const WorldOptions& options);
    // Lets the requests under way finish, closes the window (and finishes what closing the pages
    // started), then takes the program down.
    void stop();

    // Pushes `path` and settles; the page built for it, when it is a Page (none when it did
    // not settle).
    template<class Page>
    Page* open(const QString& path)
    {
        router->push(path);
        auto* page = qobject_cast<Page*>(router->currentPage());
        return settle() ? page : nullptr;
    }

    // For a world that serves test after test: forgets the server's routes and requests and
    // the snack texts seen, so the next test serves its own.
    void clearServer();
    // The window as a PNG in the tests' output folder, to look at the page; its path.
    QString snapshot(const QString& name) const;
    // The topmost dialog, sheet or drawer; none when nothing is open.
    OverlayEntry* topEntry() const;
    SnackBar* currentSnack() const;
    // Closes the bar on screen, drops the queued ones and forgets the texts seen, so the next
    // message shows at once.
    void dropSnacks();
    // Waits until a snack bar reads `text` (on `background` when given); the bars before it are
    // closed instead of waited for.
    bool snackReads(const QString& text, std::optional<ColorRole> background = std::nullopt);
};

} // namespace testsupport
