// Renders pages of the program offscreen to PNG, signed in as a demo role:
//   snapshot --role driver --route /repair/my-orders --out x.png
//   snapshot --all --out-dir build/snapshots     (every repair page for its roles)
// A demo backend runs in this process unless --api names a server (then --phone and
// --password sign in).
#include "demo_session.h"

#include "demo_server/demo_backend.h"

#include "app.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <exception>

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

struct Shot {
    QString role;
    QString route;
};

// The role that acts on an order in each state, and so sees its detail page's actions.
QString actorOf(const QString& status)
{
    if (status == u"pending_dispatcher" || status == u"pending_dispatcher_review")
        return QStringLiteral("dispatcher");
    if (status == u"pending_accept" || status == u"pending_quote" || status == u"rejected"
        || status == u"approved" || status == u"repairing")
        return QStringLiteral("repair_shop");
    if (status == u"pending_approval")
        return QStringLiteral("leader");
    if (status == u"pending_dept_approval")
        return QStringLiteral("dept_leader");
    return QStringLiteral("driver");
}

QList<Shot> everyRepairPage(const DemoBackend& backend)
{
    QList<Shot> shots = {
        {"driver", "/repair/my-orders"},
        {"driver", "/repair/report"},
        {"repair_shop", "/repair/shop-orders"},
        {"repair_shop", "/repair/pending-accept"},
        {"dispatcher", "/repair/dispatcher-pending"},
        {"dispatcher", "/repair/all-orders"},
        {"leader", "/repair/pending-approval"},
        {"leader", "/repair/all-orders"},
        {"dept_leader", "/repair/pending-dept-approval"},
        {"dept_leader", "/repair/all-orders"},
    };
    // The forms: each once, on an order in a state it applies to, else on the first order.
    struct Form {
        const char* role;
        const char* route;
        QStringList statuses;
        qint64 orderId = 0;
    };
    QList<Form> forms = {
        {"repair_shop", "/repair/submit-quote/%1", {"pending_quote", "rejected"}},
        {"repair_shop", "/repair/update-progress/%1", {"approved", "repairing"}},
        {"repair_shop", "/repair/update-progress/%1?complete=1", {"repairing"}},
        {"driver", "/repair/trial-accept/%1", {"completed"}},
    };
    const QList<qint64> ids = backend.orderIds();
    for (qint64 id : ids) {
        const QString status = backend.orderStatus(id);
        const QString actor = actorOf(status);
        shots.append({actor, QStringLiteral("/repair/detail/%1").arg(id)});
        if (actor != u"driver")
            shots.append({QStringLiteral("driver"), QStringLiteral("/repair/detail/%1").arg(id)});
        for (Form& form : forms)
            if (!form.orderId && form.statuses.contains(status))
                form.orderId = id;
    }
    for (const Form& form : forms) {
        const qint64 id = form.orderId ? form.orderId : ids.value(0);
        if (id)
            shots.append({QString::fromLatin1(form.role), QString::fromLatin1(form.route).arg(id)});
    }
    return shots;
}

QString fileNameOf(const Shot& shot)
{
    QString route = shot.route.mid(1);
    route.replace(u'/', u'-').replace(u'?', u'-').replace(u'=', u'-');
    return shot.role + QStringLiteral("__") + route + QStringLiteral(".png");
}

int run(const QCommandLineParser& args)
{
    DemoSession::Options options;
    options.apiHost = args.value(QStringLiteral("api"));
    options.dataDir = args.value(QStringLiteral("data"));
    if (args.isSet(QStringLiteral("size"))) {
        const QStringList wh = args.value(QStringLiteral("size")).split(u'x');
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
            options.windowSize = QSize(wh[0].toInt(), wh[1].toInt());
    }
    DemoSession session(options);

    if (args.isSet(QStringLiteral("all"))) {
        if (!session.backend()) {
            err() << "--all needs the demo backend (leave out --api)" << Qt::endl;
            return 2;
        }
        const QString dir = args.value(QStringLiteral("out-dir"));
        int failures = 0;
        for (const Shot& shot : everyRepairPage(*session.backend())) {
            if (session.signedInRole() != shot.role)
                session.signInAs(shot.role);
            if (!session.open(shot.route))
                err() << shot.route << " as " << shot.role << " ended at " << session.router().location() << Qt::endl;
            if (!save(session, dir + u'/' + fileNameOf(shot)))
                ++failures;
        }
        return failures ? 1 : 0;
    }

    const QString route = args.value(QStringLiteral("route"));
    const QString out = args.value(QStringLiteral("out"));
    if (route.isEmpty() || out.isEmpty()) {
        err() << "give --route and --out (or --all)" << Qt::endl;
        return 2;
    }
    if (args.isSet(QStringLiteral("phone")))
        session.signIn(args.value(QStringLiteral("phone")), args.value(QStringLiteral("password")));
    else if (args.isSet(QStringLiteral("role")))
        session.signInAs(args.value(QStringLiteral("role")));
    if (route != u"/login" && !session.open(route))
        err() << "note: " << route << " ended at " << session.router().location() << Qt::endl;
    return save(session, out) ? 0 : 1;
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
    VardeloApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vardelo-snapshot"));
    QCoreApplication::setOrganizationName(QStringLiteral("Darvenor"));

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Renders pages of the program to PNG, signed in as a demo role."));
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("role"), QStringLiteral("Demo role to sign in as (driver, dispatcher, repair_shop, leader, dept_leader ...)."), QStringLiteral("role")},
        {QStringLiteral("route"), QStringLiteral("Page to render, e.g. /repair/my-orders."), QStringLiteral("route")},
        {QStringLiteral("out"), QStringLiteral("PNG file to write."), QStringLiteral("file")},
        {QStringLiteral("all"), QStringLiteral("Render every repair page for its roles into --out-dir.")},
        {QStringLiteral("out-dir"), QStringLiteral("Folder for --all."), QStringLiteral("dir"), QStringLiteral("build/snapshots")},
        {QStringLiteral("api"), QStringLiteral("Use this API server instead of the demo backend."), QStringLiteral("origin")},
        {QStringLiteral("phone"), QStringLiteral("Sign in with this phone (with --api)."), QStringLiteral("phone")},
        {QStringLiteral("password"), QStringLiteral("Password for --phone."), QStringLiteral("password")},
        {QStringLiteral("data"), QStringLiteral("Demo data folder."), QStringLiteral("dir"), defaultDataDir()},
        {QStringLiteral("size"), QStringLiteral("Window size WxH (default 1280x720)."), QStringLiteral("size")},
    });
    args.process(app);
    try {
        return run(args);
    } catch (const std::exception& e) {
        err() << "snapshot: " << e.what() << Qt::endl;
        return 1;
    }
}
