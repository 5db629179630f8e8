// The vehicle archive: the list for the driver (no add, no sensor icons), the dispatcher and
// the administrator, wide and narrow, and the driver binding dialog; the form for the two roles
// that manage vehicles (a new record, and a truck crane kept by date with its kilometres); the
// detail with and without photos for the driver and the administrator (a truck crane with
// its kilometres, one photo and the buttons of a manager).
#include "shot.h"

QList<Shot> vehicleArchiveShots(const DemoBackend&)
{
    const QSize kWholeForm(720, 1800); // tall enough for every section of the form
    const QString craneForm = QStringLiteral("/vehicle-archive/edit/演B·随车吊01");
    const QSize kWholeDetail(600, 1500);
    const QString craneDetail = QStringLiteral("/vehicle-archive/detail/演B·随车吊01");
    const QString withPhotos = QStringLiteral("/vehicle-archive/detail/演A·00001");
    const QString withoutPhotos = QStringLiteral("/vehicle-archive/detail/演D·高空车02");
    return {
        {.role = "driver", .route = "/vehicle-archive/list"},
        {.role = "dispatcher", .route = "/vehicle-archive/list"},
        {.role = "admin", .route = "/vehicle-archive/list"},
        {.role = "driver", .route = "/vehicle-archive/list", .size = QSize(500, 800)},
        {.role = "admin", .route = "/vehicle-archive/list", .size = QSize(599, 800)},
        {.role = "admin", .route = "/vehicle-archive/list", .palette = "dark"},
        {.role = "dispatcher", .route = "/vehicle-archive/list", .click = "archiveBindButton"},
        {.role = "admin", .route = "/vehicle-archive/add", .size = kWholeForm},
        {.role = "dispatcher", .route = "/vehicle-archive/add"},
        {.role = "admin", .route = craneForm, .size = kWholeForm},
        {.role = "dispatcher", .route = craneForm, .palette = "light", .size = kWholeForm},
        {.role = "driver", .route = withPhotos},
        {.role = "driver", .route = withoutPhotos},
        {.role = "admin", .route = craneDetail, .size = kWholeDetail},
        {.role = "admin", .route = withoutPhotos, .palette = "light", .size = kWholeDetail},
    };
}
