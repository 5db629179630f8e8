/*
 * Drives MediaPicker from the tap on the source sheet to the final callback, with a fake server
 * taking the uploads and a fake file picker supplying the chosen files. A test queues its files in
 * platform.filePicker.answers, runs the picker through start() or pick(), then compares the snack
 * bar text, the requests the server received and the references collected in Picks. Routes, host
 * and answers have to be in place before the picker starts. init() builds a new AppContext and
 * page for each run, while the server, the platform and the temporary directories are shared by
 * the whole class.
 */
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/clock.h"
#include "utils/photo_watermark.h"
#include "widgets/media_picker.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A white image in the format its name says (JPEG when it names none).
QString writeImage(const QTemporaryDir& dir, const QString& name, QSize size)
{
    // RGB32 carries no alpha channel, so the same image can be written as JPEG or PNG.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString path = dir.filePath(name);
    const QString suffix = QFileInfo(name).suffix().toLower();
    // The format is passed by hand because QImage::save() would otherwise derive it from the
    // suffix, which a name like "two" does not have.
    image.save(path, suffix == QLatin1String("png") ? "PNG" : "JPEG", 90);
    return path;
}

// A file of `size` bytes that is no image (sent as it is).
QString writeBlob(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // These four bytes keep the content from looking like an image; resize() then extends the file
    // with zeros, so a file just over the size limit needs no buffer of that length. The file is
    // closed when f goes out of scope, before a caller asks for its size.
    f.write("blob");
    f.resize(size);
    return path;
}

// The size is read from disk at the moment of the call, so the file must be completely written
// before it is wrapped here.
FilePicker::Picked picked(const QString& path)
{
    return FilePicker::Picked{path, QFileInfo(path).fileName(), QFileInfo(path).size()};
}

// Puts the received file name into the returned url, so a reference alone tells under which name a
// file was sent: an upload named two.jpg comes back as /uploads/two.jpg.
FakeResponse uploadAnswer(const FakeRequest& request)
{
    return FakeResponse::json(
        QStringLiteral("{\"code\":200,\"msg\":\"ok\",\"data\":{\"url\":\"/uploads/%1\"}}").arg(request.uploadFileName()).toUtf8());
}

// Records what the picker delivers. The lists are replaced on a further call, not appended to, so
// `calls` is what reveals a second delivery.
struct Picks {
    int calls = 0;
    QStringList photos;
    QStringList videos;
    // The lambda captures `this`: the Picks object must stay where it is and outlive the upload
    // task, which can still deliver after the MediaPicker itself has been destroyed.
    MediaPicker::PickedCallback callback()
    {
        return [this](QStringList p, QStringList v) {
            ++calls;
            photos = p;
            videos = v;
        };
    }
};

} // namespace

class MediaPickerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Data directory for the AppContext of every test here; it is not emptied in between, so
    // whatever one context stores is still there for the next.
    QTemporaryDir data;
    FakeServer server;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<QWidget> page;

    // Holds a raw pointer to the current context, so call it after useHost(); an env taken earlier
    // would point to a destroyed AppContext.
    MediaPickerEnv env() { return MediaPickerEnv{app.get(), &platform.filePicker}; }
    // Goes through `page`, as snacks() does, so neither is usable once a test has reset the page.
    OverlayHost* host() { return OverlayHost::of(page.get()); }
    SnackBarQueue* snacks() { return host()->snackBars(); }

    // Replaces the context with one that talks to `origin`. The new context is built before the
    // old one is destroyed, so both exist for a moment on the same data directory.
    void useHost(const QString& origin)
    {
        AppContext::Options options;
        options.apiHost = origin;
        options.dataDir = data.path();
        options.timeouts.connectMs = 2000;
        app = std::make_unique<AppContext>(options);
    }

    // Starts a pick and chooses the sheet entry `entry` ("pickPhotos" / "pickVideo").
    QCoro::Task<void> start(MediaPicker& picker, const char* entry)
    {
        // The task runs at once up to its first real wait, so the sheet can be looked up right
        // after the call, without an event loop in between.
        QCoro::Task<void> task = picker.openGallery();
        OverlayEntry* sheet = host()->top();
        // When the picker refuses without a sheet, nothing is clicked and the task is handed back
        // as it is.
        if (sheet && sheet->objectName() == QLatin1String("mediaSourceSheet")) {
            auto* row = sheet->findChild<QAbstractButton*>(QLatin1String(entry));
            // A sheet that stays open would keep the task pending and leave the caller's waitFor()
            // hanging, so an entry that is not offered dismisses the sheet.
            if (row)
                row->click();
            else
                sheet->dismiss();
        }
        return task;
    }

    // Runs a pick to its end. waitFor() spins an event loop until the task is done, so the uploads
    // are over and the callback has run when this returns.
    void pick(MediaPicker& picker, const char* entry = "pickPhotos")
    {
        QCoro::waitFor(start(picker, entry));
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }
    void init()
    {
        // The camera test derives its expected file name from this moment: 2024-05-01 08:30:05
        // gives camera_20240501_083005_000.jpg.
        Clock::setNow(QDateTime(QDate(2024, 5, 1), QTime(8, 30, 5)));
        server.clearRoutes();
        server.clearRequests();
        // Default answer for uploads. Tests that need a delay, a gate or a refusal register the
        // same path again after this.
        server.onHandler("POST", QStringLiteral("/api/upload/single"), uploadAnswer);
        useHost(server.origin());
        page = std::make_unique<QWidget>();
        page->resize(480, 800);
        page->show();
        // The platform outlives the single test, unlike page and app, so an answer left unused
        // would be handed to the next test's pick.
        platform.filePicker.answers.clear();
        platform.filePicker.asked.clear();
    }
    void cleanup()
    {
        // The page goes before the context, the reverse of init(), so that no widget on it
        // outlives the AppContext.
        page.reset();
        app.reset();
        Clock::reset();
    }

    // The second column is the extension to append when the file name has none; a name that brings
    // its own keeps it unchanged, including upper case as in IMG_1.JPG. Backslashes must split a
    // path on every platform.
    void uploadName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows path") << QStringLiteral("C:\\Users\\li\\IMG_1.JPG") << QStringLiteral(".jpg") << QStringLiteral("IMG_1.JPG");
        QTest::newRow("posix path") << QStringLiteral("/home/li/Pictures/site.png") << QStringLiteral(".jpg") << QStringLiteral("site.png");
        QTest::newRow("photo without extension") << QStringLiteral("/home/li/pump") << QStringLiteral(".jpg") << QStringLiteral("pump.jpg");
        QTest::newRow("video without extension") << QStringLiteral("/home/li/clip") << QStringLiteral(".mp4") << QStringLiteral("clip.mp4");
        // Only a dot in the last path component counts as an extension, so the one in the folder
        // must not stop ".jpg" from being added.
        QTest::newRow("dot only in a folder") << QStringLiteral("/home/li.wang/pump") << QStringLiteral(".jpg") << QStringLiteral("pump.jpg");
        QTest::newRow("bare name") << QStringLiteral("a.jpeg") << QStringLiteral(".jpg") << QStringLiteral("a.jpeg");
    }
    void uploadName()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, name);
        QCOMPARE(MediaPicker::uploadName(path, extension), name);
    }

    // The fourth constructor argument is the number of items already in the form: 6 against the
    // default limit of 6 leaves 0. The task is awaited without touching any sheet, so opening one
    // here would make the test hang.
    void fullFormRefusesWithoutSheet()
    {
        Picks picks;
        MediaPicker picker(page.get(), env(), picks.callback(), 6);
        QCOMPARE(picker.remaining(), 0);
        QCoro::waitFor(picker.openGallery());
        QCOMPARE(snacks()->currentText(), QStringLiteral("最多只能上传6个照片/视频"));
        // A snack bar on show does not count among the host's entries, so an empty list really
        // means no sheet.
        QVERIFY(host()->entries().isEmpty());
        QVERIFY(platform.filePicker.asked.isEmpty());
        QCOMPARE(picks.calls, 0);
    }

    // With 2 of 6 places taken, 6 - 2 = 4 are left, and that number appears in the description of
    // the photo entry. The last argument, true, removes the video entry.
    void photosOnlyOffersNoVideo()
    {
        MediaPicker picker(page.get(), env(), {}, 2, 6, true);
        QCoro::Task<void> task = picker.openGallery();
        OverlayEntry* sheet = host()->top();
        QVERIFY(sheet);
        QVERIFY(sheet->findChild<QAbstractButton*>(QStringLiteral("pickPhotos")));
        QVERIFY(!sheet->findChild<QAbstractButton*>(QStringLiteral("pickVideo")));
        QCOMPARE(sheet->findChild<QAbstractButton*>(QStringLiteral("pickPhotos"))->accessibleDescription(), QStringLiteral("还可选4张"));
        // Dismissing the sheet is what lets the task finish, so it must come before waitFor(). The
        // system file picker must not be opened afterwards.
        sheet->dismiss();
        QCoro::waitFor(std::move(task));
        QVERIFY(platform.filePicker.asked.isEmpty());
    }

    void renderSheet()
    {
        MediaPicker picker(page.get(), env(), {}, 1);
        QCoro::Task<void> task = picker.openGallery();
        // Lets pending layout and paint events run, so that the sheet is in place when the page is
        // grabbed.
        QTest::qWait(0);
        QVERIFY(page->grab().save(testsupport::outputDir() + QStringLiteral("/media_picker_sheet.png")));
        host()->top()->dismiss();
        QCoro::waitFor(std::move(task));
    }

    // Remaining 1 of 6: of three chosen photos only the first is uploaded (the 7th item).
    void keepsOnlyRemaining()
    {
        // The three files are one answer, like a multiple selection in a single dialog; `asked`
        // below holds one request to match.
        platform.filePicker.answers << QList<FilePicker::Picked>{
            picked(writeImage(dir, QStringLiteral("a.jpg"), QSize(200, 100))),
            picked(writeImage(dir, QStringLiteral("b.jpg"), QSize(200, 100))),
            picked(writeImage(dir, QStringLiteral("c.jpg"), QSize(200, 100)))};
        Picks picks;
        MediaPicker picker(page.get(), env(), picks.callback(), 5);
        pick(picker);
        QCOMPARE(platform.filePicker.asked, QList<FilePicker::Kind>{FilePicker::Kind::Image});
        // One request and not three: the surplus photos are dropped before uploading, not merely
        // left out of the result.
        QCOMPARE(server.count("POST", QStringLiteral("/api/upload/single")), 1);
        QCOMPARE(picks.calls, 1);
        QCOMPARE(picks.photos, QStringList{QStringLiteral("/uploads/a.jpg")});
        QVERIFY(picks.videos.isEmpty());
    }

    void uploadsOneAfterAnotherInOrder()
    {
        // delay is the subject: a gap of at least the delay between arrivals shows each upload waited for the answer before it; load only widens it
        server.onHandler("POST", QStringLiteral("/api/upload/single"),
                         [](const FakeRequest& r) { return uploadAnswer(r).withDelay(150); });
        // Three names for three cases: a JPEG with its suffix, a JPEG without one, and a PNG small
        // enough to need no scaling.
        QList<FilePicker::Picked> files;
        for (const char* n : {"one.jpg", "two", "three.png"})
            files << picked(writeImage(dir, QString::fromLatin1(n), QSize(120, 80)));
        platform.filePicker.answers << files;
        Picks picks;
        MediaPicker picker(page.get(), env(), picks.callback(), 0);
        pick(picker);
        const QList<FakeRequest> sent = server.requests("POST", QStringLiteral("/api/upload/single"));
        QCOMPARE(sent.size(), 3);
        // Each upload starts only after the previous answer (150 ms later).
        QVERIFY(sent[1].receivedAtMs - sent[0].receivedAtMs >= 140);
        // The bound is 10 ms below the 150 ms delay to leave room for timer rounding. Uploads sent
        // side by side would arrive almost together and fail here.
        QVERIFY(sent[2].receivedAtMs - sent[1].receivedAtMs >= 140);
        // A JPEG under a name without extension gets ".jpg"; the small PNG goes as it was.
        QCOMPARE(picks.photos, (QStringList{QStringLiteral("/uploads/one.jpg"), QStringLiteral("/uploads/two.jpg"),
                                            QStringLiteral("/uploads/three.png")}));
        // Comparing with the file on disk shows that the PNG was not encoded again: at 120 pixels
        // it is well under the 1280 to which wider photos are reduced.
        QFile png(files[2].path);
        QVERIFY(png.open(QIODevice::ReadOnly));
        QCOMPARE(sent[2].uploadFileBytes(), png.readAll());
        // The whole batch ends in one callback, not one per photo.
        QCOMPARE(picks.calls, 1);
    }

    void photosAreScaledToWidth_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("picked");
        QTest::addColumn<QSize>("sent");
        QTest::addColumn<QString>("name");
        // The height follows the width: 2000 * 1280 / 3000 = 853.3, which becomes 853.
        QTest::newRow("wide JPEG") << QStringLiteral("wide.jpg") << QSize(3000, 2000) << QSize(1280, 853) << QStringLiteral("wide.jpg");
        // Scaling halves the image and encodes it as JPEG, so the extension has to change with the
        // content.
        QTest::newRow("wide PNG becomes JPEG") << QStringLiteral("scan.png") << QSize(2560, 1000) << QSize(1280, 500)
                                               << QStringLiteral("scan.jpg");
        // Only the width is limited: 1000 is under 1280, so a height of 3000 passes unreduced.
        QTest::newRow("tall within width") << QStringLiteral("tall.jpg") << QSize(1000, 3000) << QSize(1000, 3000)
                                           << QStringLiteral("tall.jpg");
    }
    void photosAreScaledToWidth()
    {
        QFETCH(QString, file);
        QFETCH(QSize, picked);
        QFETCH(QSize, sent);
        QFETCH(QString, name);
        // The qualifier is needed because the fetched QSize `picked` hides the helper function of
        // the same name.
        platform.filePicker.answers << QList<FilePicker::Picked>{::picked(writeImage(dir, file, picked))};
        // No callback is given; the uploaded request itself is what gets examined.
        MediaPicker picker(page.get(), env(), {}, 0);
        pick(picker);
        const QList<FakeRequest> requests = server.requests("POST", QStringLiteral("/api/upload/single"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].uploadFileName(), name);
        // Decoding strictly as JPEG yields a null image of size 0x0 for any other format, so the
        // size comparison checks the format as well.
        const QImage image = QImage::fromData(requests[0].uploadFileBytes(), "JPEG");
        QCOMPARE(image.size(), sent);
    }

    void sizeLimit()
    {
        // A photo of exactly the limit (a JPEG with padding after its end) is taken.
        const QString limit = writeImage(dir, QStringLiteral("limit.jpg"), QSize(100, 100));
        {
            // The inner scope closes the file before picked() reads its size.
            QFile f(limit);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The added zeros lie behind the JPEG end marker, where a decoder has already stopped,
            // so the picture stays readable, as the check on the uploaded bytes confirms.
            QVERIFY(f.resize(MediaPicker::kMaxBytes));
        }
        // The limit is inclusive: kMaxBytes passes, one byte more is skipped. Skipping concerns
        // that file only, so the photo beside it is still uploaded and delivered.
        platform.filePicker.answers << QList<FilePicker::Picked>{
            picked(limit), picked(writeBlob(dir, QStringLiteral("over.jpg"), MediaPicker::kMaxBytes + 1))};
        Picks picks;
        MediaPicker picker(page.get(), env(), picks.callback(), 0);
        pick(picker);
        const QList<FakeRequest> sent = server.requests("POST", QStringLiteral("/api/upload/single"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].uploadFileName(), QStringLiteral("limit.jpg"));
        QVERIFY(!QImage::fromData(sent[0].uploadFileBytes()).isNull());
        QCOMPARE(snacks()->currentText(), QStringLiteral("照片 over.jpg 超过50MB，已跳过"));
        QCOMPARE(picks.photos, QStringList{QStringLiteral("/uploads/limit.jpg")});
    }

    void offlineKeepsLocalCopies()
    {
        // Nothing listens on this port, so connections fail. The host must be switched before
        // env() is called, since that takes the pointer to the current context.
        useHost(QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort()));
        platform.filePicker.answers << QList<FilePicker::Picked>{
            picked(writeImage(dir, QStringLiteral("x.jpg"), QSize(100, 100))),
            picked(writeImage(dir, QStringLiteral("y.jpg"), QSize(100, 100)))};
        Picks picks;
        MediaPicker picker(page.get(), env(), picks.callback(), 0);
        pick(picker);
        QCOMPARE(picks.photos.size(), 2);
        for (const QString& ref : picks.photos)
            QVERIFY2(ref.startsWith(QStringLiteral("local://")), qPrintable(ref));
        // Once per photo.
        QCOMPARE(snacks()->currentText(), QStringLiteral("网络不稳，照片已暂存；提交后联网自动补传"));
        // One message on show plus one waiting makes two, for the two photos.
        QCOMPARE(snacks()->pendingCount(), 1);
    }

    // The `code` in the answer decides. Its msg is appended when there is one, otherwise the bare
    // text is shown; a code of 200 without a url counts as a failure too, with a message of the
    // picker's own.
    void refusedUploadIsReported_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("server refuses") << QByteArray("{\"code\":400,\"msg\":\"文件类型不支持\",\"data\":null}")
                                        << QStringLiteral("上传失败: 文件类型不支持");
        QTest::newRow("refusal without msg") << QByteArray("{\"code\":500,\"data\":null}") << QStringLiteral("上传失败");
        QTest::newRow("200 without url") << QByteArray("{\"code\":200,\"msg\":\"ok\",\"data\":{}}")
                                         << QStringLiteral("上传失败: 上传返回格式异常");
    }
    void refusedUploadIsReported()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        server.on("POST", QStringLiteral("/api/upload/single"), FakeResponse::json(answer));
        platform.filePicker.answers << QList<FilePicker::Picked>{picked(writeImage(dir, QStringLiteral("r.jpg"), QSize(100, 100)))};
        Picks picks;
        MediaPicker picker(page.get(), env(), picks.callback(), 0);
        pick(picker);
        QCOMPARE(snacks()->currentText(), message);
        QCOMPARE(snacks()->current()->durationMs(), 2000);
        QCOMPARE(picks.calls, 0);
    }

    void videoUploadsUnderProgressDialog()
    {
        // The answer is held back until open(), which keeps the upload running for as long as the
        // dialog is being examined.
        const auto uploaded = FakeGate::create();
        server.onHandler("POST", QStringLiteral("/api/upload/single"),
                         [uploaded](const FakeRequest& r) { return uploadAnswer(r).heldBy(uploaded); });
        // The name has no extension on purpose; the reference checked at the end shows that ".mp4"
        // was added.
        platform.filePicker.answers << QList<FilePicker::Picked>{picked(writeBlob(dir, QStringLiteral("clip"), 4096))};
        Picks picks;
        MediaPicker picker(page.get(), env(), picks.callback(), 2);
        QCoro::Task<void> task = start(picker, "pickVideo");
        // The dialog appears only after the sheet has closed and the file has been chosen, so it
        // has to be waited for.
        QTRY_VERIFY(host()->top() && host()->top()->objectName() == QLatin1String("mediaUploadProgress"));
        OverlayEntry* progress = host()->top();
        QCOMPARE(progress->findChild<QLabel*>(QStringLiteral("uploadProgressText"))->text(), QStringLiteral("上传中，请勿退出..."));
        page->grab().save(testsupport::outputDir() + QStringLiteral("/media_picker_progress.png"));
        // Neither Esc nor back closes it.
        QVERIFY(!host()->pop());
        QTest::keyClick(progress, Qt::Key_Escape);
        // A click near the corner, away from the text, must not dismiss it either.
        QTest::mouseClick(progress, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(host()->top(), progress);
        // Must come after the checks above and before waitFor(): with the gate shut the task would
        // not end.
        uploaded->open();
        QCoro::waitFor(std::move(task));
        QTRY_VERIFY(host()->entries().isEmpty());
        QCOMPARE(platform.filePicker.asked, QList<FilePicker::Kind>{FilePicker::Kind::Video});
        QCOMPARE(picks.videos, QStringList{QStringLiteral("/uploads/clip.mp4")});
        QVERIFY(picks.photos.isEmpty());
    }

    // One byte over the limit: the video is refused before any request is sent, and no progress
    // dialog remains on the page.
    void oversizedVideoIsRefused()
    {
        platform.filePicker.answers << QList<FilePicker::Picked>{picked(writeBlob(dir, QStringLiteral("big.mp4"), MediaPicker::kMaxBytes + 1))};
        Picks picks;
        MediaPicker picker(page.get(), env(), picks.callback(), 0);
        pick(picker, "pickVideo");
        QCOMPARE(snacks()->currentText(), QStringLiteral("视频 big.mp4 压缩后仍超过50MB，无法上传"));
        QCOMPARE(server.count("POST", QStringLiteral("/api/upload/single")), 0);
        QCOMPARE(picks.calls, 0);
        QVERIFY(host()->entries().isEmpty());
    }

    // An upload already started has to finish without the widget that began it: the task may use
    // neither the MediaPicker nor the page after they are destroyed, and still has to deliver the
    // reference.
    void closedPageStillGetsItsReferences()
    {
        const auto uploaded = FakeGate::create();
        server.onHandler("POST", QStringLiteral("/api/upload/single"),
                         [uploaded](const FakeRequest& r) { return uploadAnswer(r).heldBy(uploaded); });
        platform.filePicker.answers << QList<FilePicker::Picked>{picked(writeImage(dir, QStringLiteral("p.jpg"), QSize(80, 80)))};
        Picks picks;
        auto picker = std::make_unique<MediaPicker>(page.get(), env(), picks.callback(), 0);
        QCoro::Task<void> task = start(*picker, "pickPhotos");
        // Destroyed while the task is still pending; `picks` lives on, so the callback keeps a
        // valid target.
        picker.reset();
        // Makes sure the upload has reached the server before the page goes, so that the page
        // disappears in the middle of a request and not before it.
        QVERIFY(server.waitForRequests(1));
        page.reset();
        uploaded->open();
        QCoro::waitFor(std::move(task));
        QCOMPARE(picks.photos, QStringList{QStringLiteral("/uploads/p.jpg")});
    }

    void cameraPhotoIsWatermarkedAndNamed()
    {
        // 2000x1500 scaled by 0.48 gives the expected 960x720. The size is given as 0, which must
        // not make the photo count as empty.
        platform.filePicker.cameraPhoto = FilePicker::Picked{writeImage(dir, QStringLiteral("shot.jpg"), QSize(2000, 1500)), QStringLiteral("shot.jpg"), 0};
        FakeGeolocation& geo = platform.geolocation;
        // init() does not reset this counter, so it is zeroed here for the check at the end.
        geo.calls = 0;
        geo.position = Geolocation::Position{30.59, 114.31, 25.0, {}};
        const auto photo = QCoro::waitFor(MediaPicker::openCameraSingle(&platform.filePicker, &geo, app->watermarkLocations()));
        // init() does not clear the camera photo either. It is removed before the first check, so
        // a failing one cannot leave it behind for later tests.
        platform.filePicker.cameraPhoto.reset();
        QVERIFY(photo);
        QCOMPARE(photo->name, QStringLiteral("camera_20240501_083005_000.jpg"));
        QCOMPARE(photo->mimeType, QStringLiteral("image/jpeg"));
        const QImage image = QImage::fromData(photo->bytes, "JPEG");
        QCOMPARE(image.size(), QSize(960, 720));
        // Three lines of watermark: a band of 100 rows at the bottom.
        QVERIFY(qGray(image.pixel(955, 715)) < 120);
        // The band covers rows 620 to 719 of 720. Row 625 is just inside and has to be dark, while
        // row 610 is above it and must still be white.
        QVERIFY(qGray(image.pixel(955, 625)) < 120);
        QVERIFY(qGray(image.pixel(955, 610)) > 240);
        QCOMPARE(geo.calls, 1);
    }

    // Kind 0 leaves the camera photo unset, 1 sets an empty one, and 2 names a file that does not
    // exist. An empty log column means that no message is expected.
    void cameraFailuresGiveNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("log");
        QTest::newRow("no camera") << 0 << QStringLiteral("openCameraSingle: 相机不可用");
        QTest::newRow("cancelled") << 1 << QString();
        QTest::newRow("unreadable photo") << 2 << QStringLiteral("openCameraSingle: 无法读取照片 /nonexistent/x.jpg");
    }
    void cameraFailuresGiveNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, log);
        // A picker of its own, so nothing set here has to be undone on the shared platform.
        FakeFilePicker picker;
        if (kind == 1)
            picker.cameraPhoto = FilePicker::Picked{};
        if (kind == 2)
            picker.cameraPhoto = FilePicker::Picked{QStringLiteral("/nonexistent/x.jpg"), QStringLiteral("x.jpg"), 0};
        // ignoreMessage() also fails the test when the message does not appear, so this checks the
        // log text as well.
        if (!log.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, qPrintable(log));
        QVERIFY(!QCoro::waitFor(MediaPicker::openCameraSingle(&picker, &platform.geolocation, app->watermarkLocations())));
        // The failures stay silent on the page: no dialog and no snack bar, only the debug
        // message.
        QVERIFY(host()->entries().isEmpty());
        QVERIFY(!snacks()->current());
    }
};

VARDELO_TEST_MAIN(MediaPickerTest)
#include "media_picker_test.moc"
