// The camera section's full-screen photo viewer: title and counter, start page, paging and
// zooming, undecodable pictures, and swapping device-album thumbnails for full-size files.
#include "camera/camera_helpers.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "widgets/ui/app_bar.h"
#include "features/camera/pages/photo_viewer_page.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/icon_button.h"

#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QPromise>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace viewertest {

// The full-size fetches: each waits until the test answers it.
struct HeldLoader {
    // Every id requested, in order and kept after the answer, so a repeated fetch shows up as an
    // extra entry.
    QStringList asked;
    // Just the fetches still waiting. QPromise cannot be copied, hence the shared pointers.
    QHash<QString, std::shared_ptr<QPromise<std::optional<QString>>>> pending;

    // Static and given the future by value: the suspended coroutine keeps its own copy and needs
    // neither this object nor the lambda that started it.
    static QCoro::Task<std::optional<QString>> wait(QFuture<std::optional<QString>> answer)
    {
        const std::optional<QString> file = co_await answer;
        co_return file;
    }
    // The returned function holds `this`, so the HeldLoader must outlive every call to it. The id
    // is recorded at the call itself, before anything is awaited.
    PhotoViewerPage::FullImageLoader loader()
    {
        return [this](QString id) {
            asked << id;
            auto promise = std::make_shared<QPromise<std::optional<QString>>>();
            promise->start();
            pending.insert(id, promise);
            return wait(promise->future());
        };
    }
    // A fetch nobody answered would never end.
    ~HeldLoader()
    {
        // keys() is a copy, which matters because answer() removes entries from `pending` during
        // the loop.
        for (const QString& id : pending.keys())
            answer(id, std::nullopt);
    }
    // Ends the fetch for `id`, which must be pending: take() removes the promise, so each fetch
    // can be answered once. nullopt stands for a fetch that found no file.
    void answer(const QString& id, const std::optional<QString>& file)
    {
        auto promise = pending.take(id);
        promise->addResult(file);
        promise->finish();
    }
};

// Opens viewers through openAt() and notes when they end. A HeldLoader declared after this world
// is destroyed first, so its last answers arrive while the world still stands.
struct ViewerWorld : testsupport::PageWorld {
    QString folder;
    // Set when any viewer opened here ends and never cleared by open(), so a test that wants to
    // see a second closing must reset it.
    bool closed = false;

    ViewerWorld()
    {
        start({});
        folder = dataDir->path() + u"/pics"_s;
    }
    ~ViewerWorld() { stop(); }

    // A picture of `size` in the world's folder.
    QString picture(const QString& name, QSize size = QSize(400, 300), QColor colour = QColor(90, 140, 200)) const
    {
        return writeFile(folder + u'/' + name, encodedImage(size, colour));
    }
    // Returns the viewer that appeared, or null if none did. The openAt() coroutine runs on after
    // this returns and sets `closed` when it ends.
    PhotoViewerPage* open(const QStringList& files, const QString& start = {},
                          PhotoViewerPage::SystemIds ids = std::nullopt,
                          PhotoViewerPage::FullImageLoader loader = {}, const QStringList& labels = {},
                          bool isCollage = false)
    {
        PageContext ctx;
        ctx.store = store.get();
        ctx.router = router;
        // openAt() does not hand out its page, so the new one is found by comparing the window's
        // viewers before and after. One closed earlier may still be among them.
        const QList<PhotoViewerPage*> before = window->findChildren<PhotoViewerPage*>();
        spawn(router, PhotoViewerPage::openAt(ctx, files, start, ids, loader, isCollage, labels),
              [this] { closed = true; });
        settle();
        for (PhotoViewerPage* page : window->findChildren<PhotoViewerPage*>()) {
            if (!before.contains(page))
                return page;
        }
        return nullptr;
    }
    // Waits until the shown pictures are decoded (or found undecodable).
    bool drawn(PhotoViewerPage* page)
    {
        // Forces a paint before the count is read, so that zero does not merely mean that nothing
        // has been drawn yet.
        page->grab();
        return waitUntil([&] { return page->decoding() == 0; });
    }
};

// Drags sideways from the centre in two steps; a negative dx moves left, towards the next page. On
// a page 900 wide, -400 goes from 450 through 250 to 50 and so stays inside it.
void drag(PhotoViewerPage* page, int dx)
{
    const QPoint from = page->rect().center();
    QTest::mousePress(page, Qt::LeftButton, {}, from);
    QTest::mouseMove(page, from + QPoint(dx / 2, 0));
    QTest::mouseMove(page, from + QPoint(dx, 0));
    QTest::mouseRelease(page, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

} // namespace viewertest

using namespace viewertest;

// Each slot opens its viewers in a new world; slots ending in _data supply the rows for the test
// of the same name.
class PhotoViewerPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titleAndCounter()
    {
        ViewerWorld w;
        const QString a = w.picture(u"IMG_a.jpg"_s);
        const QString b = w.picture(u"IMG_b.jpg"_s, QSize(300, 400), QColor(200, 120, 60));
        const QString c = w.picture(u"IMG_c.jpg"_s);

        auto* single = w.open({a});
        QVERIFY(single);
        QCOMPARE(single->title(), u"IMG_a.jpg"_s);
        // isHidden() reads the counter's own flag, so this holds whether or not the window around
        // it is showing.
        QVERIFY(single->counter()->isHidden());
        QVERIFY(w.drawn(single));
        w.snapshot(u"camera_viewer_one"_s);
        QVERIFY(w.router->back());
        w.settle();
        QVERIFY(w.closed);

        // Two pictures: the counter, on the first.
        auto* two = w.open({a, b});
        QVERIFY(two->counter()->isVisible());
        QCOMPARE(two->counter()->text(), u"1 / 2"_s);
        QVERIFY(w.drawn(two));
        w.snapshot(u"camera_viewer_two"_s);
        QVERIFY(w.router->back());
        w.settle();

        // Labels shorter than the files: the pages beyond them show the file name.
        w.closed = false;
        auto* three = w.open({a, b, c}, b, std::nullopt, {}, {u"本机 · 08:15"_s, u"本机 · 08:16"_s});
        // b is the second file, so the index is 1, the title is the second label, and the counter,
        // which counts from one, reads 2 / 3.
        QCOMPARE(three->currentIndex(), 1);
        QCOMPARE(three->title(), u"本机 · 08:16"_s);
        QVERIFY(three->counter()->isVisible());
        QCOMPARE(three->counter()->text(), u"2 / 3"_s);
        QCOMPARE(three->bar()->title(), three->title());
        three->swipeTo(2);
        QCOMPARE(three->title(), u"IMG_c.jpg"_s);
        QCOMPARE(three->counter()->text(), u"3 / 3"_s);
        three->swipeTo(0);
        QCOMPARE(three->counter()->text(), u"1 / 3"_s);
        QCOMPARE(three->bar()->backButton()->accessibleName(), u"返回"_s);
        // Back on the first page, the accessible name must have followed the paging and not kept
        // the label the viewer opened with.
        QCOMPARE(three->accessibleName(), u"本机 · 08:15"_s);
    }

    void startFileChoosesThePage_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("index");
        // The rows hold bare file names; the test adds the folder. A start that is missing from
        // the list, or not given, falls back to the first page.
        QTest::newRow("second") << u"IMG_b.jpg"_s << 1;
        QTest::newRow("not in the list") << u"IMG_z.jpg"_s << 0;
        QTest::newRow("none") << QString() << 0;
    }
    void startFileChoosesThePage()
    {
        QFETCH(QString, start);
        QFETCH(int, index);
        ViewerWorld w;
        const QStringList files{w.picture(u"IMG_a.jpg"_s), w.picture(u"IMG_b.jpg"_s)};
        // An empty start is passed on as it is; joined to the folder it would become a path and
        // repeat the "not in the list" case.
        auto* page = w.open(files, start.isEmpty() ? QString() : w.folder + u'/' + start);
        QCOMPARE(page->currentIndex(), index);
    }

    void emptyListOpensNothing()
    {
        ViewerWorld w;
        QWidget* before = w.router->currentPage();
        // openAt() must end by itself when there is nothing to show, or whoever awaits it would
        // wait forever. `closed` shows that it did.
        QVERIFY(!w.open({}));
        QVERIFY(w.closed);
        QCOMPARE(w.router->currentPage(), before);
    }

    void zoomStopsPagingUntilBackAtFit()
    {
        ViewerWorld w;
        auto* page = w.open({w.picture(u"IMG_a.jpg"_s), w.picture(u"IMG_b.jpg"_s), w.picture(u"IMG_c.jpg"_s)});
        QVERIFY(w.drawn(page));
        const QPointF centre = QRectF(page->rect()).center();

        // 1.02 is just over the 1.01 limit, so even this slight zoom must block all three ways of
        // paging tried below.
        page->zoomBy(1.02, centre);
        QVERIFY(page->isZoomed());
        page->swipeTo(1);
        QTest::keyClick(page, Qt::Key_Right);
        drag(page, -400); // pans instead
        QCOMPARE(page->currentIndex(), 0);

        // 1.02 times 100 would be far over the maximum, so the scale stops at kMaxScale. Dividing
        // by 1000 would then fall below fit, and it stops at exactly 1.0, where paging works
        // again.
        page->zoomBy(100, centre);
        QCOMPARE(page->zoom(), PhotoViewerPage::kMaxScale);
        page->zoomBy(1 / 1000.0, centre);
        QCOMPARE(page->zoom(), 1.0);
        QVERIFY(!page->isZoomed());
        QTest::keyClick(page, Qt::Key_Right);
        QCOMPARE(page->currentIndex(), 1);

        // Within 1.01 the page still pages; the new page starts at fit, unpanned.
        page->zoomBy(1.005, centre + QPointF(200, 100));
        // 1.005 is under the limit, so the drag below turns the page. The zoom was made off
        // centre, so a scale or pan carried over to the new page would show up here.
        QVERIFY(!page->isZoomed());
        drag(page, -400);
        QCOMPARE(page->currentIndex(), 2);
        QCOMPARE(page->zoom(), 1.0);
        QCOMPARE(page->pan(), QPointF());

        // A short drag springs back; Left pages back; the first page has nothing before it.
        drag(page, 60);
        QCOMPARE(page->currentIndex(), 2);
        // Three presses from index 2 give 1, 0 and 0 again: the last one must neither wrap round
        // nor go below zero.
        QTest::keyClick(page, Qt::Key_Left);
        QTest::keyClick(page, Qt::Key_Left);
        QTest::keyClick(page, Qt::Key_Left);
        QCOMPARE(page->currentIndex(), 0);

        // The wheel zooms too.
        QWheelEvent wheel(centre, page->mapToGlobal(centre), {}, QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The pixel delta is left empty, so the angle alone has to zoom; 240 is two ordinary wheel
        // notches of 120.
        QCoreApplication::sendEvent(page, &wheel);
        QVERIFY(page->isZoomed());
    }

    void undecodablePictureSaysSo()
    {
        ViewerWorld w;
        // The name says JPEG but the content does not, so only decoding can find this out.
        const QString broken = writeFile(w.folder + u"/IMG_bad.jpg"_s, "not a picture");
        auto* page = w.open({broken, w.picture(u"IMG_ok.jpg"_s)});
        QVERIFY(w.drawn(page));
        QVERIFY(page->isUndecodable(0));
        // One broken file must not mark its neighbour.
        QVERIFY(!page->isUndecodable(1));
        QCOMPARE(page->accessibleDescription(), PhotoViewerPage::undecodableText());
        w.snapshot(u"camera_viewer_broken"_s);
    }

    void collagesHaveRoundedCorners_data()
    {
        QTest::addColumn<bool>("isCollage");
        QTest::newRow("collage") << true;
        QTest::newRow("photo") << false;
    }
    void collagesHaveRoundedCorners()
    {
        QFETCH(bool, isCollage);
        ViewerWorld w;
        // The picture's aspect is the page's: it fills the page to the corners.
        const QString file = w.picture(u"IMG_c.jpg"_s, QSize(450, 360), Qt::white);
        auto* page = w.open({file}, {}, std::nullopt, {}, {}, isCollage);
        // Guards the test's premise: 450 by 360 and 900 by 720 are both 5:4. On a page of another
        // shape the picture would not reach the corner, and the pixel there would say nothing
        // about rounding.
        QCOMPARE(page->size(), QSize(900, 720));
        QVERIFY(w.drawn(page));
        const QImage shot = page->grab().toImage();
        // One pixel in from the bottom left corner. The picture is white, so a dark pixel means
        // the corner was cut away, which must be so for a collage alone.
        QCOMPARE(shot.pixelColor(1, shot.height() - 2).lightness() < 50, isCollage);
        // Halfway up the left edge the picture must be white in both rows, so a page that drew
        // nothing cannot pass as rounded.
        QVERIFY(shot.pixelColor(30, shot.height() / 2).lightness() > 200);
    }

    void decodesAtOneAndAHalfTimesTheWindowsPixelWidth()
    {
        ViewerWorld w;
        auto* page = w.open({w.picture(u"IMG_a.jpg"_s)});
        const QWidget* window = page->window();
        // Uses the window's width and pixel ratio: a window 900 wide at ratio 1 gives 1350, at
        // ratio 2 it gives 2700.
        QCOMPARE(page->decodeWidth(), int(std::lround(window->width() * window->devicePixelRatioF() * 1.5)));
    }

    void fullSizeFileReplacesTheThumbnailOnce()
    {
        ViewerWorld w;
        HeldLoader held;
        const QString thumb0 = w.picture(u"t0.jpg"_s, QSize(32, 24));
        const QString thumb1 = w.picture(u"t1.jpg"_s, QSize(32, 24));
        const QString thumb2 = w.picture(u"t2.jpg"_s, QSize(32, 24));
        const QString full0 = w.picture(u"full0.jpg"_s, QSize(800, 600));
        // The ids go by position with the files. The third picture has none, so there is nothing
        // to fetch for it.
        PhotoViewerPage::SystemIds ids = QList<std::optional<QString>>{u"id0"_s, u"id1"_s, std::nullopt};
        auto* page = w.open({thumb0, thumb1, thumb2}, {}, ids, held.loader());

        // The page opened on is fetched after the first frame; the ring shows meanwhile.
        QVERIFY(w.waitUntil([&] { return held.asked == QStringList{u"id0"_s}; }));
        // The loader holds its answer back, so the state during the fetch can be checked without
        // racing it.
        QVERIFY(page->isResolving(0));
        QVERIFY(page->ring()->isVisible());

        // Leaving and coming back while it runs starts no second fetch; neighbours are not
        // fetched ahead, and a picture without an id never is.
        page->swipeTo(1);
        w.settle();
        QCOMPARE(held.asked, (QStringList{u"id0"_s, u"id1"_s}));
        // The first fetch is still unanswered during this trip to the third page and back, so a
        // viewer that asked on every visit would add a second id0.
        page->swipeTo(2);
        page->swipeTo(0);
        w.settle();
        QCOMPARE(held.asked, (QStringList{u"id0"_s, u"id1"_s}));

        held.answer(u"id0"_s, full0);
        QVERIFY(w.waitUntil([&] { return !page->isResolving(0); }));
        // The full-size file takes the thumbnail's place at the same index, and the ring goes
        // without leaving a failure note.
        QCOMPARE(page->fileAt(0), full0);
        QVERIFY(page->ring()->isHidden());
        QVERIFY(page->failedNote()->isHidden());

        // Nothing answered: the thumbnail stays, with the note, and is not fetched again.
        page->swipeTo(1);
        held.answer(u"id1"_s, std::nullopt);
        QVERIFY(w.waitUntil([&] { return page->hasFailed(1); }));
        QVERIFY(page->failedNote()->isVisible());
        QCOMPARE(page->failedNote()->text(), PhotoViewerPage::fetchFailedText());
        QCOMPARE(page->fileAt(1), thumb1);
        page->swipeTo(0);
        // The note follows the page on show: it hides on the first, although the second stays
        // marked as failed.
        QVERIFY(page->failedNote()->isHidden());
        page->swipeTo(1);
        w.settle();
        // Still two requests after revisiting both pages: neither a finished fetch nor a failed
        // one is started again.
        QCOMPARE(held.asked.size(), 2);
    }

    void failingFetchLeavesTheThumbnail()
    {
        ViewerWorld w;
        const QString thumb = w.picture(u"t0.jpg"_s);
        PhotoViewerPage::SystemIds ids = QList<std::optional<QString>>{u"id0"_s};
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // error is therefore kept in the task and comes out where the task is awaited, not at the
        // call.
        auto throwing = [](QString) -> QCoro::Task<std::optional<QString>> {
            throw AppError(u"当前环境没有系统相册"_s);
            co_return std::nullopt;
        };
        auto* page = w.open({thumb}, {}, ids, throwing);
        // A thrown error must end like an empty answer: marked as failed, with the note shown and
        // the thumbnail kept.
        QVERIFY(w.waitUntil([&] { return page->hasFailed(0); }));
        QVERIFY(page->failedNote()->isVisible());
        QCOMPARE(page->fileAt(0), thumb);
    }

    void ownLibraryNeverShowsRingOrNote()
    {
        ViewerWorld w;
        HeldLoader held;
        // A loader is given but no ids, so having a loader must not be enough to start a fetch, on
        // the first page or after paging.
        auto* page = w.open({w.picture(u"IMG_a.jpg"_s), w.picture(u"IMG_b.jpg"_s)}, {}, std::nullopt, held.loader());
        w.settle();
        page->swipeTo(1);
        w.settle();
        QVERIFY(held.asked.isEmpty());
        QVERIFY(page->ring()->isHidden());
        QVERIFY(page->failedNote()->isHidden());
    }

    void fetchEndingAfterCloseChangesNothing()
    {
        ViewerWorld w;
        HeldLoader held;
        PhotoViewerPage::SystemIds ids = QList<std::optional<QString>>{u"id0"_s};
        // QPointer becomes null when the page is deleted, which is how the test knows that it has
        // really gone and is not just closed.
        QPointer<PhotoViewerPage> page = w.open({w.picture(u"t0.jpg"_s)}, {}, ids, held.loader());
        // The fetch has to be under way before the page closes, or there would be no late answer
        // to test.
        QVERIFY(w.waitUntil([&] { return !held.asked.isEmpty(); }));
        QVERIFY(w.router->back());
        QVERIFY(w.waitUntil([&] {
            // deleteLater() takes effect through this event, so it is sent by hand on each poll to
            // have the page deleted now.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return page.isNull();
        }));
        QVERIFY(w.closed);
        // The answer arrives with the page already deleted. The waiting code resumes during
        // settle() and must end without touching it.
        held.answer(u"id0"_s, w.picture(u"full.jpg"_s));
        w.settle();
    }
};

VARDELO_TEST_MAIN(PhotoViewerPageTest)
#include "photo_viewer_page_test.moc"
