/*
 * Gives a notification test a client to sign in, poll and inspect against canned answers. A test
 * sets the server's answer on a World first, then reads the notifier, then waits on a condition.
 * LogCapture works apart from World and gathers Qt messages for checks on logging.
 */
#pragma once
// Shared by the notification tests: an app context and store on the fake server with the
// notifications registered, a short poll period, and sign-in through the server.
#include "services/app_context.h"
#include "providers/auth_provider.h"
#include "providers/notification_provider.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"
#include "utils/json_read.h"

#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

namespace notiftest {

// The list answer with `unread` and the given notifications.
inline QByteArray listAnswer(qint64 unread, const Json& list = Json::array())
{
    // The count does not depend on the list: listAnswer(5) reports 5 unread beside an empty list.
    Json data = Json::object();
    data["list"] = list;
    data["unread"] = unread;
    Json body = Json::object();
    body["code"] = 200;
    body["data"] = data;
    return jr::dump(body);
}

struct World {
    static constexpr int kPeriodMs = 120;

    // Members are destroyed in reverse order, so the server and folder outlive the context and
    // store built on them.
    FakeServer server;
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;

    World()
    {
        app = std::make_unique<AppContext>(platform.contextOptions(server.origin(), dir.path(), 5000));
        store = std::make_unique<Store>(app.get());
        registerNotificationFeature(*store);
        // A test that wants no ticks of its own sets a longer period before its first call to
        // notifier().
        store->set(unreadPollPeriodMsProvider, kPeriodMs);
    }
    ~World()
    {
        // Requests finish while both objects exist; the store goes next because it was given a
        // bare pointer to the context.
        testsupport::finishRequests(*app);
        store.reset();
        app.reset();
    }

    UnreadCountNotifier& notifier() { return store->read(unreadCountProvider); }
    // List fetches and direct API calls use this path too, so they count along with the notifier's
    // polls.
    int polls() const { return server.count("GET", QStringLiteral("/api/notifications")); }
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return server.waitFor(condition, timeoutMs);
    }

    // Signs in through the server as user 7 with the token "tok-7".
    bool signIn(const QString& name = QStringLiteral("张师傅"))
    {
        const QByteArray body = R"({"code":200,"data":{"token":"tok-7","user":{"id":7,"name":")" + name.toUtf8()
                                + R"(","phone":"13800000007","role":"driver"}}})";
        server.on("POST", QStringLiteral("/api/auth/login"), FakeResponse::json(body));
        AuthNotifier& auth = store->read(authProvider);
        // Login waits until the auth state has stopped loading; a timeout returns false with no
        // login attempted.
        if (!waitUntil([&] { return !store->read(authProvider).state().isLoading; }))
            return false;
        QCoro::waitFor(auth.login(QStringLiteral("13800000007"), QStringLiteral("pw")));
        return store->read(authProvider).state().isLoggedIn;
    }
    void signOut() { QCoro::waitFor(store->read(authProvider).logout()); }
};

// Collects every line printed while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // Qt takes a plain function as handler, so this pointer leads it to the instance. Only one
        // capture may live at a time.
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList matching(const QString& part) const { return m_lines.filter(part); }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        if (s_current)
            s_current->m_lines << msg;
    }
    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous;
    QStringList m_lines;
};

} // namespace notiftest
