// The root: notification taps, expired sign-ins, the crash view, the home placeholder and the
// start-up sequence.
#include "program/routes.h"
#include "program/app.h"
#include "app/app_helpers.h"
#include "app_host.h"
#include "theme/app_theme.h"
#include "services/app_context.h"
#include "services/jpush_service.h"
#include "core/app_error.h"
#include "core/crash_view.h"
#include "pages/home/home_dashboard.h"
#include "pages/home/home_page.h"
#include "providers/shell_provider.h"
#include "program/realtime_bridge.h"
#include "state/store.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/ai_assistant_button.h"
#include "widgets/offline_banner.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/overlay_host.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace apptest;

namespace {

// Joins a simple order page, the app's own routes and a page that throws while it is built. The
// order matters, because the first route that matches a location is used.
QList<RouteDef> rootRoutes()
{
    // Ahead of the app's own detail page, which would need the server.
    QList<RouteDef> routes{RouteDef::page(QStringLiteral("/repair/detail/:orderId"), [](const PageContext& ctx) {
        return textPage(QStringLiteral("order %1").arg(ctx.intParam(QStringLiteral("orderId"))));
    })};
    routes << appRoutes();
    routes << RouteDef::page(QStringLiteral("/broken"), [](const PageContext&) -> QWidget* {
        throw AppError(QStringLiteral("坏了"));
    });
    return routes;
}

// Keeps the app's files in the temporary folder and its requests on the fake server, and shortens
// the wait between retries so that failing requests end quickly.
AppContext::Options serverOptions(const FakeServer& server, const QTemporaryDir& dir)
{
    AppContext::Options o;
    o.apiHost = server.origin();
    o.dataDir = dir.path();
    o.retryDelayUnitMs = 1;
    return o;
}

// One whole app for a test. The member order matters: context is built from server and dir, store
// from context, and app from store. They are destroyed in reverse, so the app goes first and the
// sign-in that its callbacks point to goes last.
struct Root {
    FakeSignIn signIn;
    // Pages pushed by a test ask this server, which knows no route: each request ends at once.
    FakeServer server;
    QTemporaryDir dir;
    AppContext context{serverOptions(server, dir)}; // the home page's unread count asks its client (no token: 0)
    Store store{&context};
    std::unique_ptr<VardeloApp> app;

    // An empty role starts signed out. Signing in happens before the app is built, so the router
    // opens on /home and not on /login.
    explicit Root(const QString& role = {})
    {
        if (!role.isEmpty())
            signIn.signInAs(role, QStringLiteral("李四"));
        // Has to be in the store before VardeloApp is made, so that the app uses the test's
        // sign-in from the start.
        store.set(signInAccessProvider, signIn.access());
        VardeloAppOptions options;
        options.routes = rootRoutes();
        app = std::make_unique<VardeloApp>(store, options);
        app->resize(1280, 720);
    }
    // The body runs while the members still exist, so open requests are brought to an end before
    // the context they use is destroyed.
    ~Root() { testsupport::finishRequests(context); }
    Router* router() const { return app->router(); }
};

// A page whose re-render (a watch callback) throws once asked to.
class FragilePage : public QWidget {
public:
    // watch() does not call back at once: the page builds normally, and the first change of tab
    // makes the callback throw.
    FragilePage(Store& store, const ValueDef<int>& tab)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("内容"), this));
        store.watch(tab, this, [] { throw AppError(QStringLiteral("渲染失败")); });
    }
};

// A widget whose mouse handler throws.
class ThrowingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void mousePressEvent(QMouseEvent*) override { throw AppError(QStringLiteral("点击出错")); }
};

} // namespace

// Tests that need a running app make their own Root, so they do not depend on what an earlier one
// left behind; startAppFillsTheWindow goes through the real start-up instead.
class AppTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }
    void notificationTapRoutes_data();
    void notificationTapRoutes();
    void tapWithoutRouterPrintsAndStops();
    void expiredSignIn();
    void throwingPageShowsCrashViewAndRestWorks();
    void throwingRerenderShowsCrashView();
    void throwingEventHandlerShowsCrashView();
    void rootTitleLocaleAndHome();
    void overlaySlotsSitAbovePages();
    void startAppFillsTheWindow();
};

// Each table entry gives two data rows, one with id 88 and one without. Without an id, some types
// fall back to a list page, while quote_approved, quote_rejected, repair_completed and urgent open
// nothing. The hazard, new_machinery and parts types open the same page either way. NEW_ORDER
// opens nothing, so the match depends on case.
void AppTest::notificationTapRoutes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<std::optional<QString>>("id");
    QTest::addColumn<QString>("expected"); // empty: nothing opens

    const std::optional<QString> none;
    const std::optional<QString> id(QStringLiteral("88"));
    struct Row {
        const char* type;
        const char* withId;
        const char* withoutId;
    };
    const Row rows[] = {
        {"new_order", "/repair/detail/88", "/repair/shop-orders"},
        {"new_external_order", "/external-repair/detail/88", "/external-repair/shop-orders"},
        {"quote_pending", "/repair/detail/88", "/repair/pending-approval"},
        {"quote_approved", "/repair/detail/88", ""},
        {"quote_rejected", "/repair/detail/88", ""},
        {"repair_completed", "/repair/detail/88", ""},
        {"urgent", "/repair/detail/88", ""},
        {"new_hazard", "/hazard/list", "/hazard/list"},
        {"new_machinery", "/machinery/pending", "/machinery/pending"},
        {"machinery_dispatch", "/machinery/detail/88", "/machinery/driver-tasks"},
        {"machinery_assigned", "/machinery/detail/88", "/machinery/my-applications"},
        {"machinery_completed", "/machinery/detail/88", "/machinery/my-applications"},
        {"machinery_revoked", "/machinery/detail/88", "/machinery/my-applications"},
        {"parts_requisition", "/inspection/parts/management", "/inspection/parts/management"},
        {"", "", ""},
        {"unknown_type", "", ""},
        {"NEW_ORDER", "", ""},
    };
    for (const Row& r : rows) {
        QTest::addRow("%s with id", r.type) << QString::fromUtf8(r.type) << id << QString::fromUtf8(r.withId);
        QTest::addRow("%s without id", r.type) << QString::fromUtf8(r.type) << none << QString::fromUtf8(r.withoutId);
    }
    // The id goes in as it came, without encoding.
    QTest::newRow("raw id") << "new_order" << std::optional<QString>(QStringLiteral("12?x=1")) << "/repair/detail/12?x=1";
}

void AppTest::notificationTapRoutes()
{
    QFETCH(QString, type);
    QFETCH(std::optional<QString>, id);
    QFETCH(QString, expected);
    Root root(QStringLiteral("admin"));
    QCOMPARE(root.router()->location(), QStringLiteral("/home"));
    // Created after the Root, so lines printed during start-up are not in it and the one expected
    // line can be compared exactly.
    MessageCapture capture;
    handleNotificationTap(root.router(), type, id);
    // A type that leads nowhere must leave the page stack alone and print no navigation line.
    // Other output is allowed here, so just the prefix is looked for.
    if (expected.isEmpty()) {
        QCOMPARE(root.router()->pageLocations(), QStringList{"/home"});
        QVERIFY(!capture.contains(QStringLiteral("[JPush]")));
    } else {
        // Pushed on top: back returns to where the user was.
        QCOMPARE(root.router()->pageLocations(), QStringList({"/home", expected}));
        QCOMPARE(capture.lines(), QStringList{QStringLiteral("[JPush] navigating to: ") + expected});
    }
}

// With no router there is nothing to push to; the call prints one line and returns without using
// the null pointer.
void AppTest::tapWithoutRouterPrintsAndStops()
{
    MessageCapture capture;
    handleNotificationTap(nullptr, QStringLiteral("new_order"), QStringLiteral("5"));
    QCOMPARE(capture.lines(), QStringList{"[JPush] globalRouter is null, cannot navigate"});
}

void AppTest::expiredSignIn()
{
    Root root(QStringLiteral("driver"));
    // Puts a second page on the stack, to show that an expiry leaves /login alone there with
    // nothing to go back to.
    root.router()->push(QStringLiteral("/repair/detail/4"));
    // Runs the event loop until the coroutine has finished, so the checks below see the end state.
    QCoro::waitFor(handleExpiredSignIn(root.app->signIn(), root.router()));
    QCOMPARE(root.signIn.expiries, 1);
    QCOMPARE(root.router()->pageLocations(), QStringList{"/login"});

    // Signed out already: nothing happens.
    QCoro::waitFor(handleExpiredSignIn(root.app->signIn(), root.router()));
    QCOMPARE(root.signIn.expiries, 1);

    // Before the router exists: the sign-in still ends.
    root.signIn.signInAs(QStringLiteral("driver"));
    QCoro::waitFor(handleExpiredSignIn(root.app->signIn(), nullptr));
    QCOMPARE(root.signIn.expiries, 2);
    QVERIFY(!root.signIn.state.isLoggedIn);
}

void AppTest::throwingPageShowsCrashViewAndRestWorks()
{
    Root root(QStringLiteral("driver"));
    root.app->show();
    MessageCapture capture;
    // The route throws while it builds its page. The router puts a CrashView on the stack in its
    // place, so pop() later works as for an ordinary page.
    root.router()->push(QStringLiteral("/broken"));
    QWidget* page = root.router()->currentPage();
    QVERIFY(qobject_cast<CrashView*>(page));
    QVERIFY(page->isVisible());
    QCOMPARE(visibleTexts(page), QStringList({"这个页面出错了", "返回上一页再进来试试"}));
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("crashTitle"))->font().pixelSize(), 15);
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("crashHint"))->font().pixelSize(), 12);
    QCOMPARE(page->layoutDirection(), Qt::LeftToRight);
    QVERIFY(capture.contains(QStringLiteral("[UI] 坏了")));
    // The error itself is not on screen.
    QVERIFY(!visibleTexts(page).join(u' ').contains(QStringLiteral("坏了")));

    // The rest keeps working: back, then another page.
    QVERIFY(root.router()->pop());
    QCOMPARE(root.router()->location(), QStringLiteral("/home"));
    // "abc" is not a number, so reading the id fails while the page is built, and a bad id leads
    // to the crash view as well.
    root.router()->push(QStringLiteral("/repair/detail/abc"));
    QVERIFY(qobject_cast<CrashView*>(root.router()->currentPage()));
    root.router()->go(QStringLiteral("/repair/detail/3"));
    QCOMPARE(visibleTexts(root.router()->currentPage()), QStringList{"order 3"});
}

void AppTest::throwingRerenderShowsCrashView()
{
    Root root(QStringLiteral("driver"));
    root.app->show();
    const ValueDef<int> tab{"testTab", 0};
    // A second router with its own route table, because the fragile page needs the local tab
    // value. It shares the store and sign-in of the Root.
    RouterOptions options;
    options.redirect = appRedirect;
    options.store = &root.store;
    options.signIn = root.signIn.access().read;
    options.initialLocation = QStringLiteral("/fragile");
    options.routes << RouteDef::page(QStringLiteral("/fragile"), [&](const PageContext& ctx) -> QWidget* {
        return new FragilePage(*ctx.store, tab);
    });
    // Has the app as parent but lives on the stack. Declared after root, it is destroyed first and
    // leaves its parent's child list, so the parent does not delete it a second time.
    Router router(options, root.app.get());
    router.setGeometry(root.app->rect());
    router.show();
    QPointer<QWidget> fragile = router.currentPage();
    QVERIFY(fragile);

    MessageCapture capture;
    root.store.set(tab, 1);
    // The page need not be gone when set() returns, so the QPointer is polled until it is empty.
    QTRY_VERIFY(!fragile);
    QVERIFY(capture.contains(QStringLiteral("[UI] 渲染失败")));
    auto* crash = router.findChild<CrashView*>();
    QVERIFY(crash && crash->isVisible());
    QTRY_COMPARE(crash->geometry(), router.rect());
}

void AppTest::throwingEventHandlerShowsCrashView()
{
    Root root(QStringLiteral("driver"));
    root.app->show();
    QWidget* home = root.router()->currentPage();
    // A child of the home page, so the failure can be traced from the button up to the page that
    // has to be replaced.
    auto* button = new ThrowingButton(QStringLiteral("点我"), home);
    button->show();
    QPointer<QWidget> page = home;
    MessageCapture capture;
    // What VardeloApplication::notify does with the exception. The press goes to the widget
    // itself, not through QApplication: unwinding through Qt's own event delivery leaves
    // Qt's copies of the event behind, which leak checking would report.
    try {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // event() is protected in QPushButton but public in QObject; the call through the base is
        // virtual and still reaches mousePressEvent().
        static_cast<QObject*>(button)->event(&press);
        QFAIL("the handler did not throw");
    } catch (...) {
        // current_exception() has to be taken inside the catch block, where the exception is still
        // being handled.
        handleEventFailure(button, std::current_exception());
    }
    QVERIFY(capture.contains(QStringLiteral("[UI] 点击出错")));
    QTRY_VERIFY(!page);
    QVERIFY(root.router()->findChild<CrashView*>());
    // Outside any page only the line is printed.
    QWidget loose;
    handleEventFailure(&loose, std::make_exception_ptr(AppError(QStringLiteral("别处"))));
    QVERIFY(capture.contains(QStringLiteral("[UI] 别处")));
}

void AppTest::rootTitleLocaleAndHome()
{
    Root root;
    QCOMPARE(root.app->windowTitle(), QStringLiteral("Darvenor系统"));
    QCOMPARE(root.app->locale().language(), QLocale::Chinese);
    QCOMPARE(root.router()->location(), QStringLiteral("/login")); // a fresh start

    // Signing in tells the watchers at once, so the new location is checked without waiting.
    root.signIn.signInAs(QStringLiteral("dispatcher"), QStringLiteral("王五"));
    QCOMPARE(root.router()->location(), QStringLiteral("/home"));
    QWidget* home = root.router()->currentPage();
    QCOMPARE(home->objectName(), QStringLiteral("mainShellPage"));
    auto* page = home->findChild<HomePage*>();
    QVERIFY(page);
    QCOMPARE(page->findChild<ElidedLabel*>(QStringLiteral("homeWelcome"))->text(), QStringLiteral("欢迎您 车辆调度员：王五"));
    QCOMPARE(page->dashboard()->objectName(), QStringLiteral("dispatcher_0"));

    root.app->show();
    // The picture is for a person to look at; the test checks just that it could be written.
    const QImage shot = root.app->grab().toImage();
    QVERIFY(shot.save(testsupport::outputDir() + QStringLiteral("/root_home.png")));

    // Sign-out from the drawer returns to the sign-in page and resets nothing else.
    QTest::mouseClick(home->findChild<QToolButton*>(QStringLiteral("homeDrawerButton")), Qt::LeftButton);
    // The drawer's content may appear some time after the click, so it is polled for.
    QTRY_VERIFY(root.app->findChild<QWidget*>(QStringLiteral("drawerSignOut")));
    QTest::mouseClick(root.app->findChild<QWidget*>(QStringLiteral("drawerSignOut")), Qt::LeftButton);
    // The fake counts the call and clears the sign-in without a pause between them, and clearing
    // tells the watchers, so the location needs no second wait.
    QTRY_COMPARE(root.signIn.signOuts, 1);
    QCOMPARE(root.router()->location(), QStringLiteral("/login"));
}

void AppTest::overlaySlotsSitAbovePages()
{
    Root root(QStringLiteral("driver"));
    root.app->show();
    auto* bridge = new QObject;
    root.app->setRealtimeBridge(bridge);
    QCOMPARE(root.app->realtimeBridge(), bridge);
    auto* banner = new QLabel(QStringLiteral("网络已断开"));
    root.app->setOfflineBanner(banner);
    auto* assistant = new AiAssistantButton;
    root.app->setAssistantButton(assistant);
    root.router()->push(QStringLiteral("/repair/detail/1"));
    QCoreApplication::processEvents();
    // Painting order: pages, then the banner, then the mascot's canvas and button on top.
    const auto children = root.app->children();
    const auto at = [&](QObject* o) { return children.indexOf(o); };
    // Qt lists a widget's child widgets from bottom to top and paints later ones over earlier
    // ones, so a smaller index means further back.
    QVERIFY(at(root.router()) < at(banner));
    QVERIFY(at(banner) < at(assistant->canvas()));
    // The canvas must lie directly beneath the button, with nothing between them.
    QCOMPARE(at(assistant->canvas()) + 1, at(assistant));
    QVERIFY(banner->isVisible() && assistant->isVisible() && assistant->canvas()->isVisible());
}

// Goes through startApp() with a window and no Root, then checks that the context, router,
// realtime bridge, banner and assistant button were joined to one app.
void AppTest::startAppFillsTheWindow()
{
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Darvenor"));
    AppHost host;
    host.window = &window;
    startApp(host);
    auto* root = qobject_cast<VardeloApp*>(window.centralWidget());
    QVERIFY(root);
    AppContext& app = root->store().appContext();
    QCOMPARE(contextRouter(app).data(), root->router());
    // The sign-in binds the device through the context's push bridge.
    QCOMPARE(&app.push(), static_cast<PushBinding*>(&app.pushBridge()));
    QVERIFY(qobject_cast<RealtimeBridge*>(root->realtimeBridge()));
    QVERIFY(qobject_cast<OfflineBanner*>(OverlayHost::of(root)->banner()));
    QVERIFY(root->assistantButton());
    QCOMPARE(OverlayHost::of(root)->topmost(), root->assistantButton());
    QCOMPARE(root->router()->location(), QStringLiteral("/login"));
    // The window keeps its own title: nothing appended.
    QCOMPARE(window.windowTitle(), QStringLiteral("Darvenor"));
    // A display name would be appended to every window title.
    QVERIFY(QGuiApplication::applicationDisplayName().isEmpty());
    window.show();
    // The window needs its native handle before windowHandle() can give the title that was passed
    // on to the platform.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowHandle()->title(), QStringLiteral("Darvenor"));
    // Fixed text sizes: the application font is in pixels.
    QCOMPARE(QApplication::font().pixelSize(), 14);
}

VARDELO_TEST_MAIN(AppTest)
#include "app_test.moc"
