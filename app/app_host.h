#pragma once
// What the host program hands to the application at start.
#include "app_export.h"

#include <QStringList>

class QMainWindow;
struct Platform;

struct APP_EXPORT AppHost {
    QStringList arguments;          // the command line without the program name (UTF-8)
    QMainWindow* window = nullptr;  // the main window to fill
    Platform* platform = nullptr;   // the registered plug-ins
};

// Runs the start-up sequence, fills the window and returns; the host then runs the loop.
APP_EXPORT void startApp(AppHost& host);

// Locale, Qt's own Chinese texts and the application fonts; done once per process.
APP_EXPORT void applyChineseLocaleAndFonts();
