// The scan guide: the default frame with its veil and corner marks, the outline of a detected
// document, lists of another length, repaints only for new corners, and the hint line.
#include "camera/camera_helpers.h"
#include "features/camera/widgets/glass_surface.h"
#include "features/camera/widgets/scan_viewfinder.h"
#include "support/test_main.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

using Corners = std::optional<QList<double>>;

namespace scanviewfinder {

// The guide over a mid-grey window of 200 × 400.
QImage guideOverGrey(const Corners& corners)
{
    // The flat 128 grey lets the tests read the veil's strength from a single pixel: black at 0.32
    // leaves 128 × 0.68, about 87, and black at 0.18 leaves about 105.
    QImage image(200, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    // Corners are fractions of this size, so on 200 × 400 the pair 0.25, 0.25 lands on pixel (50,
    // 100). The pixel positions in the tests hold only for this image size.
    paintScanGuide(painter, QSizeF(image.size()), corners);
    return image;
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// The layer with what its taps call.
struct Layer {
    // Declared before the view because the view's callbacks append to it: members are destroyed in
    // reverse order, so the list outlives the widget that writes to it.
    QStringList calls;
    ScanViewfinder view;
    Layer()
        : view({[this] { calls << u"exit"_s; }, [this] { calls << u"flash"_s; }, [this] { calls << u"shutter"_s; },
                [this] { calls << u"review"_s; }, [this](bool table) { calls << (table ? u"table"_s : u"document"_s); }})
    {
        // The window and bar positions expected in threeDocumentPagesWithCorners() are worked out
        // from this 400 × 900.
        view.resize(400, 900);
    }
    // Can be called again on the same layer to test a change of state. The view has to be shown,
    // since isVisible() on a child such as the busy layer stays false while its parent is hidden.
    void set(const ScanViewfinder::Inputs& inputs)
    {
        view.setInputs(inputs);
        view.show();
        QCoreApplication::processEvents();
    }
    void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
};

// Writes the same bytes to every page file, so passing something that is no image gives pages that
// exist but cannot be decoded. The caller's folder has to outlive the view, which loads the files
// later.
QList<ScanPage> pagesIn(const QTemporaryDir& dir, int count, const QByteArray& bytes)
{
    QList<ScanPage> pages;
    for (int i = 0; i < count; ++i) {
        ScanPage page;
        page.path = writeFile(dir.filePath(u"page_%1.jpg"_s.arg(i)), bytes);
        page.rawPath = page.path;
        pages << page;
    }
    return pages;
}

// A pill without an opacity effect counts as fully opaque, so the tests need not care whether the
// idle state removes the effect or sets it to 1.
double pillOpacity(const ScanViewfinder& view)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view.purposePill()->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace scanviewfinder

using namespace scanviewfinder;

class ScanViewfinderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three inputs that do not make four points. The last differs from the first: the optional
    // holds a list, but an empty one, so testing only for the presence of a value would not be
    // enough to choose the default frame.
    void defaultGuide_data()
    {
        QTest::addColumn<Corners>("corners");
        QTest::newRow("none") << Corners();
        QTest::newRow("six numbers") << Corners(QList<double>{0.1, 0.1, 0.9, 0.1, 0.9, 0.9});
        QTest::newRow("empty list") << Corners(QList<double>{});
    }
    void defaultGuide()
    {
        QFETCH(Corners, corners);
        const QImage image = guideOverGrey(corners);
        // The veil outside the frame (0.32 black), the window inside untouched.
        QCOMPARE(at(image, 4, 4).red(), qRound(128 * 0.68));
        QCOMPARE(at(image, 100, 200), QColor(128, 128, 128));
        // The frame from (16, 22) to (184, 378): a thin line mid-edge, bright marks 24 long
        // at the corners, pointing inwards.
        const int edge = at(image, 100, 22).red();
        // The marks on the top edge cover x from 16 to 40 and from 160 to 184, so x = 100 meets
        // the thin line alone: lighter than the grey, but darker than a mark.
        QVERIFY2(edge > 128 && edge < 230, qPrintable(QString::number(edge)));
        // 20 pixels from the corner is still inside the 24 of a mark. The three bright samples
        // cover both directions from the top left corner and the leftward one at the bottom right.
        QVERIFY(at(image, 16 + 20, 22).red() > 235);
        QVERIFY(at(image, 16, 22 + 20).red() > 235);
        QVERIFY(at(image, 184 - 20, 378).red() > 235);
        QVERIFY(at(image, 16 + 30, 22).red() < 230); // past the mark: only the thin frame
        QCOMPARE(at(image, 16 + 20, 22).red(), at(image, 16 + 20, 22).green()); // white, not green
    }

    void detectedDocument()
    {
        // Four points as x, y pairs, clockwise from the top left. On this image they are (50,
        // 100), (150, 100), (150, 300) and (50, 300), so the centre lies inside and (4, 4)
        // outside.
        const QImage image = guideOverGrey(QList<double>{0.25, 0.25, 0.75, 0.25, 0.75, 0.75, 0.25, 0.75});
        // A lighter veil (0.18) outside the quadrilateral; inside untouched.
        QCOMPARE(at(image, 4, 4).red(), qRound(128 * 0.82));
        QCOMPARE(at(image, 100, 200), QColor(128, 128, 128));
        // The green outline mid-edge and the dots on the corners.
        const QColor outline = at(image, 100, 100);
        // The margin of 40 leaves room for the line to blend with the grey beneath it, yet rules
        // out a white or grey line.
        QVERIFY(outline.green() > outline.red() + 40);
        // One pixel in from the corner at (50, 100), so that the sample falls within the dot and
        // not on its rim.
        const QColor dot = at(image, 50 + 1, 100 + 1);
        QCOMPARE(dot.rgb(), QColor::fromRgba(scanlook::kDetectedGreen).rgb());
        // No default frame or marks.
        QCOMPARE(at(image, 16 + 20, 22).red(), qRound(128 * 0.82));
    }

    void repaintsOnlyForNewCorners()
    {
        ScanGuide guide;
        QVERIFY(guide.testAttribute(Qt::WA_TransparentForMouseEvents));
        guide.setCorners(std::nullopt);
        // A new guide already has no corners, so setting none is no change and must not cost a
        // repaint.
        QCOMPARE(guide.repaints(), 0);
        const QList<double> quad{0.1, 0.1, 0.9, 0.1, 0.9, 0.9, 0.1, 0.9};
        guide.setCorners(quad);
        guide.setCorners(QList<double>(quad)); // a new list, the same numbers
        QCOMPARE(guide.repaints(), 1);
        QList<double> moved = quad;
        // Index 7 is the y of the fourth corner. One changed number out of eight is enough for a
        // repaint.
        moved[7] = 0.8;
        guide.setCorners(moved);
        guide.setCorners(std::nullopt);
        // One repaint for the first quadrilateral, one for the moved corner and one for going back
        // to none; the repeated list added nothing.
        QCOMPARE(guide.repaints(), 3);
    }

    // ---- the layer ------------------------------------------------------------------------------

    void emptyDocumentSession()
    {
        Layer l;
        l.set({});
        QCOMPARE(l.view.pageChip()->text(), u"0 页"_s);
        QCOMPARE(l.view.sideSlot()->content(), u"scanner"_s);
        // With no pages this tap must do nothing. The proof comes at the end of the test, where
        // the recorded calls begin with "exit" and hold no "review".
        l.tap(l.view.sideSlot());
        QCOMPARE(l.view.caption()->text(), u"轻触拍下一页"_s);
        QVERIFY(l.view.documentSegment()->isSelected());
        QVERIFY(!l.view.tableSegment()->isSelected());
        QVERIFY(!l.view.busyLayer()->isVisible());
        // Names for every control.
        QCOMPARE(l.view.exitButton()->accessibleName(), u"退出扫描"_s);
        QCOMPARE(l.view.documentSegment()->accessibleName(), u"文档 PDF"_s);
        QCOMPARE(l.view.tableSegment()->accessibleName(), u"表格提取"_s);
        QVERIFY(!l.view.shutter()->accessibleName().isEmpty());
        // Taps: exit, flash, the shutter; the selected segment still tells the screen.
        l.tap(l.view.exitButton());
        l.tap(l.view.flashButton());
        l.tap(l.view.shutter());
        l.tap(l.view.documentSegment());
        l.tap(l.view.tableSegment());
        // Compares the whole list, so a missing, doubled or misdirected call fails here. The
        // document entry comes from tapping the segment that was already selected.
        QCOMPARE(l.calls, (QStringList{u"exit"_s, u"flash"_s, u"shutter"_s, u"document"_s, u"table"_s}));
    }

    // Automatic flash counts as active just like the torch; only "off" leaves the button unlit.
    void flashLook_data()
    {
        QTest::addColumn<NativeFlashMode>("mode");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("active");
        QTest::newRow("off") << NativeFlashMode::Off << u"flash_off"_s << u"闪光灯：关"_s << false;
        QTest::newRow("auto") << NativeFlashMode::Auto << u"flash_auto"_s << u"闪光灯：自动"_s << true;
        QTest::newRow("torch") << NativeFlashMode::Torch << u"flash_on"_s << u"闪光灯：常亮"_s << true;
    }
    void flashLook()
    {
        QFETCH(NativeFlashMode, mode);
        QFETCH(QString, icon);
        QFETCH(QString, tooltip);
        QFETCH(bool, active);
        Layer l;
        ScanViewfinder::Inputs in;
        in.flashMode = mode;
        l.set(in);
        QCOMPARE(l.view.flashButton()->iconName(), icon);
        QCOMPARE(l.view.flashButton()->toolTip(), tooltip);
        QCOMPARE(l.view.flashButton()->accessibleName(), tooltip);
        QCOMPARE(l.view.flashButton()->isActive(), active);
        QVERIFY(!l.view.exitButton()->isActive());
    }

    void threeDocumentPagesWithCorners()
    {
        QTemporaryDir dir;
        Layer l;
        ScanViewfinder::Inputs in;
        in.pages = pagesIn(dir, 3, encodedImage(QSize(600, 800), QColor(200, 60, 60)));
        in.corners = QList<double>{0.12, 0.1, 0.86, 0.14, 0.9, 0.88, 0.1, 0.84};
        in.dockReserve = 88;
        // Created before the inputs are set, because set() runs the event loop and the loading may
        // finish there.
        QSignalSpy loaded(l.view.sideSlot(), &ScanSideSlot::thumbnailLoaded);
        l.set(in);
        // wait() only notices a signal that arrives from now on, so the thumbnail itself is asked
        // as well, in case it was loaded during set().
        QVERIFY(loaded.wait(5000) || !l.view.sideSlot()->thumbnail().isNull());
        QCOMPARE(l.view.sideSlot()->content(), u"page"_s);
        // The file is 600 wide, so a width of 200 shows that the slot keeps a reduced picture and
        // not the full page.
        QCOMPARE(l.view.sideSlot()->thumbnail().width(), 200);
        QCOMPARE(l.view.pageChip()->text(), u"3 页"_s);
        QCOMPARE(l.view.hint()->text(), u"已识别 · 轻触快门拍下这一页"_s);
        l.tap(l.view.sideSlot());
        QCOMPARE(l.calls, QStringList{u"review"_s});
        QImage frame(300, 400, QImage::Format_RGB32);
        frame.fill(QColor(120, 110, 90));
        QImage blurred(300, 400, QImage::Format_RGB32);
        blurred.fill(QColor(60, 55, 45));
        l.view.setPreview(frame, blurred);
        const QImage shot = l.view.grab().toImage();
        QVERIFY(shot.save(testsupport::outputDir() + u"/scan_document_three_pages.png"_s));
        // The window: 172 + 88 + 8 above the bottom, a 3:4 box at the bottom of that region.
        const QRectF window = ScanViewfinder::previewWindow(QSizeF(400, 900), 88);
        // 900 − 268 leaves 632 as the lower edge. The full width of 400 needs a height of 533.3,
        // which fits, so the width sets the size and the top is at about 98.7.
        QCOMPARE(window, QRectF(0, 632 - 400.0 / 0.75, 400, 400.0 / 0.75));
        QCOMPARE(l.view.guide()->geometry(), window.toRect());
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. The bar ends 96
        // above the lower edge: the dock's 88 and the gap of 8.
        QCOMPARE(l.view.bottomBar()->geometry().bottom() + 1, 900 - 96);
    }

    void unreadableLastPageShowsTheBrokenIcon()
    {
        QTemporaryDir dir;
        Layer l;
        ScanViewfinder::Inputs in;
        in.pages = pagesIn(dir, 1, QByteArray("not a picture"));
        l.set(in);
        // The page is read after set() has returned, so the failure has to be waited for. The slot
        // stays tappable afterwards and still leads to the review.
        QVERIFY(QTest::qWaitFor([&] { return l.view.sideSlot()->thumbnailFailed(); }, 5000));
        QCOMPARE(l.view.sideSlot()->content(), u"broken"_s);
        l.tap(l.view.sideSlot());
        QCOMPARE(l.calls, QStringList{u"review"_s});
    }

    void tableModeBusy()
    {
        QTemporaryDir dir;
        Layer l;
        ScanViewfinder::Inputs in;
        in.forTable = true;
        in.pages = pagesIn(dir, 2, encodedImage(QSize(60, 80)));
        l.set(in);
        // In table mode the slot ignores the pages' pictures and only counts them, and tapping it
        // opens no review.
        QCOMPARE(l.view.sideSlot()->content(), u"table"_s);
        QCOMPARE(l.view.sideSlot()->accessibleName(), u"2 张"_s);
        QCOMPARE(l.view.caption()->text(), u"轻触拍下并识别"_s);
        QCOMPARE(l.view.hint()->text(), u"把表格对齐取景框，拍一张自动识别"_s);
        QVERIFY(l.view.tableSegment()->isSelected());
        l.tap(l.view.sideSlot());
        QVERIFY(l.calls.isEmpty());
        QCOMPARE(pillOpacity(l.view), 1.0);
        // Switches the same layer to busy, so the shutter ring and the pill must follow a change
        // and not just a first state.
        in.busy = true;
        l.set(in);
        QCOMPARE(l.view.shutter()->ringAlpha(), 0.4);
        QCOMPARE(pillOpacity(l.view), 0.55);
        QVERIFY(l.view.busyLayer()->isVisible());
        l.tap(l.view.shutter());
        l.tap(l.view.documentSegment());
        l.tap(l.view.tableSegment());
        // The list was empty before the three taps and must stay so: while busy neither the
        // shutter nor a segment may reach its callback.
        QVERIFY(l.calls.isEmpty());
        QVERIFY(l.view.grab().toImage().save(testsupport::outputDir() + u"/scan_table_busy.png"_s));
    }

    void segmentsAnimate()
    {
        Layer l;
        // Shows the document mode first, so that the next inputs are a change of mode on a visible
        // view, which is what starts the animation.
        l.set({});
        ScanViewfinder::Inputs in;
        in.forTable = true;
        l.set(in);
        QVariantAnimation* animation = l.view.tableSegment()->animation();
        QCOMPARE(animation->duration(), 180);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutCubic);
        // Read right after the change, well within the 180 ms, so the segment must still be on its
        // way and not have jumped to the end.
        QVERIFY(l.view.tableSegment()->selection() < 1);
        QVERIFY(QTest::qWaitFor([&] { return l.view.tableSegment()->selection() == 1; }, 2000));
    }

    void wideAreaCentresTheWindow()
    {
        // Here the height is the limit: 900 − 172 − 8 leaves 720, while the full width of 1600
        // would need 2133. The box is 540 wide and runs from x = 530 to 1070.
        const QRectF window = ScanViewfinder::previewWindow(QSizeF(1600, 900), 0);
        QCOMPARE(window.height(), 900.0 - 180);
        QCOMPARE(window.width(), 0.75 * 720);
        QCOMPARE(window.center().x(), 800.0);
    }

    // All four combinations of mode and detection. The colour depends on the detection alone, so
    // both "found" rows expect the same green and the others a translucent white.
    void hint_data()
    {
        QTest::addColumn<bool>("forTable");
        QTest::addColumn<bool>("hasCorners");
        QTest::addColumn<QString>("text");
        QTest::newRow("document") << false << false << u"将纸张对齐取景框，轻触快门逐页拍摄"_s;
        QTest::newRow("document found") << false << true << u"已识别 · 轻触快门拍下这一页"_s;
        QTest::newRow("table") << true << false << u"把表格对齐取景框，拍一张自动识别"_s;
        QTest::newRow("table found") << true << true << u"已识别 · 轻触快门拍下并提取表格"_s;
    }
    void hint()
    {
        QFETCH(bool, forTable);
        QFETCH(bool, hasCorners);
        QFETCH(QString, text);
        QCOMPARE(scanHintText(forTable, hasCorners), text);
        QCOMPARE(scanHintColour(hasCorners), hasCorners ? QColor::fromRgba(0xFF2E9E5B) : QColor::fromRgbF(1, 1, 1, 0.78f));
    }
};

// The include below has to stay: a Q_OBJECT class defined in a .cpp file gets its meta-object
// code, and with it the list of test slots, from that .moc file.
VARDELO_TEST_MAIN(ScanViewfinderTest)
#include "scan_viewfinder_test.moc"
