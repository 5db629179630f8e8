// The dispatch matters: the report form (with the emergency banner and the anonymity switch) and
// the driver's own matters with one opened; the workspace of each role that works matters, on
// the overview and one category, and a matter's dialog with that role's actions.
#include "shot.h"

#include "demo_server/demo_backend.h"
#include "demo_server/demo_dispatch.h"

#include <functional>

namespace {

// The first matter that `keep` accepts; 0 when none does.
qint64 demoMatter(const DemoDispatch& dispatch, const std::function<bool(qint64 id)>& keep)
{
    for (qint64 id : dispatch.matterIds())
        if (keep(id))
            return id;
    return 0;
}

} // namespace

QList<Shot> dispatchShots(const DemoBackend& backend)
{
    QList<Shot> shots = {
        {.role = "driver", .route = "/dispatch/report"},
        {.role = "driver", .route = "/dispatch/report", .click = "tile_emergency"},
        {.role = "driver", .route = "/dispatch/report", .click = "tile_tip_off"},
        {.role = "driver", .route = "/dispatch/report", .size = QSize(420, 900)},
        {.role = "driver", .route = "/dispatch/report", .click = "tab_mine"},
    };
    const DemoDispatch& dispatch = backend.feature<DemoDispatch>();
    const qint64 driverId = backend.account(QStringLiteral("driver"))->userId;
    // The driver's own closed matter: progress lines and a follower.
    if (const qint64 mine = demoMatter(dispatch, [&](qint64 id) {
            return dispatch.matterReporter(id) == driverId && dispatch.matterStatus(id) == u"done";
        }))
        shots.append({.role = "driver", .route = "/dispatch/report",
                      .click = QStringLiteral("tab_mine,mineCard_%1").arg(mine)});

    for (const char* role : {"dispatcher", "leader", "admin"}) {
        shots.append({.role = role, .route = "/dispatch/workspace", .size = QSize(1280, 800)});
        shots.append({.role = role, .route = "/dispatch/workspace", .click = "chip_hazard", .size = QSize(1280, 800)});
    }
    shots.append({.role = "dispatcher", .route = "/dispatch/workspace", .size = QSize(420, 900)});

    // Each role's dialog on a matter it acts on: the dispatcher claims a pending one nobody
    // follows, the leader follows up his own, the administrator sends a closed one back.
    const qint64 leaderId = backend.account(QStringLiteral("leader"))->userId;
    const qint64 unclaimed = demoMatter(dispatch, [&](qint64 id) {
        return dispatch.matterStatus(id) == u"pending" && !dispatch.matterAssignee(id);
    });
    const qint64 leaders = demoMatter(dispatch, [&](qint64 id) {
        return dispatch.matterStatus(id) == u"processing" && dispatch.matterAssignee(id) == leaderId;
    });
    const qint64 closed = demoMatter(dispatch, [&](qint64 id) { return dispatch.matterStatus(id) == u"done"; });
    for (const auto& [role, id] : {std::pair{"dispatcher", unclaimed}, std::pair{"leader", leaders}, std::pair{"admin", closed}})
        if (id)
            shots.append({.role = role, .route = "/dispatch/workspace",
                          .click = QStringLiteral("matterCard_%1").arg(id), .size = QSize(1280, 800)});
    return shots;
}
