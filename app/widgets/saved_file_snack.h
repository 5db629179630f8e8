#pragma once
// The message after a file was saved on this desktop: where it lies, and a way to its folder.
#include "app_export.h"

#include <QString>

class AppContext;
class QWidget;

// "已保存到 <path>" for `durationMs`, with "打开所在文件夹" where the platform can open folders.
APP_EXPORT void showSavedFileSnack(QWidget* context, const QString& path, AppContext& app, int durationMs);
