// The machinery pages, for each role that uses them.
#include "shot.h"

#include "demo_server/demo_machinery.h"

#include <algorithm>

// Builds the screenshot list of the machinery pages in two ways. Pages with a fixed route are
// written out by role, with clicks, sizes and palettes as variants. Assignment and detail pages
// need an application's id in their route, so those ids are looked up in the demo machinery data
// by status, and the number of such shots follows that data. Shots are appended to one list, which
// is returned in the order built.
QList<Shot> machineryShots(const DemoBackend& backend)
{
    QList<Shot> shots = {
        {.role = "applicant", .route = "/machinery/my-applications"},
        {.role = "applicant", .route = "/machinery/my-applications", .click = "earlyEndButton"},
        {.role = "applicant", .route = "/machinery/my-applications", .click = "cancelButton"},
        {.role = "applicant", .route = "/machinery/cost-stats"},
        {.role = "applicant", .route = "/machinery/apply"},
        {.role = "applicant", .route = "/machinery/apply", .click = "开始日期"},
        {.role = "applicant", .route = "/machinery/apply", .click = "开始时间"},
        {.role = "applicant", .route = "/machinery/apply", .click = "costCenterField"}, // the demo's cost centres
        {.role = "applicant", .route = "/machinery/cost-stats", .size = QSize(420, 800)},
        {.role = "admin", .route = "/machinery/my-applications"},
        {.role = "admin", .route = "/machinery/cost-stats"},
        {.role = "dispatcher", .route = "/machinery/pending"},
        {.role = "dispatcher", .route = "/machinery/pending", .click = "pickDateChip"},
        {.role = "dispatcher", .route = "/machinery/pending", .size = QSize(420, 900)},
        {.role = "leader", .route = "/machinery/pending"},
        {.role = "none", .route = "/machinery/public-apply"},
        {.role = "none", .route = "/machinery/public-apply", .size = QSize(640, 1500)},
        {.role = "applicant", .route = "/machinery/public-apply"},
        {.role = "dispatcher", .route = "/machinery/all"},
        {.role = "dispatcher", .route = "/machinery/all", .size = QSize(420, 900)},
        {.role = "leader", .route = "/machinery/all"},
        {.role = "admin", .route = "/machinery/all"},
    };
    // The dispatcher's records: dispatched by period, the export (its table after a query) and
    // the plain history.
    for (const char* role : {"dispatcher", "leader"}) {
        shots.append(Shot{.role = role, .route = "/machinery/dispatched"});
        shots.append(Shot{.role = role, .route = "/machinery/dispatch-export"});
        shots.append(Shot{.role = role, .route = "/machinery/assigned-history"});
    }
    // The year period and the narrow window are taken for the dispatcher alone; the loop above
    // already covers the default view for both roles.
    shots.append(Shot{.role = "dispatcher", .route = "/machinery/dispatched", .click = "period_year"});
    shots.append(Shot{.role = "dispatcher", .route = "/machinery/dispatched", .size = QSize(420, 900)});
    shots.append(Shot{.role = "dispatcher", .route = "/machinery/dispatch-export", .click = "queryButton"});
    // The click is repeated because a shot carries its own steps: without it the narrow picture
    // would show the page before the query, with no table.
    shots.append(Shot{.role = "dispatcher", .route = "/machinery/dispatch-export", .click = "queryButton", .size = QSize(420, 1000)});
    // The dispatch board at each breakpoint, dark and light, and the rating card's overdue sheet.
    for (const char* role : {"leader", "admin"})
        shots.append({.role = role, .route = "/machinery/kanban", .size = QSize(1200, 1600)});
    // Three widths in two palettes make six shots. The height stays at 2200 so that only the width
    // and the palette differ between them.
    for (int width : {600, 800, 1200}) {
        shots.append({.role = "dispatcher", .route = "/machinery/kanban", .size = QSize(width, 2200)});
        shots.append({.role = "dispatcher", .route = "/machinery/kanban", .palette = "light", .size = QSize(width, 2200)});
    }
    shots.append({.role = "dispatcher", .route = "/machinery/kanban", .click = "unratedButton"});
    // The assignment of each application awaiting one, the other vehicles unfolded too.
    const DemoMachinery& machinery = backend.feature<DemoMachinery>();
    // Takes all pending applications, not just the first, so each one adds two shots; with none
    // pending the loop adds nothing.
    for (qint64 id : machinery.applicationIds()) {
        if (machinery.applicationStatus(id) != u"pending")
            continue;
        // Both shots of an application share this route; id 7, for example, gives
        // "/machinery/assign/7".
        const QString route = QStringLiteral("/machinery/assign/%1").arg(id);
        shots.append(Shot{.role = "dispatcher", .route = route});
        shots.append(Shot{.role = "dispatcher", .route = route, .click = "foldHeader", .size = QSize(640, 1300)});
    }
    // The detail of an assigned application for each of its parties, of a finished one with
    // the rating buttons of its applicant and driver; the driver's tasks.
    for (const auto& [status, roles] : {std::pair{QStringLiteral("assigned"), QStringList{"applicant", "dispatcher", "driver"}},
                                        std::pair{QStringLiteral("completed"), QStringList{"applicant", "driver"}}}) {
        // The ids are held in a local list because the search needs begin and end of the same
        // list, and the iterator found is still read further down.
        const QList<qint64> ids = machinery.applicationIds();
        // Only the first application in the wanted status is used, in the order the ids are
        // listed; one example per status is enough for the detail page.
        const auto it = std::find_if(ids.begin(), ids.end(),
                                     [&](qint64 id) { return machinery.applicationStatus(id) == status; });
        // Without a match the iterator is the end and must not be dereferenced, so this status
        // adds no shots and the loop goes on to the next one.
        if (it == ids.end())
            continue;
        const QString route = QStringLiteral("/machinery/detail/%1").arg(*it);
        // An assigned application gives three shots here and a completed one two, each role
        // opening the same application.
        for (const QString& role : roles)
            shots.append(Shot{.role = role, .route = route, .size = QSize(560, 1300)});
        // The revoke shot belongs to the assigned pass only; the completed pass ends after its
        // role shots.
        if (status == u"assigned")
            shots.append(Shot{.role = "dispatcher", .route = route, .click = "revokeButton"});
    }
    shots.append(Shot{.role = "driver", .route = "/machinery/driver-tasks"});
    shots.append(Shot{.role = "driver", .route = "/machinery/driver-tasks", .click = "finishTag"});
    return shots;
}
