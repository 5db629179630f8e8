/*
 * Defines how a store builds its suggestion client, on the app context's HTTP client.
 */
#include "providers/suggestion_provider.h"

#include "services/app_context.h"
#include "state/store.h"

const ObjectDef<SuggestionService> suggestionServiceProvider{
    "suggestionServiceProvider",
    [](Deps& deps) { return std::make_unique<SuggestionService>(deps.appContext().http()); }};
