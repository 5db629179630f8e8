#pragma once
// "Saving to the photo album" on the desktop: the user's Pictures folder.
#include "platform/photo_album.h"

#include <QString>

class PicturesPhotoAlbum : public PhotoAlbum {
public:
    // An empty folder means the user's Pictures folder at the time of saving.
    explicit PicturesPhotoAlbum(QString folder = {});

    QCoro::Task<std::optional<QString>> saveImage(QByteArray bytes, QString suggestedName) override;

    // A file name that stays inside the folder and is valid on Windows: no folders, no
    // reserved characters or device names; empty becomes "IMG_<time>.jpg".
    static QString sanitizedName(const QString& suggested);

private:
    QString m_folder;
};
