/*
 * Builds the photo history client on the app context's HTTP client when the store needs it.
 */
#include "providers/photo_history_provider.h"

#include "services/app_context.h"
#include "state/store.h"

const ObjectDef<PhotoHistoryService> photoHistoryServiceProvider{
    "photoHistoryServiceProvider",
    [](Deps& deps) { return std::make_unique<PhotoHistoryService>(deps.appContext().http()); }};
