// The evening duty: the report form for a driver and a dispatcher, and the switch page as the
// demo driver sees it (another person holds today's switch) and as the dispatcher sees the
// refusal of his switch-on. The board and the views as a dispatcher and a leader, the views as
// a driver (no export), the schedule as a dispatcher, and from the views the export dialog, a
// person's reports, the map of one of them and the summary map. The switch page of today's
// duty person with its runs and the run dialog are grabbed by the page tests.
#include "shot.h"

QList<Shot> dutyShots(const DemoBackend&)
{
    return {
        {.role = "driver", .route = "/duty/report"},
        {.role = "dispatcher", .route = "/duty/report"},
        {.role = "driver", .route = "/duty/report", .size = QSize(420, 820)},
        {.role = "driver", .route = "/duty/on"},
        {.role = "dispatcher", .route = "/duty/on", .click = "dutySwitch"},
        {.role = "dispatcher", .route = "/duty/board"},
        {.role = "leader", .route = "/duty/board"},
        {.role = "dispatcher", .route = "/duty/board", .click = "dutyDayBack"},
        {.role = "dispatcher", .route = "/duty/schedule"},
        {.role = "dispatcher", .route = "/duty/views"},
        {.role = "leader", .route = "/duty/views"},
        {.role = "driver", .route = "/duty/views"},
        {.role = "dispatcher", .route = "/duty/views", .click = "dutyExportAction"},
        {.role = "dispatcher", .route = "/duty/views", .click = "dutyPerson_21"},
        {.role = "dispatcher", .route = "/duty/views", .click = "dutyPerson_21,dutyUserReportMap_8"},
        {.role = "dispatcher", .route = "/duty/views", .click = "dutySummaryMapAction"},
    };
}
