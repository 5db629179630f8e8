#pragma once
// Writes that survive a crash or power cut: the new content goes to a temporary file in the
// same folder, is synced to disk and then renamed over the old one, so a reader finds
// either the old file or the complete new one, never a torn mix.
#include "app_export.h"

#include <QByteArray>
#include <QString>

// Creates the folder when needed. False when anything failed (the old file is untouched).
APP_EXPORT bool writeFileDurably(const QString& path, const QByteArray& bytes);
