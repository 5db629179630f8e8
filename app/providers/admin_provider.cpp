#include "providers/admin_provider.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "services/http_client.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

const QueryDef<AdminDashboard> adminDashboardProvider{
    "adminDashboardProvider", [](Deps& deps) -> QCoro::Task<AdminDashboard> {
        HttpClient& http = deps.appContext().http();
        const ApiResponse res = co_await http.get(QStringLiteral("/admin/dashboard"));
        if (!res.isSuccess())
            throw AppError(res.msgOr(QStringLiteral("获取仪表盘失败")));
        co_return AdminDashboard{res.data()};
    }};

void registerAdminFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(adminDashboardProvider);
    for (const char* event : {"order_updated", "parts_updated"})
        hooks.onRealtime(QString::fromLatin1(event),
                         [](const Json&, Store& s) { s.invalidate(adminDashboardProvider); });
}
