// The administration pages: user management for the administrator and the division leader,
// repair shop management for the administrator and the section leader, with their dialogs.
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
    };
}
