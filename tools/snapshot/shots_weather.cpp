// Weather warnings: the dashboard for a driver (no administration buttons) and an
// administrator (also at full height, every zone card), the warning list, the red zone A区 and
// an active red warning with its log for both roles and the safety officer; in the light
// palette the pumping station, whose name travels encoded, and the acknowledged warning. The
// zone and threshold administration for the administrator, the operations manager and the
// division leader, with their add dialogs.
#include "shot.h"

#include <QUrl>

QList<Shot> weatherShots(const DemoBackend&)
{
    const QString redZone = QStringLiteral("/weather/zone/1/") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("A区")));
    const QString pumpZone =
        QStringLiteral("/weather/zone/6/") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("北坡/排水 泵站")));
    const QString activeWarning = QStringLiteral("/weather/warning/101");
    const QString acknowledgedWarning = QStringLiteral("/weather/warning/102");
    return {
        {.role = "driver", .route = "/weather"},
        {.role = "admin", .route = "/weather"},
        {.role = "admin", .route = "/weather", .size = QSize(720, 1900)},
        {.role = "driver", .route = "/weather/warnings"},
        {.role = "admin", .route = "/weather/warnings"},
        {.role = "driver", .route = redZone},
        {.role = "admin", .route = redZone},
        {.role = "driver", .route = activeWarning, .size = QSize(720, 1100)},
        {.role = "admin", .route = activeWarning, .size = QSize(720, 1100)},
        {.role = "safety_officer", .route = activeWarning, .size = QSize(720, 1100)},
        {.role = "dispatcher", .route = pumpZone, .palette = "light"},
        {.role = "safety_officer", .route = acknowledgedWarning, .palette = "light", .size = QSize(720, 1100)},
        {.role = "admin", .route = "/weather/zones"},
        {.role = "admin", .route = "/weather/zones", .click = "addZoneButton"},
        {.role = "ops", .route = "/weather/zones"},
        {.role = "dept_leader", .route = "/weather/zones", .palette = "light"},
        {.role = "admin", .route = "/weather/thresholds"},
        {.role = "admin", .route = "/weather/thresholds", .click = "addThresholdButton"},
        {.role = "ops", .route = "/weather/thresholds", .palette = "light"},
        {.role = "dept_leader", .route = "/weather/thresholds"},
    };
}
