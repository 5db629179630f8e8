#pragma once
// A mouse wheel turned over a drop-down or a number field scrolls the page around it and leaves
// the field's value alone (a hazard's assignee changed by scrolling past it): a drop-down in a
// scrolling page never takes the wheel (its open list scrolls itself), a number field only
// while it has the focus. For the whole application; installed once at start.
#include "app_export.h"

APP_EXPORT void installFieldWheelGuard();
