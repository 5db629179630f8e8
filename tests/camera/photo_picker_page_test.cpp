// The collage's photo picker: choosing in order up to the maximum, the collage-only picker and
// its empty library, confirming own photos at once, and device-album photos that cannot be had.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "core/spawn.h"
#include "features/camera/pages/collage/photo_picker_page.h"
#include "features/camera/services/album_feed.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/widgets/media_grid.h"
#include "features/camera/widgets/source_segments.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/empty_state.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace pickertest {
// Runs the page world as an admin for the length of one test. A page held in a unique_ptr declared
// after the world is destroyed before it, so the store and router lent to the page still exist
// while it goes.
struct PickerWorld : testsupport::PageWorld {
    PickerWorld() { start({.role = u"admin"_s}); }
    ~PickerWorld() { stop(); }

    // The store is lent as a raw pointer, so the context must not be used once the world has gone.
    // Fields other than store and router keep their defaults.
    PageContext context() const
    {
        PageContext ctx;
        ctx.store = store.get();
        ctx.router = router;
        return ctx;
    }
    // A feed of `items` on one page.
    static AlbumFeed* feedOf(AlbumSource source, QList<MediaItem> items)
    {
        // The first callback ignores its arguments and gives the same list for any source, so
        // switching source still finds these photos. `items` is captured by value because the
        // callback runs after feedOf has returned. The second hands videos back unchanged.
        return new AlbumFeed(
            source,
            [items](AlbumSource, int, bool) -> QCoro::Task<AlbumPage> { co_return AlbumPage{items, false}; },
            [](QList<MediaItem> videos) -> QCoro::Task<QList<MediaItem>> { co_return videos; });
    }
    // Builds a page around a ready-made feed and returns it once that feed has loaded. `sources`
    // must not be empty, since its first entry becomes the feed's source.
    PhotoPickerPage* picker(int max, QList<AlbumSource> sources, QList<MediaItem> items)
    {
        AlbumFeed* feed = feedOf(sources.first(), items);
        auto* page = new PhotoPickerPage(context(), max, sources, feed, window.get());
        page->resize(420, 700);
        // PhotoPickerPage has a static show() of its own, which hides QWidget's; the cast reaches
        // the widget's.
        static_cast<QWidget*>(page)->show();
        spawn(page, feed->reload());
        // Waits for a value and not for a non-empty one, since a library without photos is loaded
        // too.
        waitUntil([&] { return feed->days().has_value(); });
        return page;
    }
    // Writes n real picture files, each item about a second older than the one before, so the list
    // runs newest first. With a prefix, "sys-" and n = 2 give the ids sys-0 and sys-1; without one
    // the items carry no system id.
    QList<MediaItem> photos(int n, std::optional<QString> systemPrefix = std::nullopt) const
    {
        QList<MediaItem> items;
        for (int i = 0; i < n; ++i) {
            MediaItem::Extras extras;
            if (systemPrefix)
                extras.systemId = *systemPrefix + QString::number(i);
            const QString file = writeFile(dataDir->path() + u"/pics/IMG_%1.jpg"_s.arg(i), encodedImage(QSize(80, 60)));
            items << MediaItem(file, false, QDateTime::currentDateTime().addSecs(-i), extras);
        }
        return items;
    }
};
} // namespace pickertest

using namespace pickertest;

// Qt Test runs each private slot as a separate case, and each builds its own world, so no
// selection or library carries over.
class PhotoPickerPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesInOrderUpToTheMaximum()
    {
        PickerWorld w;
        const QList<MediaItem> five = w.photos(5);
        // The window is the page's parent too. Deleting the page first takes it off the window's
        // list of children, so it is not deleted twice.
        std::unique_ptr<PhotoPickerPage> page(w.picker(4, PhotoPickerPage::defaultSources(), five));
        QCOMPARE(page->bar()->title(), u"选照片"_s);
        QVERIFY(page->segments());
        QCOMPARE(page->hint()->text().endsWith(PhotoPickerPage::hintText()), true);
        QVERIFY(!page->confirmButton()->isEnabled());
        QCOMPARE(page->confirmButton()->text(), u"至少选一张"_s);
        QVERIFY(!page->grid()->outlined());

        // Four toggles fill the maximum of 4. The fifth photo is refused with a message and must
        // not push out an earlier choice.
        for (int i = 0; i < 4; ++i)
            page->toggle(five[i]);
        page->toggle(five[4]);
        QVERIFY(w.snackReads(u"这个版式最多选 4 张"_s));
        QCOMPARE(page->selected(), five.mid(0, 4));
        QCOMPARE(page->counter()->text(), u"4/4"_s);

        // Toggling a chosen photo takes it out. Orders count from 1, and 0 means not chosen, so
        // removing the second of four turns 1, 2, 3, 4 into 1, 0, 2, 3.
        page->toggle(five[1]);
        QCOMPARE(page->orderOf(five[0]), 1);
        QCOMPARE(page->orderOf(five[1]), 0);
        QCOMPARE(page->orderOf(five[2]), 2);
        QCOMPARE(page->orderOf(five[3]), 3);
        // The grid's model must be renumbered along with the page.
        QCOMPARE(page->grid()->gridModel()->orderOf(five[3]), 3);
        QCOMPARE(page->confirmButton()->text(), u"确定（3）"_s);

        // Another source keeps the selection.
        page->switchSource(AlbumSource::System);
        QCOMPARE(page->selected().size(), 3);
        // click() does nothing on a disabled button, so an emptied selection also shows that the
        // button was enabled with three photos chosen.
        page->clearButton()->click();
        QVERIFY(page->selected().isEmpty());
        QVERIFY(!page->clearButton()->isEnabled());
    }

    void collageOnlyPickerWithAnEmptyLibrary()
    {
        PickerWorld w;
        // Collages as the sole source is what makes the picker collage-only: another title, and no
        // segments to switch between.
        std::unique_ptr<PhotoPickerPage> page(w.picker(1, {AlbumSource::Collages}, {}));
        QVERIFY(page->collagesOnly());
        QCOMPARE(page->bar()->title(), u"选一张拼图"_s);
        QVERIFY(!page->segments());
        QVERIFY(page->empty()->isVisible());
        QCOMPARE(page->empty()->text(), u"还没有拼好的图\n去「拼图汇报」做一张"_s);
        QCOMPARE(PhotoPickerPage::emptyText(AlbumSource::System),
                 u"系统相册里没有照片和视频\n也可能是没给\"读取相册\"的权限"_s);
    }

    void ownPhotosConfirmAtOnce()
    {
        PickerWorld w;
        // The app's own library, read as the program reads it.
        const QString folder = CameraServices::of(*w.app).captureFlow().libraryDir();
        const QString a = writeFile(folder + u"/IMG_20260101120000_001.jpg"_s, encodedImage(QSize(80, 60)));
        const QString b = writeFile(folder + u"/IMG_20260101120001_002.jpg"_s, encodedImage(QSize(80, 60)));
        // The outer optional tells whether show() has ended, the inner one whether photos were
        // chosen.
        std::optional<std::optional<QList<MediaItem>>> answer;
        spawn(w.window.get(), PhotoPickerPage::show(w.context(), 4),
              [&](std::optional<QList<MediaItem>> chosen) { answer = chosen; });
        PhotoPickerPage* page = nullptr;
        QVERIFY(w.waitUntil([&] {
            // show() hands out no page, so each poll looks for it under the router's current page,
            // which may still be null. Both files must be in the feed before anything is toggled.
            page = w.router->currentPage() ? w.router->currentPage()->findChild<PhotoPickerPage*>() : nullptr;
            return page && page->feed()->items().size() == 2;
        }));
        // b is toggled before a, so the answer has to follow the order of choosing. These items
        // are built from the path alone, without a time.
        page->toggle(MediaItem(b, false, {}));
        page->toggle(MediaItem(a, false, {}));
        page->confirmButton()->click();
        QVERIFY(w.waitUntil([&] { return answer.has_value(); }));
        QVERIFY(!w.topEntry());
        QVERIFY(answer->has_value());
        QCOMPARE((*answer)->size(), 2);
        QCOMPARE((*answer)->at(0).file(), b);
        QCOMPARE((*answer)->at(1).file(), a);
    }

    void backAnswersNothing()
    {
        PickerWorld w;
        std::optional<std::optional<QList<MediaItem>>> answer;
        spawn(w.window.get(), PhotoPickerPage::show(w.context(), 1, {AlbumSource::Collages}),
              [&](std::optional<QList<MediaItem>> chosen) { answer = chosen; });
        // The picker must be the current page before going back, or back() would act on whatever
        // was there before it.
        QVERIFY(w.waitUntil([&] {
            return w.router->currentPage() && w.router->currentPage()->findChild<PhotoPickerPage*>();
        }));
        w.router->back();
        QVERIFY(w.waitUntil([&] { return answer.has_value(); }));
        // show() ended, yet with an empty inner optional: a caller can tell leaving from choosing.
        QVERIFY(!answer->has_value());
    }

    void albumPhotoThatCannotBeFetchedKeepsThePage()
    {
        PickerWorld w;
        // This desktop has no device album: no full-size file can be had.
        const QList<MediaItem> album = w.photos(2, u"sys-"_s);
        std::unique_ptr<PhotoPickerPage> page(w.picker(4, {AlbumSource::System, AlbumSource::App}, album));
        // Chosen in reverse of the album's order, so the comparison at the end also catches a
        // selection that was kept but reordered.
        page->toggle(album[1]);
        page->toggle(album[0]);
        bool done = false;
        // `done` is set when confirm() ends, so the checks below see the state after the failure
        // and not one halfway through.
        spawn(page.get(), page->confirm(), [&] { done = true; });
        QVERIFY(w.waitUntil([&] { return done; }, 10000));
        QVERIFY(w.snackReads(PhotoPickerPage::resolveFailedText()));
        QCOMPARE(page->selected(), (QList<MediaItem>{album[1], album[0]}));
        QVERIFY(!w.topEntry());
    }
};

VARDELO_TEST_MAIN(PhotoPickerPageTest)
#include "photo_picker_page_test.moc"
