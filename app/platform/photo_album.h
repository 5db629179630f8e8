#pragma once
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// Saving an image where the user keeps photos (on the desktop: the Pictures folder).
class APP_EXPORT PhotoAlbum {
public:
    virtual ~PhotoAlbum();
    // Returns the saved file's path, or nullopt when nothing could be written.
    virtual QCoro::Task<std::optional<QString>> saveImage(QByteArray bytes, QString suggestedName) = 0;
};
