/*
 * Shows a stack of pages and dialogs inside one widget and navigates by location string. A
 * location first goes through resolve() for redirects, then buildFrame() matches it to a route and
 * wraps the built page in a frame; go() replaces the stack with it, push() lays it on top, pop()
 * takes the top off. A pushed page carries a result slot that is settled when its entry is
 * removed, which wakes the coroutine waiting for it. After a change restack() derives visibility,
 * order and focus from the stack, and announce() reports the location if it differs from the last
 * one reported.
 */
#include "config/router.h"

#include "config/app_theme.h"
#include "config/color_constants.h"
#include "config/routes.h"
#include "core/app_error.h"
#include "core/crash_view.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

// A guarded pointer: it turns null by itself when the router is destroyed.
QPointer<Router> globalRouter;

// ---- page context ---------------------------------------------------------------------------

qint64 PageContext::intParam(const QString& name) const
{
    // A missing parameter reads as empty text, which fails the pattern and throws just like a
    // malformed one.
    const QString text = params.value(name);
    bool ok = false;
    qint64 value = 0;
    // Decimal digits with an optional sign, nothing else (no spaces, no hex).
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    // "+7" and "-12" pass. A number too large for 64 bits passes the pattern as well, but
    // toLongLong() then clears ok, so it throws too.
    if (whole.match(text).hasMatch())
        value = text.toLongLong(&ok);
    if (!ok)
        throw FormatError(QStringLiteral("路径参数 %1 不是整数: %2").arg(name, text));
    return value;
}

std::optional<QString> PageContext::queryParam(const QString& name) const
{
    // A key that is present with an empty value gives an empty string, not nullopt; queryOr()
    // likewise uses its fallback only when the key is absent.
    const auto it = query.constFind(name);
    if (it == query.constEnd())
        return std::nullopt;
    return *it;
}

QString PageContext::queryOr(const QString& name, const QString& fallback) const
{
    return query.value(name, fallback);
}

// Only the exact text "1" counts as set; "true" or an absent key gives false.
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

// A shell route has no pattern of its own: it is reached only through its children and wraps the
// page one of them builds.
RouteDef RouteDef::shellRoute(ShellBuilder shell, QList<RouteDef> children)
{
    RouteDef r;
    r.shell = std::move(shell);
    r.children = std::move(children);
    return r;
}

namespace {

// Depth first, and the first match in list order wins, so a specific pattern must stand before a
// general one that also fits. The chain runs from the outermost shell to the leaf and points into
// the route list, which must therefore outlive the match.
bool matchInto(const QList<RouteDef>& routes, const QStringList& segments, RouteMatch& match)
{
    for (const RouteDef& route : routes) {
        if (!route.children.isEmpty()) {
            match.chain.append(&route);
            if (matchInto(route.children, segments, match))
                return true;
            // Back out of a shell none of whose children matched; left in the chain, it would wrap
            // a page that belongs to another branch.
            match.chain.removeLast();
        } else if (!route.pattern.isEmpty() && matchPattern(route.pattern, segments, match.params)) {
            match.chain.append(&route);
            return true;
        }
    }
    return false;
}

// Searches the tree depth first, so the first of two routes with the same name is found. Unnamed
// routes are skipped even when the name asked for is empty.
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
    // A failed search returns a fresh match, so nothing written during the attempts reaches the
    // caller.
    if (!matchInto(routes, pathSegments(path), match))
        return {};
    return match;
}

// ---- views of failed navigations -----------------------------------------------------------

namespace {

// Stands in for a page when redirects fail or no route fits. Its button calls go(), which drops
// the whole stack, including the entry this view sits in.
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
        // The click removes the entry holding this button while its handler still runs;
        // removeEntry() deletes widgets with deleteLater(), so the button outlives the handler.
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

// Gives a slot its outcome once: the first call wins and later ones do nothing. A null slot is
// accepted because dialog entries carry none.
void settle(const std::shared_ptr<router_detail::ResultSlot>& slot, std::optional<QVariant> value)
{
    if (!slot || slot->done)
        return;
    slot->done = true;
    slot->value = std::move(value);
    // The handle is taken out of the slot before it is used, so a coroutine can be resumed only
    // once.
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
    // Shared with the stack entry, so the value can still be read after the entry has been
    // removed.
    std::shared_ptr<ResultSlot> slot;
    // A slot settled before the wait begins, as for a redirected push or a null page, continues at
    // once without suspending.
    bool await_ready() const noexcept { return slot->done; }
    // There is room for one waiter per slot; a second one would overwrite the first, which would
    // then never resume.
    void await_suspend(std::coroutine_handle<> h) noexcept { slot->waiter = h; }
    std::optional<QVariant> await_resume() const { return slot->value; }
};

} // namespace router_detail

// ---- Router ---------------------------------------------------------------------------------

Router::Router(RouterOptions options, QWidget* parent) : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("router"));
    setFocusPolicy(Qt::ClickFocus);
    // The first page is built inside the constructor, so routes, store and sign-in callback must
    // be ready in the options by then. Nobody can be connected to locationChanged yet; callers
    // read location() instead.
    go(m_options.initialLocation);
}

Router::~Router()
{
    if (m_overlayHost)
        m_overlayHost->setEntryPresenter(nullptr);
    // A closed dialog awaiting its deleteLater dies with the router; its signals must not
    // reach the router's entries, which are gone by then.
    for (OverlayEntry* entry : findChildren<OverlayEntry*>(Qt::FindDirectChildrenOnly))
        entry->disconnect(this);
    // Coroutines still waiting for a page get "no value" instead of staying suspended. Their
    // resumption is queued on the application object, so it does not need the router.
    for (auto& entry : m_entries)
        settle(entry.result, std::nullopt);
}

void Router::takeOverOverlays()
{
    m_overlayHost = OverlayHost::of(this);
    m_overlayHost->setEntryPresenter(this);
}

// Follows redirects until a location has none or points to itself. If "/a" leads to "/b" and "/b"
// stays, the result is "/b" with an empty failure. A non-empty failure is the title of the error
// view.
Router::Resolution Router::resolve(const QString& location) const
{
    QString current = location;
    QStringList seen{current};
    for (int redirects = 0;;) {
        std::optional<QString> target;
        try {
            // The sign-in state is read again on each round; without a callback a default snapshot
            // is used.
            const SignInSnapshot signIn = m_options.signIn ? m_options.signIn() : SignInSnapshot{};
            target = appRedirect(signIn, parseLocation(current).path, m_options.roleGuard);
        } catch (...) {
            // An exception becomes an error view for the current location instead of escaping into
            // the caller of go() or push().
            reportUiError(std::current_exception());
            return {current, QStringLiteral("页面跳转出错")};
        }
        if (!target || *target == current)
            return {current, {}};
        // Two stops: a repeat such as "/a" to "/b" to "/a" fails as soon as "/a" returns, and the
        // counter ends long chains without repeats. With a limit of 5, the sixth redirect fails.
        if (seen.contains(*target) || ++redirects > m_options.redirectLimit) {
            qWarning().noquote() << "[Router] too many redirects:" << seen.join(QStringLiteral(" -> "));
            return {*target, QStringLiteral("页面跳转出错")};
        }
        seen << *target;
        current = *target;
    }
}

// Only asks where a location would lead, without touching the stack; nullopt means that the
// redirects failed.
std::optional<QString> Router::resolveLocation(const QString& location) const
{
    const Resolution r = resolve(location);
    if (!r.failure.isEmpty())
        return std::nullopt;
    return r.location;
}

// Stack entries are frames rather than bare pages. currentPage() relies on the page being the
// first item of the frame's layout.
QWidget* Router::frameAround(QWidget* page, const QString& location)
{
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("routeEntry"));
    frame->setProperty("location", location);
    frame->setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The frame becomes the page's parent, so deleting the frame deletes the page.
    page->setParent(frame);
    layout->addWidget(page);
    frame->setGeometry(rect());
    return frame;
}

// Gives back a frame in each case: a failed redirect or unknown path gets an error view, and a
// builder that throws or returns null gets a CrashView. The stack therefore needs no special case
// for failures.
QWidget* Router::buildFrame(const Resolution& target, const QVariant& extra)
{
    QWidget* page = nullptr;
    if (!target.failure.isEmpty()) {
        page = new RouteErrorView(target.failure, target.location, this);
    } else {
        const ParsedLocation parsed = parseLocation(target.location);
        const RouteMatch match = matchRoute(m_options.routes, parsed.path);
        if (!match.found()) {
            page = new RouteErrorView(QStringLiteral("页面不存在"), target.location, this);
        } else {
            PageContext ctx;
            ctx.store = m_options.store;
            ctx.router = this;
            ctx.location = target.location;
            ctx.path = parsed.path;
            ctx.params = match.params;
            ctx.query = parsed.query;
            ctx.extra = extra;
            try {
                page = match.leaf()->build(ctx);
                // Shells wrap from the inside out. For the chain outer, inner, leaf the index
                // starts at 1: inner takes the leaf's page, then outer takes the result.
                for (qsizetype i = match.chain.size() - 2; i >= 0; --i) {
                    if (const auto& shell = match.chain[i]->shell) {
                        QWidget* child = page;
                        try {
                            page = shell(ctx, child);
                        } catch (...) {
                            // The page that was to be wrapped is deleted here, before the outer
                            // handler puts a CrashView in its place.
                            delete child;
                            throw;
                        }
                    }
                }
            } catch (...) {
                reportUiError(std::current_exception());
                page = new CrashView;
            }
            if (!page) {
                qWarning().noquote() << "[Router] no page built for" << target.location;
                page = new CrashView;
            }
        }
    }
    return frameAround(page, target.location);
}

void Router::go(const QString& location) { replaceStack(resolve(location)); }

// Old entries go before the new page is built, so a page builder sees an empty stack: location()
// is empty and canPop() is false at that point. Waiters of the removed pages get no value.
void Router::replaceStack(const Resolution& target)
{
    // From the top down and without updates; otherwise each removal would show and focus a page
    // that is about to go as well.
    while (!m_entries.isEmpty())
        removeEntry(m_entries.size() - 1, std::nullopt, false);
    Entry entry;
    entry.location = target.location;
    entry.result = std::make_shared<router_detail::ResultSlot>();
    entry.widget = buildFrame(target, {});
    m_entries.append(entry);
    restack();
    announce();
}

std::shared_ptr<router_detail::ResultSlot> Router::pushEntry(const QString& location, QVariant extra)
{
    const Resolution target = resolve(location);
    // A different location without a failure means a redirect. A failed one is stacked like a
    // normal page, so the user can go back from the error view.
    if (target.location != location && target.failure.isEmpty()) {
        // Sent elsewhere (signed out, not allowed): that replaces the stack rather than
        // stacking a second sign-in or home page.
        replaceStack(target);
        // An already settled slot lets pushForResult() finish with no value instead of waiting for
        // a page that was never pushed.
        auto none = std::make_shared<router_detail::ResultSlot>();
        settle(none, std::nullopt);
        return none;
    }
    // Must come before the new entry is appended, while the page that opened it is still the top.
    rememberFocus();
    Entry entry;
    entry.location = target.location;
    entry.result = std::make_shared<router_detail::ResultSlot>();
    entry.widget = buildFrame(target, extra);
    m_entries.append(entry);
    restack();
    announce();
    return entry.result;
}

void Router::push(const QString& location, QVariant extra) { pushEntry(location, std::move(extra)); }

// The arguments are taken by value because the coroutine outlives the call. QCoro tasks start at
// once, so the page is pushed during the call, not when the task is awaited. The result is nullopt
// if the page leaves without a value.
QCoro::Task<std::optional<QVariant>> Router::pushForResult(QString location, QVariant extra)
{
    auto slot = pushEntry(location, std::move(extra));
    co_return co_await router_detail::SlotAwaiter{slot};
}

// Stacks a ready-made widget that has no location. A null page finishes at once with nullopt.
QCoro::Task<std::optional<QVariant>> Router::pushPageForResult(QWidget* page)
{
    auto slot = std::make_shared<router_detail::ResultSlot>();
    if (!page) {
        settle(slot, std::nullopt);
    } else {
        rememberFocus();
        Entry entry;
        entry.builtPage = true;
        entry.result = slot;
        entry.widget = frameAround(page, {});
        m_entries.append(entry);
        // No announce() is needed: location() passes over such pages, so the reported location
        // stays the same.
        restack();
    }
    co_return co_await router_detail::SlotAwaiter{slot};
}

// The bottom entry cannot be popped, so there is something left to show. Dialogs count as entries
// here.
bool Router::canPop() const { return m_entries.size() > 1; }

// Returns false when nothing was taken off: at the last entry, or at a dialog that blocks going
// back.
bool Router::pop(QVariant result)
{
    if (!canPop())
        return false;
    const Entry& top = m_entries.last();
    if (top.overlay) {
        if (auto* entry = qobject_cast<OverlayEntry*>(top.widget.data())) {
            // Blocking applies only to a plain "back"; a call with a valid result closes the
            // dialog regardless.
            if (!result.isValid() && entry->blocksBack())
                return false;
            if (result.isValid())
                entry->finish(result);
            else
                entry->dismiss(); // closed() removes it
            // Normally overlayClosed() has removed the entry by now; this covers a dialog still on
            // top after being told to close.
            if (!m_entries.isEmpty() && m_entries.last().widget == entry)
                removeEntry(m_entries.size() - 1, std::nullopt);
            return true;
        }
    }
    removeEntry(m_entries.size() - 1, result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
    return true;
}

void Router::removeEntry(qsizetype index, std::optional<QVariant> result, bool update)
{
    // The entry leaves the list first. The closed() signal that dismiss() may send below then
    // finds nothing in overlayClosed(), and the entry is not removed twice.
    Entry entry = m_entries.takeAt(index);
    settle(entry.result, std::move(result));
    if (QWidget* w = entry.widget) {
        if (entry.overlay) {
            if (auto* overlay = qobject_cast<OverlayEntry*>(w); overlay && !overlay->isClosed())
                overlay->dismiss();
        }
        w->hide();
        // Deferred, since the removal may have been started by a handler inside this very widget.
        w->deleteLater();
    }
    if (update) {
        restack();
        announce();
    }
}

// Searches the whole stack, since a dialog may close while another lies above it. An entry that is
// already gone is ignored.
void Router::overlayClosed(QWidget* widget)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].widget == widget) {
            removeEntry(i, std::nullopt);
            return;
        }
    }
}

// Puts a dialog on the stack as an entry without a result slot. It takes over the location of the
// page below, so opening it announces nothing.
void Router::present(OverlayEntry* entry)
{
    rememberFocus();
    Entry e;
    e.overlay = true;
    e.location = location();
    e.widget = entry;
    entry->setParent(this);
    entry->setGeometry(rect());
    connect(entry, &OverlayEntry::closed, this, [this, entry] { overlayClosed(entry); });
    // For a dialog deleted without closed(). Guarded pointers are already null when destroyed() is
    // sent, so the entry is recognised by its empty widget and not by comparing addresses.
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

// From bottom to top, leaving out dialogs that are closed but not yet removed.
QList<OverlayEntry*> Router::presentedEntries() const
{
    QList<OverlayEntry*> list;
    for (const Entry& e : m_entries)
        if (e.overlay)
            if (auto* overlay = qobject_cast<OverlayEntry*>(e.widget.data()); overlay && !overlay->isClosed())
                list << overlay;
    return list;
}

void Router::rememberFocus()
{
    if (m_entries.isEmpty())
        return;
    Entry& top = m_entries.last();
    QWidget* focused = QApplication::focusWidget();
    // Focus outside the top entry is not recorded; restack() uses the stored widget when this
    // entry is on top again.
    if (focused && top.widget && top.widget->isAncestorOf(focused))
        top.returnFocus = focused;
}

// Shows the topmost page and the dialogs above it, and hides what lies below. With page A, page B
// and dialog D, topPage is 1: A is hidden, then B and D are raised in turn, so D ends on top.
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
        // show() can run code that deletes the widget, hence the guarded pointer and the second
        // check before raise().
        QPointer<QWidget> w = m_entries[i].widget;
        if (!w)
            continue;
        const bool visible = i >= topPage;
        if (visible) {
            w->setGeometry(rect());
            w->show();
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
    // Focus already inside the top entry stays where it is, so a restack does not pull the user
    // out of a field.
    if (focused && (focused == focusTarget || focusTarget->isAncestorOf(focused)))
        return;
    if (QWidget* back = top->returnFocus;
        back && focusTarget->isAncestorOf(back) && back->isVisible() && back->isEnabled()) {
        back->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (auto* overlay = qobject_cast<OverlayEntry*>(focusTarget))
        overlay->takeFocus();
    else
        focusTarget->setFocus(Qt::OtherFocusReason);
}

// Sends the signal only on a real change. The new value is stored before the signal, so a receiver
// that navigates again is compared with the current state.
void Router::announce()
{
    const QString now = location();
    if (now == m_lastAnnounced)
        return;
    m_lastAnnounced = now;
    Q_EMIT locationChanged(now);
}

// Runs the redirects again for the current location, for use when the sign-in state has changed.
// If the location still stands, the stack and its pages are left alone; otherwise the whole stack
// is replaced, pages underneath included.
void Router::refresh()
{
    if (m_entries.isEmpty()) {
        go(m_options.initialLocation);
        return;
    }
    const QString current = location();
    const Resolution target = resolve(current);
    if (target.location != current || !target.failure.isEmpty())
        replaceStack(target);
}

// The topmost page that came from a route: with a dialog or a ready-made page on top, this is the
// location below it.
QString Router::location() const
{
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

// Counts ready-made pages too, so the number can be higher than the length of pageLocations().
int Router::pageCount() const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const Entry& e) { return !e.overlay; }));
}

// Takes the page out of its frame. For a route inside shells this is the outermost shell, not the
// leaf's own page.
QWidget* Router::currentPage() const
{
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->overlay || !it->widget)
            continue;
        if (QLayout* layout = it->widget->layout(); layout && layout->count() > 0)
            return layout->itemAt(0)->widget();
        return nullptr;
    }
    return nullptr;
}

// Covered, hidden pages count as well, not just the visible top.
bool Router::holds(const QWidget* widget) const
{
    if (!widget)
        return false;
    for (const Entry& e : m_entries)
        if (e.widget && (e.widget == widget || e.widget->isAncestorOf(widget)))
            return true;
    return false;
}

// An unknown name gives a warning and an empty string, on which goNamed() and pushNamed() do
// nothing.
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
    // The entries are in no layout of the router, so their size is set by hand; hidden ones are
    // included.
    for (const Entry& e : m_entries)
        if (e.widget)
            e.widget->setGeometry(rect());
}

void Router::keyPressEvent(QKeyEvent* event)
{
    // Dialogs take their own Esc; here it reaches the router from a page.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && canPop()) {
        // pop() may refuse, for example at a dialog that blocks going back; the key is consumed
        // either way and does not travel on to the parent.
        pop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Router::mousePressEvent(QMouseEvent* event)
{
    // The mouse's back button acts like Esc. At the last entry the event goes to the base class
    // instead.
    if (event->button() == Qt::BackButton && canPop()) {
        pop();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

#include "moc_router.cpp"
