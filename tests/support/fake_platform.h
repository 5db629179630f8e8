#pragma once
// In-memory stand-ins for the platform interfaces. Tests set what they should answer and read
// what was asked of them.
#include "core/app_error.h"
#include "platform/platform.h"
#include "services/file_saver.h"

#include <QHash>
#include <QList>
#include <QUrl>

struct AppContextOptions;

class FakeFilePicker : public FilePicker {
public:
    QList<QList<Picked>> answers; // each pick() takes the first; empty → cancelled
    QList<Kind> asked;
    std::optional<Picked> cameraPhoto; // nullopt → takePhoto throws
    QCoro::Task<QList<Picked>> pick(Kind kind, bool multiple, QStringList extensions) override;
    QCoro::Task<Picked> takePhoto(int maxWidth, int quality) override;
};

class FakeSecureStorage : public SecureStorage {
public:
    bool isAvailable = true;
    QHash<QString, QString> values;
    bool available() const override { return isAvailable; }
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
};

class FakeTextToSpeech : public TextToSpeech {
public:
    QStringList spoken;
    bool available() const override { return true; }
    QCoro::Task<bool> speak(QString text, QString locale) override;
    void stop() override {}
};

class FakePhotoAlbum : public PhotoAlbum {
public:
    QString folder; // where images are written; empty → saving fails
    QCoro::Task<std::optional<QString>> saveImage(QByteArray bytes, QString suggestedName) override;
};

class FakeGeolocation : public Geolocation {
public:
    std::optional<Position> position;
    Permission permission = Permission::WhileInUse;
    bool enabled = true;
    int calls = 0;
    QCoro::Task<bool> serviceEnabled() override;
    QCoro::Task<Permission> checkPermission() override;
    QCoro::Task<Permission> requestPermission() override;
    QCoro::Task<std::optional<Position>> currentPosition(int timeoutMs) override;
};

class FakePermissions : public Permissions {
public:
    QCoro::Task<bool> openAppSettings() override;
};

class FakeShareSheet : public ShareSheet {
public:
    QList<QStringList> shared;
    QCoro::Task<bool> shareFiles(QStringList paths, QString text) override;
};

class FakeSpeechRecognition : public SpeechRecognition {
public:
    QCoro::Task<bool> initialize() override;
    QCoro::Task<bool> listen(QString locale, std::function<void(QString, bool)> onResult) override;
    void stop() override {}
};

class FakeUrlLauncher : public UrlLauncher {
public:
    QList<QUrl> launched;
    bool fails = false; // launch() throws, as when no browser can be started
    QCoro::Task<bool> canLaunch(QUrl url) override;
    QCoro::Task<bool> launch(QUrl url) override;
};

// Keeps the last file it is asked to save and answers "/downloads/<name>"; refuses to write when
// told to (a Downloads folder that cannot be written). Shares nothing.
class FakeFileSaverIO : public FileSaverIO {
public:
    QByteArray bytes;
    QString fileName;
    bool fail = false;
    QCoro::Task<std::optional<QString>> saveBytes(QByteArray b, QString name) override;
    QCoro::Task<bool> shareFile(QString, QString) override;
};

// All nine fakes, wired into one Platform.
struct FakePlatform {
    FakeFilePicker filePicker;
    FakeSecureStorage secureStorage;
    FakeTextToSpeech textToSpeech;
    FakePhotoAlbum photoAlbum;
    FakeGeolocation geolocation;
    FakePermissions permissions;
    FakeShareSheet shareSheet;
    FakeSpeechRecognition speechRecognition;
    FakeUrlLauncher urlLauncher;
    Platform platform;
    FakePlatform();

    // A test's context over these fakes: the server at `origin`, the folder `dataDir`, the
    // secure storage and plug-ins above, retries without a wait worth the name.
    AppContextOptions contextOptions(const QString& origin, const QString& dataDir, int requestTimeoutMs = 10000);
};
