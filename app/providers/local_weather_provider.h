#pragma once
// The weather at the device's position for the home page's card. Each computation asks for
// the permission (requesting it when denied) and a fresh position (high accuracy, 15 s); when
// there is none it takes the mine area's fallback position (ApiConfig). It never ends in an
// error: a refused permission, no fix, a failed request or an answer that does not read all
// give none, silently. Dropped when nothing watches it, so a card shown anew asks afresh.
#include "app_export.h"
#include "models/weather.h"
#include "state/definitions.h"

#include <optional>

extern APP_EXPORT const QueryDef<std::optional<LocalWeather>> localWeatherProvider;
