// The administration pages: user management for the administrator and the division leader,
// repair shop management for the administrator and the section leader, with their dialogs; the
// settings and the database backups for the administrator, the section leader and the dispatcher;
// the staff work hours for the office roles and the driver (without the export); the repair
// data export for the administrator, the section leader and the dispatcher, and its cost tab.
#include "shot.h"

QList<Shot> adminShots(const DemoBackend&)
{
    return {
        {.role = "admin", .route = "/admin/users"},
        {.role = "admin", .route = "/admin/users", .click = "addUserPageButton"},
        {.role = "dept_leader", .route = "/admin/users"},
        {.role = "admin", .route = "/admin/shops"},
        {.role = "admin", .route = "/admin/shops", .click = "addShopButton"},
        {.role = "leader", .route = "/admin/shops"},
        {.role = "admin", .route = "/admin/config"},
        {.role = "leader", .route = "/admin/config", .palette = "light"},
        {.role = "dispatcher", .route = "/admin/config"},
        {.role = "admin", .route = "/admin/backup"},
        {.role = "leader", .route = "/admin/backup"},
        {.role = "dispatcher", .route = "/admin/backup", .palette = "light"},
        {.role = "leader", .route = "/inspection/work-hours"},
        {.role = "admin", .route = "/inspection/work-hours"},
        {.role = "admin", .route = "/inspection/work-hours", .click = "driverHead_1"},
        {.role = "dispatcher", .route = "/inspection/work-hours", .palette = "light"},
        {.role = "driver", .route = "/inspection/work-hours"},
        {.role = "admin", .route = "/admin/export"},
        {.role = "admin", .route = "/admin/export", .click = "exportTabs@1"},
        {.role = "leader", .route = "/admin/export", .palette = "light"},
        {.role = "dispatcher", .route = "/admin/export"},
    };
}
