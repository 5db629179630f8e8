#pragma once
// The home shell's selected tab; every sign-in and sign-out returns it to the first tab.
#include "app_export.h"
#include "state/definitions.h"

APP_EXPORT extern const ValueDef<int> shellTabProvider;
