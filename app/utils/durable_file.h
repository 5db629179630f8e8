#pragma once
// Writes that survive a crash or power cut: the new content goes to a temporary file in the
// same folder, is synced to disk and then renamed over the old one, so a reader finds
// either the old file or the complete new one, never a torn mix.
#include "app_export.h"

#include <QByteArray>
#include <QString>

// Who may read a written file: the user's own records (queued posts, offline photos) are
// theirs alone; files meant for other programs (saved pictures, exports) follow the umask.
enum class FileAccess { Shared, OwnerOnly };

// Creates the folder when needed. False when anything failed (the old file is untouched).
// OwnerOnly files are written 0600 (an older, wider file is narrowed) in folders created 0700.
APP_EXPORT bool writeFileDurably(const QString& path, const QByteArray& bytes,
                                 FileAccess access = FileAccess::Shared);

// Creates the folder and any missing parents readable by the user alone (0700) and narrows
// the folder itself to 0700 when it exists already. False when it cannot be created.
APP_EXPORT bool makePrivateFolder(const QString& path);
