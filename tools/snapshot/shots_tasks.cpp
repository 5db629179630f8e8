// The task board for the driver, whose board fills every column (more than three done, one
// task due today, one late), and for the leader, who hands tasks to others: both tabs, the
// creation dialog (with the assignee choice for the leader only) and a task's detail. A drag in
// progress is grabbed by the page test, which holds the pointer.
#include "shot.h"

QList<Shot> tasksShots(const DemoBackend&)
{
    QList<Shot> shots;
    for (const char* role : {"driver", "leader"}) {
        shots.append(Shot{.role = role, .route = "/tasks/board"});
        shots.append(Shot{.role = role, .route = "/tasks/board", .click = "taskBoardTabs@1"});
        shots.append(Shot{.role = role, .route = "/tasks/board", .click = "taskAddButton"});
    }
    // A task handed over by the leader, due today; the done column expanded.
    shots.append(Shot{.role = "driver", .route = "/tasks/board", .click = "taskCard_1"});
    shots.append(Shot{.role = "driver", .route = "/tasks/board", .click = "taskExpandDone", .size = QSize(1280, 1000)});
    shots.append(Shot{.role = "driver", .route = "/tasks/board", .size = QSize(420, 820)});
    shots.append(Shot{.role = "driver", .route = "/tasks/board", .palette = "light"});
    shots.append(Shot{.role = "applicant", .route = "/tasks/board"});
    return shots;
}
