/*
 * Runs the list pages inside a real Router instead of alone, so a tap on an order can be followed
 * to the page it opens. A test hands its own routes to ListPageEnv, which joins them to label
 * pages for the usual targets, starts at /home, and then lets open() push a location and wait
 * until the world is quiet. The fixture readers give the expected orders from the same JSON
 * envelopes.
 */
#pragma once
// Shared by the order list page tests: a signed-in router over a store that talks to the fake
// server, with stand-ins for the pages the lists open, and the orders of a fixture file.
#include "theme/app_theme.h"
#include "program/routes.h"
#include "models/repair_order.h"
#include "providers/repair_provider.h"
#include "repair/repair_helpers.h"
#include "state/store.h"
#include "support/service_world.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <memory>

#include <nlohmann/json.hpp>

namespace repairtest {

inline QByteArray fixtureBytes(const QString& name)
{
    QFile f(testsupport::fixturePath(QStringLiteral("repair/") + name));
    // A failed open ends the whole test program through qFatal, so callers need not check for
    // empty bytes.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return f.readAll();
}

// The orders of an envelope whose data is a list.
inline QList<RepairOrder> fixtureOrders(const QString& name)
{
    const Json doc = jr::parse(fixtureBytes(name));
    QList<RepairOrder> orders;
    // at() throws when "data" is absent, so a wrong envelope cannot pass for an empty list.
    for (const Json& o : doc.at("data"))
        orders << RepairOrder::fromJson(o);
    return orders;
}

inline QWidget* labelPage(const QString& text)
{
    auto* l = new QLabel(text);
    l->setObjectName(QStringLiteral("stubPage"));
    return l;
}

struct ListPageEnv : testsupport::StoreWorld {
    std::unique_ptr<Router> router;

    explicit ListPageEnv(QList<RouteDef> pages)
    {
        applyAppTheme();
        registerRepairFeature(store);
        RouterOptions o;
        o.redirect = appRedirect;
        o.store = &store;
        o.initialLocation = QStringLiteral("/home");
        o.signIn = [] {
            SignInSnapshot s;
            s.isLoggedIn = true;
            return s;
        };
        o.routes = {
            RouteDef::page(QStringLiteral("/login"), [](const PageContext&) { return labelPage(QStringLiteral("login")); }),
            RouteDef::page(QStringLiteral("/home"), [](const PageContext&) { return labelPage(QStringLiteral("home")); }),
            RouteDef::page(QStringLiteral("/repair/report"), [](const PageContext&) { return labelPage(QStringLiteral("report")); }),
            RouteDef::page(QStringLiteral("/repair/detail/:orderId"), [](const PageContext& ctx) {
                return labelPage(QStringLiteral("detail %1").arg(ctx.intParam(QStringLiteral("orderId"))));
            }),
        };
        o.routes << pages;
        router = std::make_unique<Router>(o);
        router->resize(1280, 720);
        router->show();
    }

    // The destructor body runs before the router and the StoreWorld base go away, so pending
    // requests finish while their receivers still exist.
    ~ListPageEnv() { testsupport::finishRequests(*env.ctx); }

    template<class Page>
    Page* open(const QString& location)
    {
        router->push(location);
        // The page is taken before settling; null means either another type of page is current or
        // the world did not settle.
        auto* page = qobject_cast<Page*>(router->currentPage());
        return settle() ? page : nullptr;
    }

    QString snapshot(const QString& name) const
    {
        const QString path = QDir(testsupport::outputDir()).filePath(name + QStringLiteral(".png"));
        QTest::mouseMove(router.get(), QPoint(router->width() - 200, 86)); // over nothing that lights up
        router->grab().save(path);
        return path;
    }
};

} // namespace repairtest
