#include "providers/duty_provider.h"

#include "core/app_context.h"
#include "services/duty_service.h"
#include "state/store.h"

const QueryDef<std::optional<DutyToday>> dutyTodayProvider{
    "dutyTodayProvider", [](Deps& deps) -> QCoro::Task<std::optional<DutyToday>> {
        DutyService service(deps.appContext().http());
        co_return co_await service.getToday();
    }};

void registerDutyFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(dutyTodayProvider);
    hooks.onRealtime(QStringLiteral("duty_updated"), [](const Json&, Store& s) { s.invalidate(dutyTodayProvider); });
}
