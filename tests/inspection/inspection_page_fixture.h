#pragma once
// What the inspection page tests share: the fake server, a program in a new folder for each
// test, the user each test serves signed in from a stored token, and a router with the tested
// pages in a window whose snack bars are recorded.
#include "navigation/router.h"
#include "services/app_context.h"
#include "core/clock.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/wait.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QTest>
#include <QWidget>
#include <memory>

class InspectionPageFixture : public QObject, protected testsupport::PageWorld {
protected:
    static QByteArray signedInDriver()
    {
        return R"({"code":200,"data":{"id":7,"name":"张师傅","phone":"13800000007","role":"driver"}})";
    }

    // Before each test: a server with no routes nor requests, and `token` stored for the user
    // the test serves.
    void resetServer(const QString& token = QStringLiteral("tok-7"))
    {
        clearServer();
        platform.secureStorage.values.insert(QStringLiteral("jwt_token"), token);
    }

    // Signs in the user the test serves from the token it stored (a failed sign-in fails the
    // test; none at all when `userExpected` is false) and puts a router with "/home" and `pages`
    // in a window.
    void startApp(QList<RouteDef> pages, QSize size = {480, 900}, bool userExpected = true)
    {
        start({.features = {registerInspectionFeature},
               .routes = std::move(pages),
               .size = size,
               .startPath = QStringLiteral("/home"),
               .requestTimeoutMs = 3000,
               .dialogsInRouter = false});
        if (userExpected)
            QVERIFY(signedIn());
    }

    // Lets the requests under way finish, then takes the program down.
    void stopApp()
    {
        stop();
        Clock::reset();
    }
};
