// Renders pages of the program offscreen to PNG, signed in as a demo role:
//   snapshot --role driver --route /repair/my-orders --out x.png
//   snapshot --role leader --route /repair/pending-approval --click approvalReject --out x.png
//   snapshot --role none --route /login --palette light --out x.png
//   snapshot --all --out-dir build/snapshots     (every shot of every feature's table)
// A demo backend runs in this process unless --api names a server (then --phone and
// --password sign in). After each shot the page's controls are checked for accessible names
// and keyboard reach, and their checkable controls are tried by their accessibility actions
// against a click (--no-a11y skips it); findings fail the run.
#include "accessibility_sweep.h"
#include "demo_session.h"
#include "shot.h"

#include "demo_server/demo_backend.h"
#include "demo_server/demo_core.h"

#include "program/app.h"
#include "settings/api_config.h"
#include "theme/app_palette.h"
#include "settings/cost_centers.h"
#include "navigation/router.h"
#include "services/app_context.h"
#include "features/camera/services/capture_flow.h"
#include "models/user.h"
#include "state/store.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <cstdio>
#include <exception>
#include <optional>

QString Shot::fileName() const
{
    QString name = route.mid(1);
    name.replace(u'/', u'-').replace(u'?', u'-').replace(u'=', u'-');
    name = role + QStringLiteral("__") + name;
    if (!click.isEmpty())
        name += QStringLiteral("__click-") + QString(click).replace(u',', u'-').replace(u'#', u'-');
    if (!palette.isEmpty())
        name += QStringLiteral("__") + palette;
    if (size.isValid())
        name += QStringLiteral("__%1x%2").arg(size.width()).arg(size.height());
    if (!setUp.name.isEmpty())
        name += QStringLiteral("__") + setUp.name;
    return name + QStringLiteral(".png");
}

namespace {

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString defaultDataDir()
{
    const QString env = qEnvironmentVariable("VARDELO_DEMO_DATA");
    if (!env.isEmpty())
        return env;
    return QStringLiteral(VARDELO_DEMO_DATA_DIR);
}

QString roleCodes()
{
    QStringList codes;
    for (const RoleInfo& r : User::roles())
        codes << r.code;
    return codes.join(QStringLiteral(", "));
}

QString paletteIds()
{
    QStringList ids;
    for (const AppPalette& p : AppPalette::all())
        ids << p.id;
    return ids.join(QStringLiteral(", "));
}

bool save(DemoSession& session, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!session.grab().save(path, "PNG")) {
        err() << "cannot write " << path << Qt::endl;
        return false;
    }
    QTextStream(stdout) << path << Qt::endl;
    return true;
}

QList<Shot> everyShot(const DemoBackend& backend)
{
    QList<Shot> shots;
#define SHOT_TABLE(name) shots += name##Shots(backend);
#include "shot_tables.inc"
#undef SHOT_TABLE
    return shots;
}

// The page or dialog on top: what Tab walks through.
QWidget* topEntry(Router& router)
{
    const QObjectList& children = router.children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (auto* w = qobject_cast<QWidget*>(*it); w && w->isVisible() && w->objectName() != u"focusRing")
            return w;
    return &router;
}

// What the shot's last click opened above the page, and on what.
struct Opening {
    QPointer<QWidget> opener;
    QPointer<QWidget> entry; // a dialog, sheet or drawer; null when the click opened none
};

// The accessibility sweep over a run's shots.
class AccessibilitySweep {
public:
    void check(DemoSession& session, const QString& shot, const Opening& opening)
    {
        ++m_shots;
        QList<AccessibilityFinding> findings = unnamedControls(&session.window());
        findings += silentShownValues(&session.window());
        findings += hiddenRowButtons(&session.window());
        findings += unlabelledComboBoxes(&session.window());
        findings += markupFindings(&session.window());
        findings += mascotCoverings(&session.window());
        findings += keyboardFindings(topEntry(session.router()));
        findings += itemViewsWithoutActions(&session.window());
        findings += unnamedFocus(&session.window());
        findings += restlessTimers(&session.window());
        findings += pressablesWithoutPress(&session.window());
        findings += unreachableButtons(topEntry(session.router()));
        findings += returnUnlikeSpace(topEntry(session.router()));
        findings += dialogsWithoutDefault(&session.window());
        findings += frameTabStops(topEntry(session.router()));
        // The dialog a click opened is tried too, before Esc closes it.
        findings += focusShown(session);
        findings += checkableActions(session);
        if (!opening.entry)
            findings += focusAfterRefresh(session);
        findings += focusReturn(session, opening);
        if (findings.isEmpty())
            return;
        ++m_pages;
        for (const AccessibilityFinding& f : findings) {
            (f.kind == AccessibilityFinding::Kind::Unnamed    ? m_unnamed
             : f.kind == AccessibilityFinding::Kind::Markup   ? m_markup
             : f.kind == AccessibilityFinding::Kind::Restless ? m_restless
                                                              : m_keyboard)++;
            m_lines << f.line(shot);
        }
    }
    bool clean() const { return m_lines.isEmpty(); }
    const QStringList& lines() const { return m_lines; }
    QString summary() const
    {
        if (clean())
            return QStringLiteral("accessibility: %1 shots swept, nothing found").arg(m_shots);
        return QStringLiteral("accessibility: %1 of %2 shots with findings: %3 unnamed controls, %4 "
                              "controls out of keyboard reach, %5 texts shown as markup, %6 timers that "
                              "keep an untouched window awake")
            .arg(m_pages)
            .arg(m_shots)
            .arg(m_unnamed)
            .arg(m_keyboard)
            .arg(m_markup)
            .arg(m_restless);
    }

private:
    // Last, as it closes what the click opened: Esc where the keys are.
    static QList<AccessibilityFinding> focusReturn(DemoSession& session, const Opening& opening)
    {
        if (!opening.opener || !opening.entry || !opening.entry->isVisible())
            return {};
        QWidget* entry = opening.entry;
        return focusReturnFindings(opening.opener, entry, [&session, entry] {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused && entry->isAncestorOf(focused) ? focused : entry, Qt::Key_Escape);
            session.waitSettled();
        });
    }

    // Puts the keys on every control of the top page or dialog, and on the assistant, and looks
    // whether that shows. Held writes as below: losing the keys may save a field.
    static QList<AccessibilityFinding> focusShown(DemoSession& session)
    {
        if (session.backend())
            session.backend()->core().holdWrites(true);
        QWidget* top = topEntry(session.router());
        QList<AccessibilityFinding> findings = unseenFocus(top, top);
        if (auto* mascot = session.window().findChild<QWidget*>(QStringLiteral("aiAssistantButton")))
            findings += unseenFocus(mascot, top);
        session.waitSettled();
        if (session.backend())
            session.backend()->core().holdWrites(false);
        for (SnackBarQueue* bars : session.window().findChildren<SnackBarQueue*>())
            bars->clear();
        return findings;
    }

    // A page with a refresh (its header's button, F5) is redrawn with the keys on a few of its
    // controls in turn: they must stay on each.
    static QList<AccessibilityFinding> focusAfterRefresh(DemoSession& session)
    {
        QWidget* top = topEntry(session.router());
        RefreshButton* refresh = nullptr;
        for (RefreshButton* b : top->findChildren<RefreshButton*>())
            if (b->isVisible() && b->isEnabled())
                refresh = b;
        if (!refresh)
            return {};
        const QPointer<RefreshButton> button = refresh;
        return focusAfterRedraw(top, [&session, button] {
            if (button)
                button->trigger();
            session.waitSettled();
        });
    }

    // Tries every checkable control of the top page or dialog by its accessibility action and
    // by a click. The demo refuses every write meanwhile and the bars the tries showed are
    // cleared, so the shots that follow find the demo as it was.
    static QList<AccessibilityFinding> checkableActions(DemoSession& session)
    {
        if (session.backend())
            session.backend()->core().holdWrites(true);
        QList<AccessibilityFinding> findings = checkableActionFindings(topEntry(session.router()));
        session.waitSettled();
        if (session.backend())
            session.backend()->core().holdWrites(false);
        for (SnackBarQueue* bars : session.window().findChildren<SnackBarQueue*>())
            bars->clear();
        return findings;
    }

    int m_shots = 0;
    int m_pages = 0;
    int m_unnamed = 0;
    int m_keyboard = 0;
    int m_markup = 0;
    int m_restless = 0;
    QStringList m_lines;
};

// What a shot leaves to the run: the window size and palette of the command line.
struct RunDefaults {
    QSize size{1280, 720};
    QString palette = AppPalette::darkGold().id;
};

// Brings the program to the shot (size, palette, who is signed in, page, click) and writes
// the PNG, then sweeps the page when asked. False when the shot could not be taken.
bool take(DemoSession& session, const Shot& shot, const RunDefaults& defaults, const QString& path,
          AccessibilitySweep* sweep)
{
    const QSize size = shot.size.isValid() ? shot.size : defaults.size;
    if (session.window().size() != size)
        session.window().resize(size);
    session.setPalette(shot.palette.isEmpty() ? defaults.palette : shot.palette);
    if (shot.role == u"none")
        session.signOut();
    else if (!shot.role.isEmpty() && session.signedInRole() != shot.role)
        session.signInAs(shot.role);
    if (shot.setUp.run)
        shot.setUp.run(session);
    if (!session.open(shot.route))
        err() << "note: " << shot.route << " as " << shot.role << " ended at " << session.router().location()
              << Qt::endl;
    // "a,b": b is clicked in what a opened (a dialog reached from another one).
    const QStringList clicks = shot.click.split(u',', Qt::SkipEmptyParts);
    Opening opening;
    for (const QString& name : clicks) {
        QWidget* before = topEntry(session.router());
        opening.opener = session.visibleWidget(name);
        // A keyboard user has reached the control with Tab before pressing it.
        if (opening.opener)
            if (QWidget* stop = keyboardStop(opening.opener))
                stop->setFocus(Qt::TabFocusReason);
        if (!session.click(name)) {
            err() << "no visible control named " << name << " on " << session.router().location() << Qt::endl;
            return false;
        }
        QWidget* after = topEntry(session.router());
        opening.entry = after != before && qobject_cast<OverlayEntry*>(after) ? after : nullptr;
    }
    if (!save(session, path))
        return false;
    if (sweep)
        sweep->check(session, QFileInfo(path).completeBaseName(), opening);
    return true;
}

std::optional<QSize> sizeOption(const QString& text)
{
    const QStringList wh = text.split(u'x');
    if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
        return QSize(wh[0].toInt(), wh[1].toInt());
    return std::nullopt;
}

int run(const QCommandLineParser& args)
{
    DemoSession::Options options;
    options.apiHost = args.value(QStringLiteral("api"));
    options.dataDir = args.value(QStringLiteral("data"));
    // The demo's deployment settings, as scripts/run gives them: its cost centres.
    if (options.apiHost.isEmpty() && qEnvironmentVariableIsEmpty(CostCenters::envVariable))
        qputenv(CostCenters::envVariable,
                QDir(options.dataDir).filePath(QStringLiteral("cost_centers.json")).toLocal8Bit());
    // And the demo mine area, where the local weather is asked for without a device position.
    if (options.apiHost.isEmpty() && qEnvironmentVariableIsEmpty(ApiConfig::weatherLatitudeVariable)
        && qEnvironmentVariableIsEmpty(ApiConfig::weatherLongitudeVariable)) {
        qputenv(ApiConfig::weatherLatitudeVariable, "41.2");
        qputenv(ApiConfig::weatherLongitudeVariable, "108.5");
    }
    RunDefaults defaults;
    if (args.isSet(QStringLiteral("size"))) {
        const auto size = sizeOption(args.value(QStringLiteral("size")));
        if (!size) {
            err() << "--size takes WxH, e.g. 800x600" << Qt::endl;
            return 2;
        }
        defaults.size = *size;
    }
    options.windowSize = defaults.size;
    if (args.isSet(QStringLiteral("palette")))
        defaults.palette = args.value(QStringLiteral("palette"));
    DemoSession session(options);
    if (session.backend())
        session.seedCameraLibrary();
    std::optional<AccessibilitySweep> sweep;
    if (!args.isSet(QStringLiteral("no-a11y")))
        sweep.emplace();
    AccessibilitySweep* sweeping = sweep ? &*sweep : nullptr;

    if (args.isSet(QStringLiteral("all"))) {
        if (!session.backend()) {
            err() << "--all needs the demo backend (leave out --api)" << Qt::endl;
            return 2;
        }
        const QString dir = args.value(QStringLiteral("out-dir"));
        int failures = 0;
        for (const Shot& shot : everyShot(*session.backend()))
            if (!take(session, shot, defaults, dir + u'/' + shot.fileName(), sweeping))
                ++failures;
        if (!sweep)
            return failures ? 1 : 0;
        const QString report = dir + QStringLiteral("/accessibility.txt");
        QFile file(report);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            err() << "cannot write " << report << Qt::endl;
            return 1;
        }
        QTextStream(&file) << sweep->lines().join(u'\n') << (sweep->clean() ? "" : "\n") << sweep->summary()
                           << '\n';
        if (!sweep->clean())
            err() << "accessibility findings in " << report << Qt::endl;
        QTextStream(stdout) << sweep->summary() << Qt::endl;
        return failures || !sweep->clean() ? 1 : 0;
    }

    Shot shot;
    shot.route = args.value(QStringLiteral("route"));
    shot.role = args.value(QStringLiteral("role"));
    shot.click = args.value(QStringLiteral("click"));
    if (args.isSet(QStringLiteral("set-up"))) {
        const QString name = args.value(QStringLiteral("set-up"));
        const ShotSetUp known = scanSessionSetUp();
        if (name != known.name) {
            err() << "--set-up knows: " << known.name << Qt::endl;
            return 2;
        }
        shot.setUp = known;
    }
    const QString out = args.value(QStringLiteral("out"));
    if (shot.route.isEmpty() || out.isEmpty()) {
        err() << "give --route and --out (or --all)" << Qt::endl;
        return 2;
    }
    if (args.isSet(QStringLiteral("phone"))) {
        session.signIn(args.value(QStringLiteral("phone")), args.value(QStringLiteral("password")));
        shot.role.clear();
    }
    if (!take(session, shot, defaults, out, sweeping))
        return 1;
    if (!sweep)
        return 0;
    for (const QString& line : sweep->lines())
        err() << line << Qt::endl;
    QTextStream(stdout) << sweep->summary() << Qt::endl;
    return sweep->clean() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the program keeps (drafts, the offline queue, preferences) goes to a throw-away
    // folder: a snapshot never sees, nor leaves, the user's own.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath(QStringLiteral("cache")).toLocal8Bit());
    // Exports ("Downloads") too.
    {
        QDir(home.path()).mkpath(QStringLiteral("config"));
        QFile dirs(QDir(home.path()).filePath(QStringLiteral("config/user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DOWNLOAD_DIR=\"" + QDir(home.path()).filePath(QStringLiteral("downloads")).toLocal8Bit() + "\"\n");
    }
    VardeloApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vardelo-snapshot"));
    QCoreApplication::setOrganizationName(QStringLiteral("Darvenor"));

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Renders pages of the program to PNG, signed in as a demo role."));
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("role"), QStringLiteral("Demo role to sign in as (%1), or none to render signed out.").arg(roleCodes()), QStringLiteral("role")},
        {QStringLiteral("route"), QStringLiteral("Page to render, e.g. /repair/my-orders."), QStringLiteral("route")},
        {QStringLiteral("out"), QStringLiteral("PNG file to write."), QStringLiteral("file")},
        {QStringLiteral("click"), QStringLiteral("Click the visible control with this objectName before the grab (opens a dialog, sheet or drawer); several names, separated by commas, are clicked in turn; name#row clicks a row of a list; \"name@1\" clicks the tab of index 1 of the tab bar \"name\"."), QStringLiteral("objectName")},
        {QStringLiteral("palette"), QStringLiteral("Palette: light, dark or a palette id (%1).").arg(paletteIds()), QStringLiteral("name")},
        {QStringLiteral("all"), QStringLiteral("Render every listed shot of every feature into --out-dir.")},
        {QStringLiteral("out-dir"), QStringLiteral("Folder for --all."), QStringLiteral("dir"), QStringLiteral("build/snapshots")},
        {QStringLiteral("api"), QStringLiteral("Use this API server instead of the demo backend."), QStringLiteral("origin")},
        {QStringLiteral("phone"), QStringLiteral("Sign in with this phone (with --api)."), QStringLiteral("phone")},
        {QStringLiteral("password"), QStringLiteral("Password for --phone."), QStringLiteral("password")},
        {QStringLiteral("data"), QStringLiteral("Demo data folder."), QStringLiteral("dir"), defaultDataDir()},
        {QStringLiteral("size"), QStringLiteral("Window size WxH (default 1280x720)."), QStringLiteral("WxH")},
        {QStringLiteral("set-up"), QStringLiteral("Prepare what the page needs before it opens: scan-session (three scanned pages)."), QStringLiteral("name")},
        {QStringLiteral("no-a11y"), QStringLiteral("Skip the accessibility sweep (names and keyboard reach of each page's controls).")},
    });
    args.process(app);
    try {
        return run(args);
    } catch (const std::exception& e) {
        err() << "snapshot: " << e.what() << Qt::endl;
        return 1;
    }
}
