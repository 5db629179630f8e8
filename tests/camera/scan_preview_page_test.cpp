// The preview of a scan's pages: where it opens, its title and options label, turning pages
// by keys, wheel and drag, the captured photo in place of an unreadable page, and pictures
// decoded upright at a width.
#include "camera/camera_helpers.h"
#include "core/spawn.h"
#include "features/camera/pages/scan/scan_page_preview_page.h"
#include "features/camera/services/scan_pdf_service.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/widgets/media_grid.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "widgets/ui/app_bar.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace scanpreview {

// Pages whose pictures are one colour each, `size` stored, in a folder of the test's own.
struct PreviewWorld : testsupport::PageWorld {
    // Removed together with the world, so the picture files must not be needed after it.
    QTemporaryDir dir;
    PreviewWorld() { start({.role = u"driver"_s, .size = QSize(400, 720)}); }
    ~PreviewWorld() { stop(); }

    // The hue moves by 40 for each page, which keeps neighbouring pages apart in colour.
    // QColor::fromHsv takes hues up to 359, so count may be at most 9.
    QList<ScanPage> pages(int count, QSize size = QSize(300, 400))
    {
        QList<ScanPage> out;
        for (int i = 0; i < count; ++i) {
            const QString path = writeFile(dir.filePath(u"SCAN_%1.jpg"_s.arg(i)), encodedImage(size, QColor::fromHsv(40 * i, 200, 200)));
            // The processed picture and the captured photo are the same file here, and both of the
            // page's options are on.
            out << ScanPage{path, path, std::nullopt, true, true, false};
        }
        return out;
    }
    // Pushed as the review page pushes it: built, inside the camera frame.
    ScanPagePreviewPage* open(QList<ScanPage> pages, int index, ScanOptions options = ScanOptions())
    {
        PageContext ctx;
        ctx.store = store.get();
        ctx.router = router;
        auto* page = new ScanPagePreviewPage(ctx, std::move(pages), index, options);
        // The push is started with spawn rather than waited for, so the test goes on while the
        // page is open.
        spawn(nullptr, router->pushPageForResult(new CameraPageFrame(*store, page)));
        // The page is handed out after the world has settled; if it does not settle, the result is
        // null.
        return settle() ? page : nullptr;
    }
};

} // namespace scanpreview

using namespace scanpreview;

// Real picture files are opened in the preview page inside a PageWorld, and the tests compare what
// the title, label and pager then show. Every test that opens a page makes a PreviewWorld of its
// own, so no page or file passes from one to the next. Index and titles change at once, but
// decoding and gliding take time, so the tests wait for the pager before they look at pictures.
// The decoding test needs no page and calls the decoder directly.
class ScanPreviewPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The index counts from 0 and the title from 1. An index outside the list is moved to the
    // nearest page: 7 becomes 4 and is shown as 5, -1 becomes 0 and is shown as 1.
    void opensOnTheLimitedIndex_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("initial");
        QTest::addColumn<QString>("title");
        QTest::newRow("third of five") << 5 << 2 << u"预览 · 第 3 / 5 页"_s;
        QTest::newRow("7 of five: the last") << 5 << 7 << u"预览 · 第 5 / 5 页"_s;
        QTest::newRow("below the first") << 5 << -1 << u"预览 · 第 1 / 5 页"_s;
        QTest::newRow("a single page") << 1 << 0 << u"预览 · 第 1 / 1 页"_s;
    }
    void opensOnTheLimitedIndex()
    {
        QFETCH(int, count);
        QFETCH(int, initial);
        QFETCH(QString, title);
        PreviewWorld w;
        const QList<ScanPage> pages = w.pages(count);
        ScanPagePreviewPage* page = w.open(pages, initial);
        QCOMPARE(page->title(), title);
        QCOMPARE(page->bar()->title(), title);
        QCOMPARE(page->pager()->accessibleName(), title);
        const int index = page->currentIndex();
        // The picture is not ready as soon as the page opens, so its rectangle is read after
        // decoding.
        QVERIFY(w.waitUntil([&] { return page->pager()->isDecoded(index); }));
        // The page shown fills the pager's screen, its picture whole and centred.
        const QRectF shown = page->pager()->pictureRect(index);
        const QRectF screen = page->pager()->rect();
        // toAlignedRect rounds outwards to whole pixels, so one pixel is taken off each side
        // before testing that the picture lies inside.
        QVERIFY(screen.contains(shown.toAlignedRect().adjusted(1, 1, -1, -1)));
        // A picture scaled to fit touches the screen's edges in at least one direction. Which one
        // depends on the pager's shape, so either will do.
        QVERIFY(qFuzzyCompare(shown.height(), screen.height()) || qFuzzyCompare(shown.width(), screen.width()));
        QVERIFY(std::abs(shown.center().y() - screen.center().y()) < 1);
    }

    void optionsLabel_data()
    {
        QTest::addColumn<bool>("crop");
        QTest::addColumn<bool>("enhance");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << true << true << u"已校正 · 已增强"_s;
        QTest::newRow("straightened, own colours") << true << false << u"已校正 · 原色"_s;
        QTest::newRow("not straightened, enhanced") << false << true << u"未校正 · 已增强"_s;
        QTest::newRow("neither") << false << false << u"未校正 · 原色"_s;
    }
    void optionsLabel()
    {
        QFETCH(bool, crop);
        QFETCH(bool, enhance);
        QFETCH(QString, text);
        PreviewWorld w;
        // The pages' own options differ: the label tells the options handed over.
        QList<ScanPage> pages = w.pages(2);
        // The first page gets the opposite of both options, so a label built from the page would
        // fail in all four rows.
        pages[0].crop = !crop;
        pages[0].enhance = !enhance;
        ScanPagePreviewPage* page = w.open(pages, 0, ScanOptions{crop, enhance});
        QCOMPARE(page->optionsLabel()->text(), text);
    }

    // Every way of turning, from the third of five pages (or the last): the title follows.
    void turning_data()
    {
        // start and expected count from 0. An input is a key name, or "wheel" or "drag" followed
        // by an amount.
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("expected");
        QTest::newRow("Down") << 2 << u"Down"_s << 3;
        QTest::newRow("PageDown") << 2 << u"PageDown"_s << 3;
        QTest::newRow("Up") << 2 << u"Up"_s << 1;
        QTest::newRow("PageUp") << 2 << u"PageUp"_s << 1;
        // There is no page after index 4, and turning does not wrap round to the first.
        QTest::newRow("Down on the last page") << 4 << u"Down"_s << 4;
        // One notch of a usual mouse wheel is an angle of 120, and a negative one turns to the
        // next page.
        QTest::newRow("wheel towards the user") << 2 << u"wheel -120"_s << 3;
        QTest::newRow("wheel away") << 2 << u"wheel 120"_s << 1;
        // An angle of 60 is below a full notch, so the page stays.
        QTest::newRow("half a notch") << 2 << u"wheel -60"_s << 2;
        // A drag is given as a fraction of the pager's height. It is negative upwards, because y
        // grows downwards, and dragging up brings the next page.
        QTest::newRow("swipe up a third") << 2 << u"drag -0.33"_s << 3;
        QTest::newRow("swipe down a third") << 2 << u"drag 0.33"_s << 1;
        // A tenth of the height is too short to turn the page, while a third in the rows above is
        // enough.
        QTest::newRow("short swipe springs back") << 2 << u"drag -0.1"_s << 2;
        QTest::newRow("swipe up on the last page") << 4 << u"drag -0.5"_s << 4;
    }
    void turning()
    {
        QFETCH(int, start);
        QFETCH(QString, input);
        QFETCH(int, expected);
        PreviewWorld w;
        ScanPagePreviewPage* page = w.open(w.pages(5), start);
        ScanPagePager* pager = page->pager();
        // The input goes straight to the pager, so it has to be on screen first.
        QVERIFY(w.waitUntil([&] { return pager->isVisible(); }));
        const QStringList parts = input.split(u' ');
        if (parts[0] == u"wheel"_s) {
            const QPoint at = pager->rect().center();
            // The amount is passed as the angle, and the pixel delta is left at zero, as with a
            // plain mouse wheel.
            QWheelEvent wheel(at, pager->mapToGlobal(at), QPoint(), QPoint(0, parts[1].toInt()), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(pager, &wheel);
        } else if (parts[0] == u"drag"_s) {
            const QPoint from = pager->rect().center();
            // In a pager 600 pixels high, "drag -0.5" ends 300 pixels above the centre where it
            // began.
            const QPoint to = from + QPoint(0, int(parts[1].toDouble() * pager->height()));
            QTest::mousePress(pager, Qt::LeftButton, Qt::NoModifier, from);
            // The move events are built by hand so that they carry the left button as held. A
            // point halfway comes first, which makes the pager see a movement instead of a single
            // jump.
            QMouseEvent move(QEvent::MouseMove, QPointF((from + to) / 2), pager->mapToGlobal(QPointF((from + to) / 2)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pager, &move);
            QMouseEvent last(QEvent::MouseMove, QPointF(to), pager->mapToGlobal(QPointF(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pager, &last);
            // The release is at the last moved position, so it adds no distance of its own.
            QTest::mouseRelease(pager, Qt::LeftButton, Qt::NoModifier, to);
        } else {
            const Qt::Key key = parts[0] == u"Down"_s       ? Qt::Key_Down
                                : parts[0] == u"PageDown"_s ? Qt::Key_PageDown
                                : parts[0] == u"Up"_s       ? Qt::Key_Up
                                                            : Qt::Key_PageUp;
            QTest::keyClick(pager, key);
        }
        // Index and title are compared before any waiting: they must follow the input at once, not
        // the end of the glide.
        QCOMPARE(page->currentIndex(), expected);
        const QString title = u"预览 · 第 %1 / 5 页"_s.arg(expected + 1);
        QCOMPARE(page->bar()->title(), title);
        QCOMPARE(pager->accessibleName(), title);
        // The page turned to comes to rest filling the screen, its picture ready.
        QVERIFY(w.waitUntil([&] { return pager->isDecoded(expected) && !pager->isGliding(); }));
        // Comparing the centres makes sense only once gliding has ended, since the picture is
        // still moving until then.
        QCOMPARE(pager->pictureRect(expected).center().y(), QRectF(pager->rect()).center().y());
        QVERIFY(!pager->imageAt(expected).isNull());
    }

    // A page whose processed picture cannot be read shows the photo as shot; with neither
    // readable it stays empty.
    void unreadablePicture_data()
    {
        QTest::addColumn<bool>("rawReadable");
        QTest::newRow("the photo as shot instead") << true;
        QTest::newRow("neither readable") << false;
    }
    void unreadablePicture()
    {
        QFETCH(bool, rawReadable);
        PreviewWorld w;
        const QString raw = writeFile(w.dir.filePath(u"SCAN_raw.jpg"_s),
                                      rawReadable ? encodedImage(QSize(120, 90), Qt::red) : QByteArray("broken"));
        // The processed file exists but holds no image, so the pager has to try it and fail before
        // it turns to the photo.
        const QString shown = writeFile(w.dir.filePath(u"SCAN_P_1.jpg"_s), "not a picture");
        ScanPagePreviewPage* page = w.open({ScanPage{shown, raw, std::nullopt, true, true, false}}, 0);
        // isDecoded also becomes true when neither file can be read: it tells that the attempt is
        // over, not that there is a picture.
        QVERIFY(w.waitUntil([&] { return page->pager()->isDecoded(0); }));
        const QImage image = page->pager()->imageAt(0);
        QCOMPARE(image.isNull(), !rawReadable);
        if (rawReadable) {
            // The processed file has no size to offer, so 120 x 90 shows that the photo was used,
            // and at its stored size.
            QCOMPARE(image.size(), QSize(120, 90));
            QVERIFY(image.pixelColor(60, 45).red() > 200);
        }
    }

    // Decoding at a width counts the sides as the picture stands upright.
    void decodedUprightAtAWidth_data()
    {
        // The width is an upper limit: a narrower picture keeps its size, and a wider one is
        // scaled down with its sides in proportion.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("size");
        // Stored 40 × 20, tagged "turn 90° clockwise": upright 20 × 40.
        QTest::newRow("turned, narrower than asked") << u"camera/exif_right_top.jpg"_s << 30 << QSize(20, 40);
        // Upright the picture is 20 wide, so it is halved to 10 x 20. Limiting the stored width of
        // 40 instead would leave it 5 wide after the turn.
        QTest::newRow("turned, wider than asked") << u"camera/exif_right_top.jpg"_s << 10 << QSize(10, 20);
        QTest::newRow("upright, narrower than asked") << u"demo/camera/IMG_{d0}072015_120.jpg"_s << 1400 << QSize(640, 480);
        // 640 x 480 is halved in both directions to meet the width of 320.
        QTest::newRow("upright, wider than asked") << u"demo/camera/IMG_{d0}072015_120.jpg"_s << 320 << QSize(320, 240);
    }
    void decodedUprightAtAWidth()
    {
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(QSize, size);
        const QImage image = MediaTileImages::decode(testsupport::fixturePath(file), width);
        QCOMPARE(image.size(), size);
    }

    // Three processed demo photos, opened on the second: look at the PNG.
    void threePagesLook()
    {
        PreviewWorld w;
        QList<ScanPage> pages;
        const QStringList photos{u"IMG_{d-1}101542_318.jpg"_s, u"IMG_{d-2}090130_777.jpg"_s, u"IMG_{d0}072015_120.jpg"_s};
        for (int i = 0; i < photos.size(); ++i) {
            const QString raw = testsupport::fixturePath(u"demo/camera/"_s + photos[i]);
            // The photos pass through the real pipeline without corners, so they are cut to the
            // guide frame. The third is not enhanced and keeps its colours.
            const std::optional<QByteArray> processed =
                ScanPdfService::processPage(fileBytes(raw), std::nullopt, true, i != 2, ScanPdfService::kCaptureSide);
            QVERIFY(processed);
            const QString path = writeFile(w.dir.filePath(u"SCAN_P_%1.jpg"_s.arg(i)), *processed);
            // The page records the same options the picture was made with, and raw still points to
            // the untouched fixture.
            pages << ScanPage{path, raw, std::nullopt, true, i != 2, false};
        }
        ScanPagePreviewPage* page = w.open(pages, 1);
        // The snapshot below needs the picture drawn, so decoding and visibility are both awaited.
        QVERIFY(w.waitUntil([&] { return page->pager()->isDecoded(1) && page->isVisible(); }));
        QCOMPARE(page->bar()->title(), u"预览 · 第 2 / 3 页"_s);
        QVERIFY(page->optionsLabel()->isVisible());
        // The label's right edge, in the page's coordinates, must stay at least 16 pixels from the
        // page's edge; in a page 400 wide that is x = 384 at most.
        QVERIFY(page->optionsLabel()->mapTo(page, QPoint(page->optionsLabel()->width(), 0)).x() <= page->width() - 16);
        w.snapshot(u"scan_page_preview"_s);
    }
};

VARDELO_TEST_MAIN(ScanPreviewPageTest)
#include "scan_preview_page_test.moc"
