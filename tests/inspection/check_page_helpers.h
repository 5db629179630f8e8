#pragma once
// The daily check pages under test: driver 7 signed in from the stored token against the fake
// server, the pages' router in a window, and every snack bar's text collected.
#include "navigation/router.h"
#include "services/app_context.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/wait.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QTest>
#include <memory>

inline const QByteArray kCheckPageUser =
    R"({"code":200,"data":{"id":7,"name":"张师傅","phone":"13800000007","role":"driver"}})";

struct CheckPageHarness : testsupport::PageWorld {
    // Before each test: no routes, the stored token and the user.
    void reset()
    {
        clearServer();
        platform.secureStorage.values.insert(QStringLiteral("jwt_token"), QStringLiteral("tok-7"));
        platform.filePicker.answers.clear();
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(kCheckPageUser));
    }

    // Signs in and shows "/home" with `page` routed at `path`, in a new program folder; false
    // when the sign-in fails.
    bool start(const QString& path, std::function<QWidget*(const PageContext&)> page)
    {
        PageWorld::start({.features = {registerInspectionFeature},
                          .routes = {RouteDef::page(path, std::move(page))},
                          .size = {480, 1100},
                          .startPath = QStringLiteral("/home"),
                          .requestTimeoutMs = 3000,
                          .dialogsInRouter = false});
        return signedIn();
    }
};
