// Every repair page, for each role that uses it.
#include "shot.h"

#include "demo_server/demo_repair.h"

#include <QDebug>

namespace {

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
    // Any status not named above ends here, "completed" among them: after the repair it is the
    // driver's turn to accept the work. An unknown status also falls to the driver instead of
    // failing.
    return QStringLiteral("driver");
}

} // namespace

QList<Shot> repairShots(const DemoBackend& backend)
{
    QList<Shot> shots = {
        {"driver", "/repair/my-orders"},
        {"driver", "/repair/report"},
        {"repair_shop", "/repair/shop-orders"},
        {"repair_shop", "/repair/pending-accept"},
        {"dispatcher", "/repair/dispatcher-pending"},
        {"dispatcher", "/repair/all-orders"},
        {"leader", "/repair/pending-approval"},
        {"leader", "/repair/pending-approval", "approvalReject"}, // a card's reject-reason dialog
        {"leader", "/repair/all-orders"},
        {"dept_leader", "/repair/pending-dept-approval"},
        {"dept_leader", "/repair/all-orders"},
    };
    const DemoRepair& repair = backend.feature<DemoRepair>();
    for (qint64 id : repair.orderIds()) {
        const QString actor = actorOf(repair.orderStatus(id));
        shots.append({actor, QStringLiteral("/repair/detail/%1").arg(id)});
        // When the driver is already the acting role, the shot above is the driver's view, so a
        // second one would only repeat it. An order in "pending_quote" gives two shots,
        // repair_shop and driver; a "completed" one gives one.
        if (actor != u"driver")
            shots.append({QStringLiteral("driver"), QStringLiteral("/repair/detail/%1").arg(id)});
    }
    // The forms, each on an order in the state it applies to (the demo data holds one).
    struct Form {
        const char* role;
        const char* route;
        const char* status;
    };
    // The %1 in each route takes the order's id below, so a new form needs that placeholder as
    // well as the status its order must be in.
    const Form forms[] = {
        {"repair_shop", "/repair/submit-quote/%1", "pending_quote"},
        {"repair_shop", "/repair/update-progress/%1", "repairing"},
        {"repair_shop", "/repair/update-progress/%1?complete=1", "repairing"},
        {"driver", "/repair/trial-accept/%1", "completed"},
    };
    for (const Form& form : forms) {
        // An id of 0 means that no order has this status. The form is then skipped with a warning,
        // as its route would point at no order.
        const qint64 id = repair.firstOrderIn(QString::fromLatin1(form.status));
        if (!id) {
            // The section call keeps the parts before the id: "/repair/submit-quote/%1" is
            // reported as "/repair/submit-quote".
            qWarning().noquote() << QStringLiteral("demo data: no order is %1, so %2 is not rendered")
                                        .arg(QLatin1String(form.status),
                                             QString::fromLatin1(form.route).section(u'/', 0, 2));
            continue;
        }
        shots.append({QString::fromLatin1(form.role), QString::fromLatin1(form.route).arg(id)});
    }
    return shots;
}
