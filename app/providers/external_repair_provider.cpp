#include "providers/external_repair_provider.h"

#include "core/app_context.h"
#include "services/external_repair_service.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

const QueryDef<QList<Json>> externalShopsProvider{
    "externalShopsProvider", [](Deps& deps) -> QCoro::Task<QList<Json>> {
        ExternalRepairService service(deps.appContext().http());
        co_return co_await service.getShops();
    }};
