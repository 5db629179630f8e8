#pragma once
// In-memory stand-ins for the platform interfaces. Tests set what they should answer and read
// what was asked of them.
#include "core/app_error.h"
#include "platform/platform.h"
#include "services/file_saver.h"

#include <QHash>
#include <QList>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QUrl>
#include <memory>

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
    struct Spoken {
        QString text;
        QString locale;
        double rate;
    };
    QList<Spoken> spoken;
    int stops = 0;
    bool available() const override { return true; }
    QCoro::Task<bool> speak(QString text, QString locale, double rate, std::function<void()> onFinished) override;
    void stop() override;
    // True while a text is being read (spoken and not finished or stopped).
    bool isSpeaking() const { return m_speaking; }
    // The text being read has been spoken to its end: its notice runs.
    void finishSpeaking();

private:
    bool m_speaking = false;
    std::function<void()> m_onFinished;
};

class FakePhotoAlbum : public PhotoAlbum {
public:
    QString folder; // where images are written; empty → saving fails
    QCoro::Task<std::optional<QString>> saveImage(QByteArray bytes, QString suggestedName) override;
};

class FakeGeolocation : public Geolocation {
public:
    // What a position request asked for.
    struct PositionRequest {
        int timeoutMs = 0;
        Accuracy accuracy = Accuracy::High;
        int distanceFilterMeters = 0;
    };
    // One thing a position stream tells: a position, or else the failure `error`.
    struct StreamEvent {
        std::optional<Position> position;
        QString error;
    };
    std::optional<Position> position;
    Permission permission = Permission::WhileInUse;
    // What requestPermission() answers (and keeps as the permission); unset: the permission.
    std::optional<Permission> afterRequest;
    bool enabled = true;
    // The position request raises instead of answering, as a failing platform does.
    bool positionFails = false;
    // The receiver takes this long to answer; longer than the request's time limit, it gives
    // nothing once the limit has passed, as a receiver that times out.
    int positionDelayMs = 0;
    int calls = 0; // position requests
    int permissionRequests = 0;
    QList<PositionRequest> positionRequests;

    // Told by each stream once it starts, one event per event-loop turn.
    QList<StreamEvent> streamScript;
    QList<int> streamIntervals; // the interval each stream was asked for
    int streamsStarted = 0;
    int streamsStopped = 0;
    // Streams started and not stopped.
    int runningStreams() const;
    // Tells every running stream.
    void tellStreams(const StreamEvent& event);

    QCoro::Task<bool> serviceEnabled() override;
    QCoro::Task<Permission> checkPermission() override;
    QCoro::Task<Permission> requestPermission() override;
    QCoro::Task<std::optional<Position>> currentPosition(int timeoutMs, Accuracy accuracy = Accuracy::High,
                                                         int distanceFilterMeters = 0) override;
    std::unique_ptr<PositionStream> positionStream(int intervalMs, Accuracy accuracy = Accuracy::Best,
                                                   int distanceFilterMeters = 0) override;

private:
    friend class FakePositionStream;
    QList<QPointer<PositionStream>> m_running;
};

class FakePermissions : public Permissions {
public:
    int settingsAsked = 0; // calls of openAppSettings
    QCoro::Task<bool> openAppSettings() override;
};

class FakeShareSheet : public ShareSheet {
public:
    QList<QStringList> shared;
    QCoro::Task<bool> shareFiles(QStringList paths, QString text) override;
};

// A recogniser the test speaks through: result() and status() stand for what it hears.
class FakeSpeechRecognition : public SpeechRecognition {
public:
    bool availableAnswer = false; // what initialize() answers
    bool listenFails = false;     // listen() answers false
    QList<ListenOptions> listens; // every listen() asked for
    int stops = 0;
    int cancels = 0;

    QCoro::Task<bool> initialize(std::function<void(QString)> onError, std::function<void(Status)> onStatus) override;
    bool isListening() const override { return m_listening; }
    QCoro::Task<bool> listen(ListenOptions options, std::function<void(QString, bool)> onResult) override;
    void stop() override;
    QCoro::Task<void> cancel() override;

    // A result of the listening started last, or of the `listening`-th (from 0): a late one
    // may still come after stop() or cancel().
    void result(const QString& words, bool isFinal, qsizetype listening = -1);
    void status(Status status);
    void error(const QString& message);

private:
    bool m_listening = false;
    std::function<void(QString)> m_onError;
    std::function<void(Status)> m_onStatus;
    QList<std::function<void(QString, bool)>> m_onResult; // one per listen()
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
    QCoro::Task<bool> shareFile(QString path, QString text) override;
};

class FakeVideoPlayback;

// A controller of the fake playback: records what it is asked ("set up", "looping off",
// "play", "pause", "seek 1500") and reports what the test makes the video do.
class FakeVideoController : public VideoController {
public:
    FakeVideoController(FakeVideoPlayback* owner, QString path) : path(std::move(path)), m_owner(owner) {}
    QString path;
    QStringList calls;

    QCoro::Task<void> setUp() override;
    QCoro::Task<void> setLooping(bool looping) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seekTo(qint64 positionMs) override;
    QWidget* createView(QWidget* parent) override;

    // The video moves on (position, end, a size learnt late ...).
    void report(const Value& value) { setValue(value); }

private:
    FakeVideoPlayback* m_owner;
};

// Video playback the test drives: set-ups succeed at once unless told to fail or to wait.
// Not wired into FakePlatform: a test puts it into platform.videoPlayback.
class FakeVideoPlayback : public VideoPlayback {
public:
    std::optional<QString> failure; // set-up fails with this text
    bool holdSetUp = false;         // set-ups wait until finishSetUp()
    qint64 durationMs = 0;          // what a set-up learns of the video
    double aspectRatio = 1;
    QList<QPointer<FakeVideoController>> made; // every controller, null once released

    std::unique_ptr<VideoController> create(const QString& path) override;
    // Ends the set-ups held so far (as `failure` says).
    void finishSetUp();
    FakeVideoController* last() const { return made.isEmpty() ? nullptr : made.last().data(); }
    QFuture<void> gate();

private:
    std::shared_ptr<QPromise<void>> m_gate;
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
