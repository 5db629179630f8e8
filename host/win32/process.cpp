#ifdef _WIN32
#include "host/win32/win32_host.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>

namespace win32 {

void initializeCom()
{
    // A failure (e.g. the thread already in another apartment) leaves things as they are.
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void uninitializeCom()
{
    CoUninitialize();
}

std::u16string processCommandLine()
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    const wchar_t* line = GetCommandLineW();
    if (!line)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(line));
}

} // namespace win32
#endif
