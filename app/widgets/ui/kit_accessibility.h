#pragma once
// Accessible roles of the kit's painted widgets (cards, pills, overlays, the busy indicator),
// so screen readers and UI automation see them as what they are. Installed once, on the first
// kit widget created.
#include "app_export.h"

APP_EXPORT void installKitAccessibility();
