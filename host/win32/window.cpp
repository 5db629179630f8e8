#ifdef _WIN32
#include "host/win32/win32_host.h"
#include "host/geometry/window_geometry.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dwmapi.h>
#include <shellscalingapi.h>

namespace win32 {

namespace {

// The immersive dark mode attribute of the desktop window manager (Windows 10 20H1 and
// later); older SDK headers do not name it.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

HWND toHwnd(void* hwnd)
{
    return static_cast<HWND>(hwnd);
}

unsigned monitorDpi(POINT point)
{
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 96;
    UINT dpiY = 96;
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return 96;
    return dpiX;
}

} // namespace

void placeWindow(void* hwnd, int x, int y, int width, int height)
{
    // The origin's numbers are read as screen coordinates to find the monitor.
    const unsigned dpi = monitorDpi(POINT{x, y});
    const hostgeom::Rect r = hostgeom::scaleForDpi({x, y, width, height}, dpi);
    // SetWindowPos takes the outer rectangle, so the size includes the frame.
    SetWindowPos(toHwnd(hwnd), nullptr, r.x, r.y, r.width, r.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void showNormal(void* hwnd)
{
    // The first ShowWindow of a process may follow the starter's request (minimised or
    // maximised) instead of ours; a second call is always taken as given.
    ShowWindow(toHwnd(hwnd), SW_SHOWNORMAL);
    if (IsIconic(toHwnd(hwnd)) || IsZoomed(toHwnd(hwnd)))
        ShowWindow(toHwnd(hwnd), SW_SHOWNORMAL);
}

void applySystemTheme(void* hwnd)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS)
        return;
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    (void)DwmSetWindowAttribute(toHwnd(hwnd), kDwmUseImmersiveDarkMode, &dark, sizeof(dark));
}

void onNativeMessage(void* mainWindow, const void* msg)
{
    const MSG* m = static_cast<const MSG*>(msg);
    if (m && m->hwnd == toHwnd(mainWindow) && m->message == WM_DWMCOLORIZATIONCOLORCHANGED)
        applySystemTheme(mainWindow);
}

} // namespace win32
#endif
