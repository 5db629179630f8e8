// The evening duty: the report form for a driver and a dispatcher, and the switch page as the
// demo driver sees it (another person holds today's switch) and as the dispatcher sees the
// refusal of his switch-on. The switch page of today's duty person with its runs, the run
// dialog and the summary map are grabbed by the page tests.
#include "shot.h"

QList<Shot> dutyShots(const DemoBackend&)
{
    return {
        {.role = "driver", .route = "/duty/report"},
        {.role = "dispatcher", .route = "/duty/report"},
        {.role = "driver", .route = "/duty/report", .size = QSize(420, 820)},
        {.role = "driver", .route = "/duty/on"},
        {.role = "dispatcher", .route = "/duty/on", .click = "dutySwitch"},
    };
}
