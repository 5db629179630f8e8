#pragma once
// Haptic feedback of the camera section; this desktop has no haptic device.
#include "app_export.h"

class APP_EXPORT Haptics {
public:
    // The selection click when a list opens an item; does nothing here.
    static void select();
    // The light and the heavy impact (the shutter, entering a selection, a deletion); nothing here.
    static void lightImpact();
    static void heavyImpact();
};
