#pragma once
// A drop-down's open list always shows where it stands: the chosen entry, or the first one
// while nothing is chosen (a drop-down with a hint such as "请选择"), is highlighted as the list
// opens, so Down moves to the next entry and Enter takes the highlighted one. Without it such a
// list opens with nothing highlighted and the first Down skips to the second entry. For the
// whole application; installed once at start.
#include "app_export.h"

APP_EXPORT void installComboListStart();
