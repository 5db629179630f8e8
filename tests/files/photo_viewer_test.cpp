/*
 * Drives the PhotoViewer widget with synthetic keys, wheel turns, clicks and drags, and checks
 * paging, closing, zoom, captions, saving and the display of broken photos. Photos writes small
 * coloured images to a temporary folder and hands out their file URLs; ScriptedSaver takes the
 * place of the real saver. Events are delivered at once, but page turns are animated, so tests
 * wait for currentIndex and isAnimating before the next step. Closing is observed as a signal: the
 * viewer only requests it. Some tests also save a picture of the widget to the output folder.
 */
#include "support/test_main.h"

#include "theme/color_constants.h"
#include "core/app_error.h"
#include "services/photo_saver_io.h"
#include "widgets/photo_viewer.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Saves nothing: it notes the URL and then succeeds or fails as told, so the viewer's handling of
// both outcomes can be tested without a network.
class ScriptedSaver : public PhotoSaverIO {
public:
    QString failWith; // empty → success
    QStringList asked;
    QCoro::Task<QString> savePhoto(QString url) override
    {
        // Noted before the outcome is chosen, so failed saves are listed too.
        asked << url;
        if (!failWith.isEmpty())
            throw AppError(failWith);
        co_return QStringLiteral("已保存到相册");
    }
};

// Photo files of distinct colours, addressed by file URL.
class Photos {
public:
    // Returns n URLs in index order. Names depend only on the index, so a second call overwrites
    // the same files.
    QStringList urls(int n)
    {
        QStringList out;
        for (int i = 0; i < n; ++i) {
            QImage image(400, 300, QImage::Format_RGB32);
            // Hues lie 70 degrees apart: 0, 70, 140 and 210 for four photos. They would wrap at
            // 360 from the seventh photo on.
            image.fill(QColor::fromHsv(i * 70 % 360, 160, 220));
            const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
            image.save(path);
            out << QUrl::fromLocalFile(path).toString();
        }
        return out;
    }
    // Deletes the images when Photos is destroyed. Tests declare Photos before the viewer, so the
    // viewer goes first and never outlives its files.
    QTemporaryDir dir;
};

// Sends one key press and reports through accepted whether it was handled or left for others.
void key(QWidget* w, int k, bool* accepted, bool autoRepeat = false)
{
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, QString(), autoRepeat);
    // A new key event starts out accepted; clearing the flag first makes sure that true afterwards
    // comes from a handler.
    event.setAccepted(false);
    QApplication::sendEvent(w, &event);
    *accepted = event.isAccepted();
}

// Turns the wheel over the widget's centre. The delta is in eighths of a degree, so 120 is one
// notch of a common mouse.
void wheel(QWidget* w, int delta)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// buttons is the state after the event: the left button during press and move, none on release.
// Positions are in widget coordinates.
void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Whether the middle of the image holds a pixel close to the colour.
bool hasColourNear(const QImage& image, const QColor& c)
{
    // The scan covers 81 by 81 pixels around the centre, so the image must be larger than 80
    // pixels each way.
    const QPoint mid = image.rect().center();
    for (int y = mid.y() - 40; y <= mid.y() + 40; ++y)
        for (int x = mid.x() - 40; x <= mid.x() + 40; ++x) {
            const QColor p = image.pixelColor(x, y);
            // The three channel differences are added: 10 + 10 + 9 = 29 still counts as close, 30
            // does not. The margin absorbs smoothed edges.
            if (qAbs(p.red() - c.red()) + qAbs(p.green() - c.green()) + qAbs(p.blue() - c.blue()) < 30)
                return true;
        }
    return false;
}

// Finds a button by its object name, which makes these names part of what the tests rely on. The
// result is null for an unknown name, and callers use it unchecked.
QAbstractButton* button(QWidget* viewer, const char* name)
{
    return viewer->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

} // namespace

class PhotoViewerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startIndexIsClamped_data();
    void startIndexIsClamped();
    void onePhotoHasNoPagingChrome();
    void keysPageAndPassOnAtTheEnds();
    void sideClicksPageMiddleCloses();
    void swipeTurnsPageShortDragSpringsBack();
    void zoomStaysBetweenHalfAndFour();
    void captionsFollowThePhoto();
    void saveShowsResultWithoutExceptionPrefix_data();
    void saveShowsResultWithoutExceptionPrefix();
    void loadsPhotosAndMarksBrokenOnes();
};

void PhotoViewerTest::startIndexIsClamped_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("shown");
    // Three photos have indexes 0 to 2, so 5 is pulled back to 2 and the counter reads "3 / 3".
    QTest::newRow("beyond the end") << 5 << 2;
    QTest::newRow("negative") << -1 << 0;
    QTest::newRow("inside") << 1 << 1;
}

void PhotoViewerTest::startIndexIsClamped()
{
    QFETCH(int, start);
    QFETCH(int, shown);
    Photos photos;
    PhotoViewer viewer(photos.urls(3), start, {}, nullptr);
    QCOMPARE(viewer.currentIndex(), shown);
    // The counter is one-based while currentIndex is zero-based.
    QCOMPARE(viewer.findChild<QLabel*>("counter")->text(), QStringLiteral("%1 / 3").arg(shown + 1));
}

void PhotoViewerTest::onePhotoHasNoPagingChrome()
{
    Photos photos;
    PhotoViewer viewer(photos.urls(1), 0, {QStringLiteral("车间门口")}, nullptr);
    viewer.resize(800, 600);
    viewer.show();
    QVERIFY(!viewer.findChild<QLabel*>("counter")->isVisible());
    QVERIFY(!viewer.findChild<QLabel*>("hint")->isVisible());
    QVERIFY(!button(&viewer, "previousArrow")->isVisible());
    QVERIFY(!button(&viewer, "nextArrow")->isVisible());
    QVERIFY(button(&viewer, "saveButton")->isVisible());
    QWidget* caption = viewer.findChild<QWidget*>("caption");
    QVERIFY(caption->isVisible());
    // QRect::bottom() is the last row inside, hence the + 1: the caption ends 16 pixels above the
    // lower edge, at 584.
    QCOMPARE(caption->geometry().bottom() + 1, 600 - 16);

    QSignalSpy closed(&viewer, &PhotoViewer::closeRequested);
    // At 40 of 800 pixels the click is in the outer fifth. With one photo it neither turns a page
    // nor closes the viewer.
    QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(40, 300)); // no side zones
    QCOMPARE(closed.count(), 0);
    QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(400, 300));
    QCOMPARE(closed.count(), 1);
}

void PhotoViewerTest::keysPageAndPassOnAtTheEnds()
{
    Photos photos;
    PhotoViewer viewer(photos.urls(3), 0, {}, nullptr);
    viewer.resize(800, 600);
    viewer.show();
    viewer.activateWindow();
    // A widget has focus only while its window is active, so the focus check must wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    QVERIFY(viewer.hasFocus()); // keys work at once, without a click
    QVERIFY(!button(&viewer, "previousArrow")->isVisible());
    QVERIFY(button(&viewer, "nextArrow")->isVisible());
    QVERIFY(viewer.findChild<QLabel*>("hint")->isVisible());

    bool accepted = true;
    key(&viewer, Qt::Key_Left, &accepted);
    QVERIFY(!accepted); // first photo: passed on
    key(&viewer, Qt::Key_Right, &accepted, /*autoRepeat=*/true);
    // A held key would otherwise race through the photos. The index check below confirms that the
    // repeat changed nothing.
    QVERIFY(!accepted); // repeats are not handled
    QCOMPARE(viewer.currentIndex(), 0);
    key(&viewer, Qt::Key_A, &accepted);
    QVERIFY(!accepted);

    key(&viewer, Qt::Key_Right, &accepted);
    QVERIFY(accepted);
    // Accepting the key only starts the turn; the index follows while the animation runs, so it is
    // polled.
    QTRY_COMPARE_WITH_TIMEOUT(viewer.currentIndex(), 1, 2000);
    // The animation must be over before the next key, so that this key meets a settled page.
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.isAnimating(), 2000);
    QCOMPARE(viewer.findChild<QLabel*>("counter")->text(), QStringLiteral("2 / 3"));
    QVERIFY(button(&viewer, "previousArrow")->isEnabled());

    key(&viewer, Qt::Key_Right, &accepted);
    QVERIFY(accepted);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.currentIndex() == 2 && !viewer.isAnimating(), 2000);
    // At the end the arrow is disabled but, unlike at the start of this test, its visibility is
    // not checked.
    QVERIFY(!button(&viewer, "nextArrow")->isEnabled()); // last photo: arrow inert
    key(&viewer, Qt::Key_Right, &accepted);
    QVERIFY(!accepted);

    QSignalSpy closed(&viewer, &PhotoViewer::closeRequested);
    key(&viewer, Qt::Key_Escape, &accepted);
    QVERIFY(accepted);
    // Escape emits the request once; the owner of the viewer has to do the actual closing.
    QCOMPARE(closed.count(), 1);
}

void PhotoViewerTest::sideClicksPageMiddleCloses()
{
    Photos photos;
    PhotoViewer viewer(photos.urls(3), 1, {}, nullptr);
    viewer.resize(1000, 600);
    viewer.show();
    QSignalSpy closed(&viewer, &PhotoViewer::closeRequested);
    // With a width of 1000 the side zones are below 200 and above 800, so 150 pages back and 850
    // below pages forward.
    QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(150, 150)); // left fifth
    QTRY_VERIFY_WITH_TIMEOUT(viewer.currentIndex() == 0 && !viewer.isAnimating(), 2000);
    QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(850, 150)); // right fifth
    QTRY_VERIFY_WITH_TIMEOUT(viewer.currentIndex() == 1 && !viewer.isAnimating(), 2000);
    QCOMPARE(closed.count(), 0);
    // Just 10 pixels inside the middle zone: the click asks to close and leaves the index alone.
    QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(210, 150)); // middle begins at 20 %
    QCOMPARE(closed.count(), 1);
    QCOMPARE(viewer.currentIndex(), 1);

    button(&viewer, "nextArrow")->click();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.currentIndex() == 2 && !viewer.isAnimating(), 2000);
    button(&viewer, "closeButton")->click();
    // Counts both requests so far: the click in the middle and the close button. Paging added
    // none.
    QCOMPARE(closed.count(), 2);
}

void PhotoViewerTest::swipeTurnsPageShortDragSpringsBack()
{
    Photos photos;
    PhotoViewer viewer(photos.urls(2), 0, {}, nullptr);
    viewer.resize(800, 600);
    viewer.show();
    QSignalSpy closed(&viewer, &PhotoViewer::closeRequested);
    // Short drag: back to the same photo, and no click.
    mouse(&viewer, QEvent::MouseButtonPress, QPointF(500, 300), Qt::LeftButton);
    // 40 of 800 pixels is 5 % of the width, too little to turn the page.
    mouse(&viewer, QEvent::MouseMove, QPointF(460, 300), Qt::LeftButton);
    mouse(&viewer, QEvent::MouseButtonRelease, QPointF(460, 300), Qt::NoButton);
    // The way back may be animated, so the index is only checked once it is still.
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.isAnimating(), 2000);
    QCOMPARE(viewer.currentIndex(), 0);
    // Long drag to the left: the next photo.
    mouse(&viewer, QEvent::MouseButtonPress, QPointF(600, 300), Qt::LeftButton);
    mouse(&viewer, QEvent::MouseMove, QPointF(400, 300), Qt::LeftButton);
    // In total 300 of 800 pixels, or 37.5 % of the width, which is enough for a turn.
    mouse(&viewer, QEvent::MouseMove, QPointF(300, 300), Qt::LeftButton);
    mouse(&viewer, QEvent::MouseButtonRelease, QPointF(300, 300), Qt::NoButton);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.currentIndex() == 1 && !viewer.isAnimating(), 2000);
    // Both drags were released in the middle zone, where a plain click would close, so a drag must
    // not count as a click.
    QCOMPARE(closed.count(), 0);
}

void PhotoViewerTest::zoomStaysBetweenHalfAndFour()
{
    Photos photos;
    PhotoViewer viewer(photos.urls(2), 0, {}, nullptr);
    viewer.resize(800, 600);
    viewer.show();
    wheel(&viewer, 120);
    QVERIFY(viewer.zoom() > 1.0);
    // More notches than needed, so the result rests on the limit and not on the step size.
    for (int i = 0; i < 40; ++i)
        wheel(&viewer, 120);
    QCOMPARE(viewer.zoom(), PhotoViewer::kMaxScale);
    // Twice as many notches back, as the way now runs from the upper limit to the lower one.
    for (int i = 0; i < 80; ++i)
        wheel(&viewer, -120);
    QCOMPARE(viewer.zoom(), PhotoViewer::kMinScale);
    // Zoomed in, a drag moves the photo instead of turning the page.
    wheel(&viewer, 1200);
    // One event worth ten notches lifts the scale from the minimum past 1, which the drag below
    // depends on.
    QVERIFY(viewer.zoom() > 1.0);
    mouse(&viewer, QEvent::MouseButtonPress, QPointF(600, 300), Qt::LeftButton);
    mouse(&viewer, QEvent::MouseMove, QPointF(300, 300), Qt::LeftButton);
    mouse(&viewer, QEvent::MouseButtonRelease, QPointF(200, 300), Qt::NoButton);
    // The same kind of drag turned the page at normal size; here not even an animation may start.
    QVERIFY(!viewer.isAnimating());
    QCOMPARE(viewer.currentIndex(), 0);
    // Paging by call still works while zoomed in, unlike paging by drag.
    viewer.next();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.currentIndex() == 1 && !viewer.isAnimating(), 2000);
    QCOMPARE(viewer.zoom(), 1.0); // the new photo starts fitted
}

void PhotoViewerTest::captionsFollowThePhoto()
{
    Photos photos;
    // Nine characters repeated 30 times make 270, far more than three lines can hold at this
    // width.
    const QString longText = QStringLiteral("左前轮胎磨损严重，") .repeated(30);
    // Four photos but two captions: a long one, an empty one, and none for the last two photos.
    PhotoViewer viewer(photos.urls(4), 0, {longText, QString()}, nullptr);
    viewer.resize(800, 600);
    viewer.show();
    QWidget* caption = viewer.findChild<QWidget*>("caption");
    QVERIFY(caption->isVisible());
    // Ends at 558 instead of the 584 used for a single photo, which leaves room for the hint.
    QCOMPARE(caption->geometry().bottom() + 1, 600 - 42); // above the hint with several photos
    QVERIFY(caption->width() <= 800 - 24);
    // Three lines of 12 pixels at line height 1.45 are 52.2, rounded up to 53; with 12 for padding
    // the limit is 65.
    QVERIFY(caption->height() <= qCeil(3 * 12 * 1.45) + 12); // three lines at most
    viewer.grab().save(testsupport::outputDir() + "/photo_viewer_caption.png");
    viewer.next();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.currentIndex() == 1, 2000);
    QVERIFY(!caption->isVisible()); // empty caption: no pill
    viewer.next();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.currentIndex() == 2, 2000);
    QVERIFY(!caption->isVisible()); // beyond the caption list
}

void PhotoViewerTest::saveShowsResultWithoutExceptionPrefix_data()
{
    QTest::addColumn<QString>("failWith");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("withSaver");
    QTest::newRow("saved") << "" << "已保存到相册" << true << true;
    QTest::newRow("empty download") << "下载的文件为空" << "保存失败: 下载的文件为空" << false << true;
    // The leading "Exception: " is removed before the viewer adds its own prefix, so the user sees
    // only one.
    QTest::newRow("prefixed") << "Exception: 服务器响应异常(404)" << "保存失败: 服务器响应异常(404)" << false << true;
    // failWith plays no part here, since the viewer gets a null saver and reports the missing
    // setup as an ordinary failure.
    QTest::newRow("no saver installed")
        << "" << "保存失败: PhotoSaver not initialized. Call PhotoSaver.init() in main." << false << false;
}

void PhotoViewerTest::saveShowsResultWithoutExceptionPrefix()
{
    QFETCH(QString, failWith);
    QFETCH(QString, shown);
    QFETCH(bool, ok);
    QFETCH(bool, withSaver);
    Photos photos;
    const QStringList urls = photos.urls(3);
    ScriptedSaver saver;
    saver.failWith = failWith;
    // Starts at index 2, so a save that took the first URL instead of the shown one would be
    // noticed below.
    PhotoViewer viewer(urls, 2, {}, withSaver ? &saver : nullptr);
    viewer.resize(800, 600);
    viewer.show();
    QSignalSpy finished(&viewer, &PhotoViewer::saveFinished);
    button(&viewer, "saveButton")->click();
    // The save runs as a task, so its result is awaited through the signal and must arrive once.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 2000);
    QCOMPARE(saver.asked, withSaver ? QStringList{urls[2]} : QStringList{});
    QCOMPARE(finished[0][0].toString(), shown);
    QCOMPARE(finished[0][1].toBool(), ok);
    // The bar is looked up through the overlay host of the viewer, and must show the same text
    // that the signal carried.
    SnackBar* snack = OverlayHost::of(&viewer)->snackBars()->current();
    QVERIFY(snack);
    QCOMPARE(snack->text(), shown);
    QCOMPARE(snack->durationMs(), 3000);
    // The row's tag is part of the name, so the rows do not overwrite each other's picture.
    viewer.grab().save(testsupport::outputDir() + "/photo_viewer_save_" + QTest::currentDataTag() + ".png");
}

void PhotoViewerTest::loadsPhotosAndMarksBrokenOnes()
{
    Photos photos;
    QStringList urls = photos.urls(1);
    // Points into the existing folder, but this file is never written, so loading it must fail.
    urls << QUrl::fromLocalFile(photos.dir.filePath("missing.jpg")).toString();
    PhotoViewer viewer(urls, 0, {QStringLiteral("2026-12-14 09:30 · 张师傅")}, nullptr);
    viewer.resize(800, 600);
    viewer.show();
    // The shown photo is painted where it fits: sample the centre for its colour.
    QTRY_VERIFY_WITH_TIMEOUT(viewer.grab().toImage().pixelColor(400, 300) != QColor(Qt::black), 3000);
    viewer.grab().save(testsupport::outputDir() + "/photo_viewer.png");
    viewer.next();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.currentIndex() == 1 && !viewer.isAnimating(), 2000);
    // The missing photo ends as the broken-image icon (grey), not an endless gold ring.
    QTRY_VERIFY_WITH_TIMEOUT(hasColourNear(viewer.grab().toImage(), AppColors::text2())
                                 && !hasColourNear(viewer.grab().toImage(), AppColors::gold()),
                             3000);
    viewer.grab().save(testsupport::outputDir() + "/photo_viewer_broken.png");
}

VARDELO_TEST_MAIN(PhotoViewerTest)
#include "photo_viewer_test.moc"
