#pragma once
// Shared by the home page tests: the root on the fake server with the features registered,
// signing in through the server as any role, and the unread count the server answers.
#include "program/app.h"
#include "theme/app_theme.h"
#include "services/app_context.h"
#include "pages/home/home_drawer.h"
#include "pages/home/home_page.h"
#include "providers/admin_provider.h"
#include "providers/auth_provider.h"
#include "providers/hazard_provider.h"
#include "providers/notification_provider.h"
#include "providers/repair_provider.h"
#include "providers/safety_provider.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace hometest {

inline QByteArray unreadAnswer(int unread)
{
    return QStringLiteral(R"({"code":200,"data":{"list":[],"unread":%1}})").arg(unread).toUtf8();
}

struct World {
    FakeServer server;
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;
    std::unique_ptr<VardeloApp> root;

    World()
    {
        applyAppTheme();
        app = std::make_unique<AppContext>(platform.contextOptions(server.origin(), dir.path(), 5000));
        store = std::make_unique<Store>(app.get());
        registerNotificationFeature(*store);
        registerRepairFeature(*store);
        registerAdminFeature(*store);
        registerSafetyFeature(*store);
        registerHazardFeature(*store);
        // Polls only when asked.
        store->set(unreadPollPeriodMsProvider, 600000);
        server.on("GET", QStringLiteral("/api/notifications"), FakeResponse::json(unreadAnswer(0)));
        root = std::make_unique<VardeloApp>(*store);
        root->resize(900, 640);
        root->show();
        root->activateWindow();
        (void)QTest::qWaitForWindowActive(root.get());
    }
    ~World()
    {
        testsupport::finishRequests(*app);
        root.reset();
        store.reset();
        app.reset();
    }

    Router* router() const { return root->router(); }
    HomePage* home() const { return router()->currentPage() ? router()->currentPage()->findChild<HomePage*>() : nullptr; }
    int polls() const { return server.count("GET", QStringLiteral("/api/notifications")); }
    // Generous: the wait ends as soon as the condition holds, and a loaded machine is slow.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000)
    {
        return server.waitFor(condition, timeoutMs);
    }

    // Every answer asked for taken, and what it caused run (testsupport::settle).
    bool settle(int timeoutMs = 10000, std::source_location where = std::source_location::current())
    {
        return testsupport::settle(server, *app, timeoutMs, where);
    }

    // Signs in through the server and waits for the home page, settled.
    bool signInAs(const QString& role, const QString& name = QStringLiteral("张师傅"))
    {
        const QByteArray body = R"({"code":200,"data":{"token":"tok","user":{"id":7,"name":")" + name.toUtf8()
                                + R"(","phone":"13800000007","role":")" + role.toUtf8() + R"("}}})";
        server.on("POST", QStringLiteral("/api/auth/login"), FakeResponse::json(body));
        if (!waitUntil([&] { return !store->read(authProvider).state().isLoading; }))
            return false;
        QCoro::waitFor(store->read(authProvider).login(QStringLiteral("13800000007"), QStringLiteral("pw")));
        return waitUntil([&] { return home() != nullptr && router()->location() == u"/home"; }) && settle();
    }
    void signOut() { QCoro::waitFor(store->read(authProvider).logout()); }

    // Signs in and opens the drawer from the bar's button; null when either fails.
    HomeDrawer* openDrawer(const QString& role, const QString& name = QStringLiteral("张师傅"))
    {
        if (!signInAs(role, name))
            return nullptr;
        auto* button = home()->findChild<QToolButton*>(QStringLiteral("homeDrawerButton"));
        if (!button || !button->isVisible())
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        HomeDrawer* drawer = nullptr;
        waitUntil([&] {
            drawer = root->findChild<HomeDrawer*>();
            return drawer && drawer->isVisible();
        });
        return drawer;
    }
};

} // namespace hometest
