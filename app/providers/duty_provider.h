#pragma once
// Cached duty queries. Reset at every sign-in and sign-out; "duty_updated" reloads them.
#include "app_export.h"
#include "models/duty.h"
#include "state/definitions.h"

#include <optional>

class Store;

// None when the server has no record for today (no failure then).
extern APP_EXPORT const QueryDef<std::optional<DutyToday>> dutyTodayProvider;

APP_EXPORT void registerDutyFeature(Store& store);
