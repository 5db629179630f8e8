#pragma once
// Shared by the realtime tests: an app context and store on the fake server, and test
// queries standing in for the features' providers, each fetch logged by name.
#include "services/app_context.h"
#include "services/http_client.h"
#include "services/realtime_service.h"
#include "state/realtime_family_registry.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "utils/json.h"
#include "utils/json_read.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace realtimetest {

// Every fetch of a test query appends its name here.
inline QStringList& fetchLog()
{
    static QStringList log;
    return log;
}

inline QueryDef<int>* logged(const char* name)
{
    return new QueryDef<int>(name, [name](Deps&) -> QCoro::Task<int> {
        fetchLog() << QString::fromUtf8(name);
        co_return 1;
    });
}

// One query per event, and a family whose keys are registered as a feature's list would.
inline const QueryDef<int>& ordersQuery = *logged("orders");
inline const QueryDef<int>& partsQuery = *logged("parts");
inline const QueryDef<int>& inspectionsQuery = *logged("inspections");
inline const QueryDef<int>& machineryQuery = *logged("machinery");
inline const QueryDef<int>& dispatchQuery = *logged("dispatch");
inline const QueryDef<int>& dutyQuery = *logged("duty");
inline const QueryFamilyDef<int, int> orderDetailQuery{"orderDetail", [](Deps&, int id) -> QCoro::Task<int> {
                                                           fetchLog() << QStringLiteral("orderDetail(%1)").arg(id);
                                                           co_return id;
                                                       }};
inline const QueryFamilyDef<QString, int> orderListQuery{"orderList",
                                                         [](Deps& deps, QString status) -> QCoro::Task<int> {
                                                             deps.read(realtimeFamilyRegistryProvider)
                                                                 .registerKey(orderListQuery, status);
                                                             fetchLog() << QStringLiteral("orderList(%1)").arg(status);
                                                             co_return 0;
                                                         }};

// Registers the test features' refreshes the way features do.
inline void registerTestFeatures(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.onRealtime(QStringLiteral("order_updated"), [](const Json& data, Store& s) {
        s.invalidate(ordersQuery);
        if (auto id = jr::readIntTruncating(data, "orderId"))
            s.invalidate(orderDetailQuery(int(*id)));
        s.read(realtimeFamilyRegistryProvider).invalidateRegistered(s, orderListQuery);
    });
    hooks.onRealtime(QStringLiteral("parts_updated"), [](const Json&, Store& s) { s.invalidate(partsQuery); });
    hooks.onRealtime(QStringLiteral("inspection_updated"), [](const Json&, Store& s) { s.invalidate(inspectionsQuery); });
    hooks.onRealtime(QStringLiteral("machinery_updated"), [](const Json&, Store& s) { s.invalidate(machineryQuery); });
    hooks.onRealtime(QStringLiteral("dispatch_updated"), [](const Json&, Store& s) { s.invalidate(dispatchQuery); });
    hooks.onRealtime(QStringLiteral("duty_updated"), [](const Json&, Store& s) { s.invalidate(dutyQuery); });
}

// Watches every test query (so an invalidation fetches at once) and clears the log.
inline void watchAll(Store& store, QObject* context)
{
    for (const QueryDef<int>* def : {&ordersQuery, &partsQuery, &inspectionsQuery, &machineryQuery, &dispatchQuery,
                                     &dutyQuery})
        store.watch(*def, context, [] {});
    store.watch(orderDetailQuery(7), context, [] {});
    store.watch(orderDetailQuery(8), context, [] {});
    store.watch(orderListQuery(QStringLiteral("a")), context, [] {});
    store.watch(orderListQuery(QStringLiteral("b")), context, [] {});
}

struct Env {
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<Store> store;

    explicit Env(const QString& origin)
    {
        AppContext::Options o = platform.contextOptions(origin, dir.path());
        o.retryDelayUnitMs = 5;
        ctx = std::make_unique<AppContext>(o);
        store = std::make_unique<Store>(ctx.get());
    }
    ~Env()
    {
        store.reset();
        ctx.reset();
    }
};

// The transport's side of a sign-in for a channel tested on its own: the token it holds now,
// and a new sign-in number whenever that token changes.
struct ChannelSignIn {
    QString token;
    quint64 session = 0;
    RealtimeService::CredentialSource source()
    {
        return [this] { return token; };
    }
    // Signs in with `t` (the same number while the token stays the same).
    quint64 as(const QString& t)
    {
        if (t != token) {
            token = t;
            ++session;
        }
        return session;
    }
};

// Puts `token` into the context's transport as a sign-in does (empty: an empty one, none: the
// token forgotten); a number for that sign-in (any that changes with the token does here).
inline quint64 signInTransport(AppContext& ctx, const std::optional<QString>& token)
{
    if (token)
        QCoro::waitFor(ctx.http().initToken(*token));
    else
        ctx.http().forgetToken();
    return ctx.http().tokenChanges();
}

} // namespace realtimetest
