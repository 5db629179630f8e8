#pragma once
// Adding photos or a video to a form: the user picks files from disk, each is uploaded at
// once (one after another), and the form receives the stored references — server addresses,
// or "local://…" copies when the network is down. openCameraSingle() takes one watermarked
// photo where a camera exists.
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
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
struct WatermarkLocationCache;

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
    // (photo references, video references) of one pick; one of the two is always empty.
    using PickedCallback = std::function<void(QStringList photos, QStringList videos)>;
    // The source sheet's answers.
    enum class Source { Photos = 1, Video = 2 };

    static constexpr qint64 kMaxBytes = 52428800; // 50 × 1024 × 1024, accepted
    static constexpr int kDefaultMaximum = 6;
    static constexpr int kPhotoMaxWidth = 1280;
    static constexpr int kPhotoQuality = 60;
    static constexpr int kCameraMaxWidth = 1920;
    static constexpr int kCameraQuality = 80;
    static constexpr int kMessageMs = 2000;

    // page: where the sheet, the progress dialog and the messages show (none once it is gone;
    // the callback is still called).
    MediaPicker(QWidget* page, MediaPickerEnv env, PickedCallback onPicked, int currentCount,
                int maximum = kDefaultMaximum, bool photosOnly = false);

    int remaining() const;
    // How many chosen files this pick is still preparing and uploading: the number once the
    // files are chosen, 0 when they are handed over (after onPicked) or the pick ends.
    void setOnPending(std::function<void(int pending)> onPending);

    // One pick: refuses when the form is full, else shows the source sheet, then picks,
    // uploads one file after the other and reports. Completes when the pick is over (the
    // form's UploadSource runs it); the picker object itself may go before that.
    QCoro::Task<void> openGallery();

    // One watermarked camera photo, or nothing when cancelled or anything fails (logged as
    // "openCameraSingle: <error>"). The caller uploads it. The first takes the platform's
    // camera and position and the context's last position.
    static QCoro::Task<std::optional<CameraPhoto>> openCameraSingle(AppContext& app);
    static QCoro::Task<std::optional<CameraPhoto>> openCameraSingle(FilePicker* picker, Geolocation* geolocation,
                                                                    std::shared_ptr<WatermarkLocationCache> locations);

    // A file's name without any folder, whichever separator the path uses; `extension` is
    // appended when the name holds no ".".
    static QString uploadName(const QString& pathOrName, const QString& extension);

    // Pictures from outside: no larger than this decoded (also Qt's allocation limit for
    // every image the program reads, set at start-up), and only these formats (no SVG: a
    // drawing is not a photo and may pull in anything).
    static constexpr int kImageAllocationLimitMb = 256;
    static constexpr qint64 kMaxPixels = 50'000'000;
    static bool isPhotoFormat(const QByteArray& format);

    // A picked photo as it is uploaded: read from `path`, at most `maxWidth` wide, JPEG
    // re-encoded at `quality` (then `name` ends in ".jpg"); a small PNG, GIF, BMP or WebP
    // stays as it is. A file that is not a whole picture of a photo format is refused.
    // Blocking: run it on a worker.
    struct PreparedPhoto {
        bool ok = false;
        QByteArray bytes;
        QString name;
        QString error; // when not ok: the text to show ("不是有效的图片", ...)
    };
    static PreparedPhoto preparePhotoFile(QString path, QString name, int maxWidth = kPhotoMaxWidth,
                                          int quality = kPhotoQuality);
    // The bytes to upload; empty when they are not a decodable picture of a photo format.
    static QByteArray preparePhoto(QByteArray bytes, int maxWidth, int quality, bool* reencoded = nullptr);
    // Every picked picture goes through here: over kMaxBytes it is refused before it is read
    // ("照片 <name> 超过50MB，已跳过"), else read and prepared on a worker as preparePhotoFile
    // does. `name` is the upload name.
    static QCoro::Task<PreparedPhoto> preparePicked(QString path, qint64 size, QString name, int maxWidth,
                                                    int quality);
    // One image file from disk for a form, through preparePicked: nothing when no file was
    // picked (or no picker is there; logged); not ok, with the text to show, when refused.
    static QCoro::Task<std::optional<PreparedPhoto>> pickImageFile(FilePicker* picker, int maxWidth, int quality);
    // The photos of a form, picked from disk without the source sheet (what "选择照片" does).
    QCoro::Task<void> openPhotos();
    // A file whose upload failed (refused, or offline and not stored): the form shows it as
    // failed, to be retried. Without it the file is dropped after its message.
    void setOnFailed(std::function<void(QByteArray bytes, QString name, bool video)> onFailed);

private:
    struct State;
    static QCoro::Task<void> run(std::shared_ptr<State> state);
    static QCoro::Task<void> runPhotos(std::shared_ptr<State> state);
    static QCoro::Task<void> pickPhotos(std::shared_ptr<State> state);
    static QCoro::Task<void> pickVideo(std::shared_ptr<State> state);
    static QCoro::Task<std::optional<QString>> upload(std::shared_ptr<State> state, QByteArray bytes, QString name,
                                                      bool video);

    std::shared_ptr<State> m_state;
};
