#pragma once
// Writes that survive a crash or power cut: the new content goes to a temporary file in the
// same folder, is synced to disk and then renamed over the old one, so a reader finds
// either the old file or the complete new one, never a torn mix.
#include "app_export.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Who may read a written file: the user's own records (queued posts, offline photos) are
// theirs alone; files meant for other programs (saved pictures, exports) follow the umask.
enum class FileAccess { Shared, OwnerOnly };

// Creates the folder when needed. False when anything failed (the old file is untouched).
// OwnerOnly files are written 0600 (an older, wider file is narrowed) in folders created 0700.
APP_EXPORT bool writeFileDurably(const QString& path, const QByteArray& bytes,
                                 FileAccess access = FileAccess::Shared);

// Every folder the program keeps its own files in (data, caches, temporary files) is made
// here: it and any missing parents are created readable by the user alone (0700), and the
// folder itself is narrowed to 0700 when it exists already. Refused (false, the reason in
// `problem` and in the log) when it cannot be created, or when it, or a folder above it, or a
// link on the way belongs to another user than this one or the system: whoever owns it could
// read, swap or remove what the program puts there (a program-named folder in /tmp made by
// someone else first).
APP_EXPORT bool makePrivateFolder(const QString& path, QString* problem = nullptr);

// Tests run without the rights to give a folder to another user: this answers "who owns this
// path" in place of the file system (none: the file system's own answer). Empty restores it.
using FolderOwnerProbe = std::function<std::optional<uint>(const QString& path)>;
APP_EXPORT void setFolderOwnerProbe(FolderOwnerProbe probe);
