/*
 * Implements the platform interfaces in memory: a call records its arguments, then answers from
 * fields the test has set. Most answers are ready at once; position requests can be delayed,
 * streams tell their events through zero-length timers, and video set-ups can wait on a shared
 * promise. Speech, recognition and streams keep the program's callbacks or receivers, so the test
 * can trigger later events itself. FakePlatform ties the fakes together by pointer and derives
 * context options from them.
 */
#include "support/fake_platform.h"

#include "services/app_context.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <algorithm>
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

QCoro::Task<bool> FakeTextToSpeech::speak(QString text, QString locale, double rate, std::function<void()> onFinished)
{
    spoken << Spoken{text, locale, rate};
    m_speaking = true;
    // True only means that reading has begun; the notice is kept for finishSpeaking(). Speaking
    // again replaces a notice still pending without running it.
    m_onFinished = std::move(onFinished);
    co_return true;
}

void FakeTextToSpeech::stop()
{
    ++stops;
    m_speaking = false;
    // Dropping the notice means a stopped text is never reported as finished.
    m_onFinished = {};
}

void FakeTextToSpeech::finishSpeaking()
{
    m_speaking = false;
    // The member is emptied before the notice runs, so it runs at most once, and a notice that
    // calls speak() again does not lose the new one.
    if (const std::function<void()> run = std::exchange(m_onFinished, {}))
        run();
}

QCoro::Task<std::optional<QString>> FakePhotoAlbum::saveImage(QByteArray bytes, QString name)
{
    if (folder.isEmpty())
        co_return std::nullopt;
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + name);
    // A write shorter than the data counts as a failure too, and the caller then gets no path.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        co_return std::nullopt;
    co_return f.fileName();
}

QCoro::Task<bool> FakeGeolocation::serviceEnabled() { co_return enabled; }
QCoro::Task<Geolocation::Permission> FakeGeolocation::checkPermission() { co_return permission; }
QCoro::Task<Geolocation::Permission> FakeGeolocation::requestPermission()
{
    ++permissionRequests;
    // The answer is stored, so a later checkPermission() agrees with it.
    if (afterRequest)
        permission = *afterRequest;
    co_return permission;
}

QCoro::Task<std::optional<Geolocation::Position>> FakeGeolocation::currentPosition(int timeoutMs, Accuracy accuracy,
                                                                                   int distanceFilterMeters)
{
    ++calls;
    positionRequests.append({timeoutMs, accuracy, distanceFilterMeters});
    if (positionFails)
        throw AppError(QStringLiteral("定位服务不可用"));
    if (positionDelayMs > 0) {
        // Waits for the shorter of the two times. A delay of 500 ms under a limit of 200 sleeps
        // 200 and gives nothing; a delay of 100 sleeps 100 and gives the position. An equal delay
        // still counts as in time.
        co_await QCoro::sleepFor(std::chrono::milliseconds(std::min(positionDelayMs, timeoutMs)));
        if (positionDelayMs > timeoutMs)
            co_return std::nullopt;
    }
    co_return position;
}

// A stream that plays its own copy of the script and registers with its owner while it runs, so
// tellStreams() can reach it as well. It goes from fresh to started to stopped and cannot be
// started again. The owner must outlive it, since stopping updates the owner's counts and list.
class FakePositionStream final : public PositionStream {
public:
    FakePositionStream(FakeGeolocation* owner, QList<FakeGeolocation::StreamEvent> script)
        : m_owner(owner), m_script(std::move(script))
    {
    }
    // A running stream that is simply dropped is thus still counted as stopped and taken off the
    // owner's list.
    ~FakePositionStream() override { stop(); }

    void start() override
    {
        if (m_started || m_stopped)
            return;
        m_started = true;
        ++m_owner->streamsStarted;
        m_owner->m_running.append(this);
        next();
    }
    void stop() override
    {
        if (m_stopped)
            return;
        m_stopped = true;
        // A stream stopped before it started is not counted, so streamsStopped cannot exceed
        // streamsStarted.
        if (m_started) {
            ++m_owner->streamsStopped;
            m_owner->m_running.removeAll(this);
        }
    }
    void tell(const FakeGeolocation::StreamEvent& event)
    {
        // The position wins when both are set; the error is told only without one.
        if (event.position)
            Q_EMIT positionUpdated(*event.position);
        else
            Q_EMIT failed(event.error);
    }

private:
    void next()
    {
        // Passing this as the context cancels the pending turn if the stream is destroyed. The
        // stop flag is checked inside the turn because stop() may come after scheduling. A script
        // of two events takes a third turn, which finds it empty and ends the chain.
        QTimer::singleShot(0, this, [this] {
            if (m_stopped || m_script.isEmpty())
                return;
            tell(m_script.takeFirst());
            next();
        });
    }

    FakeGeolocation* m_owner;
    QList<FakeGeolocation::StreamEvent> m_script;
    bool m_started = false;
    bool m_stopped = false;
};

std::unique_ptr<PositionStream> FakeGeolocation::positionStream(int intervalMs, Accuracy, int)
{
    streamIntervals << intervalMs;
    // Each stream gets the script as it stands now, from its first event; later edits do not reach
    // streams already made.
    return std::make_unique<FakePositionStream>(this, streamScript);
}

int FakeGeolocation::runningStreams() const
{
    return int(std::count_if(m_running.begin(), m_running.end(), [](const auto& s) { return !s.isNull(); }));
}

void FakeGeolocation::tellStreams(const StreamEvent& event)
{
    // Iterates over a copy, since a receiver may stop or start a stream and so change m_running.
    // The null check passes over streams destroyed along the way.
    const auto running = m_running;
    for (const QPointer<PositionStream>& s : running)
        if (s)
            static_cast<FakePositionStream*>(s.data())->tell(event);
}

QCoro::Task<bool> FakePermissions::openAppSettings()
{
    ++settingsAsked;
    co_return false;
}

QCoro::Task<bool> FakeShareSheet::shareFiles(QStringList paths, QString)
{
    shared << paths;
    co_return false;
}

QCoro::Task<std::optional<QString>> FakeFileSaverIO::saveBytes(QByteArray b, QString name)
{
    if (fail)
        co_return std::nullopt;
    // A refused save returns earlier, so these still describe the last one that succeeded.
    bytes = b;
    fileName = name;
    co_return QStringLiteral("/downloads/") + name;
}

QCoro::Task<bool> FakeFileSaverIO::shareFile(QString path, QString text)
{
    Q_UNUSED(path);
    Q_UNUSED(text);
    co_return false;
}

QCoro::Task<bool> FakeSpeechRecognition::initialize(std::function<void(QString)> onError,
                                                    std::function<void(Status)> onStatus)
{
    m_onError = std::move(onError);
    m_onStatus = std::move(onStatus);
    co_return availableAnswer;
}

QCoro::Task<bool> FakeSpeechRecognition::listen(ListenOptions options, std::function<void(QString, bool)> onResult)
{
    listens << options;
    // Stored even when the listen is then refused, so handler positions match those in listens.
    m_onResult << std::move(onResult);
    if (listenFails)
        co_return false;
    m_listening = true;
    co_return true;
}

void FakeSpeechRecognition::stop()
{
    ++stops;
    m_listening = false;
}

QCoro::Task<void> FakeSpeechRecognition::cancel()
{
    ++cancels;
    m_listening = false;
    co_return;
}

void FakeSpeechRecognition::result(const QString& words, bool isFinal, qsizetype listening)
{
    // After three listens, -1 picks index 2, the latest, and 0 the first; index 3 is ignored.
    const qsizetype which = listening < 0 ? m_onResult.size() - 1 : listening;
    if (which < 0 || which >= m_onResult.size())
        return;
    // A late final result of an earlier listening must not end the current one.
    if (isFinal && which == m_onResult.size() - 1)
        m_listening = false;
    // The handler is copied out because it may call listen(), which appends to the list and can
    // move its elements.
    if (const std::function<void(QString, bool)> handler = m_onResult.at(which))
        handler(words, isFinal);
}

void FakeSpeechRecognition::status(Status s)
{
    if (m_onStatus)
        m_onStatus(s);
}

void FakeSpeechRecognition::error(const QString& message)
{
    if (m_onError)
        m_onError(message);
}

QCoro::Task<bool> FakeUrlLauncher::canLaunch(QUrl url) { co_return url.isValid(); }
QCoro::Task<bool> FakeUrlLauncher::launch(QUrl url)
{
    if (fails)
        throw AppError(QStringLiteral("no browser"));
    launched << url;
    co_return true;
}

QCoro::Task<void> FakeVideoController::setUp()
{
    calls << QStringLiteral("set up");
    FakeVideoPlayback* owner = m_owner;
    if (owner->holdSetUp) {
        // The controller may be destroyed while its set-up waits. The coroutine goes on
        // regardless, so this guard must be checked before any member is touched.
        QPointer<FakeVideoController> self(this);
        const QFuture<void> gate = owner->gate();
        co_await gate;
        if (!self)
            co_return; // released meanwhile
    }
    if (owner->failure)
        throw AppError(*owner->failure);
    // Starts from the current value so that fields not set here keep what they had; the other
    // commands do the same.
    Value ready = value();
    ready.durationMs = owner->durationMs;
    ready.aspectRatio = owner->aspectRatio;
    setValue(ready);
}

QCoro::Task<void> FakeVideoController::setLooping(bool looping)
{
    calls << (looping ? QStringLiteral("looping on") : QStringLiteral("looping off"));
    co_return;
}

QCoro::Task<void> FakeVideoController::play()
{
    calls << QStringLiteral("play");
    Value playing = value();
    playing.playing = true;
    setValue(playing);
    co_return;
}

QCoro::Task<void> FakeVideoController::pause()
{
    calls << QStringLiteral("pause");
    Value paused = value();
    paused.playing = false;
    setValue(paused);
    co_return;
}

QCoro::Task<void> FakeVideoController::seekTo(qint64 positionMs)
{
    calls << QStringLiteral("seek %1").arg(positionMs);
    Value moved = value();
    moved.positionMs = positionMs;
    setValue(moved);
    co_return;
}

QWidget* FakeVideoController::createView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("fakeVideoView"));
    // Without this a child widget does not paint its palette's window colour.
    view->setAutoFillBackground(true);
    QPalette grey = view->palette();
    grey.setColor(QPalette::Window, QColor(60, 70, 80));
    view->setPalette(grey);
    return view;
}

std::unique_ptr<VideoController> FakeVideoPlayback::create(const QString& path)
{
    auto controller = std::make_unique<FakeVideoController>(this, path);
    // The list only observes: the caller owns the controller, and the entry turns null when it is
    // destroyed.
    made.append(controller.get());
    return controller;
}

QFuture<void> FakeVideoPlayback::gate()
{
    // Set-ups held before the next finishSetUp() share one promise, so a single finish lets them
    // all go.
    if (!m_gate) {
        m_gate = std::make_shared<QPromise<void>>();
        m_gate->start();
    }
    return m_gate->future();
}

void FakeVideoPlayback::finishSetUp()
{
    if (!m_gate)
        return;
    m_gate->finish();
    // Once dropped, the next held set-up makes a new gate; a finished one would not make it wait.
    m_gate.reset();
}

FakePlatform::FakePlatform()
{
    // These point at members of this very object, so a copy's platform would still refer to the
    // original's fakes.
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
    // Each test keeps its temporary files to itself: parallel test programs on a fixed clock
    // would otherwise claim the same names in one shared folder.
    o.tempDir = dataDir + QStringLiteral("/tmp");
    // The options carry pointers into this object, which must outlive whatever uses them.
    o.secureStorage = &secureStorage;
    o.platform = &platform;
    // One value sets these limits and the recognition limit, so a test waiting for a time-out can
    // pass a small number.
    o.timeouts = {requestTimeoutMs, requestTimeoutMs, requestTimeoutMs};
    o.recognitionTimeoutMs = requestTimeoutMs;
    o.retryDelayUnitMs = 1;
    return o;
}
