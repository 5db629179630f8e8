/*
 * Turns notification taps, refused sign-ins and exceptions from event handlers into navigation or
 * a crash view, and builds the root widget around one router. The root's constructor creates the
 * router, then hooks up sign-in changes, hot questions and failed preference writes. The assistant
 * button is set afterwards, since it is handed that router. Its rail narrows the router, so a new
 * button or a resize runs placeRouter(). The store must outlive the root, whose destructor still
 * reads it.
 */
#include "program/app.h"
#include "services/app_context.h"
#include "widgets/ui/snack_bar.h"
#include "services/preferences.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "navigation/guards.h"
#include "program/routes.h"
#include "core/app_error.h"
#include "core/crash_view.h"
#include "core/spawn.h"
#include "providers/ai_assistant_provider.h"
#include "providers/theme_provider.h"
#include "state/store.h"
#include "widgets/ai_assistant_button.h"
#include "widgets/ui/overlay_host.h"

#include <QDebug>
#include <QPainter>
#include <QLocale>
#include <QTimer>

// ---- notification taps ----------------------------------------------------------------------

namespace {

// The page a tapped notification opens; the id is appended as it came.
std::optional<QString> routeForNotification(const QString& type, const std::optional<QString>& id)
{
    // With type "new_order", id "7" gives "/repair/detail/7", and no id gives the fallback
    // "/repair/shop-orders".
    auto withId = [&id](const char* prefix, std::optional<QString> without) -> std::optional<QString> {
        if (id)
            return QString::fromUtf8(prefix) + *id;
        return without;
    };
    if (type == u"new_order")
        return withId("/repair/detail/", QStringLiteral("/repair/shop-orders"));
    if (type == u"new_external_order")
        return withId("/external-repair/detail/", QStringLiteral("/external-repair/shop-orders"));
    if (type == u"quote_pending")
        return withId("/repair/detail/", QStringLiteral("/repair/pending-approval"));
    // These types have no list page to fall back on, so a tap without an id opens nothing.
    if (type == u"quote_approved" || type == u"quote_rejected" || type == u"repair_completed"
        || type == u"urgent")
        return withId("/repair/detail/", std::nullopt);
    if (type == u"new_hazard")
        return QStringLiteral("/hazard/list");
    if (type == u"new_machinery")
        return QStringLiteral("/machinery/pending");
    if (type == u"machinery_dispatch")
        return withId("/machinery/detail/", QStringLiteral("/machinery/driver-tasks"));
    if (type == u"machinery_assigned" || type == u"machinery_completed" || type == u"machinery_revoked")
        return withId("/machinery/detail/", QStringLiteral("/machinery/my-applications"));
    if (type == u"parts_requisition")
        return QStringLiteral("/inspection/parts/management");
    return std::nullopt;
}

} // namespace

void handleNotificationTap(Router* router, const QString& type, const std::optional<QString>& id)
{
    if (!router) {
        qInfo().noquote() << "[JPush] globalRouter is null, cannot navigate";
        return;
    }
    const std::optional<QString> route = routeForNotification(type, id);
    if (!route)
        return;
    qInfo().noquote() << "[JPush] navigating to:" << *route;
    router->push(*route);
}

QCoro::Task<> handleExpiredSignIn(SignInAccess signIn, QPointer<Router> router)
{
    // A further refusal that arrives once the sign-in has ended stops here, so it does not
    // navigate again.
    if (!signIn.read || !signIn.read().isLoggedIn)
        co_return;
    if (signIn.expireSession)
        co_await signIn.expireSession();
    // Checked only after the await: the router may have been destroyed while the session was
    // ending, and the QPointer is then null.
    if (router)
        router->go(QStringLiteral("/login"));
}

// ---- errors in event handlers ---------------------------------------------------------------

void handleEventFailure(QObject* receiver, std::exception_ptr error)
{
    // The page the receiver belongs to gives way to the crash view; elsewhere (the window,
    // an overlay) the error is only printed.
    QWidget* w = qobject_cast<QWidget*>(receiver);
    // A receiver that is no widget, such as a timer, counts as part of its nearest widget
    // ancestor.
    for (QObject* o = receiver; !w && o; o = o->parent())
        w = qobject_cast<QWidget*>(o);
    // Climbs to the direct child of the "routeEntry" widget. For a button inside a form on a page,
    // w moves from button to form to page, and the whole page is replaced.
    for (; w; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (parent && parent->objectName() == u"routeEntry") {
            replaceWithCrashView(w, error);
            return;
        }
    }
    reportUiError(error);
}

VardeloApplication::VardeloApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VardeloApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The exception can only be captured inside the catch block; handleEventFailure() gets it
        // as a pointer and may rethrow it to inspect it.
        handleEventFailure(receiver, std::current_exception());
        return false;
    }
}

// ---- the root -------------------------------------------------------------------------------

namespace {
// None for a store without the program's services (a test of the routing alone).
Preferences* preferencesOf(const Store& store)
{
    try {
        return &store.appContext().preferences();
    } catch (const std::logic_error&) {
        // Only std::logic_error means "no services"; any other exception passes on to the caller.
        return nullptr;
    }
}
} // namespace

VardeloApp::VardeloApp(Store& store, VardeloAppOptions options, QWidget* parent)
    : QWidget(parent), m_store(store), m_signIn(store.read(signInAccessProvider))
{
    setObjectName(QStringLiteral("vardeloApp"));
    // The application's title; the main window keeps its own ("Darvenor").
    setWindowTitle(kTitle);
    setAccessibleName(kTitle);
    setLocale(QLocale(QLocale::Chinese, QLocale::China));

    RouterOptions routerOptions;

    routerOptions.redirect = appRedirect;
    routerOptions.routes = options.routes.isEmpty() ? appRoutes() : std::move(options.routes);
    routerOptions.store = &store;
    routerOptions.signIn = m_signIn.read;
    routerOptions.roleGuard = roleRouteGuard;
    m_router = new Router(std::move(routerOptions), this);
    m_router->takeOverOverlays(OverlayHost::of(m_router));
    if (m_signIn.watch) {
        // The callback holds a QPointer because a sign-in change may be reported after the router
        // has gone.
        QPointer<Router> router(m_router);
        m_signIn.watch(m_router, [router] {
            if (router)
                router->refresh();
        });
    }
    // Asked for at the first build, signed in or not, for the assistant button.
    m_store.watch(hotQuestionsProvider, this, [this] { passHotQuestions(); });
    // A draft or choice the disk does not take is said once, on whatever page is shown.
    if (Preferences* preferences = preferencesOf(m_store)) {
        QPointer<VardeloApp> window(this);
        preferences->setOnWriteFailed([window](const QString& text) {
            if (window)
                showDangerSnackBar(window, text);
        });
    }
}

VardeloApp::~VardeloApp()
{
    // The preferences belong to the store's context and can outlive this window, so the handler is
    // taken back here.
    if (Preferences* preferences = preferencesOf(m_store))
        preferences->setOnWriteFailed({});
}

void VardeloApp::setRealtimeBridge(QObject* bridge)
{
    // Setting the same bridge again must not delete it. A replaced one goes through deleteLater(),
    // so it may still be running its own code during the call.
    if (m_realtimeBridge && m_realtimeBridge != bridge)
        m_realtimeBridge->deleteLater();
    m_realtimeBridge = bridge;
    if (bridge)
        bridge->setParent(this);
}

void VardeloApp::setOfflineBanner(QWidget* banner) { OverlayHost::of(this)->setBanner(banner); }

void VardeloApp::setAssistantButton(AiAssistantButton* button)
{
    // Stored first, because passHotQuestions() and railWidth() both read m_assistant. A null
    // button brings the rail back to 0, and placeRouter() then gives the router the full width.
    m_assistant = button;
    if (button) {
        button->setRouter(m_router);
        passHotQuestions();
    }
    OverlayHost::of(this)->setTopmost(button);
    placeRouter();
}

AiAssistantButton* VardeloApp::assistantButton() const { return m_assistant; }

void VardeloApp::passHotQuestions()
{
    if (!m_assistant)
        return;
    // Nothing while they load or after a failure.
    const QueryState<HotQuestionList>& hot = m_store.read(hotQuestionsProvider);
    // An empty list is passed on as well, so questions from an earlier load do not stay on the
    // button after a failure.
    m_assistant->setHotQuestions(hot.hasValue() && !hot.hasError() ? hot.value() : HotQuestionList{});
}

void VardeloApp::resizeEvent(QResizeEvent*) { placeRouter(); }

int VardeloApp::railWidth() const { return m_assistant ? AiAssistantButton::railWidth(window()->width()) : 0; }

void VardeloApp::placeRouter()
{
    const int rail = railWidth();
    m_router->setGeometry(rect().adjusted(0, 0, -rail, 0));
    // The host measures in the window; this root fills it but for what the window adds around.
    const QRect inWindow(mapTo(window(), QPoint(0, 0)), size());
    // QRect::right() is left + width - 1, hence the extra - 1. In a window 1200 wide that the root
    // fills, with a rail of 60, this is 1200 - 1199 - 1 + 60 = 60; if the root ended 10 pixels
    // short, it would be 70.
    const int right = window()->width() - inWindow.right() - 1 + rail;
    // The margin is held at 0 or more, since a root reaching past the window's right edge would
    // make it negative.
    OverlayHost::of(this)->setPageMargins(QMargins(0, 0, std::max(0, right), 0));
    update();
}

void VardeloApp::paintEvent(QPaintEvent*)
{
    // The router does not cover the rail, so the root paints it: background first, then a
    // one-pixel border line along its left edge.
    const int rail = railWidth();
    if (rail <= 0)
        return;
    QPainter p(this);
    const QRect strip(width() - rail, 0, rail, height());
    p.fillRect(strip, AppColors::bg());
    p.fillRect(QRect(strip.left(), 0, 1, height()), AppColors::border());
}

void VardeloApp::showEvent(QShowEvent*)
{
    // A window hidden and shown again gets another show event; the flag keeps the restore to the
    // first one.
    if (m_themeRestored)
        return;
    m_themeRestored = true;
    // After the first frame: read the saved palette again into the notifier.
    QTimer::singleShot(0, this, [this] { spawn(this, m_store.read(themePaletteProvider).restore()); });
}

#include "moc_app.cpp"
