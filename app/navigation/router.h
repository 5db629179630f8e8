#pragma once
// Navigation's mechanism: locations, route matching, the page context and the Router that
// shows the stack of entries. The app's route table and redirect rules are in program/routes.
//
//   ctx.router->push(QStringLiteral("/repair/detail/%1").arg(id));
//   ctx.router->go(QStringLiteral("/home"));                      // replaces the stack
//   auto picked = co_await ctx.router->pushForResult(u"/picker"_s); // nothing when removed
//   ctx.router->pop(value);                                       // from the pushed page
//   auto closed = co_await router->pushPageForResult(new SomePage(ctx)); // a built page
//
// The stack holds entries: a page is opaque; a dialog, sheet or drawer is a translucent entry
// above the page that opened it, so a page pushed from a dialog covers the dialog and popping
// returns to it. A location is matched to a chain of routes (a shell route wraps its child).
// Every navigation, the first one included, passes the redirect; refresh() runs it again for
// the current location (the app calls it on every change of the sign-in state).
//
// A branch shell keeps its branches alive in one stack entry:
//
//   RouteDef::branchShell([](const PageContext& ctx, BranchNavigation* nav) {
//       return new SectionFrame(ctx, nav); // puts nav->stack() in its layout
//   }, {RouteDef::page(u"/camera"_s, ...), RouteDef::page(u"/camera/photos"_s, ...)});
//
// go() or push() to a branch path while that shell is the top page switches the branch in
// place (no new entry, nothing rebuilt, dialogs above the shell closed; go() also drops the
// pages below it, and pushForResult() resolves with nothing at once); from anywhere else go()
// replaces the stack with the shell on that branch and push() stacks a new shell entry. A
// branch page already built is kept as it is: a switch to it carries no new extra or query.
//
// Back (Esc, the mouse back button, the AppBar arrow) goes through back(), which asks the
// top page's BackHandlers before it pops.
#include "app_export.h"
#include "navigation/location.h"
#include "models/user.h"
#include "navigation/stack_entry.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class BranchNavigation;
class QStackedWidget;
class Router;
class Store;

// The control of a page that takes the keys when the page shows (the sign-in page's phone
// field); without one the page itself takes them and a screen reader says its title.
APP_EXPORT void setStartsWithFocus(QWidget* control);

// What a page is given when the router builds it.
class APP_EXPORT PageContext {
public:
    Store* store = nullptr;
    Router* router = nullptr;
    QString location;               // as navigated to, query included
    QString path;                   // without the query
    QHash<QString, QString> params; // path parameters, percent-decoded
    QHash<QString, QString> query;  // query parameters, decoded
    QVariant extra;                 // the in-memory value a push carried

    QString param(const QString& name) const { return params.value(name); }
    // A whole decimal number; anything else throws FormatError (the page shows the crash view).
    qint64 intParam(const QString& name) const;
    std::optional<QString> queryParam(const QString& name) const;
    QString queryOr(const QString& name, const QString& fallback = {}) const;
    // True exactly when the query value is "1".
    bool flag(const QString& name) const;
};

using PageBuilder = std::function<QWidget*(const PageContext&)>;
// A shell route's frame around the page of its matched child.
using ShellBuilder = std::function<QWidget*(const PageContext&, QWidget* child)>;
// The frame of a branch shell: called once per stack entry, after the first branch to show has
// been built into navigation->stack(). The frame owns nothing of the navigation (the router
// does); it puts navigation->stack() in its layout.
using BranchShellBuilder = std::function<QWidget*(const PageContext&, BranchNavigation* navigation)>;

struct APP_EXPORT RouteDef {
    QString pattern; // "/repair/detail/:orderId"; empty for a shell route
    PageBuilder build;
    QString name;    // for goNamed/pushNamed; most routes have none
    ShellBuilder shell;
    QList<RouteDef> children; // a shell route's routes, or a branch shell's branches (absolute patterns)
    BranchShellBuilder branchShellBuilder; // set by branchShell(); its branches are `children`

    static RouteDef page(QString pattern, PageBuilder build, QString name = {});
    static RouteDef shellRoute(ShellBuilder shell, QList<RouteDef> children);
    // A frame around kept-alive branches, one branch per route of `branches` (a branch may be a
    // shell route around several pages). A branch shell nested inside a branch keeps nothing
    // alive: its routes match and build as plain routes, without its frame.
    static RouteDef branchShell(BranchShellBuilder builder, QList<RouteDef> branches);
};

// Given to a branch shell's frame: which branch shows, switching, and the kept-alive pages.
// Owned by the router's stack entry of the shell; it lives as long as the entry does.
class APP_EXPORT BranchNavigation : public QObject {
    Q_OBJECT
public:
    ~BranchNavigation() override;

    int currentIndex() const { return m_current; }
    int branchCount() const { return int(m_pages.size()); }
    // Shows branch `index` (its page built when first shown, then kept); the router's location
    // and locationChanged follow; no stack entry is added. Showing the branch already shown
    // does nothing. The branch's location passes the redirect first: when it is sent
    // elsewhere (signed out), the stack is replaced as go() would.
    void goBranch(int index);
    // The kept-alive branch pages; the shell frame puts this widget in its layout.
    QStackedWidget* stack() const;
    // The branch's page as its builder made it; nullptr before it was first shown.
    QWidget* branchPage(int index) const;
    // Where the branch is (the location it was last shown at) or starts (its first route's
    // pattern) when it has not been shown yet.
    QString branchLocation(int index) const;
    // The shell route these branches belong to.
    const RouteDef* shellRoute() const { return m_shell; }

Q_SIGNALS:
    void currentIndexChanged(int index);

private:
    friend class Router;
    BranchNavigation(Router* router, const RouteDef* shell);
    // Builds branch `index`'s page with `build` when it has none yet, then shows that branch
    // as being at `location`.
    void show(int index, const QString& location, const std::function<QWidget*()>& build);

    QPointer<Router> m_router;
    const RouteDef* m_shell = nullptr;
    QPointer<QStackedWidget> m_stack;
    QList<QPointer<QWidget>> m_pages;
    QStringList m_locations;
    int m_current = -1;
};

// A page (or a frame around pages) that wants a say when the user goes back.
class APP_EXPORT BackHandler {
public:
    virtual ~BackHandler() = default;
    virtual bool handleBack() = 0; // true: handled, the router does nothing more
};

// A path matched against the table: the chain of routes, outermost first, and the
// percent-decoded path parameters. Empty chain: no route matches.
struct APP_EXPORT RouteMatch {
    QList<const RouteDef*> chain;
    QHash<QString, QString> params;
    bool found() const { return !chain.isEmpty(); }
    const RouteDef* leaf() const { return chain.isEmpty() ? nullptr : chain.last(); }
};
APP_EXPORT RouteMatch matchRoute(const QList<RouteDef>& routes, const QString& path);

// What the redirect reads of the sign-in state.
struct APP_EXPORT SignInSnapshot {
    bool isLoggedIn = false;
    std::optional<User> user;
};
// A path to go to instead, or none.
using RoleGuard = std::function<std::optional<QString>(const User& user, const QString& path)>;
// The program's redirect for a path (no query): its sign-in rules, then the role guard.
using Redirect = std::function<std::optional<QString>(const SignInSnapshot& signIn, const QString& path,
                                                      const RoleGuard& roleGuard)>;

struct APP_EXPORT RouterOptions {
    QList<RouteDef> routes;
    QString initialLocation = QStringLiteral("/login");
    int redirectLimit = 5;
    Store* store = nullptr;
    // Read at every redirect; none: always signed out.
    std::function<SignInSnapshot()> signIn;
    // Asked after the sign-in rules; none: every signed-in user may open every route.
    RoleGuard roleGuard;
    // Handed over with the route table by whoever builds it; none: nothing is redirected.
    Redirect redirect;
};

namespace router_detail {
struct ResultSlot {
    bool done = false;
    std::optional<QVariant> value;
    std::coroutine_handle<> waiter;
};
} // namespace router_detail

class APP_EXPORT Router : public QWidget, public EntryPresenter {
    Q_OBJECT
public:
    // Navigates to the initial location at once.
    explicit Router(RouterOptions options, QWidget* parent = nullptr);
    ~Router() override;

    void go(const QString& location);
    void push(const QString& location, QVariant extra = {});
    // Resolves with the value the pushed page pops with; nothing when the entry is removed
    // otherwise (back without a value, go, a redirect, the router's end).
    QCoro::Task<std::optional<QVariant>> pushForResult(QString location, QVariant extra = {});
    // Stacks a page built by the caller (the router takes it): no route is matched and no
    // redirect asked. The entry has no location of its own: location(), pageLocations() and
    // the redirect after a sign-in change read the page below it, so it stays only as long as
    // that page does. Resolves as pushForResult() does.
    QCoro::Task<std::optional<QVariant>> pushPageForResult(QWidget* page);
    // Removes the top entry (a dialog is dismissed); false when only the first page is left.
    // A page's own pop() asks no BackHandler.
    bool pop(QVariant result = {});
    bool canPop() const;
    // Esc, the mouse back button and the AppBar arrow. An overlay on top keeps precedence (it
    // is popped as pop() does, unless it blocks back). Else every BackHandler inside the top
    // page entry that is shown (visible within the entry; a hidden branch is not asked) is
    // asked, the deepest widget first: for a branch shell the current branch page, then the
    // shell frame; for a page inside a frame widget the page, then the frame. This happens
    // also when only one entry is left. When none handles it, the top entry is popped.
    // True when something handled it or an entry was popped.
    bool back();

    QString namedLocation(const QString& name, const QHash<QString, QString>& params,
                          const QHash<QString, QString>& query = {}) const;
    void goNamed(const QString& name, const QHash<QString, QString>& params,
                 const QHash<QString, QString>& query = {});
    void pushNamed(const QString& name, const QHash<QString, QString>& params,
                   const QHash<QString, QString>& query = {}, QVariant extra = {});

    // Runs the redirect again for the current location.
    void refresh();

    // The top page's location.
    QString location() const;
    // Locations of the page entries, bottom to top (pages pushed as built pages have none).
    QStringList pageLocations() const;
    // Pages on the stack, those pushed as built pages included.
    int pageCount() const;
    // The top page as its builder made it (the crash or not-found view when it failed).
    QWidget* currentPage() const;
    // The top page's branch navigation when that page is a branch shell, else nullptr.
    BranchNavigation* branchNavigation() const;
    // True while `widget` is, or lies inside, an entry of the stack: false from the moment its
    // page or dialog is removed, before the widget itself is deleted.
    bool holds(const QWidget* widget) const;
    int entryCount() const { return int(m_entries.size()); }
    // Where a navigation to `location` ends after the redirect; none when it fails.
    std::optional<QString> resolveLocation(const QString& location) const;
    const QList<RouteDef>& routes() const { return m_options.routes; }
    Store* store() const { return m_options.store; }

    // Dialogs, sheets and drawers of this window become translucent entries of the stack.
    void takeOverOverlays(EntryHost* host);
    // EntryPresenter: dialogs, sheets and drawers become translucent entries.
    void present(StackEntry* entry) override;
    QList<StackEntry*> presentedEntries() const override;
    void focusTopEntry() override;
    bool goBack() override { return back(); }

Q_SIGNALS:
    void locationChanged(const QString& location);

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    friend class BranchNavigation;
    struct Entry {
        bool overlay = false;
        bool builtPage = false; // pushed as a built page: no location of its own
        QString location;
        QPointer<QWidget> widget; // the page's frame, or the overlay entry
        std::shared_ptr<router_detail::ResultSlot> result;
        // The control that had the keys when another entry was stacked above (the button that
        // opened a dialog): it has them again when this entry is back on top.
        QPointer<QWidget> returnFocus;
        // A branch shell's entry: its navigation (a child of the entry's frame).
        QPointer<BranchNavigation> branches;
    };
    struct Resolution {
        QString location;
        QString failure; // non-empty: the redirect failed
    };

    Resolution resolve(const QString& location) const;
    void buildEntry(Entry& entry, const Resolution& target, const QVariant& extra);
    QWidget* buildChain(const RouteMatch& match, qsizetype from, const PageContext& ctx);
    PageContext contextFor(const QString& location, const RouteMatch& match, const QVariant& extra);
    QWidget* buildBranchPage(const RouteDef& branch, const QString& location, const QVariant& extra);
    bool switchBranchInPlace(const Resolution& target, bool replacing, const QVariant& extra);
    void switchBranch(BranchNavigation* navigation, int index);
    qsizetype topPageIndex() const;
    QWidget* frameAround(QWidget* page, const QString& location);
    std::shared_ptr<router_detail::ResultSlot> pushEntry(const QString& location, QVariant extra);
    void replaceStack(const Resolution& target);
    void removeEntry(qsizetype index, std::optional<QVariant> result, bool update = true);
    void overlayClosed(QWidget* entry);
    void rememberFocus();
    void restack();
    void announce();

    RouterOptions m_options;
    QList<Entry> m_entries;
    QString m_lastAnnounced;
    EntryHost* m_entryHost = nullptr;
    QPointer<QObject> m_entryHostAlive; // the host's object, to know it still lives
};

// The router of the context's root window, for what navigates from outside the pages (a tapped
// notification, an expired sign-in); none before the root is built. Kept in the context, so
// each test's root has its own.
APP_EXPORT QPointer<Router>& contextRouter(AppContext& app);
