// The inspection pages, for each role that uses them.
#include "shot.h"

QList<Shot> inspectionShots(const DemoBackend&)
{
    return {
        {"driver", "/inspection/morning-check"},
        {"driver", "/inspection/morning-check", "submitButton"}, // the first check's message
        {"admin", "/inspection/morning-check"},                  // admitted, without vehicles
    };
}
