#pragma once
// Haptic feedback of the camera section; this desktop has no haptic device.
#include "app_export.h"

class APP_EXPORT Haptics {
public:
    // The selection click when a list opens an item; does nothing here.
    static void select();
    // The light and the heavy impact (entering a selection, a refused or confirmed deletion).
    static void lightImpact();
    static void heavyImpact();
};
