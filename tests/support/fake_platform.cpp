#include "support/fake_platform.h"

#include "core/app_context.h"

#include <QDir>
#include <QFile>

QCoro::Task<QList<FilePicker::Picked>> FakeFilePicker::pick(Kind kind, bool, QStringList)
{
    asked << kind;
    if (answers.isEmpty())
        co_return QList<Picked>{};
    co_return answers.takeFirst();
}

QCoro::Task<FilePicker::Picked> FakeFilePicker::takePhoto(int, int)
{
    if (!cameraPhoto)
        throw AppError(QStringLiteral("相机不可用"));
    co_return *cameraPhoto;
}

QCoro::Task<std::optional<QString>> FakeSecureStorage::read(QString key)
{
    if (!isAvailable || !values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<bool> FakeSecureStorage::write(QString key, QString value)
{
    if (!isAvailable)
        co_return false;
    values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> FakeSecureStorage::remove(QString key)
{
    values.remove(key);
    co_return isAvailable;
}

QCoro::Task<bool> FakeTextToSpeech::speak(QString text, QString)
{
    spoken << text;
    co_return true;
}

QCoro::Task<std::optional<QString>> FakePhotoAlbum::saveImage(QByteArray bytes, QString name)
{
    if (folder.isEmpty())
        co_return std::nullopt;
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        co_return std::nullopt;
    co_return f.fileName();
}

QCoro::Task<bool> FakeGeolocation::serviceEnabled() { co_return enabled; }
QCoro::Task<Geolocation::Permission> FakeGeolocation::checkPermission() { co_return permission; }
QCoro::Task<Geolocation::Permission> FakeGeolocation::requestPermission() { co_return permission; }
QCoro::Task<std::optional<Geolocation::Position>> FakeGeolocation::currentPosition(int)
{
    ++calls;
    co_return position;
}

QCoro::Task<bool> FakePermissions::openAppSettings() { co_return false; }

QCoro::Task<bool> FakeShareSheet::shareFiles(QStringList paths, QString)
{
    shared << paths;
    co_return false;
}

QCoro::Task<std::optional<QString>> FakeFileSaverIO::saveBytes(QByteArray b, QString name)
{
    if (fail)
        co_return std::nullopt;
    bytes = b;
    fileName = name;
    co_return QStringLiteral("/downloads/") + name;
}

QCoro::Task<bool> FakeFileSaverIO::shareFile(QString, QString) { co_return false; }

QCoro::Task<bool> FakeSpeechRecognition::initialize() { co_return false; }
QCoro::Task<bool> FakeSpeechRecognition::listen(QString, std::function<void(QString, bool)>)
{
    co_return false;
}

QCoro::Task<bool> FakeUrlLauncher::canLaunch(QUrl url) { co_return url.isValid(); }
QCoro::Task<bool> FakeUrlLauncher::launch(QUrl url)
{
    if (fails)
        throw AppError(QStringLiteral("no browser"));
    launched << url;
    co_return true;
}

FakePlatform::FakePlatform()
{
    platform.filePicker = &filePicker;
    platform.secureStorage = &secureStorage;
    platform.textToSpeech = &textToSpeech;
    platform.photoAlbum = &photoAlbum;
    platform.geolocation = &geolocation;
    platform.permissions = &permissions;
    platform.shareSheet = &shareSheet;
    platform.speechRecognition = &speechRecognition;
    platform.urlLauncher = &urlLauncher;
}

AppContextOptions FakePlatform::contextOptions(const QString& origin, const QString& dataDir, int requestTimeoutMs)
{
    AppContextOptions o;
    o.apiHost = origin;
    o.dataDir = dataDir;
    o.secureStorage = &secureStorage;
    o.platform = &platform;
    o.timeouts = {requestTimeoutMs, requestTimeoutMs, requestTimeoutMs};
    o.retryDelayUnitMs = 1;
    return o;
}
