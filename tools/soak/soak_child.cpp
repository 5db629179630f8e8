// The client side of the soak: the program's own context, sign-in state, offline queue,
// photo store and realtime bridge, driven line by line from standard input. Each command
// answers one line on standard output; what the user would be told arrives as NOTICE lines.
//
//   login <phone> | logout | ping | resume | wait <ms> | drain <ms> | cleanup | quit
//   submit <marker> <path> <photo 0|1> <die: none|photo|queue>
//
// "die" makes the kernel end this process in the middle of the next photo or queue write
// (a file size limit), the way a power cut or a kill would.
#include "soak_shared.h"

#include "services/app_context.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "providers/auth_provider.h"
#include "program/realtime_bridge.h"
#include "program/root_overlays.h"
#include "services/api_response.h"
#include "services/form_draft_store.h"
#include "services/local_media_store.h"
#include "services/network_status.h"
#include "services/offline_queue.h"
#include "services/preferences.h"
#include "services/upload_service.h"
#include "state/store.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Files may grow to at most `bytes` (none: no limit); a write past it ends the process.
void limitFileSize(std::optional<qint64> bytes)
{
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = bytes ? rlim_t(*bytes) : r.rlim_max;
    setrlimit(RLIMIT_FSIZE, &r);
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

class Client : public QObject {
public:
    Client(const QString& origin, const QString& dataDir, int receiveMs)
    {
        AppContext::Options o;
        o.apiHost = origin;
        o.dataDir = dataDir;
        o.timeouts = {2000, 2000, receiveMs};
        o.uploadTimeoutMs = receiveMs;
        o.retryDelayUnitMs = 1;
        m_ctx = std::make_unique<AppContext>(o);
        m_store = std::make_unique<Store>(m_ctx.get());
        Store* store = m_store.get();
        m_ctx->http().setOnUnauthorized([store] { spawn(store, store->read(authProvider).expireSession()); });
        m_bridge = createRealtimeBridge(*m_store, this);
        OfflineQueue* queue = &m_ctx->offlineQueue();
        connect(queue, &OfflineQueue::submissionDiscarded, this, [queue](const QString& path, const QString& message) {
            say(QStringLiteral("NOTICE %1 %2").arg(queue->currentUserId().value_or(0)).arg(oneLine(offlineDiscardText(path, message))));
        });
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, [this] { readInput(); });
    }

    ~Client() override
    {
        delete m_bridge;
        m_store.reset();
        m_ctx.reset();
    }

private:
    void readInput()
    {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) { // the driver is gone
            m_input->setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        m_buffer.append(chunk, n);
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
            m_buffer.remove(0, end + 1);
            if (!line.isEmpty())
                spawn(this, run(line.split(QLatin1Char(' '))));
        }
    }

    AuthNotifier& auth() { return m_store->read(authProvider); }
    qint64 signedInUser()
    {
        const AuthState& s = auth().state();
        return s.isLoggedIn && s.user ? s.user->id : 0;
    }

    QCoro::Task<void> run(QStringList args)
    {
        const QString cmd = args.value(0);
        if (cmd == u"login") {
            co_await auth().login(args.value(1), QStringLiteral("soak"));
            say(QStringLiteral("DONE login %1").arg(signedInUser()));
        } else if (cmd == u"logout") {
            co_await auth().logout();
            say(QStringLiteral("DONE logout"));
        } else if (cmd == u"ping") {
            const bool ok = co_await ping();
            say(QStringLiteral("DONE ping %1").arg(ok ? 1 : 0));
        } else if (cmd == u"resume") {
            m_bridge->handleApplicationState(Qt::ApplicationInactive);
            m_bridge->handleApplicationState(Qt::ApplicationActive);
            say(QStringLiteral("DONE resume"));
        } else if (cmd == u"wait") {
            co_await QCoro::sleepFor(std::chrono::milliseconds(args.value(1).toInt()));
            say(QStringLiteral("DONE wait"));
        } else if (cmd == u"drain") {
            const int left = co_await drain(args.value(1).toInt());
            say(QStringLiteral("DONE drain %1").arg(left));
        } else if (cmd == u"cleanup") {
            // The clean-up as a start eight days later would run it.
            Clock::setNow(QDateTime::currentDateTime().addDays(8));
            co_await m_ctx->localMedia().cleanupOlderThan();
            Clock::reset();
            say(QStringLiteral("DONE cleanup"));
        } else if (cmd == u"submit") {
            co_await submit(args.value(1), args.value(2), args.value(3) == u"1", args.value(4));
        } else if (cmd == u"quit") {
            say(QStringLiteral("DONE quit"));
            QCoreApplication::exit(0);
        } else {
            say(QStringLiteral("DONE unknown"));
        }
    }

    // What the pages' reads do for the network flag: any answer marks it online again.
    QCoro::Task<bool> ping()
    {
        try {
            const ApiResponse r = co_await m_ctx->http().get(QStringLiteral("/soak/ping"));
            co_return r.isSuccess();
        } catch (const std::exception&) {
            co_return false;
        }
    }

    // Waits until the signed-in user's queue is empty, asking for a flush the way a return to
    // the foreground does. The user's entries still queued when the time is up.
    QCoro::Task<int> drain(int ms)
    {
        QPointer<Client> self(this);
        OfflineQueue& queue = m_ctx->offlineQueue();
        const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + ms;
        while (QDateTime::currentMSecsSinceEpoch() < deadline) {
            if (!queue.isFlushing() && queue.count() == 0)
                break;
            if (!queue.isFlushing()) {
                if (!m_ctx->networkStatus().isOnline())
                    co_await ping();
                if (!self)
                    co_return -1;
                m_bridge->handleApplicationState(Qt::ApplicationInactive);
                m_bridge->handleApplicationState(Qt::ApplicationActive);
            }
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            if (!self)
                co_return -1;
        }
        co_return queue.count();
    }

    // One form: its photo taken (uploaded, or kept on disk when the network fails), its draft
    // saved as the form does, then posted the way the features' services post.
    QCoro::Task<void> submit(QString marker, QString path, bool withPhoto, QString die)
    {
        QPointer<Client> self(this);
        const qint64 user = signedInUser();
        if (user == 0) {
            say(QStringLiteral("RESULT %1 0 skipped 0 not signed in").arg(marker));
            co_return;
        }
        Json body{{"marker", marker.toStdString()}, {"user", user}, {"desc", "车辆异常，现场上报"}};
        const QString formId = QStringLiteral("soak_") + marker;
        if (withPhoto) {
            const QByteArray bytes = soak::photoBytes(marker, user);
            QString reference;
            try {
                if (die == u"photo") {
                    // The photo kept on disk (as when its upload fails) is cut off midway.
                    limitFileSize(bytes.size() / 2);
                    reference = (co_await m_ctx->localMedia().save(bytes, marker + QStringLiteral(".jpg"))).value_or(QString());
                    if (reference.isEmpty())
                        throw AppError(QStringLiteral("照片保存失败"));
                } else {
                    reference = co_await m_ctx->uploads().uploadImage(bytes, marker + QStringLiteral(".jpg"));
                }
            } catch (const std::exception& e) {
                limitFileSize(std::nullopt);
                say(QStringLiteral("RESULT %1 %2 failed 0 %3").arg(marker).arg(user).arg(oneLine(errorText(e))));
                co_return;
            }
            limitFileSize(std::nullopt);
            if (!self)
                co_return;
            body["fault_images"] = Json::array({reference.toStdString()});
            m_ctx->formDrafts().save(formId, body);
            m_ctx->preferences().sync();
            // A sign-out closes the form (its draft stays): it is never posted under another user.
            if (signedInUser() != user) {
                say(QStringLiteral("RESULT %1 %2 skipped 0 form closed by a sign-out").arg(marker).arg(user));
                co_return;
            }
        }
        if (die == u"queue") {
            // Any growth of the queue file (an entry added) is cut off midway.
            const QFileInfo file(OfflineQueue::fileIn(m_ctx->dataDir()));
            limitFileSize(file.exists() ? file.size() : 0);
        }
        QString kind;
        int code = 0;
        QString text;
        try {
            const ApiResponse r = co_await m_ctx->http().post(path, body);
            code = r.code();
            kind = r.isQueued() ? QStringLiteral("queued") : r.isSuccess() ? QStringLiteral("delivered") : QStringLiteral("failed");
            text = r.msgOr(QStringLiteral("提交失败"));
        } catch (const std::exception& e) {
            kind = QStringLiteral("failed");
            text = errorText(e);
        }
        limitFileSize(std::nullopt);
        if (!self)
            co_return;
        // As the forms do: the draft goes once the submission is taken; a refused one stays
        // open with its draft.
        if (kind != u"failed") {
            m_ctx->formDrafts().clear(formId);
            m_ctx->preferences().sync();
        }
        say(QStringLiteral("RESULT %1 %2 %3 %4 %5").arg(marker).arg(user).arg(kind).arg(code).arg(oneLine(text)));
    }

    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<Store> m_store;
    RealtimeBridge* m_bridge = nullptr;
    QSocketNotifier* m_input = nullptr;
    QByteArray m_buffer;
};

} // namespace

int runSoakClient(int argc, char** argv)
{
    // A cut-off write ends the process without a core file.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, SIG_DFL);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // offline_soak --client <origin> <data folder> <receive time-out ms>
    auto client = std::make_unique<Client>(args.value(2), args.value(3), args.value(4).toInt());
    QTimer::singleShot(0, &app, [] { say(QStringLiteral("READY")); });
    const int rc = app.exec();
    client.reset();
    return rc;
}
