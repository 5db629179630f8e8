#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/images.h"
#include "support/test_main.h"
#include "support/wait.h"

#include "settings/api_config.h"
#include "services/http_hooks.h"
#include "services/media_service.h"
#include "widgets/media_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/photo_viewer.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/video_preview_page.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

QByteArray pngOf(QColor color, QSize size = QSize(120, 90))
{
    return testsupport::pngOf(color, size);
}

} // namespace

// Named, not anonymous: the test class holds one, and GCC warns (-Wsubobject-linkage) about a
// member of a type of the anonymous namespace in a batch.
namespace mediatest {

// Stored local photos by reference; a missing one reads as gone.
class MemoryMedia : public LocalMediaSource {
public:
    QHash<QString, QByteArray> files;
    // Contains no co_await, so the task is already complete when it is returned; that is why a
    // tile for a missing photo can be checked straight after its creation.
    QCoro::Task<std::optional<QByteArray>> read(QString reference) override
    {
        // Asked separately because value() returns an empty array for an unknown key, which would
        // look like a stored but empty file.
        if (!files.contains(reference))
            co_return std::nullopt;
        co_return files.value(reference);
    }
    QString fileName(const QString& reference) const override { return reference.mid(8); }
};

} // namespace mediatest

using mediatest::MemoryMedia;

namespace {

// Renders the widget itself through grab(), so what is compared is what the tile paints, not only
// the state it reports.
QColor centre(QWidget* w)
{
    return w->grab().toImage().pixelColor(w->width() / 2, w->height() / 2);
}

// Allows a difference of up to 11 per channel, so slight changes from scaling do not matter: 255
// against 244 passes, 255 against 243 does not.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

} // namespace

class MediaThumbnailTest : public QObject {
    Q_OBJECT

    FakeServer server;
    MemoryMedia media;
    FakeUrlLauncher launcher;
    QTemporaryDir previews;
    std::unique_ptr<QWidget> window;

    MediaService pictures; // loads over its own connection, as a tile without the program would
    // The struct only points to members of this test object, so tiles must not outlive it.
    MediaServices services() { return MediaServices{&media, &pictures, nullptr, &launcher}; }

    // The window owns the tile, so tests do not delete it. It needs its own show() because a child
    // added to a window that is already visible stays hidden.
    MediaThumbnail* tile(const QString& path, MediaThumbnailOptions options = {})
    {
        auto* t = new MediaThumbnail(path, services(), std::move(options), window.get());
        t->show();
        return t;
    }


private Q_SLOTS:
    void initTestCase()
    {
        // Has to be set before any tile is built, since stored paths are completed with this host.
        ApiConfig::setHost(server.origin());
        server.on("GET", QStringLiteral("/uploads/red.png"), FakeResponse::bytes(pngOf(Qt::red), "image/png"));
        server.on("GET", QStringLiteral("/files/blue.png"), FakeResponse::bytes(pngOf(Qt::blue), "image/png"));
        server.on("GET", QStringLiteral("/uploads/gone.png"), FakeResponse::empty(404));
        media.files.insert(QStringLiteral("local://green.jpg"), pngOf(Qt::green));
        // content() tells which icon a tile has chosen, not whether it can be drawn, so the glyphs
        // are checked up front.
        QVERIFY(AppIcons::hasGlyph(QStringLiteral("videocam")));
        QVERIFY(AppIcons::hasGlyph(QStringLiteral("cloud_off")));
        QVERIFY(AppIcons::hasGlyph(QStringLiteral("broken_image")));
        QVERIFY(AppIcons::hasGlyph(QStringLiteral("play_circle_fill")));
    }

    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(480, 800);
        window->show();
        server.clearRequests();
        launcher.launched.clear();
        // `pictures` lives through the whole run; a preview left in it would turn the icon of a
        // later video tile with the same path into an image.
        pictures.videoPreviews().clear();
    }
    void cleanup()
    {
        // Each tile loads over its own connection, which goes with the tile.
        testsupport::finishRequests(window.get());
        window.reset();
    }

    // A bare path is placed under /uploads/, a path with a leading slash goes directly under the
    // host, and a complete address is left alone.
    void fullUrls_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("stored path") << QStringLiteral("2024/05/a.jpg") << QStringLiteral("/uploads/2024/05/a.jpg");
        QTest::newRow("rooted path") << QStringLiteral("/files/a.jpg") << QStringLiteral("/files/a.jpg");
        QTest::newRow("address unchanged") << QStringLiteral("https://cdn.example.com/a.jpg") << QStringLiteral("https://cdn.example.com/a.jpg");
    }
    void fullUrls()
    {
        QFETCH(QString, path);
        QFETCH(QString, url);
        // The rows leave out the fake server's origin, so it is put in front of those that start
        // with a slash.
        QCOMPARE(MediaThumbnail::fullUrl(path), url.startsWith('/') ? server.origin() + url : url);
    }

    // The index is clamped to the list: of three photos, 9 opens the last one (2) and -2 the first
    // (0). Without a list the viewer holds just the tile's own photo, so index 4 becomes 0.
    void viewerStart_data()
    {
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        const QStringList three{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")};
        QTest::newRow("index past the end") << three << 9 << 3 << 2;
        QTest::newRow("negative index") << three << -2 << 3 << 0;
        QTest::newRow("within") << three << 1 << 3 << 1;
        QTest::newRow("no list: this photo") << QStringList() << 4 << 1 << 0;
    }
    void viewerStart()
    {
        QFETCH(QStringList, all);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, start);
        auto* t = tile(QStringLiteral("red.png"), {.allPaths = all, .index = index});
        QTest::mouseClick(t, Qt::LeftButton);
        OverlayEntry* top = OverlayHost::of(window.get())->top();
        QVERIFY(top);
        auto* viewer = top->findChild<PhotoViewer*>();
        QVERIFY(viewer);
        QCOMPARE(viewer->count(), count);
        QCOMPARE(viewer->currentIndex(), start);
        QCOMPARE(viewer->isVisible(), true);
        // Its close button (or Esc) takes the viewer away again.
        Q_EMIT viewer->closeRequested();
        // Waited for, since the entry need not be gone at the moment the signal returns.
        QTRY_VERIFY(OverlayHost::of(window.get())->entries().isEmpty());
    }

    void serverPhotosLoadOrShowBrokenImage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("requested");
        QTest::newRow("stored path") << QStringLiteral("red.png") << int(MediaThumbnail::Content::Image) << QStringLiteral("/uploads/red.png");
        QTest::newRow("full address") << server.origin() + QStringLiteral("/files/blue.png") << int(MediaThumbnail::Content::Image) << QStringLiteral("/files/blue.png");
        QTest::newRow("missing") << QStringLiteral("gone.png") << int(MediaThumbnail::Content::BrokenImage) << QStringLiteral("/uploads/gone.png");
    }
    void serverPhotosLoadOrShowBrokenImage()
    {
        QFETCH(QString, path);
        QFETCH(int, content);
        QFETCH(QString, requested);
        auto* t = tile(path);
        // Waits for the end of loading and not for the expected state, so a wrong outcome shows up
        // in the comparison below with its actual value instead of as a timeout.
        QTRY_VERIFY(t->content() != MediaThumbnail::Content::Loading);
        QCOMPARE(int(t->content()), content);
        // Qt may resend a GET once when a fresh connection drops before any answer.
        QVERIFY(server.count("GET", requested) >= 1);
    }

    void localPhotos()
    {
        auto* stored = tile(QStringLiteral("local://green.jpg"));
        // The decoding may already be over when the tile is built: no signal to wait for.
        QTRY_COMPARE(stored->content(), MediaThumbnail::Content::Image);
        QVERIFY(near(centre(stored), Qt::green));

        // A missing local photo gets CloudOff, whereas a 404 from the server gives BrokenImage.
        auto* gone = tile(QStringLiteral("local://deleted.jpg"));
        QCOMPARE(gone->content(), MediaThumbnail::Content::CloudOff);
        QCOMPARE(server.requests().size(), 0); // never asked the server

        // Its preview is the black view with the failure text.
        QTest::mouseClick(gone, Qt::LeftButton);
        auto* view = OverlayHost::of(window.get())->top()->findChild<LocalPhotoView*>();
        QVERIFY(view);
        QTRY_VERIFY(!view->isLoading());
        auto* failure = view->findChild<QLabel*>(QStringLiteral("localPhotoFailure"));
        QCOMPARE(failure->text(), QStringLiteral("本地照片读取失败"));
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->size(), QSize(200, 200));
        // A local photo has a view of its own; the PhotoViewer used for server photos takes no
        // part in it.
        QVERIFY(!view->findChild<PhotoViewer*>());
        QTest::keyClick(view, Qt::Key_Escape);
        // The first view must be gone before the next click, because the new one is looked up
        // through top().
        QTRY_VERIFY(OverlayHost::of(window.get())->entries().isEmpty());

        QTest::mouseClick(stored, Qt::LeftButton);
        view = OverlayHost::of(window.get())->top()->findChild<LocalPhotoView*>();
        QVERIFY(view);
        QTRY_VERIFY(view->hasImage());
        QVERIFY(!view->findChild<QLabel*>(QStringLiteral("localPhotoFailure"))->isVisible());
        QVERIFY(near(centre(view), Qt::green));
        // The pointer is at the centre of the 480x800 window. An angle delta of 240 is two notches
        // of 120 on an ordinary wheel, and turning it forward must zoom in.
        QWheelEvent wheel(QPointF(240, 400), view->mapToGlobal(QPointF(240, 400)), {}, QPoint(0, 240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QVERIFY(view->zoom() > 1.0);
        view->grab().save(testsupport::outputDir() + QStringLiteral("/local_photo_view.png"));
    }

    void videos()
    {
        // Without a stored preview a video tile settles for the icon straight away; it does not
        // ask the server for anything.
        auto* plain = tile(QStringLiteral("v/clip.mp4"), {.isVideo = true});
        QCOMPARE(plain->content(), MediaThumbnail::Content::VideoIcon);
        // Inserted before the tile is built, as its content is compared right after construction.
        // The key is the path as given to the tile, not the full address.
        pictures.videoPreviews().insert(QStringLiteral("v/other.mp4"), pngOf(Qt::magenta));
        auto* previewed = tile(QStringLiteral("v/other.mp4"), {.isVideo = true});
        QCOMPARE(previewed->content(), MediaThumbnail::Content::Image);
        QVERIFY(near(centre(previewed), Qt::magenta));
        QCOMPARE(server.requests().size(), 0);

        // The preview page hands the video's full address to the browser, then closes.
        QSignalSpy entries(OverlayHost::of(window.get()), &OverlayHost::entriesChanged);
        QTest::mouseClick(plain, Qt::LeftButton);
        QVERIFY(!window->findChild<PhotoViewer*>());
        QVERIFY(!window->findChild<LocalPhotoView*>());
        // The page can close again by itself, so the spy set up before the click is used as proof
        // that an entry was opened, rather than top().
        QVERIFY(entries.count() >= 1);
        QTRY_COMPARE(launcher.launched.size(), 1);
        // What is launched is a local file, a page that contains the video's address, and not that
        // address itself.
        QFile page(launcher.launched.first().toLocalFile());
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(page.readAll()).contains(server.origin() + QStringLiteral("/uploads/v/clip.mp4")));
        // Closes and deletes the generated page, so the test leaves no file behind.
        page.remove();
        QTRY_VERIFY(OverlayHost::of(window.get())->entries().isEmpty());
    }

    void removeButton()
    {
        // The button exists only when an onRemove callback is given.
        auto* without = tile(QStringLiteral("red.png"));
        QVERIFY(!without->findChild<QAbstractButton*>(QStringLiteral("removeButton")));

        int removed = 0;
        auto* with = tile(QStringLiteral("red.png"), {.onRemove = [&removed] { ++removed; }});
        auto* button = with->findChild<QAbstractButton*>(QStringLiteral("removeButton"));
        QVERIFY(button);
        // The left edge at 62 plus a width of 18 puts the right edge at 80, with the top edge at
        // 0.
        QCOMPARE(button->geometry(), QRect(62, 0, 18, 18));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(removed, 1);
        // The click must not pass through the button to the tile, which would open the viewer.
        QVERIFY(OverlayHost::of(window.get())->entries().isEmpty());
    }

    void renderKinds()
    {
        // Stored before the tiles are created, so that the last one shows a preview beside the
        // plain video icon.
        pictures.videoPreviews().insert(QStringLiteral("v/with.mp4"), pngOf(QColor(40, 120, 200), QSize(160, 90)));
        QWidget row;
        row.setStyleSheet(QStringLiteral("background: #14161C;"));
        auto* layout = new QHBoxLayout(&row);
        layout->setSpacing(8);
        const MediaServices s = services();
        QList<MediaThumbnail*> tiles{
            new MediaThumbnail(QStringLiteral("red.png"), s, {.onRemove = [] {}}),
            new MediaThumbnail(QStringLiteral("gone.png"), s, {.onRemove = [] {}}),
            new MediaThumbnail(QStringLiteral("local://green.jpg"), s, {.onRemove = [] {}}),
            new MediaThumbnail(QStringLiteral("local://deleted.jpg"), s, {}),
            new MediaThumbnail(QStringLiteral("v/none.mp4"), s, {.isVideo = true, .onRemove = [] {}}),
            new MediaThumbnail(QStringLiteral("v/with.mp4"), s, {.isVideo = true, .size = 72}),
        };
        // Adding the tiles to the layout makes them children of `row`, so they are destroyed with
        // it at the end of the function and not with the window.
        for (auto* t : tiles)
            layout->addWidget(t);
        row.show();
        // Only the two server photos and the stored local one need waiting for; the deleted photo
        // and the videos have their content as soon as they are built.
        QTRY_VERIFY_WITH_TIMEOUT(tiles[0]->content() == MediaThumbnail::Content::Image
                                     && tiles[1]->content() == MediaThumbnail::Content::BrokenImage
                                     && tiles[2]->content() == MediaThumbnail::Content::Image,
                                 5000);
        const QImage shot = row.grab().toImage();
        QVERIFY(shot.save(testsupport::outputDir() + QStringLiteral("/media_thumbnails.png")));
        // The empty video tile shows its gold camera icon on the dark tile.
        QVERIFY(centre(tiles[4]) != QColor(0x2A, 0x2E, 0x38));
    }
};

VARDELO_TEST_MAIN(MediaThumbnailTest)
#include "media_thumbnail_test.moc"
