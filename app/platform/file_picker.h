#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

// Choosing files from disk (and, where a device has one, a photo from its camera).
class APP_EXPORT FilePicker {
public:
    enum class Kind { Image, Video, Media, Any };
    struct Picked {
        QString path; // absolute path on disk
        QString name; // base name shown to the user and used for uploads
        qint64 size = 0;
    };
    virtual ~FilePicker();
    // An empty list when the user cancels. `extensions` narrows Kind::Any ("xlsx", "pdf").
    virtual QCoro::Task<QList<Picked>> pick(Kind kind, bool multiple, QStringList extensions = {}) = 0;
    // One photo from a camera; fails (throws AppError) where there is no camera.
    virtual QCoro::Task<Picked> takePhoto(int maxWidth, int quality) = 0;
};
