/*
 * Sets up the world the administration page tests run in. The caller picks the role; the fixture
 * registers the administration feature, routes its four pages and supplies a fixed user. Tests
 * wrap reply data with ok, then check snack bars and count requests through the two short helpers.
 */
#pragma once
// Shared by the administration page tests: a signed-in user of a role with the administration
// pages routed over the fake server.
#include "pages/admin/backup_page.h"
#include "pages/admin/config_page.h"
#include "pages/admin/shop_management_page.h"
#include "pages/admin/user_management_page.h"
#include "providers/admin_provider.h"
#include "providers/auth_provider.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QLabel>
#include <QTest>
#include <nlohmann/json.hpp>

namespace admintest {

// The data is spliced in as raw JSON, so it must already be valid: passing [] gives
// {"code":200,"data":[]}.
inline QByteArray ok(const QByteArray& data)
{
    return R"({"code":200,"data":)" + data + "}";
}

struct AdminPageWorld : testsupport::PageWorld {
    explicit AdminPageWorld(const QString& role)
        : PageWorld({.role = role,
                     .features = {registerAdminFeature},
                     .routes = {testsupport::pageRoute<UserManagementPage>(QStringLiteral("/admin/users")),
                                testsupport::pageRoute<ShopManagementPage>(QStringLiteral("/admin/shops")),
                                testsupport::pageRoute<ConfigPage>(QStringLiteral("/admin/config")),
                                testsupport::pageRoute<BackupPage>(QStringLiteral("/admin/backup"))},
                     .user = {.id = 6, .name = QStringLiteral("测试管理员"), .phone = QStringLiteral("13800000006")}})
    {
    }

    bool snackOn(const QString& text, ColorRole background) { return snackReads(text, background); }
    // Paths are given without the /api prefix: /admin/users counts requests to /api/admin/users.
    int count(const QByteArray& method, const QString& path) const { return server.count(method, "/api" + path); }
};

} // namespace admintest
