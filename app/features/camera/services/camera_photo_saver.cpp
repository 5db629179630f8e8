/*
 * Gives the user's text for each outcome of an album copy, and answers copy requests without using
 * their arguments.
 */
#include "features/camera/services/camera_photo_saver.h"

QString albumSaveLabel(AlbumSaveResult result)
{
    switch (result) {
    case AlbumSaveResult::Saved:
        return QStringLiteral("已存入相册");
    case AlbumSaveResult::Unsupported:
        return QStringLiteral("当前环境没有相册");
    case AlbumSaveResult::Denied:
        return {};
    case AlbumSaveResult::Failed:
        return QStringLiteral("相册写入失败，只有 App 里这份");
    }
    // Reached only by a value outside the enumeration; the switch has no default branch.
    return {};
}

AlbumSaveResult CameraPhotoSaver::saveImage(const QByteArray& bytes, const QString& title)
{
    Q_UNUSED(bytes);
    Q_UNUSED(title);
    return AlbumSaveResult::Unsupported;
}

AlbumSaveResult CameraPhotoSaver::saveVideo(const QString& path)
{
    Q_UNUSED(path);
    return AlbumSaveResult::Unsupported;
}
