// The external repair pages, for each role that uses them. The request form is open without
// signing in (the sign-in page's "外部报修"), so it is rendered signed out too. The requester's
// home also with its drawer open, the all-orders page also on its second page.
#include "shot.h"

#include "demo_server/demo_external_repair.h"

namespace {

// The role that acts on an order in each state, and so sees its detail page's actions and,
// where it signs, its pad; the requester acts on a finished order.
QString externalActorOf(const QString& status, const QString& requesterRole)
{
    if (status == u"pending_dispatcher" || status == u"pending_dispatcher_review")
        return QStringLiteral("dispatcher");
    if (status == u"pending_accept" || status == u"pending_quote" || status == u"rejected" || status == u"approved"
        || status == u"repairing")
        return QStringLiteral("repair_shop");
    if (status == u"pending_approval")
        return QStringLiteral("leader");
    if (status == u"pending_dept_approval")
        return QStringLiteral("dept_leader");
    return requesterRole;
}

} // namespace

QList<Shot> externalRepairShots(const DemoBackend& backend)
{
    QList<Shot> shots{
        {.role = "none", .route = "/external-repair/report"},
        {.role = "none", .route = "/external-repair/report", .size = QSize(640, 1200)},
        {.role = "external_repair", .route = "/external-repair/report"},
        {.role = "external_repair", .route = "/external-repair/report", .click = "costCenterField"},
        {.role = "applicant", .route = "/external-repair/report"},
        {.role = "driver", .route = "/external-repair/report"},
        {.role = "external_repair", .route = "/external-repair/home"},
        {.role = "external_repair", .route = "/external-repair/home", .click = "homeDrawerButton"},
        {.role = "driver", .route = "/external-repair/home"},
        {.role = "applicant", .route = "/external-repair/home"},
        {.role = "external_repair", .route = "/external-repair/my-requests"},
        {.role = "external_repair", .route = "/external-repair/my-requests?status=completed"},
        {.role = "driver", .route = "/external-repair/my-requests"},
        {.role = "applicant", .route = "/external-repair/my-requests"},
        {.role = "repair_shop", .route = "/external-repair/shop-orders"},
        {.role = "repair_shop", .route = "/external-repair/pending-accept"},
        {.role = "external_repair", .route = "/external-repair/pending-approval"},
        {.role = "leader", .route = "/external-repair/pending-approval"},
        {.role = "leader", .route = "/external-repair/all-orders"},
        {.role = "admin", .route = "/external-repair/all-orders"},
        {.role = "admin", .route = "/external-repair/all-orders", .click = "allOrdersNext"},
    };
    // Every order's detail for the role that acts on it and for its requester.
    const DemoExternalRepair& orders = backend.feature<DemoExternalRepair>();
    DemoCore& core = backend.core();
    for (qint64 id : orders.orderIds()) {
        const qint64 requester = orders.requesterOf(id);
        const QString requesterRole = core.locked([&] {
            const DJson* user = core.user(requester);
            return user ? demo::text(*user, "role") : QString();
        });
        const QString route = QStringLiteral("/external-repair/detail/%1").arg(id);
        const QString actor = externalActorOf(orders.orderStatus(id), requesterRole);
        if (!actor.isEmpty())
            shots.append({.role = actor, .route = route});
        if (!requesterRole.isEmpty() && requesterRole != actor)
            shots.append({.role = requesterRole, .route = route});
    }
    return shots;
}
