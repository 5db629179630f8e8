/*
 * Keeps a stack of entries (pages built from the route tree, pages handed in ready-made, overlays)
 * and shows the topmost page with whatever lies above it. A location first passes resolve() for
 * redirects; then it either switches a branch in the shell already on top or is matched, built and
 * wrapped in a frame. restack() brings widgets and keyboard focus in line with m_entries, whose
 * last element is the top, and announce() reports a changed location. Page entries carry a result
 * slot that removal settles, which is how a coroutine waiting on a push resumes.
 */
#include "navigation/router.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/crash_view.h"
#include "services/app_context.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

struct KeptRouter : AppContext::Extension {
    QPointer<Router> router;
};

} // namespace

// The cast holds as long as no other type is registered under this key. The reference can be
// assigned through, and as a QPointer it reads null once the router is destroyed.
QPointer<Router>& contextRouter(AppContext& app)
{
    return static_cast<KeptRouter&>(app.extension("navigation.router", [] { return std::make_unique<KeptRouter>(); })).router;
}

// ---- page context ---------------------------------------------------------------------------

qint64 PageContext::intParam(const QString& name) const
{
    // A missing parameter reads as empty text, fails the pattern below and ends in the same
    // FormatError as "12a".
    const QString text = params.value(name);
    bool ok = false;
    qint64 value = 0;
    // Decimal digits with an optional sign, nothing else (no spaces, no hex).
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    // The pattern does not limit the length: "9223372036854775808" is one above the largest
    // qint64, so toLongLong clears `ok` and the value is refused.
    if (whole.match(text).hasMatch())
        value = text.toLongLong(&ok);
    if (!ok)
        throw FormatError(QStringLiteral("路径参数 %1 不是整数: %2").arg(name, text));
    return value;
}

std::optional<QString> PageContext::queryParam(const QString& name) const
{
    // Keeps "not given" apart from "given but empty": "?tab=" yields "", no "tab" yields none.
    const auto it = query.constFind(name);
    if (it == query.constEnd())
        return std::nullopt;
    return *it;
}

QString PageContext::queryOr(const QString& name, const QString& fallback) const
{
    return query.value(name, fallback);
}

// "1" is the one text that counts as set; "true" or an empty value reads as false.
bool PageContext::flag(const QString& name) const { return query.value(name) == u"1"; }

// ---- routes and matching --------------------------------------------------------------------

RouteDef RouteDef::page(QString pattern, PageBuilder build, QString name)
{
    RouteDef r;
    r.pattern = std::move(pattern);
    r.build = std::move(build);
    r.name = std::move(name);
    return r;
}

RouteDef RouteDef::shellRoute(ShellBuilder shell, QList<RouteDef> children)
{
    RouteDef r;
    r.shell = std::move(shell);
    r.children = std::move(children);
    return r;
}

RouteDef RouteDef::branchShell(BranchShellBuilder builder, QList<RouteDef> branches)
{
    RouteDef r;
    r.branchShellBuilder = std::move(builder);
    r.children = std::move(branches);
    return r;
}

namespace {

bool matchInto(const QList<RouteDef>& routes, const QStringList& segments, RouteMatch& match);

// Searches depth first. A route with children is appended before they are tried and taken off
// again when none fits, so on success the chain runs from the outermost route down to the leaf. A
// route that has children is a group: its own pattern is not compared. The chain holds pointers
// into the route lists, which must therefore stay in place while a match is in use.
bool matchOne(const RouteDef& route, const QStringList& segments, RouteMatch& match)
{
    if (!route.children.isEmpty()) {
        match.chain.append(&route);
        if (matchInto(route.children, segments, match))
            return true;
        match.chain.removeLast();
    } else if (!route.pattern.isEmpty() && matchPattern(route.pattern, segments, match.params)) {
        match.chain.append(&route);
        return true;
    }
    return false;
}

bool matchInto(const QList<RouteDef>& routes, const QStringList& segments, RouteMatch& match)
{
    // The first fit in list order wins, so "/repair/new" has to stand before "/repair/:id", which
    // would otherwise capture "new" as its parameter.
    for (const RouteDef& route : routes)
        if (matchOne(route, segments, match))
            return true;
    return false;
}

// Where a branch starts: its first route's pattern.
QString firstPattern(const RouteDef& route)
{
    if (!route.pattern.isEmpty())
        return route.pattern;
    for (const RouteDef& child : route.children)
        if (QString p = firstPattern(child); !p.isEmpty())
            return p;
    return {};
}

// The branch of `shell` the match runs through; -1 when it does not run through it.
int branchIndexIn(const RouteMatch& match, const RouteDef* shell)
{
    // The entry right after the shell in the chain is the branch. With the chain shell, branch 2,
    // page, the shell is at 0 and the element at 1 has the address of children[2], so the result
    // is 2. Addresses are compared, so `shell` must come from the same route lists as the match.
    const qsizetype at = match.chain.indexOf(shell);
    if (at < 0 || at + 1 >= match.chain.size())
        return -1;
    for (qsizetype i = 0; i < shell->children.size(); ++i)
        if (&shell->children[i] == match.chain[at + 1])
            return int(i);
    return -1;
}

// Hidden within `frame` on purpose (a branch not shown), also while the router itself is not
// on screen yet.
bool shownWithin(const QWidget* widget, const QWidget* frame)
{
    if (frame->isVisible())
        return widget->isVisibleTo(frame);
    // Before the window is on screen, children count as hidden merely because nobody has shown
    // them yet. The explicit attribute tells those from widgets hidden by a call, and one such
    // widget on the way up to the frame is enough to say no.
    for (const QWidget* w = widget; w && w != frame; w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    return true;
}

// A route is tested before its children and the lists are walked in order, so with duplicate names
// the first one found this way is used. Unnamed routes are skipped, so an empty name finds
// nothing.
const RouteDef* findNamed(const QList<RouteDef>& routes, const QString& name)
{
    for (const RouteDef& route : routes) {
        if (!route.name.isEmpty() && route.name == name)
            return &route;
        if (const RouteDef* inner = findNamed(route.children, name))
            return inner;
    }
    return nullptr;
}

} // namespace

RouteMatch matchRoute(const QList<RouteDef>& routes, const QString& path)
{
    RouteMatch match;
    if (!matchInto(routes, pathSegments(path), match))
        return {};
    return match;
}

// ---- views of failed navigations -----------------------------------------------------------

namespace {

// Stands in for a page when redirects fail or no route matches. It is framed and stacked like an
// ordinary page, so going back from it works the same way, and its button offers a way out when
// nothing lies below.
class RouteErrorView : public QWidget {
public:
    RouteErrorView(const QString& title, const QString& location, Router* router, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("routeErrorView"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        column->addStretch(1);
        auto* head = new QLabel(title, this);
        head->setObjectName(QStringLiteral("routeErrorTitle"));
        head->setFont(appFont(18, QFont::DemiBold));
        head->setProperty("fg", "text");
        head->setAlignment(Qt::AlignCenter);
        auto* where = new QLabel(location, this);
        where->setObjectName(QStringLiteral("routeErrorLocation"));
        where->setFont(appFont(13));
        where->setProperty("fg", "text2");
        where->setAlignment(Qt::AlignCenter);
        where->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* home = new QPushButton(QStringLiteral("返回首页"), this);
        home->setObjectName(QStringLiteral("routeErrorHome"));
        home->setProperty("variant", "outlined");
        QPointer<Router> target(router);
        // go() may take down the entry that holds this very button. removeEntry() deletes with
        // deleteLater, so the button outlives its own handler.
        connect(home, &QPushButton::clicked, this, [target] {
            if (target)
                target->go(QStringLiteral("/home"));
        });
        column->addWidget(head);
        column->addSpacing(8);
        column->addWidget(where);
        column->addSpacing(20);
        column->addWidget(home, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppColors::bg());
    }
};

// The first call decides the outcome and later ones do nothing, so an entry may be settled on
// several paths. Overlay entries have no slot, hence the null check. Without a waiter the value
// just stays in the slot, and a coroutine that awaits it afterwards goes on without suspending.
void settle(const std::shared_ptr<router_detail::ResultSlot>& slot, std::optional<QVariant> value)
{
    if (!slot || slot->done)
        return;
    slot->done = true;
    slot->value = std::move(value);
    if (auto h = std::exchange(slot->waiter, nullptr)) {
        // From the event loop, never from inside the handler that popped.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
}

} // namespace

namespace router_detail {

// Not an aggregate on purpose: GCC 12 destroys an aggregate temporary built inside a co_await
// expression twice, which would release the slot once too often. Named namespace: a coroutine
// frame holds it (GCC's -Wsubobject-linkage in a batch).
struct SlotAwaiter {
    explicit SlotAwaiter(std::shared_ptr<ResultSlot> s) : slot(std::move(s)) {}
    std::shared_ptr<ResultSlot> slot;
    bool await_ready() const noexcept { return slot->done; }
    // The slot has room for one handle, so one coroutine at most may wait on it. The shared
    // pointer in the awaiter keeps the slot alive after its entry has left the stack.
    void await_suspend(std::coroutine_handle<> h) noexcept { slot->waiter = h; }
    std::optional<QVariant> await_resume() const { return slot->value; }
};

} // namespace router_detail

// ---- Router ---------------------------------------------------------------------------------

Router::Router(RouterOptions options, QWidget* parent) : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("router"));
    setFocusPolicy(Qt::ClickFocus);
    // The first page is built during construction, so the options must be complete by now. Callers
    // connect too late for this first locationChanged and have to read location() instead.
    go(m_options.initialLocation);
}

Router::~Router()
{
    // Otherwise the host would go on presenting dialogs through a router that is gone.
    if (m_entryHost && m_entryHostAlive)
        m_entryHost->setEntryPresenter(nullptr);
    // A closed dialog awaiting its deleteLater dies with the router; its signals must not
    // reach the router's entries, which are gone by then.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (dynamic_cast<StackEntry*>(child))
            child->disconnect(this);
    // Coroutines still waiting get no value. They resume from the event loop, after this
    // destructor, and so must not count on the router still being there.
    for (auto& entry : m_entries)
        settle(entry.result, std::nullopt);
}

void Router::takeOverOverlays(EntryHost* host)
{
    m_entryHost = host;
    m_entryHostAlive = dynamic_cast<QObject*>(host);
    if (m_entryHost)
        m_entryHost->setEntryPresenter(this);
}

// Follows redirects until the callback names no other location. The callback gets the path without
// its query, but its answer is compared with the full text: for "/home?tab=1" an answer of "/home"
// is a redirect. Sign-in state is read anew each round. On failure the result carries an error
// title next to the location, and callers test that title to tell the two cases apart.
Router::Resolution Router::resolve(const QString& location) const
{
    QString current = location;
    QStringList seen{current};
    for (int redirects = 0;;) {
        std::optional<QString> target;
        try {
            const SignInSnapshot signIn = m_options.signIn ? m_options.signIn() : SignInSnapshot{};
            if (m_options.redirect)
                target = m_options.redirect(signIn, parseLocation(current).path, m_options.roleGuard);
        } catch (...) {
            reportUiError(std::current_exception());
            return {current, QStringLiteral("页面跳转出错")};
        }
        if (!target || *target == current)
            return {current, {}};
        // A loop is caught as soon as a location repeats: "/a" to "/b" to "/a" fails on the second
        // redirect. The limit stops chains that keep naming new places; with a limit of 5 the
        // fifth redirect is followed and the sixth fails.
        if (seen.contains(*target) || ++redirects > m_options.redirectLimit) {
            qWarning().noquote() << "[Router] too many redirects:" << seen.join(QStringLiteral(" -> "));
            return {*target, QStringLiteral("页面跳转出错")};
        }
        seen << *target;
        current = *target;
    }
}

std::optional<QString> Router::resolveLocation(const QString& location) const
{
    const Resolution r = resolve(location);
    if (!r.failure.isEmpty())
        return std::nullopt;
    return r.location;
}

QWidget* Router::frameAround(QWidget* page, const QString& location)
{
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("routeEntry"));
    frame->setProperty("location", location);
    frame->setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The frame takes over the page, so deleting the frame deletes both. The page has to stay the
    // layout's first item, because currentPage() reads it from there.
    page->setParent(frame);
    layout->addWidget(page);
    // The router has no layout for its entries, so geometry is set by hand here, in restack() and
    // on resize.
    frame->setGeometry(rect());
    return frame;
}

PageContext Router::contextFor(const QString& location, const RouteMatch& match, const QVariant& extra)
{
    const ParsedLocation parsed = parseLocation(location);
    PageContext ctx;
    ctx.store = m_options.store;
    ctx.router = this;
    ctx.location = location;
    ctx.path = parsed.path;
    ctx.params = match.params;
    ctx.query = parsed.query;
    ctx.extra = extra;
    return ctx;
}

// Builds the leaf first and then wraps it from the inside out. For the chain outer, inner, page
// with `from` 0, i starts at 3 - 2 = 1, so inner wraps the page and outer wraps inner. Routes
// without a shell builder are passed over. A null widget ends the wrapping and is returned, and
// the callers put a CrashView in its place.
QWidget* Router::buildChain(const RouteMatch& match, qsizetype from, const PageContext& ctx)
{
    QWidget* page = match.leaf()->build(ctx);
    for (qsizetype i = match.chain.size() - 2; i >= from && page; --i) {
        if (const auto& shell = match.chain[i]->shell) {
            QWidget* child = page;
            try {
                page = shell(ctx, child);
            } catch (...) {
                // The shell did not deliver a widget to own the page, so it is deleted here. A
                // shell that throws must therefore leave the page it was given alive.
                delete child;
                throw;
            }
        }
    }
    return page;
}

QWidget* Router::buildBranchPage(const RouteDef& branch, const QString& location, const QVariant& extra)
{
    // Matches again from the branch downwards, so chain[0] is the branch and the shells outside it
    // are not built a second time. Failures become a widget here, so a broken page leaves the
    // shell and its other branches usable, and show() gets a widget to add in each case.
    RouteMatch match;
    if (!matchOne(branch, pathSegments(parseLocation(location).path), match))
        return new RouteErrorView(QStringLiteral("页面不存在"), location, this);
    QWidget* page = nullptr;
    try {
        page = buildChain(match, 0, contextFor(location, match, extra));
    } catch (...) {
        reportUiError(std::current_exception());
        return new CrashView;
    }
    if (!page) {
        qWarning().noquote() << "[Router] no page built for" << location;
        page = new CrashView;
    }
    return page;
}

void Router::buildEntry(Entry& entry, const Resolution& target, const QVariant& extra)
{
    QWidget* page = nullptr;
    if (!target.failure.isEmpty()) {
        page = new RouteErrorView(target.failure, target.location, this);
    } else {
        const RouteMatch match = matchRoute(m_options.routes, parseLocation(target.location).path);
        if (!match.found()) {
            page = new RouteErrorView(QStringLiteral("页面不存在"), target.location, this);
        } else {
            const PageContext ctx = contextFor(target.location, match, extra);
            qsizetype shellAt = -1;
            // Stops at the outermost branch shell: routes above it are wrapped around it further
            // down, routes below it are left to buildBranchPage().
            for (qsizetype i = 0; i < match.chain.size() && shellAt < 0; ++i)
                if (match.chain[i]->branchShellBuilder)
                    shellAt = i;
            bool crashed = false;
            try {
                if (shellAt < 0) {
                    page = buildChain(match, 0, ctx);
                } else {
                    // The shown branch goes into the navigation first; the frame around it is
                    // built once, and the shells outside it wrap that frame.
                    const RouteDef* shell = match.chain[shellAt];
                    auto* navigation = new BranchNavigation(this, shell);
                    entry.branches = navigation;
                    const int index = branchIndexIn(match, shell);
                    // Comes before the shell builder, so that the builder already finds the
                    // current branch and its page in place. show() calls the lambda before it
                    // returns, which is why capturing locals by reference works.
                    navigation->show(index, target.location, [&] {
                        return buildBranchPage(shell->children[index], target.location, extra);
                    });
                    page = shell->branchShellBuilder(ctx, navigation);
                    // With the chain outer, shell, branch, page and shellAt 1, just outer is left
                    // to wrap the shell's frame.
                    for (qsizetype i = shellAt - 1; i >= 0 && page; --i) {
                        if (const auto& outer = match.chain[i]->shell) {
                            QWidget* child = page;
                            try {
                                page = outer(ctx, child);
                            } catch (...) {
                                delete child;
                                throw;
                            }
                        }
                    }
                }
            } catch (...) {
                reportUiError(std::current_exception());
                // Keeps the "no page built" warning for builders that returned null; an exception
                // has been reported already.
                crashed = true;
                page = nullptr;
            }
            if (!page) {
                if (!crashed)
                    qWarning().noquote() << "[Router] no page built for" << target.location;
                // The navigation was made before the failure and has no parent yet. Deleting it
                // also frees its stack if that was not put into a frame, and `entry.branches` then
                // reads null, so the setParent below is skipped.
                delete entry.branches.data();
                page = new CrashView;
            }
        }
    }
    entry.widget = frameAround(page, target.location);
    // From here on the navigation lives and dies with the entry's frame.
    if (entry.branches)
        entry.branches->setParent(entry.widget);
}

void Router::go(const QString& location)
{
    const Resolution target = resolve(location);
    if (!switchBranchInPlace(target, true, {}))
        replaceStack(target);
}

qsizetype Router::topPageIndex() const
{
    // Ready-made pages count as pages here, so one lying on top of a branch shell keeps the shell
    // from being switched underneath it.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        if (!m_entries[i].overlay)
            return i;
    return -1;
}

// Applies when the topmost page is a branch shell and the target matches inside that same shell.
// The shell's widgets and the pages of its other branches then survive the navigation. On false
// nothing has been changed, and the caller goes on to build an entry of its own.
bool Router::switchBranchInPlace(const Resolution& target, bool replacing, const QVariant& extra)
{
    if (!target.failure.isEmpty())
        return false;
    const qsizetype at = topPageIndex();
    if (at < 0)
        return false;
    BranchNavigation* navigation = m_entries[at].branches;
    if (!navigation)
        return false;
    const RouteMatch match = matchRoute(m_options.routes, parseLocation(target.location).path);
    const int index = branchIndexIn(match, navigation->shellRoute());
    if (index < 0)
        return false;
    // Dialogs above the shell belong to the branch shown so far: they close. go() also drops
    // the pages below, as it replaces the stack.
    for (qsizetype i = m_entries.size() - 1; i > at; --i)
        removeEntry(i, std::nullopt, false);
    // Works downwards, so the remaining indexes stay right. From the stack A, shell, dialog with
    // `at` 1, the dialog goes first and then A at 0. When not replacing, A stays. Either way the
    // shell ends up last, which the next assignment relies on.
    if (replacing)
        for (qsizetype i = at - 1; i >= 0; --i)
            removeEntry(i, std::nullopt, false);
    m_entries.last().location = target.location;
    const RouteDef& branch = navigation->shellRoute()->children[index];
    navigation->show(index, target.location, [&] { return buildBranchPage(branch, target.location, extra); });
    restack();
    announce();
    return true;
}

void Router::switchBranch(BranchNavigation* navigation, int index)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_entries.size() && at < 0; ++i)
        if (m_entries[i].branches == navigation)
            at = i;
    if (at < 0)
        return;
    // Returns to where the branch was left, or to its first route's pattern before any visit. The
    // location is resolved again because access may have changed since then; if it now leads
    // elsewhere or fails, the whole stack is replaced.
    const QString wanted = navigation->branchLocation(index);
    const Resolution target = resolve(wanted);
    if (!target.failure.isEmpty() || target.location != wanted) {
        replaceStack(target);
        return;
    }
    m_entries[at].location = target.location;
    const RouteDef& branch = navigation->shellRoute()->children[index];
    navigation->show(index, target.location, [&] { return buildBranchPage(branch, target.location, {}); });
    announce();
}

void Router::replaceStack(const Resolution& target)
{
    // Each removal settles its waiter with no value and skips the update, so no half-emptied stack
    // is shown or announced. The new page is built after this, while location() is still empty; a
    // builder should use its PageContext instead.
    while (!m_entries.isEmpty())
        removeEntry(m_entries.size() - 1, std::nullopt, false);
    Entry entry;
    entry.location = target.location;
    entry.result = std::make_shared<router_detail::ResultSlot>();
    buildEntry(entry, target, {});
    m_entries.append(entry);
    restack();
    announce();
}

// Returns a slot in each case, so callers can await it unchecked. When the push ends as a redirect
// or a branch switch, the slot is already settled and the wait is over at once. A failed resolve
// is no redirect: it is stacked as an error page, and back leads to where the user was.
std::shared_ptr<router_detail::ResultSlot> Router::pushEntry(const QString& location, QVariant extra)
{
    const Resolution target = resolve(location);
    if (target.location != location && target.failure.isEmpty()) {
        // Sent elsewhere (signed out, not allowed): that replaces the stack rather than
        // stacking a second sign-in or home page.
        replaceStack(target);
        auto none = std::make_shared<router_detail::ResultSlot>();
        settle(none, std::nullopt);
        return none;
    }
    if (switchBranchInPlace(target, false, extra)) {
        // No entry was stacked: nothing will pop with a value.
        auto none = std::make_shared<router_detail::ResultSlot>();
        settle(none, std::nullopt);
        return none;
    }
    // Has to come before the append, as it writes into the entry that is last at that moment.
    rememberFocus();
    Entry entry;
    entry.location = target.location;
    entry.result = std::make_shared<router_detail::ResultSlot>();
    buildEntry(entry, target, extra);
    m_entries.append(entry);
    restack();
    announce();
    // The local copy still holds the slot even if a locationChanged handler has already removed
    // the page.
    return entry.result;
}

void Router::push(const QString& location, QVariant extra) { pushEntry(location, std::move(extra)); }

QCoro::Task<std::optional<QVariant>> Router::pushForResult(QString location, QVariant extra)
{
    // The location and extra are taken by value because they must live in the coroutine's frame. A
    // push answered by a redirect gives the same empty result as a page closed without a value.
    auto slot = pushEntry(location, std::move(extra));
    co_return co_await router_detail::SlotAwaiter{slot};
}

QCoro::Task<std::optional<QVariant>> Router::pushPageForResult(QWidget* page)
{
    auto slot = std::make_shared<router_detail::ResultSlot>();
    if (!page) {
        settle(slot, std::nullopt);
    } else {
        rememberFocus();
        Entry entry;
        // Marks a page without a location: location() and pageLocations() pass over it, so the
        // reported location stays that of the page below and no announce() is needed.
        entry.builtPage = true;
        entry.result = slot;
        entry.widget = frameAround(page, {});
        m_entries.append(entry);
        restack();
    }
    co_return co_await router_detail::SlotAwaiter{slot};
}

// The bottom entry cannot be popped. Overlays count as entries, so a dialog over a single page
// can.
bool Router::canPop() const { return m_entries.size() > 1; }

// Asks the handlers in the shown page first and pops if none claims the step. An overlay on top
// goes straight to pop(), so the page beneath it is not asked. False means nothing was done, and
// the event handlers then pass the key or click on.
bool Router::back()
{
    if (m_entries.isEmpty())
        return false;
    if (m_entries.last().overlay)
        return pop();
    if (QWidget* frame = m_entries.last().widget) {
        // The deepest shown handler first: the page before the frame around it.
        QList<std::pair<int, QPointer<QWidget>>> asked;
        for (QWidget* w : frame->findChildren<QWidget*>()) {
            // Branches that are not shown keep their widgets under the same frame, and their
            // handlers must not answer for the visible one.
            if (!dynamic_cast<BackHandler*>(w) || !shownWithin(w, frame))
                continue;
            int depth = 0;
            for (const QWidget* p = w; p && p != frame; p = p->parentWidget())
                ++depth;
            // Held as a QPointer because a handler may delete widgets that are still waiting to be
            // asked.
            asked.append({depth, w});
        }
        // A shell at depth 1 comes after its page at depth 3; handlers at equal depth keep the
        // order findChildren gave them.
        std::stable_sort(asked.begin(), asked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [depth, w] : asked) {
            // An earlier handler may have changed the stack without claiming the back.
            if (!w || !holds(w))
                continue;
            if (auto* handler = dynamic_cast<BackHandler*>(w.data()); handler && handler->handleBack())
                return true;
        }
    }
    return pop();
}

bool Router::pop(QVariant result)
{
    if (!canPop())
        return false;
    const Entry& top = m_entries.last();
    if (top.overlay) {
        if (auto* entry = dynamic_cast<StackEntry*>(top.widget.data())) {
            // finish() and dismiss() can run overlayClosed(), which takes the entry out and leaves
            // `top` dangling. The pointer is copied beforehand and afterwards serves just for
            // comparison.
            QWidget* const shown = top.widget.data();
            // blocksBack() holds up a plain back but not a pop that carries a result.
            if (!result.isValid() && entry->blocksBack())
                return false;
            if (result.isValid())
                entry->finish(result);
            else
                entry->dismiss(); // closed() removes it
            // Still on top means that closing did not remove the entry, so it is done here.
            if (!m_entries.isEmpty() && m_entries.last().widget == shown)
                removeEntry(m_entries.size() - 1, std::nullopt);
            return true;
        }
    }
    // An invalid QVariant stands for "no result", so the waiter gets none and not an empty value.
    removeEntry(m_entries.size() - 1, result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
    return true;
}

void Router::removeEntry(qsizetype index, std::optional<QVariant> result, bool update)
{
    // Taken out before anything else runs: dismissing an overlay can call overlayClosed(), which
    // then no longer finds the entry and cannot remove it twice. The index must be in range.
    Entry entry = m_entries.takeAt(index);
    settle(entry.result, std::move(result));
    if (QWidget* w = entry.widget) {
        if (entry.overlay) {
            if (auto* overlay = dynamic_cast<StackEntry*>(w); overlay && !overlay->isClosed())
                overlay->dismiss();
        }
        w->hide();
        // The removal may have been started by a handler inside this very widget, so it is hidden
        // now and deleted from the event loop.
        w->deleteLater();
    }
    if (update) {
        // Callers that remove several entries pass false and update once at the end, so focus and
        // location do not jump through the states between.
        restack();
        announce();
    }
}

void Router::overlayClosed(QWidget* widget)
{
    // Searched by widget, because positions may have shifted since the overlay was presented. One
    // already removed is not found, and nothing happens.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].widget == widget) {
            removeEntry(i, std::nullopt);
            return;
        }
    }
}

void Router::present(StackEntry* stacked)
{
    QWidget* entry = stacked->entryWidget();
    rememberFocus();
    Entry e;
    e.overlay = true;
    // Takes the page's location; location() skips overlays, so opening one announces nothing.
    e.location = location();
    e.widget = entry;
    entry->setParent(this);
    entry->setGeometry(rect());
    stacked->whenClosed(this, [this, entry] { overlayClosed(entry); });
    // Covers an overlay deleted without closing first. The QPointer already reads null when
    // destroyed is emitted, so the entry is recognised by its missing widget. After a normal close
    // the entry is gone and the loop finds nothing.
    connect(entry, &QObject::destroyed, this, [this, entry] {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].overlay && !m_entries[i].widget) {
                m_entries.removeAt(i);
                restack();
                return;
            }
        }
        Q_UNUSED(entry);
    });
    m_entries.append(e);
    restack();
}

QList<StackEntry*> Router::presentedEntries() const
{
    QList<StackEntry*> list;
    for (const Entry& e : m_entries)
        if (e.overlay)
            if (auto* overlay = dynamic_cast<StackEntry*>(e.widget.data()); overlay && !overlay->isClosed())
                list << overlay;
    return list;
}

namespace {
constexpr char kStartsWithFocus[] = "vardeloStartsWithFocus";
}

// Just leaves a mark. restack() looks for it when a page comes to the top and neither the current
// nor a remembered focus lies in it; of several marked controls, the first shown and enabled one
// gets the keys.
void setStartsWithFocus(QWidget* control)
{
    control->setProperty(kStartsWithFocus, true);
}

void Router::focusTopEntry()
{
    QWidget* top = nullptr;
    for (qsizetype i = m_entries.size() - 1; i >= 0 && !top; --i)
        top = m_entries[i].widget;
    if (!top)
        return;
    if (auto* overlay = dynamic_cast<StackEntry*>(top)) {
        overlay->takeFocus();
        return;
    }
    // The page's first control, as Tab would reach it from the top; a scrolling panel is no
    // control (a screen reader would name nothing), the page itself says its title.
    QWidget* start = window();
    // The focus chain is a ring through the whole window, so the walk ends on coming back to its
    // start, and controls outside the top entry have to be filtered out. A control with a focus
    // proxy is skipped since it would hand the focus to another widget.
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (top->isAncestorOf(w) && w->isVisible() && w->isEnabled() && !w->focusProxy()
            && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractScrollArea*>(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (const auto* title = top->findChild<QLabel*>(QStringLiteral("appBarTitle")); title && !title->text().isEmpty())
        top->setAccessibleName(title->text());
    else if (top->accessibleName().isEmpty())
        top->setAccessibleName(QStringLiteral("当前页面"));
    top->setFocus(Qt::OtherFocusReason);
}

void Router::rememberFocus()
{
    if (m_entries.isEmpty())
        return;
    Entry& top = m_entries.last();
    // Focus outside the top entry is not recorded, and an earlier remembered control then stays as
    // it was.
    QWidget* focused = QApplication::focusWidget();
    if (focused && top.widget && top.widget->isAncestorOf(focused))
        top.returnFocus = focused;
}

// Brings the widgets in line with m_entries and then places the focus. Whatever changes the stack
// calls this after the change.
void Router::restack()
{
    qsizetype topPage = -1;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (!m_entries[i].overlay) {
            topPage = i;
            break;
        }
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        QPointer<QWidget> w = m_entries[i].widget;
        if (!w)
            continue;
        // With the stack A, dialog 1, B, dialog 2 the topmost page is at 2: A and dialog 1 are
        // hidden, B and dialog 2 shown. Without any page topPage stays -1 and each overlay is
        // shown. Raising from low to high index makes the screen order follow the stack.
        const bool visible = i >= topPage;
        if (visible) {
            w->setGeometry(rect());
            w->show();
            // show() can run code that deletes the widget, so the pointer is tested again.
            if (w)
                w->raise();
        } else {
            w->hide();
        }
    }
    // Showing an entry may change the stack under this loop (a view that closes itself as it
    // is shown): the top is taken once the stack has settled.
    const Entry* top = nullptr;
    for (qsizetype i = m_entries.size() - 1; i >= 0 && !top; --i)
        if (m_entries[i].widget)
            top = &m_entries[i];
    if (!top)
        return;
    // Keys go to the top entry: back to the control that opened what lay above it, else into
    // its panel for a dialog, else onto the page.
    QWidget* focusTarget = top->widget;
    QWidget* focused = QApplication::focusWidget();
    // Focus already inside the top entry stays put, so a restack does not pull the user out of a
    // field.
    if (focused && (focused == focusTarget || focusTarget->isAncestorOf(focused)))
        return;
    // The remembered control may have been hidden, disabled or moved since; then the choices below
    // decide.
    if (QWidget* back = top->returnFocus;
        back && focusTarget->isAncestorOf(back) && back->isVisible() && back->isEnabled()) {
        back->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (auto* overlay = dynamic_cast<StackEntry*>(focusTarget)) {
        overlay->takeFocus();
        return;
    }
    // Also before the window is on screen: the control is then the one the window gives the keys
    // to as soon as it is active.
    for (QWidget* w : focusTarget->findChildren<QWidget*>()) {
        if (w->property(kStartsWithFocus).toBool() && w->isVisibleTo(focusTarget) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The page's frame takes the keys: a screen reader says the page's title there.
    if (const auto* title = focusTarget->findChild<QLabel*>(QStringLiteral("appBarTitle")); title && !title->text().isEmpty())
        focusTarget->setAccessibleName(title->text());
    else if (focusTarget->accessibleName().isEmpty())
        focusTarget->setAccessibleName(QStringLiteral("当前页面"));
    focusTarget->setFocus(Qt::OtherFocusReason);
}

void Router::announce()
{
    const QString now = location();
    if (now == m_lastAnnounced)
        return;
    // Stored before the signal, so a handler that navigates from it compares against the current
    // value and the same location is not announced twice.
    m_lastAnnounced = now;
    Q_EMIT locationChanged(now);
}

void Router::refresh()
{
    if (m_entries.isEmpty()) {
        go(m_options.initialLocation);
        return;
    }
    // Runs the redirects again for the current location, for instance after the sign-in state has
    // changed. If the answer is the same, the stack and the state of its pages stay untouched;
    // otherwise a new stack takes its place.
    const QString current = location();
    const Resolution target = resolve(current);
    if (target.location != current || !target.failure.isEmpty())
        replaceStack(target);
}

QString Router::location() const
{
    // Searches from the top for a page that has a location, passing over overlays and ready-made
    // pages.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (!it->overlay && !it->builtPage)
            return it->location;
    return {};
}

QStringList Router::pageLocations() const
{
    QStringList list;
    for (const Entry& e : m_entries)
        if (!e.overlay && !e.builtPage)
            list << e.location;
    return list;
}

int Router::pageCount() const
{
    // Includes ready-made pages, so this can be more than pageLocations() lists.
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const Entry& e) { return !e.overlay; }));
}

QWidget* Router::currentPage() const
{
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->overlay || !it->widget)
            continue;
        // The page is the first item of the layout made by frameAround(). For a shell route that
        // is the outermost shell, not the page inside it.
        if (QLayout* layout = it->widget->layout(); layout && layout->count() > 0)
            return layout->itemAt(0)->widget();
        return nullptr;
    }
    return nullptr;
}

BranchNavigation* Router::branchNavigation() const
{
    const qsizetype at = topPageIndex();
    return at < 0 ? nullptr : m_entries[at].branches.data();
}

// True also for widgets in hidden entries further down. A widget whose entry was removed but which
// still awaits deletion gives false, which is what back() needs when it checks its handlers.
bool Router::holds(const QWidget* widget) const
{
    if (!widget)
        return false;
    for (const Entry& e : m_entries)
        if (e.widget && (e.widget == widget || e.widget->isAncestorOf(widget)))
            return true;
    return false;
}

QString Router::namedLocation(const QString& name, const QHash<QString, QString>& params,
                              const QHash<QString, QString>& query) const
{
    const RouteDef* route = findNamed(m_options.routes, name);
    if (!route) {
        qWarning().noquote() << "[Router] no route named" << name;
        return {};
    }
    return fillPattern(route->pattern, params, query);
}

void Router::goNamed(const QString& name, const QHash<QString, QString>& params, const QHash<QString, QString>& query)
{
    const QString location = namedLocation(name, params, query);
    // An unknown name gives an empty location, and the stack is then left as it is.
    if (!location.isEmpty())
        go(location);
}

void Router::pushNamed(const QString& name, const QHash<QString, QString>& params,
                       const QHash<QString, QString>& query, QVariant extra)
{
    const QString location = namedLocation(name, params, query);
    if (!location.isEmpty())
        push(location, std::move(extra));
}

void Router::resizeEvent(QResizeEvent*)
{
    // Hidden entries are resized too, so they already fit when they come back to the top.
    for (const Entry& e : m_entries)
        if (e.widget)
            e.widget->setGeometry(rect());
}

void Router::keyPressEvent(QKeyEvent* event)
{
    // Dialogs take their own Esc; here it reaches the router from a page.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && back()) {
        event->accept();
        return;
    }
    // With one page and no handler claiming it, back() returns false and Esc gets the default
    // handling.
    QWidget::keyPressEvent(event);
}

void Router::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton && back()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// ---- branch navigation ----------------------------------------------------------------------

BranchNavigation::BranchNavigation(Router* router, const RouteDef* shell)
    : m_router(router), m_shell(shell), m_stack(new QStackedWidget)
{
    m_stack->setObjectName(QStringLiteral("branchStack"));
    const auto count = shell->children.size();
    // Pages and locations run parallel to the shell's children, by index. A null page means the
    // branch has not been visited yet or its page was deleted; its location starts as the first
    // pattern found in it.
    m_pages.resize(count);
    for (const RouteDef& branch : shell->children)
        m_locations << firstPattern(branch);
}

BranchNavigation::~BranchNavigation()
{
    // Not put in a frame (the frame failed to build): nothing else deletes it.
    if (m_stack && !m_stack->parent())
        delete m_stack.data();
}

QStackedWidget* BranchNavigation::stack() const { return m_stack; }

QWidget* BranchNavigation::branchPage(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index].data() : nullptr;
}

QString BranchNavigation::branchLocation(int index) const
{
    return index >= 0 && index < m_locations.size() ? m_locations[index] : QString();
}

void BranchNavigation::goBranch(int index)
{
    if (index < 0 || index >= branchCount()) {
        qWarning().noquote() << "[Router] no branch" << index;
        return;
    }
    // Choosing the branch already shown does nothing. Other choices go through the router and not
    // straight to show(), so redirects are checked and the entry's location is updated.
    if (index == m_current || !m_router)
        return;
    m_router->switchBranch(this, index);
}

void BranchNavigation::show(int index, const QString& location, const std::function<QWidget*()>& build)
{
    if (index < 0 || index >= branchCount() || !m_stack)
        return;
    // Recorded before the early return below, so a new location within the current branch is
    // remembered as well.
    m_locations[index] = location;
    // Built on the first visit and kept, so a page's state survives switching away and back. With
    // a page in place, `build` is not called and a later location is just recorded.
    if (!m_pages[index]) {
        QWidget* page = build();
        m_pages[index] = page;
        m_stack->addWidget(page);
    }
    if (index == m_current)
        return;
    m_current = index;
    // Adding a page does not bring it to the front unless the stack was empty. The signal follows
    // the switch, so listeners already find the new index and page.
    m_stack->setCurrentWidget(m_pages[index]);
    Q_EMIT currentIndexChanged(index);
}

#include "moc_router.cpp"
