#pragma once
// Copies of camera photos and videos in the system photo album. This desktop has none: the
// library in the program's data folder is the only copy of a camera file.
#include "app_export.h"

#include <QByteArray>
#include <QString>

// The outcome of an album copy, in this order.
enum class AlbumSaveResult { Saved, Unsupported, Denied, Failed };

// The text shown for a result; empty for Denied (the capture page words that one itself).
APP_EXPORT QString albumSaveLabel(AlbumSaveResult result);

class APP_EXPORT CameraPhotoSaver {
public:
    // Both answer Unsupported at once, without touching any album.
    static AlbumSaveResult saveImage(const QByteArray& bytes, const QString& title);
    static AlbumSaveResult saveVideo(const QString& path);
};
