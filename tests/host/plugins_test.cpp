// The nine desktop plug-ins and the order the host registers them in.
#include "host/plugins/desktop_facilities.h"
#include "host/plugins/desktop_url_launcher.h"
#include "host/plugins/host_platform.h"
#include "host/plugins/keychain_secure_storage.h"
#include "host/plugins/pictures_photo_album.h"
#include "host/plugins/qt_file_picker.h"
#include "host/plugins/qt_geolocation.h"
#include "host/plugins/qt_text_to_speech.h"
#include "core/app_error.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QFileDialog>
#include <QNmeaPositionInfoSource>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// One NMEA sentence with its checksum.
QByteArray nmea(const QByteArray& body)
{
    // The checksum is the XOR of the characters between '$' and '*', both excluded.
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    // The sum must be two hex digits, so a small one is padded: the body "AB" gives 0x41 ^ 0x42 =
    // 0x03 and the sentence "$AB*03".
    return '$' + body + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

// A source that replays a recorded fix (or nothing at all).
QtGeolocation::SourceFactory nmeaLog(QByteArray log)
{
    // The log is captured by value because the factory runs after nmeaLog() has returned. With an
    // empty log the source exists but has no fix to report.
    return [log](QObject* parent) -> QGeoPositionInfoSource* {
        auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
        // The buffer is a child of the source, so it lives as long as the source reads from it.
        auto* device = new QBuffer(source);
        // The data has to be set before open(): QBuffer refuses to change its contents while it is
        // open.
        device->setData(log);
        device->open(QIODevice::ReadOnly);
        source->setDevice(device);
        return source;
    };
}

} // namespace

// Named: the tests' lambdas hold pointers to it.
namespace plugintest {

// A source that answers one fix with an altitude and a vertical accuracy, to a request and to
// each turn of its updates; `updating` tells whether its updates run.
class ScriptedSource final : public QGeoPositionInfoSource {
public:
    bool updating = false;
    // Starts and stops are counted as well as flagged, so a second start or stop that leaves
    // `updating` unchanged is still noticed.
    int starts = 0;
    int stops = 0;

    explicit ScriptedSource(QObject* parent) : QGeoPositionInfoSource(parent)
    {
        // The timer is merely prepared here. Until startUpdates() the source is silent, unless a
        // single fix is requested.
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Q_EMIT positionUpdated(fix()); });
    }
    // An invalid position: a caller that looks for a cached fix finds none and has to ask for a
    // new one.
    QGeoPositionInfo lastKnownPosition(bool = false) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 1; }
    Error error() const override { return NoError; }
    void startUpdates() override
    {
        updating = true;
        ++starts;
        m_timer.start();
    }
    void stopUpdates() override
    {
        updating = false;
        ++stops;
        m_timer.stop();
    }
    // The answer comes from the event loop, after this call has returned, as with a real device.
    // The given timeout is ignored, and the shot is dropped if the source is destroyed first.
    void requestUpdate(int) override
    {
        QTimer::singleShot(0, this, [this] { Q_EMIT positionUpdated(fix()); });
    }

private:
    // Both the coordinate's altitude and the separate accuracy attribute are filled, because the
    // tests check that each reaches the caller.
    static QGeoPositionInfo fix()
    {
        QGeoPositionInfo info(QGeoCoordinate(41.2, 108.5, 3650.4), QDateTime::currentDateTime());
        info.setAttribute(QGeoPositionInfo::VerticalAccuracy, 8.5);
        return info;
    }
    QTimer m_timer;
};

} // namespace plugintest

using plugintest::ScriptedSource;

namespace {

// Answers the next file dialog once it is open.
void answerFileDialog(std::function<void(QFileDialog*)> answer)
{
    // Call this before the code that opens the dialog, since that code then waits for an answer.
    // The timer looks every 5 ms from within the event loop that runs meanwhile, and has no parent
    // because it deletes itself.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // A dialog that exists but is not shown yet is passed over until a later tick.
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                // Stopped before the answer runs, so a dialog gets one answer even if answering it
                // processes more events. deleteLater() is needed because this code is still
                // running inside the timer's own signal, and `answer` is stored in that
                // connection.
                timer->stop();
                timer->deleteLater();
                answer(dialog);
                return;
            }
        }
    });
    timer->start();
}

} // namespace

// Most plug-in calls are coroutines; QCoro::waitFor() runs an event loop until the task ends,
// which is also what lets the timers and dialogs in these tests proceed. Each test builds its own
// plug-ins, so no state passes from one to the next.
class PluginsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registeredInTheFixedOrder()
    {
        HostPlatform host;
        Platform& p = host.platform();
        // Comparing the whole list pins the order and the membership: an added, missing or swapped
        // plug-in fails here.
        QCOMPARE(p.registered, (QStringList{"file_selector", "secure_storage", "text_to_speech", "photo_album",
                                            "geolocation", "permissions", "share", "speech_recognition",
                                            "url_launcher"}));
        // The slots hold interface pointers, so the casts check which implementation sits behind
        // each one. An empty slot fails as well, since casting null gives null.
        QVERIFY(dynamic_cast<QtFilePicker*>(p.filePicker));
        QVERIFY(dynamic_cast<KeychainSecureStorage*>(p.secureStorage));
        QVERIFY(dynamic_cast<QtTextToSpeech*>(p.textToSpeech));
        QVERIFY(dynamic_cast<PicturesPhotoAlbum*>(p.photoAlbum));
        QVERIFY(dynamic_cast<QtGeolocation*>(p.geolocation));
        QVERIFY(dynamic_cast<DesktopPermissions*>(p.permissions));
        QVERIFY(dynamic_cast<NoShareSheet*>(p.shareSheet));
        QVERIFY(dynamic_cast<NoSpeechRecognition*>(p.speechRecognition));
        QVERIFY(dynamic_cast<DesktopUrlLauncher*>(p.urlLauncher));
        // No plug-in serves the native camera here: the slot stays empty, so the program
        // takes its channel that fails every call.
        QVERIFY(!p.camera);
    }

    // What a desktop does not have says so at once, so callers take their desktop path.
    void absentFacilitiesSayNo()
    {
        DesktopPermissions permissions;
        QVERIFY(!QCoro::waitFor(permissions.openAppSettings()));
        NoShareSheet share;
        QVERIFY(!QCoro::waitFor(share.shareFiles({"/tmp/x.pdf"}, "导出")));
        NoSpeechRecognition speech;
        QVERIFY(!QCoro::waitFor(speech.initialize({}, {})));
        QVERIFY(!speech.isListening());
        bool called = false;
        // A refused listen() must report false and leave the result callback untouched, or a
        // caller would handle an answer to a session that did not begin.
        QVERIFY(!QCoro::waitFor(speech.listen(SpeechRecognition::ListenOptions(QStringLiteral("zh_CN")),
                                              [&](QString, bool) { called = true; })));
        QVERIFY(!called);
        // QCoro::waitFor never returns when the task throws; catch inside a coroutine.
        auto cameraFails = [](QtFilePicker* picker) -> QCoro::Task<bool> {
            try {
                co_await picker->takePhoto(1920, 80);
            } catch (const AppError&) {
                co_return true;
            }
            // Reached when takePhoto() returns normally, which makes the check below fail.
            co_return false;
        };
        QtFilePicker picker;
        QVERIFY(QCoro::waitFor(cameraFails(&picker)));
    }

    void filePickerReturnsTheChosenFiles()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("现场.jpg");
        const QString b = dir.filePath("b.png");
        // Both files hold five bytes, so the size check further down works whichever file comes
        // first.
        for (const QString& path : {a, b}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("12345");
        }
        // Armed before pick(), which finishes only after the dialog has been answered.
        answerFileDialog([&](QFileDialog* dialog) {
            // The `true` given to pick() asks for several files, which must show as ExistingFiles
            // mode.
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
            QVERIFY(dialog->nameFilters().join(' ').contains("*.jpg"));
            QVERIFY(!dialog->nameFilters().join(' ').contains("*.mp4"));
            dialog->setDirectory(dir.path());
            // Several names go into the dialog as quoted words. They are relative, so the
            // directory has to be set first.
            dialog->selectFile(u"\"现场.jpg\" \"b.png\""_s);
            // QFileDialog declares accept() protected, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QtFilePicker picker;
        const auto picked = QCoro::waitFor(picker.pick(FilePicker::Kind::Image, true));
        QCOMPARE(picked.size(), 2);
        QStringList names{picked[0].name, picked[1].name};
        // Sorted because the order in which the dialog returns the files is not part of what is
        // tested.
        names.sort();
        QCOMPARE(names, (QStringList{"b.png", u"现场.jpg"_s}));
        for (const auto& p : picked) {
            QCOMPARE(p.size, 5);
            QVERIFY(QFileInfo(p.path).isAbsolute());
        }
    }

    void filePickerCancelledGivesNothing()
    {
        // Cancelling is an ordinary outcome: the task finishes with an empty list and does not
        // throw.
        answerFileDialog([](QFileDialog* dialog) { dialog->reject(); });
        QtFilePicker picker;
        QVERIFY(QCoro::waitFor(picker.pick(FilePicker::Kind::Any, false, {"xlsx"})).isEmpty());
    }

    void fileFilters_data()
    {
        // The kind travels as a plain int and is cast back in fileFilters(), which saves
        // registering the enum as a meta type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("lacks");
        QTest::newRow("image") << int(FilePicker::Kind::Image) << QStringList{} << QStringList{"*.jpg", "*.PNG"}
                               << QStringList{"*.mp4"};
        QTest::newRow("video") << int(FilePicker::Kind::Video) << QStringList{} << QStringList{"*.mp4", "*.mov"}
                               << QStringList{"*.jpg"};
        QTest::newRow("media") << int(FilePicker::Kind::Media) << QStringList{} << QStringList{"*.jpg", "*.mp4"}
                               << QStringList{};
        // Extensions may arrive with a leading dot, a star or blanks around them, and are reduced
        // to the bare suffix. ".XLSX" then yields both *.xlsx and *.XLSX. The catch-all (*) must
        // be absent, or the restriction would have no effect.
        QTest::newRow("extensions, with dots and case")
            << int(FilePicker::Kind::Any) << QStringList{".XLSX", "*.pdf", " csv "}
            << QStringList{"*.xlsx", "*.XLSX", "*.pdf", "*.csv"} << QStringList{"(*)", "*.jpg"};
        QTest::newRow("anything") << int(FilePicker::Kind::Any) << QStringList{} << QStringList{"(*)"}
                                  << QStringList{};
    }

    void fileFilters()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, extensions);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, lacks);
        // The filter is built by a static function, so these rows need no dialog. The checks look
        // for substrings, leaving labels and the order of patterns free to change.
        const QString filter = QtFilePicker::nameFilter(FilePicker::Kind(kind), extensions);
        for (const QString& s : contains)
            QVERIFY2(filter.contains(s), qPrintable(filter));
        for (const QString& s : lacks)
            QVERIFY2(!filter.contains(s), qPrintable(filter));
    }

    void photoNames_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "IMG_20261214_101010_123.jpg" << "IMG_20261214_101010_123.jpg";
        QTest::newRow("chinese") << u"维修照片.png"_s << u"维修照片.png"_s;
        QTest::newRow("folders are dropped") << "../../etc/evil.jpg" << "evil.jpg";
        QTest::newRow("windows folders are dropped") << "..\\..\\Windows\\evil.jpg" << "evil.jpg";
        // Each reserved character becomes one underscore: the eight here give eight, with
        // neighbours such as ?\" turning into two.
        QTest::newRow("reserved characters") << "a:b*c?\"d\"<e>|f.jpg" << "a_b_c__d__e__f.jpg";
        // Windows drops dots and blanks at the end of a file name, so they are removed before the
        // name is used.
        QTest::newRow("trailing dots and blanks") << "photo.jpg. . " << "photo.jpg";
        // CON is a device on Windows even with a suffix, so an underscore is put in front.
        QTest::newRow("device name") << "CON.jpg" << "_CON.jpg";
        QTest::newRow("no suffix") << "scan" << "scan.jpg";
    }

    void photoNames()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, expected);
        QCOMPARE(PicturesPhotoAlbum::sanitizedName(suggested), expected);
    }

    void photoNameFallsBackWhenNothingIsLeft()
    {
        // An empty name, a bare folder step and a name of dots and blanks all reduce to nothing.
        // The generated name holds changing digits, so its shape is matched: groups of eight, six
        // and three, as in IMG_20261214_101010_123.jpg.
        for (const QString& name : {QString(), QStringLiteral("../"), QStringLiteral(" .. ")})
            QVERIFY2(QRegularExpression("^IMG_\\d{8}_\\d{6}_\\d{3}\\.jpg$").match(PicturesPhotoAlbum::sanitizedName(name)).hasMatch(),
                     qPrintable(name));
    }

    // Saving never replaces a picture that is already there, and stays inside the folder.
    void photoAlbumSavesBesideExistingPictures()
    {
        QTemporaryDir dir;
        // The Pictures folder does not exist yet, so the first save has to create it.
        PicturesPhotoAlbum album(dir.path() + "/Pictures");
        // The "../" is dropped, so this lands in Pictures/shot.jpg and not one level up. The next
        // save asks for the same name and has to move on to "shot (1).jpg".
        const auto first = QCoro::waitFor(album.saveImage("one", "../shot.jpg"));
        const auto second = QCoro::waitFor(album.saveImage("two", "shot.jpg"));
        QVERIFY(first && second);
        QCOMPARE(QFileInfo(*first).absoluteFilePath(), QDir(dir.path()).filePath("Pictures/shot.jpg"));
        QCOMPARE(QFileInfo(*second).fileName(), "shot (1).jpg");
        // Reading the first file back shows that the second save left its contents alone.
        QFile f(*first);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), "one");
    }

    void photoAlbumReportsFailure()
    {
        QTemporaryDir dir;
        // A plain file stands where a folder would be needed. Creating a folder below it fails
        // whatever rights the user has, which a read-only folder would not guarantee.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PicturesPhotoAlbum unwritable(dir.filePath("file/below-a-file"));
        QCOMPARE(QCoro::waitFor(unwritable.saveImage("x", "a.jpg")), std::nullopt);
        PicturesPhotoAlbum album(dir.path());
        // This folder is writable, so the refusal comes from the empty image data alone.
        QCOMPARE(QCoro::waitFor(album.saveImage(QByteArray(), "a.jpg")), std::nullopt);
    }

    void urlLauncher_data()
    {
        QTemporaryDir dir;
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("launchable");
        QTest::newRow("https") << QUrl("https://example.com/a?b=1") << true;
        QTest::newRow("http") << QUrl("http://10.0.0.1:8080/x") << true;
        QTest::newRow("mailto") << QUrl("mailto:ops@example.com") << true;
        QTest::newRow("tel") << QUrl("tel:13800000000") << true;
        // The running test program serves as a local file that is certain to exist.
        QTest::newRow("local file") << QUrl::fromLocalFile(QCoreApplication::applicationFilePath()) << true;
        QTest::newRow("missing local file") << QUrl::fromLocalFile("/nonexistent/x.html") << false;
        // A file URL with a host names a share on another machine and is refused without regard to
        // whether the file exists.
        QTest::newRow("file on another machine") << QUrl("file://server/share/evil.exe") << false;
        QTest::newRow("other scheme") << QUrl("ms-settings:privacy") << false;
        QTest::newRow("javascript") << QUrl("javascript:alert(1)") << false;
        // Without a scheme QUrl takes "example.com" as a relative path, not as a host.
        QTest::newRow("no scheme") << QUrl("example.com") << false;
        QTest::newRow("empty") << QUrl() << false;
        QTest::newRow("http without host") << QUrl("http:///x") << false;
    }

    void urlLauncher()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, launchable);
        QList<QUrl> opened;
        // The opener is replaced by a recorder, so no browser or mail program starts during the
        // test.
        DesktopUrlLauncher launcher([&](const QUrl& u) {
            opened << u;
            return true;
        });
        QCOMPARE(QCoro::waitFor(launcher.canLaunch(url)), launchable);
        QCOMPARE(QCoro::waitFor(launcher.launch(url)), launchable);
        // canLaunch() and launch() have both run by now, yet an accepted URL may be recorded once:
        // asking must not open anything. A refused URL must not reach the opener at all, so
        // launch() has to make the check itself.
        QCOMPARE(opened, launchable ? QList<QUrl>{url} : QList<QUrl>{});
    }

    void urlLauncherReportsTheOpenersAnswer()
    {
        // The URL is acceptable, so the false result can come from the opener alone.
        DesktopUrlLauncher launcher([](const QUrl&) { return false; });
        QVERIFY(!QCoro::waitFor(launcher.launch(QUrl("https://example.com"))));
    }

    void geolocationFromASource()
    {
        // NMEA writes degrees and minutes together: 3950.0000 is 39 + 50/60 = 39.8333 degrees and
        // 11623.0000 is 116 + 23/60 = 116.3833. The GGA sentence carries the altitude but no date,
        // the RMC sentence the date (141226, day first) but no altitude.
        const QByteArray log = nmea("GPGGA,083559.00,3950.0000,N,11623.0000,E,1,08,1.0,1250.5,M,0.0,M,,")
                             + nmea("GPRMC,083559.00,A,3950.0000,N,11623.0000,E,0.0,0.0,141226,,,A");
        QtGeolocation geo(nmeaLog(log));
        QVERIFY(QCoro::waitFor(geo.serviceEnabled()));
        QCOMPARE(QCoro::waitFor(geo.checkPermission()), Geolocation::Permission::WhileInUse);
        const auto position = QCoro::waitFor(geo.currentPosition(5000));
        QVERIFY(position);
        // Compared to four decimals: 39.83333 * 10000 rounds to 398333, so small floating-point
        // differences do not matter.
        QCOMPARE(qRound(position->latitude * 10000), 398333);
        QCOMPARE(qRound(position->longitude * 10000), 1163833);
        // The altitude is checked if present, since a fix built from the RMC sentence alone has
        // none.
        if (position->altitude)
            QCOMPARE(*position->altitude, 1250.5);
        QVERIFY(position->at.isValid());
    }

    void geolocationWithoutAFixGivesNothing()
    {
        // The source exists but stays silent, so the 200 ms limit has to end the wait. The bound
        // of 5000 ms below is generous, to tolerate a slow machine while still catching a limit
        // that is ignored.
        QtGeolocation silent(nmeaLog(QByteArray()));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(silent.currentPosition(200)), std::nullopt);
        QVERIFY(clock.elapsed() < 5000);

        // A factory may return null, meaning the machine has no positioning at all. The service
        // then counts as disabled, and a position request gives nothing.
        QtGeolocation none([](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
        QVERIFY(!QCoro::waitFor(none.serviceEnabled()));
        QCOMPARE(QCoro::waitFor(none.currentPosition(5000)), std::nullopt);
    }

    void geolocationHandsOnTheVerticalAccuracy()
    {
        ScriptedSource* source = nullptr;
        // The factory also stores the source it creates, giving the test a handle on an object
        // that belongs to the parent it was given.
        QtGeolocation geo([&source](QObject* parent) { return source = new ScriptedSource(parent); });
        const auto position = QCoro::waitFor(geo.currentPosition(5000, Geolocation::Accuracy::Best));
        QVERIFY(position);
        QCOMPARE(position->altitude, std::optional<double>(3650.4));
        QCOMPARE(position->verticalAccuracy, std::optional<double>(8.5));

        // A source without one reports none, never a made-up zero.
        const QByteArray log = nmea("GPGGA,083559.00,3950.0000,N,11623.0000,E,1,08,1.0,1250.5,M,0.0,M,,")
                             + nmea("GPRMC,083559.00,A,3950.0000,N,11623.0000,E,0.0,0.0,141226,,,A");
        QtGeolocation plain(nmeaLog(log));
        const auto nmeaFix = QCoro::waitFor(plain.currentPosition(5000));
        QVERIFY(nmeaFix);
        QCOMPARE(nmeaFix->verticalAccuracy, std::nullopt);
    }

    // The stream runs the source's updates from start() to stop(); a failure other than "no
    // update in time" is passed on.
    void geolocationStreamsTheSourcesUpdates()
    {
        ScriptedSource* source = nullptr;
        QtGeolocation geo([&source](QObject* parent) { return source = new ScriptedSource(parent); });
        std::unique_ptr<PositionStream> stream = geo.positionStream(500);
        QList<Geolocation::Position> heard;
        QStringList failures;
        QObject::connect(stream.get(), &PositionStream::positionUpdated,
                         [&](const Geolocation::Position& p) { heard << p; });
        QObject::connect(stream.get(), &PositionStream::failed, [&](const QString& e) { failures << e; });
        // The source is created by the time positionStream() returns, but must stay idle until
        // start(), so listeners can be connected without missing a fix.
        QVERIFY(source);
        QVERIFY(!source->updating);
        stream->start();
        QVERIFY(source->updating);
        QCOMPARE(source->starts, 1);
        // The interval given to positionStream() must reach the source itself.
        QCOMPARE(source->updateInterval(), 500);
        // Two fixes are awaited because one could also come from a single request; the second
        // shows that updates keep running.
        QTRY_VERIFY_WITH_TIMEOUT(heard.size() >= 2, 5000);
        QCOMPARE(heard[0].verticalAccuracy, std::optional<double>(8.5));
        QCOMPARE(qRound(heard[0].latitude * 10), 412);

        // The signal is emitted by hand to play a device that found no fix in time. That can pass
        // by itself, so it must not be reported, while the access error after it must.
        Q_EMIT source->errorOccurred(QGeoPositionInfoSource::UpdateTimeoutError);
        QVERIFY(failures.isEmpty());
        Q_EMIT source->errorOccurred(QGeoPositionInfoSource::AccessError);
        QCOMPARE(failures.size(), 1);

        stream->stop();
        QVERIFY(!source->updating);
        // The count is taken after stop(), so whatever the timer delivered before is included and
        // any later growth comes from the two hand-made signals.
        const qsizetype after = heard.size();
        QGeoPositionInfo later(QGeoCoordinate(41.3, 108.6), QDateTime::currentDateTime());
        Q_EMIT source->positionUpdated(later); // someone else's updates are no longer this stream's
        Q_EMIT source->errorOccurred(QGeoPositionInfoSource::AccessError);
        QCOMPARE(heard.size(), after);
        QCOMPARE(failures.size(), 1);
        // Destroying a stopped stream must not stop the source a second time, hence still one
        // stop. The source is read afterwards, so it has to outlive the stream.
        stream.reset();
        QCOMPARE(source->stops, 1);

        // Without a source the stream fails at once instead of staying silent.
        QtGeolocation none([](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
        std::unique_ptr<PositionStream> nothing = none.positionStream(500);
        bool failed = false;
        // Connected before start(), so a failure reported from within start() is heard too; the
        // timed wait also accepts one that arrives later.
        QObject::connect(nothing.get(), &PositionStream::failed, [&failed] { failed = true; });
        nothing->start();
        QTRY_VERIFY_WITH_TIMEOUT(failed, 5000);
    }

    // No speech engine on this machine: the plug-in says so instead of pretending to speak.
    void textToSpeechWithoutEngine()
    {
        // The outcome depends on the machine: with an engine installed the case cannot be
        // produced, so the test is skipped rather than failed.
        if (!QTextToSpeech::availableEngines().isEmpty())
            QSKIP("a speech engine is installed here");
        QtTextToSpeech tts;
        QVERIFY(!tts.available());
        bool finished = false;
        // speak() must answer false and leave the completion callback alone, otherwise a caller
        // would take the text as spoken.
        QVERIFY(!QCoro::waitFor(tts.speak(u"请注意"_s, "zh-CN", 0.5, [&] { finished = true; })));
        QVERIFY(!finished);
        // stop() has to be accepted even though nothing was ever spoken.
        tts.stop();
    }
};

VARDELO_TEST_MAIN(PluginsTest)
#include "plugins_test.moc"
