#pragma once
// Haptic feedback of the camera section; this desktop has no haptic device.
#include "app_export.h"

class APP_EXPORT Haptics {
public:
    // The selection click when a list opens an item; does nothing here.
    static void select();
    // The light impact of a shutter; does nothing here.
    static void lightImpact();
};
