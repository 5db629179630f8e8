#pragma once
// Saving the exported app icon. The platform icon tools take their source image from the
// project's "assets/icon" folder, so this one developer export is written below the working
// folder instead of the program's own folders.
#include "app_export.h"

#include <QByteArray>
#include <QString>

// Writes `bytes` to "assets/icon/app_icon_1024.png" below the current working folder (making
// the folders as needed), replacing an earlier file only once the new one is complete, and
// prints "Icon saved to " and the file's absolute path. Returns that path; throws AppError when
// the folder cannot be made or the file cannot be written.
APP_EXPORT QString saveIconBytes(const QByteArray& bytes);
