// The safety assessment notices: the safety officer's issue form, list, a rejected notice of
// their own (with 编辑重新提交) and its edit form; the department leader's and the operator's
// approval queue and an approved notice (with the PDF button), and the signature dialog.
#include "shot.h"

QList<Shot> safetyShots(const DemoBackend&)
{
    const QString rejected = QStringLiteral("/safety/assessment/detail/2008");
    const QString approved = QStringLiteral("/safety/assessment/detail/2011");
    QList<Shot> shots{
        {.role = "safety_officer", .route = "/safety/assessment/issue"},
        {.role = "safety_officer", .route = "/safety/assessment/list"},
        {.role = "safety_officer", .route = "/safety/assessment/list", .click = "filter_rejected", .size = QSize(480, 800)},
        {.role = "safety_officer", .route = rejected},
        {.role = "safety_officer", .route = "/safety/assessment/edit/2008"},
        {.role = "dept_leader", .route = "/safety/assessment/pending", .click = "assessmentApprove"},
    };
    for (const char* role : {"dept_leader", "ops"}) {
        shots.append(Shot{.role = role, .route = "/safety/assessment/pending"});
        shots.append(Shot{.role = role, .route = approved});
    }
    shots.append(Shot{.role = "dept_leader", .route = "/safety/assessment/pending", .palette = "light"});
    return shots;
}
