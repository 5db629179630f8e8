#pragma once
// The suggestions' client as the store holds it. No query caches suggestions: the inbox loads
// its list afresh at every opening and keeps it in its own state.
#include "app_export.h"
#include "services/suggestion_service.h"
#include "state/definitions.h"

// Holds no user's data: not reset at sign-in or sign-out.
extern APP_EXPORT const ObjectDef<SuggestionService> suggestionServiceProvider;
