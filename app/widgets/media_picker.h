#pragma once
// Adding photos or a video to a form: the user picks files from disk, each is uploaded at
// once (one after another), and the form receives the stored references — server addresses,
// or "local://…" copies when the network is down. openCameraSingle() takes one watermarked
// photo where a camera exists.
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class FilePicker;
class Geolocation;

struct MediaPickerEnv {
    AppContext* app = nullptr; // uploads and the local media store
    FilePicker* filePicker = nullptr;
};

// An in-memory photo: JPEG bytes and the name to upload them under.
struct CameraPhoto {
    QByteArray bytes;
    QString name;
    QString mimeType = QStringLiteral("image/jpeg");
};

class APP_EXPORT MediaPicker {
public:
    static constexpr int kCameraMaxWidth = 1920;
    static constexpr int kCameraQuality = 80;

    // One watermarked camera photo, or nothing when cancelled or anything fails (logged as
    // "openCameraSingle: <error>"). The caller uploads it.
    static QCoro::Task<std::optional<CameraPhoto>> openCameraSingle(FilePicker* picker, Geolocation* geolocation);

    // Preview images of videos by their path, read by the thumbnails.
    static QHash<QString, QByteArray>& videoThumbCache();

    // A file's name without any folder, whichever separator the path uses; `extension` is
    // appended when the name holds no ".".
    static QString uploadName(const QString& pathOrName, const QString& extension);
};
