/*
 * Runs the whole program in this process and drives it as a user would, on top of nested event
 * loops that poll until something holds. The constructor sets the API host before it starts the
 * program, so that start-up already talks to the right server, then waits for the first sign-in
 * state. From there the calls that change something (a click, a route, a palette, signing in or
 * out) act first and then wait for the page to settle, so a grab afterwards shows finished
 * content. Sign-in and palette changes are read back from the program's own store rather than
 * assumed.
 */
#include "demo_session.h"
#include "features/camera/services/camera_services.h"

#include "demo_server/demo_backend.h"
#include "demo_server/demo_core.h"
#include "support/fake_server/fake_server.h"

#include "program/app.h"
#include "app_host.h"
#include "settings/api_config.h"
#include "theme/app_palette.h"
#include "navigation/router.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "features/camera/services/capture_flow.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "services/http_client.h"
#include "state/store.h"

#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTabBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <optional>
#include <stdexcept>

DemoSession::DemoSession(Options options) : m_options(std::move(options))
{
    QString host = m_options.apiHost;
    // The server is made before the backend, which is handed a reference to it. With a given host
    // both stay null, which is what signInAs tests for.
    if (host.isEmpty()) {
        m_server = std::make_unique<FakeServer>();
        m_backend = std::make_unique<DemoBackend>(*m_server, m_options.dataDir);
        host = m_server->origin();
    }
    // Looked up once at start: the program then talks to this host only.
    ApiConfig::setHost(host);
    m_window = std::make_unique<QMainWindow>();
    m_window->setWindowTitle(QStringLiteral("Darvenor"));
    m_window->resize(m_options.windowSize);
    AppHost appHost;
    appHost.window = m_window.get();
    appHost.platform = m_options.platform;
    startApp(appHost);
    // The window owns its central widget, so m_root is a borrowed pointer that holds only as long
    // as m_window does.
    m_root = qobject_cast<VardeloApp*>(m_window->centralWidget());
    if (!m_root)
        throw std::runtime_error("start-up left the window empty");
    m_window->show();
    waitUntil([this] { return !store().read(authProvider).state().isLoading; });
}

DemoSession::~DemoSession()
{
    // Requests still running end while the pages awaiting them exist (as at the end of the
    // event loop); the window owns what start-up made and goes before the server it talks to.
    if (m_root)
        m_root->store().appContext().http().sharedConnection().closeAll();
    m_window.reset();
    // A dialog that was still open answers "nothing" to the code awaiting it on the next turn:
    // that turn runs here, so nothing is left waiting when the process ends.
    QCoreApplication::sendPostedEvents();
    // The backend goes before the server because it was built on a reference to it.
    m_backend.reset();
    m_server.reset();
}

Router& DemoSession::router() const { return *m_root->router(); }

Store& DemoSession::store() const { return m_root->store(); }

// The condition is tested before the clock, so one that already holds gives true even with a
// time-out of 0. Between tests a nested loop runs for about 10 ms, which lets timers, network
// answers and queued calls move the program on; the condition must therefore bear being called
// many times.
bool DemoSession::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Needs 15 quiet turns of about 10 ms, so even an idle page takes some 150 ms. A single busy turn
// sets the count back to 0: busy after 14 quiet turns means 15 more.
bool DemoSession::waitSettled(int timeoutMs)
{
    const HttpConnection* connection = &store().appContext().http().sharedConnection();
    // Image work on the workers (decoding, a PDF) counts as busy too.
    const auto busy = [connection] {
        return connection->requestsInFlight() > 0 || QThreadPool::globalInstance()->activeThreadCount() > 0;
    };
    // Quiet for several turns of the loop in a row: a finished answer often starts the next
    // request (a list, then its photos) only after a queued call.
    QElapsedTimer clock;
    clock.start();
    int quietTurns = 0;
    while (quietTurns < 15) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        quietTurns = busy() ? 0 : quietTurns + 1;
        // Repeated on every turn, since an answer that arrives late can start a new animation.
        finishAnimations();
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Qt gives a negative loop count to an animation that repeats for ever and a duration of -1 to one
// whose length is unknown; neither has an end to jump to, so both are left running.
void DemoSession::finishAnimations() const
{
    for (QAbstractAnimation* a : m_window->findChildren<QAbstractAnimation*>())
        if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0 && a->totalDuration() >= 0)
            a->setCurrentTime(a->totalDuration()); // a spinner that loops for ever keeps turning
}

namespace {

// "name@2": the tab of that index of the tab bar "name"; none for a plain name.
std::optional<int> tabIndexOf(const QString& clickName)
{
    // For "tabs@2" the sign is at 4 and the rest, "2", gives index 2. "tabs@x" and "tabs@-1" give
    // none, and without a sign `ok` stays false.
    const qsizetype at = clickName.lastIndexOf(u'@');
    bool ok = false;
    const int index = at < 0 ? -1 : clickName.mid(at + 1).toInt(&ok);
    return ok && index >= 0 ? std::optional<int>(index) : std::nullopt;
}

} // namespace

// "orders#3" is looked up as "orders" and "tabs@1" as "tabs"; a name whose "@" is not followed by
// an index is looked up whole.
QWidget* DemoSession::visibleWidget(const QString& objectName) const
{
    // "<name>#<row>" is a row of the list or table named <name>: the view stands for it.
    QString name = objectName.section(u'#', 0, 0);
    if (tabIndexOf(name))
        name = name.left(name.lastIndexOf(u'@'));
    for (QWidget* w : m_window->findChildren<QWidget*>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

bool DemoSession::click(const QString& objectName)
{
    QWidget* w = visibleWidget(objectName);
    if (!w)
        return false;
    QWidget* target = w;
    QPoint at = w->rect().center();
    // A row that is no number or out of range gives false before anything is clicked.
    if (objectName.contains(u'#')) {
        auto* view = qobject_cast<QAbstractItemView*>(w);
        bool ok = false;
        const int row = objectName.section(u'#', 1).toInt(&ok);
        if (!view || !view->model() || !ok || row < 0 || row >= view->model()->rowCount())
            return false;
        const QModelIndex index = view->model()->index(row, 0);
        // Scrolling comes first because visualRect is relative to the viewport: a row further down
        // would otherwise give a point outside it. The viewport, not the view, is what receives
        // the mouse.
        view->scrollTo(index);
        target = view->viewport();
        at = view->visualRect(index).center();
    } else if (const std::optional<int> tab = tabIndexOf(objectName)) {
        auto* bar = qobject_cast<QTabBar*>(w);
        if (!bar || *tab >= bar->count())
            return false;
        at = bar->tabRect(*tab).center();
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    waitSettled();
    return true;
}

// The first match in the order of AppPalette::all() wins, while the loop still runs to the end to
// gather every id for the error text.
void DemoSession::setPalette(const QString& name)
{
    const AppPalette* chosen = nullptr;
    QStringList ids;
    for (const AppPalette& p : AppPalette::all()) {
        ids << p.id;
        const bool kind = (name == u"light" && p.isLight()) || (name == u"dark" && !p.isLight());
        if (!chosen && (p.id == name || kind))
            chosen = &p;
    }
    if (!chosen)
        throw std::runtime_error(("no palette " + name + "; palettes: light, dark, " + ids.join(u", ")).toStdString());
    ThemeController& theme = store().read(themePaletteProvider);
    spawn(m_root, theme.select(*chosen));
    const QString id = chosen->id;
    if (!waitUntil([&theme, id] { return theme.state().id == id; }))
        throw std::runtime_error("the palette did not change");
    waitSettled();
}

QString DemoSession::signedInRole() const
{
    const AuthState& state = store().read(authProvider).state();
    return state.isLoggedIn && state.user ? state.user->role : QString();
}

// Does nothing when nobody is signed in, so signIn can call it every time.
void DemoSession::signOut()
{
    AuthNotifier& auth = store().read(authProvider);
    if (!auth.state().isLoggedIn)
        return;
    spawn(m_root, auth.logout());
    if (!waitUntil([&auth] { return !auth.state().isLoggedIn; }))
        throw std::runtime_error("sign-out did not end");
    waitSettled();
}

void DemoSession::signInAs(const QString& role)
{
    if (!m_backend)
        throw std::runtime_error("a role needs the demo backend; give a phone and password instead");
    const auto account = m_backend->account(role);
    if (!account)
        throw std::runtime_error(("the demo data has no account of role " + role).toStdString());
    signIn(account->phone, account->password);
    if (signedInRole() != role)
        throw std::runtime_error(("signed in, but not as " + role).toStdString());
}

// Signing out first makes sure that a logged-in state seen below comes from this attempt and not
// from the account before.
void DemoSession::signIn(const QString& phone, const QString& password)
{
    signOut();
    AuthNotifier& auth = store().read(authProvider);
    spawn(m_root, auth.login(phone, password));
    // Not loading is not enough as a sign of the end, since that also holds while signed out;
    // there must be an outcome too, a login or an error.
    const bool ended = waitUntil([&auth] {
        const AuthState& s = auth.state();
        return !s.isLoading && (s.isLoggedIn || s.error);
    });
    if (!ended)
        throw std::runtime_error("sign-in did not end");
    if (!auth.state().isLoggedIn)
        throw std::runtime_error(("sign-in refused: " + auth.state().error.value_or(QString())).toStdString());
    waitUntil([this] { return router().location() != u"/login"; });
    waitSettled();
}

// The comparison is exact, so a route that the router rewrites in any way also counts as having
// ended elsewhere.
bool DemoSession::open(const QString& location)
{
    router().go(location);
    QApplication::processEvents();
    waitSettled();
    return router().location() == location;
}

QImage DemoSession::grab() const
{
    return m_window->grab().toImage();
}

void DemoSession::seedCameraLibrary()
{
    const QString libraryDir = CameraServices::of(store().appContext()).captureFlow().libraryDir();
    const QDir demo(QDir(m_options.dataDir).filePath(QStringLiteral("camera")));
    // Read once, so that names and drafts agree on the day even when the copying runs past
    // midnight.
    const QDate today = QDate::currentDate();
    // demo::resolveDates works on JSON values, so the text is wrapped as a JSON string and
    // unwrapped again.
    const auto resolved = [today](const QString& text) {
        DJson value = text.toStdString();
        demo::resolveDates(value, today);
        return QString::fromStdString(value.get<std::string>());
    };
    // The empty name stands for the library folder itself; entryInfoList takes files only, so each
    // subfolder needs its own turn.
    for (const QString& folder : {QString(), QStringLiteral("collage"), QStringLiteral("thumbs")}) {
        const QDir from(demo.filePath(folder));
        const QDir to(QDir(libraryDir).filePath(folder));
        to.mkpath(QStringLiteral("."));
        for (const QFileInfo& source : from.entryInfoList(QDir::Files, QDir::Name)) {
            const QString target = to.filePath(resolved(source.fileName()));
            QFile in(source.filePath());
            QFile out(target);
            if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
                qWarning().noquote() << "cannot copy" << source.filePath() << "to" << target;
                continue;
            }
            QByteArray bytes = in.readAll();
            // Dates are resolved before the library path goes in, so the path itself is never
            // searched for date marks.
            if (source.suffix() == u"json")
                bytes = resolved(QString::fromUtf8(bytes)).replace(QStringLiteral("{library}"), libraryDir).toUtf8();
            out.write(bytes);
            // Written out before the time is set; bytes still buffered would reach the file on
            // closing and move its modification time to now.
            out.flush();
            // The 14 characters after a four-character prefix: "IMG_20260309101542_318.jpg" gives
            // 20260309101542, 9 March 2026 at 10:15:42. A name without such a stamp keeps the time
            // of copying.
            const QDateTime taken = QDateTime::fromString(QFileInfo(target).fileName().mid(4, 14),
                                                          QStringLiteral("yyyyMMddhhmmss"));
            if (taken.isValid())
                out.setFileTime(taken, QFileDevice::FileModificationTime);
        }
    }
}
