#pragma once
// Shared by the machinery state and page tests: a fake server answering every machinery read,
// an app context and store over it with the machinery feature registered, and sign-in through
// the real sign-in notifier (the server tells users apart by their token).
#include "navigation/router.h"
#include "core/clock.h"
#include "providers/auth_provider.h"
#include "providers/machinery_provider.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/wait.h"
#include "utils/json.h"
#include "utils/json_read.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <nlohmann/json.hpp>

namespace machinerytest {

inline QByteArray okEnvelope(const QByteArray& data)
{
    return R"({"code":200,"msg":"ok","data":)" + data + "}";
}

// The paths of the seven plain queries, in the order the realtime event refreshes them.
inline const QStringList kQueryPaths{"/machinery/my-applications", "/machinery/active",  "/machinery/my-cost-stats",
                                     "/machinery/pending-list",    "/machinery/driver-tasks", "/machinery/driver-history",
                                     "/machinery/kanban"};

struct MachineryWorld : testsupport::PageWorld {
    QObject page; // the watchers' context

    // storedToken: a user signed in at start (answered by "/auth/userinfo" as `role`).
    explicit MachineryWorld(std::optional<QString> storedToken = std::nullopt, const QString& role = "applicant")
    {
        const QByteArray list = okEnvelope(R"([{"id":1,"application_no":"MA-1"}])");
        for (const char* path : {"/machinery/my-applications", "/machinery/active", "/machinery/driver-tasks",
                                 "/machinery/driver-history", "/machinery/list-all"})
            server.on("GET", route(path), FakeResponse::json(list));
        server.on("GET", route("/machinery/pending-list"),
                  FakeResponse::json(okEnvelope(R"({"list":[{"id":2}],"stats":{"totalVehicles":3}})")));
        server.on("GET", route("/machinery/dispatched-list"),
                  FakeResponse::json(okEnvelope(R"({"list":[],"stats":{"totalCount":0}})")));
        server.on("GET", route("/machinery/kanban"), FakeResponse::json(okEnvelope(R"({"date":"2025-03-01"})")));
        server.on("GET", route("/machinery/my-cost-stats"),
                  FakeResponse::json(okEnvelope(R"({"thisMonth":{"totalCount":1}})")));
        AppWorld::start({.role = storedToken ? role : QString(),
                         .features = {registerMachineryFeature},
                         .user = {.phone = QStringLiteral("13800000009"), .token = storedToken.value_or(QString())}});
    }

    static QString route(const QString& path) { return "/api" + path; }
    int count(const QString& path) const { return server.count("GET", route(path)); }
    QList<int> counts(const QStringList& paths) const
    {
        QList<int> out;
        for (const QString& p : paths)
            out << count(p);
        return out;
    }
    // Runs the loop until none of the states is fetching, and the world has settled (their
    // watchers have heard).
    template<class... Q>
    bool settled(const Q&... states)
    {
        return waitUntil([&] { return (!states.isFetching() && ...); }) && settle();
    }
};

// The world with a window whose router shows `routes` (starting at an empty "/start" page) over
// the world's store, its dialogs in the router's stack and every snack bar noted.
struct RoutedMachineryWorld : MachineryWorld {
    RoutedMachineryWorld(std::optional<QString> storedToken, QList<RouteDef> routes, QSize size,
                         const QString& role = QStringLiteral("applicant"))
        : MachineryWorld(storedToken, role)
    {
        showPages({.routes = std::move(routes), .size = size});
    }
    // The tests' worlds set the clock themselves.
    ~RoutedMachineryWorld()
    {
        stop();
        Clock::reset();
    }
    // The topmost dialog or sheet; none when nothing is open.
    OverlayEntry* dialog() const { return topEntry(); }
};

} // namespace machinerytest
