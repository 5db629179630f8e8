/*
 * Multiplies a rectangle's origin and size by one DPI factor.
 */
#include "host/geometry/window_geometry.h"

namespace hostgeom {

Rect scaleForDpi(const Rect& logical, unsigned dpi)
{
    // A dpi of 0 counts as 96; 144 gives 1.5.
    const double scale = (dpi == 0 ? 96u : dpi) / 96.0;
    return {int(logical.x * scale), int(logical.y * scale), int(logical.width * scale),
            int(logical.height * scale)};
}

} // namespace hostgeom
