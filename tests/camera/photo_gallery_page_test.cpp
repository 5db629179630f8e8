// The camera gallery: its three sources and their empty views, selecting (long press, taps,
// badges in order, the last deselection), deleting with the plan's count and size, opening
// photos and videos, and reloading on library and album changes.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "program/routes.h"
#include "core/spawn.h"
#include "features/camera/pages/photo_gallery_page.h"
#include "features/camera/pages/photo_viewer_page.h"
#include "features/camera/pages/video_player_page.h"
#include "features/camera/services/album_feed.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/system_album.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/widgets/media_grid.h"
#include "features/camera/widgets/source_segments.h"
#include "support/fake_device_album.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/refresh_control.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace gallerytest {

struct GalleryWorld : testsupport::PageWorld {
    FakeDeviceAlbum album;

    explicit GalleryWorld(bool withAlbum = false)
    {
        if (withAlbum)
            platform.platform.deviceAlbum = &album;
        start({.role = u"driver"_s, .routes = cameraTestRoutes(), .size = QSize(900, 720)});
    }
    ~GalleryWorld()
    {
        album.release();
        stop();
    }

    CaptureFlow& flow() const { return CameraServices::of(*app).captureFlow(); }
    // A file in `folder` dated `minutesAgo` before now: a small picture for ".jpg", else bytes.
    static QString put(const QString& folder, const QString& name, int minutesAgo = 0, QByteArray bytes = {})
    {
        if (bytes.isEmpty())
            bytes = name.endsWith(u".jpg") ? encodedImage(QSize(120, 80)) : QByteArray("video");
        return seed(folder + u'/' + name, QDateTime::currentDateTime().addSecs(-60 * minutesAgo), bytes);
    }
    QString photo(const QString& name, int minutesAgo = 0) { return put(flow().libraryDir(), name, minutesAgo); }

    PhotoGalleryPage* open()
    {
        router->go(u"/camera/photos"_s);
        auto* page = qobject_cast<PhotoGalleryPage*>(router->branchNavigation()->branchPage(1));
        if (!page || !waitUntil([page] { return page->bodyIndex() != 0; }) || !settle())
            return nullptr;
        return page;
    }
    bool show(PhotoGalleryPage* page, AlbumSource source)
    {
        QTest::mouseClick(page->sources()->segment(source), Qt::LeftButton);
        return page->feed()->source() == source && waitUntil([page] { return page->bodyIndex() != 0; });
    }
    static MediaItem itemNamed(PhotoGalleryPage* page, const QString& name)
    {
        for (const MediaItem& item : page->feed()->items())
            if (item.name() == name)
                return item;
        return MediaItem(name, false, QDateTime());
    }
    static void press(PhotoGalleryPage* page, const QString& name, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect tile = page->grid()->tileRect(itemNamed(page, name));
        QVERIFY(!tile.isEmpty());
        QTest::mouseClick(page->grid()->viewport(), button, {}, tile.center());
    }
    static QList<int> badges(PhotoGalleryPage* page, const QStringList& names)
    {
        QList<int> orders;
        for (const QString& name : names)
            orders << page->grid()->gridModel()->orderOf(itemNamed(page, name));
        return orders;
    }
    ConfirmDialog* confirm()
    {
        return waitUntil([this] { return qobject_cast<ConfirmDialog*>(topEntry()) != nullptr; })
            ? qobject_cast<ConfirmDialog*>(topEntry())
            : nullptr;
    }
    template<class Page>
    Page* fullScreen() const
    {
        auto* frame = qobject_cast<CameraPageFrame*>(router->currentPage());
        return frame ? qobject_cast<Page*>(frame->child()) : nullptr;
    }
};

} // namespace gallerytest

using gallerytest::GalleryWorld;

class PhotoGalleryPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each source's empty view; only a device album's offers the settings (the request is
    // made). Where there is no album at all (this desktop) it says so, with no hint and no button.
    void emptyViews_data()
    {
        QTest::addColumn<AlbumSource>("source");
        QTest::addColumn<bool>("withAlbum");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        QTest::newRow("library") << AlbumSource::App << false << u"还没有照片"_s << u"回取景页拍一张吧"_s;
        QTest::newRow("collages") << AlbumSource::Collages << false << u"还没有拼图"_s << u"去「拼图汇报」生成一张"_s;
        QTest::newRow("device album") << AlbumSource::System << true << u"系统相册里没有照片和视频"_s
                                      << u"也可能是没给\"读取相册\"的权限"_s;
        QTest::newRow("no device album") << AlbumSource::System << false << u"这台电脑没有系统相册"_s << QString();
    }
    void emptyViews()
    {
        QFETCH(AlbumSource, source);
        QFETCH(bool, withAlbum);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        GalleryWorld w(withAlbum);
        PhotoGalleryPage* page = w.open();
        QVERIFY(page);
        if (source != AlbumSource::App)
            QVERIFY(w.show(page, source));
        QCOMPARE(page->bodyIndex(), 2);
        QCOMPARE(page->emptyView()->text(), title);
        auto* hintLabel = page->emptyView()->findChildren<QLabel*>().last();
        QCOMPARE(hintLabel->text(), hint);
        QCOMPARE(hintLabel->isVisible(), !hint.isEmpty());
        auto* settings = page->findChild<QPushButton*>(u"galleryOpenSettings"_s);
        QCOMPARE(settings->isVisible(), source == AlbumSource::System && withAlbum);
        if (settings->isVisible()) {
            QTest::mouseClick(settings, Qt::LeftButton);
            QVERIFY(w.waitUntil([&] { return w.platform.permissions.settingsAsked == 1; }));
            QVERIFY(!w.topEntry());
        }
        w.snapshot(u"gallery_empty_%1"_s.arg(QTest::currentDataTag()).replace(u' ', u'_'));
    }

    void longPressOnTheDeviceAlbumSelectsNothing()
    {
        GalleryWorld w(true);
        w.album.entries = {FakeDeviceAlbum::entry(0)};
        PhotoGalleryPage* page = w.open();
        QVERIFY(page);
        QVERIFY(w.show(page, AlbumSource::System));
        QCOMPARE(page->bodyIndex(), 1);
        GalleryWorld::press(page, page->feed()->items().first().name(), Qt::RightButton);
        QVERIFY(w.snackReads(u"系统相册里的照片得去手机相册删"_s));
        QVERIFY(!page->isSelecting());
        QVERIFY(page->sources()->isVisible());
    }

    // Long press enters with the item, taps add and remove in order, the badges follow the
    // order, a refresh keeps the selection, and the last deselection brings the switch back.
    void selecting()
    {
        GalleryWorld w;
        w.photo(u"IMG_a.jpg"_s, 1);
        w.photo(u"IMG_b.jpg"_s, 2);
        w.photo(u"IMG_c.jpg"_s, 3);
        PhotoGalleryPage* page = w.open();
        QVERIFY(page);
        const QStringList names{u"IMG_a.jpg"_s, u"IMG_b.jpg"_s, u"IMG_c.jpg"_s};
        GalleryWorld::press(page, u"IMG_b.jpg"_s, Qt::RightButton);
        QVERIFY(page->isSelecting());
        QVERIFY(!page->sources()->isVisible());
        QCOMPARE(page->selectionTitle()->text(), u"已选 1 张"_s);
        QVERIFY(page->deleteButton()->isEnabled());
        GalleryWorld::press(page, u"IMG_c.jpg"_s);
        GalleryWorld::press(page, u"IMG_a.jpg"_s);
        QCOMPARE(GalleryWorld::badges(page, names), (QList<int>{3, 1, 2}));
        QCOMPARE(page->selectionTitle()->text(), u"已选 3 张"_s);
        w.snapshot(u"gallery_selecting"_s);

        // F5 during the selection reloads the list and keeps what was chosen.
        const int generation = page->feed()->generation();
        page->refreshButton()->trigger();
        QVERIFY(w.waitUntil([&] { return page->feed()->generation() > generation && page->bodyIndex() == 1; }));
        QVERIFY(page->isSelecting());
        QCOMPARE(GalleryWorld::badges(page, names), (QList<int>{3, 1, 2}));

        GalleryWorld::press(page, u"IMG_b.jpg"_s);
        QCOMPARE(GalleryWorld::badges(page, names), (QList<int>{2, 0, 1}));
        GalleryWorld::press(page, u"IMG_c.jpg"_s);
        GalleryWorld::press(page, u"IMG_a.jpg"_s);
        QVERIFY(!page->isSelecting());
        QVERIFY(page->sources()->isVisible());
        QCOMPARE(GalleryWorld::badges(page, names), (QList<int>{0, 0, 0}));

        // "取消" ends a selection at once.
        GalleryWorld::press(page, u"IMG_a.jpg"_s, Qt::RightButton);
        QTest::mouseClick(page->findChild<QAbstractButton*>(u"gallerySelectionCancel"_s), Qt::LeftButton);
        QVERIFY(!page->isSelecting());
        QVERIFY(page->selected().isEmpty());
    }

    // A selected video counts its thumbnail too; the text names the plan's files and size and
    // makes no claim of a copy elsewhere. "删除" deletes and reports; "取消" keeps everything.
    void deletingAVideo_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("删除") << true;
        QTest::newRow("取消") << false;
    }
    void deletingAVideo()
    {
        QFETCH(bool, confirmed);
        GalleryWorld w;
        w.photo(u"IMG_a.jpg"_s, 1);
        const QString video = GalleryWorld::put(w.flow().libraryDir(), u"IMG_v.mp4"_s, 2, QByteArray(1500, 'v'));
        const QString thumb = GalleryWorld::put(w.flow().thumbsDir(), u"IMG_v.mp4.jpg"_s, 2, QByteArray(548, 't'));
        PhotoGalleryPage* page = w.open();
        QVERIFY(page);
        GalleryWorld::press(page, u"IMG_v.mp4"_s, Qt::RightButton);
        QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
        ConfirmDialog* dialog = w.confirm();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChildren<QLabel*>().first()->text(), u"删除 1 张"_s);
        QCOMPARE(dialog->messageLabel()->accessibleName(), u"将删除 2 个文件，释放 2.0 KB。\n\n⚠️ 删除后无法恢复。"_s);
        QVERIFY(!dialog->messageLabel()->text().contains(u"相册"_s));
        QCOMPARE(dialog->confirmButton()->text(), u"删除"_s);
        QVERIFY(!dialog->confirmButton()->property("variant").isValid()); // filled
        QCOMPARE(dialog->cancelButton()->text(), u"取消"_s);
        w.snapshot(u"gallery_delete_dialog"_s);
        QTest::mouseClick(confirmed ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
        if (confirmed) {
            QVERIFY(w.snackReads(u"已释放 2.0 KB"_s));
            QVERIFY(!QFile::exists(video));
            QVERIFY(!QFile::exists(thumb));
            QVERIFY(!page->isSelecting());
            // The list follows through the library's revision.
            QVERIFY(w.waitUntil([&] { return page->feed()->items().size() == 1; }));
        } else {
            w.settle();
            QVERIFY(QFile::exists(video) && QFile::exists(thumb));
            QVERIFY(page->isSelecting());
            QVERIFY(w.snacks.isEmpty());
        }
    }

    // A collage goes with its draft. From the plan to the freed size the ring turns and
    // "删除" waits, so a second tap asks no second question.
    void deletingACollageTakesItsDraft()
    {
        GalleryWorld w;
        const QString collage = GalleryWorld::put(w.flow().collageDir(), u"IMG_c.jpg"_s, 1);
        const QString draft = GalleryWorld::put(w.flow().collageDir(), u"IMG_c.jpg.json"_s, 1, QByteArray("{}"));
        PhotoGalleryPage* page = w.open();
        QVERIFY(page);
        QVERIFY(w.show(page, AlbumSource::Collages));
        GalleryWorld::press(page, u"IMG_c.jpg"_s, Qt::RightButton);
        QVERIFY(page->isSelecting());
        QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
        ConfirmDialog* dialog = w.confirm();
        QVERIFY(dialog);
        QVERIFY(page->isDeleting());
        QVERIFY(!page->deleteButton()->isEnabled());
        QVERIFY(page->findChild<QWidget*>(u"galleryDeleting"_s)->isVisible());
        page->deleteButton()->click();
        w.settle();
        QCOMPARE(w.window->findChildren<ConfirmDialog*>().size(), 1);
        QVERIFY(dialog->messageLabel()->accessibleName().startsWith(u"将删除 2 个文件"_s));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return !page->isDeleting(); }));
        QVERIFY(!QFile::exists(collage));
        QVERIFY(!QFile::exists(draft));
        QVERIFY(!page->isSelecting());
        QVERIFY(!page->findChild<QWidget*>(u"galleryDeleting"_s)->isVisible());
    }

    // Nothing of the selection lies in the library: the selection ends without a dialog.
    void nothingToDeleteAsksNothing()
    {
        GalleryWorld w;
        w.photo(u"IMG_a.jpg"_s);
        PhotoGalleryPage* page = w.open();
        QVERIFY(page);
        const QString outside = GalleryWorld::put(w.dataDir->filePath(u"elsewhere"_s), u"IMG_x.jpg"_s);
        page->enterSelect(MediaItem(outside, false, QDateTime::currentDateTime()));
        QVERIFY(page->isSelecting());
        QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return !page->isSelecting(); }));
        w.settle();
        QVERIFY(!w.topEntry());
        QVERIFY(QFile::exists(outside));
    }

    // The files vanished while the dialog was open: "0 B" freed, the list is not reloaded.
    void deletingVanishedFiles()
    {
        GalleryWorld w;
        const QString photo = w.photo(u"IMG_a.jpg"_s);
        PhotoGalleryPage* page = w.open();
        QVERIFY(page);
        GalleryWorld::press(page, u"IMG_a.jpg"_s, Qt::RightButton);
        QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
        ConfirmDialog* dialog = w.confirm();
        QVERIFY(dialog);
        QVERIFY(QFile::remove(photo));
        const int generation = page->feed()->generation();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(w.snackReads(u"已释放 0 B"_s));
        QVERIFY(!page->isSelecting());
        w.settle();
        QCOMPARE(page->feed()->generation(), generation);
    }

    // A photo opens the viewer over every photo of the list (videos left out), at the tapped
    // one, with the file names as labels; collages open with their flag.
    void openingPhotos_data()
    {
        QTest::addColumn<bool>("collage");
        QTest::newRow("library") << false;
        QTest::newRow("collages") << true;
    }
    void openingPhotos()
    {
        QFETCH(bool, collage);
        GalleryWorld w;
        const QString folder = collage ? w.flow().collageDir() : w.flow().libraryDir();
        GalleryWorld::put(folder, u"IMG_a.jpg"_s, 1);
        GalleryWorld::put(folder, u"IMG_v.mp4"_s, 2);
        GalleryWorld::put(folder, u"IMG_c.jpg"_s, 3);
        PhotoGalleryPage* page = w.open();
        QVERIFY(page);
        if (collage)
            QVERIFY(w.show(page, AlbumSource::Collages));
        QCOMPARE(page->grid()->outlined(), collage);
        GalleryWorld::press(page, u"IMG_c.jpg"_s);
        PhotoViewerPage* viewer = nullptr;
        QVERIFY(w.waitUntil([&] { return (viewer = w.fullScreen<PhotoViewerPage>()) != nullptr; }));
        QCOMPARE(viewer->count(), 2);
        QCOMPARE(viewer->currentIndex(), 1);
        QCOMPARE(viewer->title(), u"IMG_c.jpg"_s);
        QCOMPARE(viewer->isCollage(), collage);
    }

    // A library video opens in the player; an album video whose full-size file cannot be had
    // closes the loading dialog, says so and opens nothing.
    void openingVideos()
    {
        {
            GalleryWorld w;
            GalleryWorld::put(w.flow().libraryDir(), u"IMG_v.mp4"_s);
            PhotoGalleryPage* page = w.open();
            QVERIFY(page);
            GalleryWorld::press(page, u"IMG_v.mp4"_s);
            QVERIFY(w.waitUntil([&] { return w.fullScreen<VideoPlayerPage>() != nullptr; }));
        }
        GalleryWorld w(true);
        w.album.entries = {FakeDeviceAlbum::entry(0, DeviceAlbum::Kind::Video)};
        PhotoGalleryPage* page = w.open();
        QVERIFY(page);
        QVERIFY(w.show(page, AlbumSource::System));
        QCOMPARE(page->bodyIndex(), 1);
        GalleryWorld::press(page, page->feed()->items().first().name());
        QVERIFY(w.snackReads(u"原图加载失败：可能在 iCloud 或网络不可用"_s));
        w.settle();
        QVERIFY(!w.topEntry());
        QVERIFY(!w.fullScreen<VideoPlayerPage>());
    }

    // Album changes fold into one forced reload after the quiet time, and only on the album
    // source; a library change reloads the album from its cache.
    void followingChanges()
    {
        GalleryWorld w(true);
        w.album.entries = {FakeDeviceAlbum::entry(0)};
        PhotoGalleryPage* page = w.open();
        QVERIFY(page);
        QCOMPARE(page->albumDebounce()->interval(), 350);
        page->albumDebounce()->setInterval(40);
        SystemAlbum& album = CameraServices::of(*w.app).systemAlbum();

        album.raiseRevision();
        QVERIFY(!page->albumDebounce()->isActive()); // not on the album source

        QVERIFY(w.show(page, AlbumSource::System));
        int pages = w.album.pageCalls;
        album.raiseRevision();
        album.raiseRevision();
        QVERIFY(page->albumDebounce()->isActive());
        QCOMPARE(w.album.pageCalls, pages);
        QVERIFY(w.waitUntil([&] { return w.album.pageCalls == pages + 1 && page->bodyIndex() == 1; }));
        w.settle();
        QVERIFY(!page->albumDebounce()->isActive());
        QCOMPARE(w.album.pageCalls, pages + 1);

        pages = w.album.pageCalls;
        const int generation = page->feed()->generation();
        w.flow().markLibraryChanged();
        QVERIFY(w.waitUntil([&] { return page->feed()->generation() > generation && page->bodyIndex() == 1; }));
        QCOMPARE(w.album.pageCalls, pages);
    }
};

VARDELO_TEST_MAIN(PhotoGalleryPageTest)
#include "photo_gallery_page_test.moc"
