#pragma once
// A mouse wheel turned over a drop-down, a number field, a tab bar or a slider scrolls the page
// around it and leaves the control alone (a hazard's assignee changed by scrolling past it, a
// card's tab switched while the board scrolled): a drop-down in a scrolling page never takes the
// wheel (its open list scrolls itself), the others only while they have the focus. For the whole
// application; installed once at start.
#include "app_export.h"

APP_EXPORT void installFieldWheelGuard();
