#include "widgets/media_picker.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "platform/file_picker.h"
#include "platform/geolocation.h"
#include "utils/photo_watermark.h"

#include <QDebug>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace {

struct FileRead {
    bool ok = false;
    QByteArray bytes;
};

FileRead readWholeFile(QString path)
{
    FileRead out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    out.bytes = file.readAll();
    out.ok = file.error() == QFileDevice::NoError;
    return out;
}

} // namespace

QHash<QString, QByteArray>& MediaPicker::videoThumbCache()
{
    static QHash<QString, QByteArray> cache;
    return cache;
}

QString MediaPicker::uploadName(const QString& pathOrName, const QString& extension)
{
    // Windows and POSIX separators alike: the name never carries a folder.
    const qsizetype cut = std::max(pathOrName.lastIndexOf(QLatin1Char('/')), pathOrName.lastIndexOf(QLatin1Char('\\')));
    QString name = pathOrName.mid(cut + 1);
    if (!name.contains(QLatin1Char('.')))
        name += extension;
    return name;
}

QCoro::Task<std::optional<CameraPhoto>> MediaPicker::openCameraSingle(FilePicker* picker, Geolocation* geolocation)
{
    try {
        if (!picker)
            throw AppError(QStringLiteral("相机不可用"));
        const FilePicker::Picked shot = co_await picker->takePhoto(kCameraMaxWidth, kCameraQuality);
        if (shot.path.isEmpty())
            co_return std::nullopt; // cancelled
        const std::optional<WatermarkLocation> location = co_await PhotoWatermark::fetchLocation(geolocation);
        const FileRead read = co_await QtConcurrent::run(readWholeFile, shot.path);
        if (!read.ok || read.bytes.isEmpty())
            throw AppError(QStringLiteral("无法读取照片 %1").arg(shot.path));
        const QDateTime now = Clock::now();
        const QByteArray burnt = co_await PhotoWatermark::burn(read.bytes, PhotoWatermark::buildText(now, location));
        CameraPhoto photo;
        photo.bytes = burnt;
        // The photo lives in memory only: a generated name, so it is never uploaded nameless.
        photo.name = QStringLiteral("camera_%1.jpg").arg(now.toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")));
        co_return photo;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("openCameraSingle: %1").arg(errorText(e));
    } catch (...) {
        qDebug().noquote() << QStringLiteral("openCameraSingle: unknown error");
    }
    co_return std::nullopt;
}
