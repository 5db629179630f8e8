#pragma once
// A mouse wheel turned over a drop-down or a number field that the user has not clicked or
// tabbed into scrolls the page around it and leaves the field's value alone (a hazard's
// assignee changed by scrolling past it). For the whole application; installed once at start.
#include "app_export.h"

APP_EXPORT void installFieldWheelGuard();
