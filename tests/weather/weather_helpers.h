#pragma once
// Shared by the weather tests.
#include "config/app_palette.h"

#include <QtGlobal>

namespace weathertest {

// The first light palette of the picker: the card's light background is tested against it.
inline const AppPalette& lightPalette()
{
    for (const AppPalette& p : AppPalette::all())
        if (p.isLight())
            return p;
    qFatal("no light palette");
}

} // namespace weathertest
