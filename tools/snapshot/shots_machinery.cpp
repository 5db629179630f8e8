// The machinery pages, for each role that uses them.
#include "shot.h"

QList<Shot> machineryShots(const DemoBackend&)
{
    return {
        {.role = "applicant", .route = "/machinery/my-applications"},
        {.role = "applicant", .route = "/machinery/my-applications", .click = "earlyEndButton"},
        {.role = "applicant", .route = "/machinery/my-applications", .click = "cancelButton"},
        {.role = "applicant", .route = "/machinery/cost-stats"},
        {.role = "applicant", .route = "/machinery/apply"},
        {.role = "applicant", .route = "/machinery/apply", .click = "开始日期"},
        {.role = "applicant", .route = "/machinery/apply", .click = "开始时间"},
        {.role = "applicant", .route = "/machinery/cost-stats", .size = QSize(420, 800)},
        {.role = "admin", .route = "/machinery/my-applications"},
        {.role = "admin", .route = "/machinery/cost-stats"},
    };
}
