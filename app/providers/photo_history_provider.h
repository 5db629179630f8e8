#pragma once
// The photo history's client as the store holds it. No query caches photos: the page loads
// them page by page and keeps them in its own state, so a reopening starts afresh.
#include "app_export.h"
#include "services/photo_history_service.h"
#include "state/definitions.h"

// Holds no user's data: not reset at sign-in or sign-out.
extern APP_EXPORT const ObjectDef<PhotoHistoryService> photoHistoryServiceProvider;
