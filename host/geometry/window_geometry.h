#pragma once
// Where the main window goes on a monitor of a given DPI. Plain C++, shared by the Windows
// placement code and the tests.

namespace hostgeom {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The main window: origin and outer size (frame included) in logical pixels.
inline constexpr Rect kMainWindow{10, 10, 1280, 720};

// Scales a logical rectangle to device pixels for a monitor of `dpi` dots per inch (96 is
// 1:1). Each product is truncated toward zero, so 168 DPI puts 10 at 17, not 18.
Rect scaleForDpi(const Rect& logical, unsigned dpi);

} // namespace hostgeom
