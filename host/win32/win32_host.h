#pragma once
// The Windows-only steps of the host. Plain Win32 behind this header: no Qt, and no
// <windows.h> for its callers (window handles travel as void*). Every definition is compiled
// on Windows only; the declarations are harmless elsewhere.
#include <string>

namespace win32 {

// Diagnostics: join the console of the program that started us; failing that and only under
// a debugger, open a console of our own and point stdout and stderr at it.
void prepareConsole();
void attachDebugConsole();

// COM for the main thread as a single-threaded apartment (dialogs and speech need it).
void initializeCom();
void uninitializeCom();

// The process's full command line, program name first.
std::u16string processCommandLine();

// Moves and sizes a created window to `x, y, width, height` logical pixels, frame included,
// scaled for the DPI of the monitor nearest to the origin.
void placeWindow(void* hwnd, int x, int y, int width, int height);

// Shows the window in its normal state, whatever show state the starter asked for.
void showNormal(void* hwnd);

// Dark or light title bar after the user's app theme setting; left alone when it is unknown.
void applySystemTheme(void* hwnd);

// Lets the host see every native message (`msg` is a MSG*): a change of the system colours
// re-applies the main window's title-bar theme. Never consumes the message.
void onNativeMessage(void* mainWindow, const void* msg);

} // namespace win32
