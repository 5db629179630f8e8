/*
 * Checks how pointer, pen and keyboard input becomes strokes, how strokes become curved segments,
 * and how those become the base64 PNG that a caller receives. The first tests call the `signature`
 * functions and `SignatureController` directly; the later ones send events to the
 * "signatureSurface" child of a `SignaturePad` and read the result from its controller and its
 * `saved` signal. Confirming encodes the controller's strokes, whereas reuse passes on the stored
 * text after a dialog. Some tests also write images to the output directory.
 */
#include "support/test_main.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "widgets/signature_pad.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/overlay_host.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QVBoxLayout>

using signature::Stroke;

namespace {

// Decodes strictly: a single invalid character gives a null image. Bytes that are not a PNG also
// leave the image null, so a size or pixel check on the result fails.
QImage decodePng(const QString& base64)
{
    const auto bytes =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return {};
    QImage image;
    image.loadFromData(*bytes, "PNG");
    return image;
}

// Counts pixels whose gray value is below 128 and ignores alpha, so a fully transparent black
// pixel would count as dark. A null image gives 0.
int darkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

// A zigzag across the given span, points 5 apart, so every point survives thinning.
Stroke zigzag(QPointF from, qreal width, qreal height)
{
    // The y coordinate alternates between 0 and `height`. The last point is then moved to the
    // exact width: a width of 12 gives x = 0, 5, 12. The width must not be negative, or there
    // would be no last point to move.
    Stroke s;
    for (qreal x = 0; x <= width; x += 5)
        s.append(from + QPointF(x, (int(x / 5) % 2) ? height : 0));
    s.last().setX(from.x() + width);
    return s;
}

// Returns null when no button of that name is on the current face; tests use this to check that a
// button is not offered. Visibility is judged relative to `root`, so `root` itself need not be on
// screen.
QAbstractButton* button(QWidget* root, const char* name)
{
    // Both faces may hold a button of the same name; the one shown counts.
    for (auto* b : root->findChildren<QAbstractButton*>(QLatin1String(name)))
        if (b->isVisibleTo(root))
            return b;
    return nullptr;
}

// The encoder returns an optional. Reading it unchecked works because this zigzag has 25 points,
// well over the two a segment needs.
QString sampleSignature()
{
    return *signature::encodeSignature({zigzag({0, 0}, 120, 30)});
}

// Needs at least one point. The release repeats the last position, which is too close to the
// previous point to be kept, so the stroke holds just the points given if they are far enough
// apart.
void drawWithMouse(QWidget* surface, const QList<QPoint>& points)
{
    QTest::mousePress(surface, Qt::LeftButton, {}, points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        QTest::mouseMove(surface, points[i]);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, points.last());
}

} // namespace

// Each function ending in `_data` supplies the rows for the test with the same name, which then
// runs once per row.
class SignaturePadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void segmentWidth_data();
    void segmentWidth();
    void exportSize_data();
    void exportSize();
    void exportWithoutSegments();
    void buildSegmentsThinsAndJoinsAtMidpoints();
    void liveSegmentsReplaceProvisionalTail();
    void nearbyPointIsIgnoredWithoutRepaint();
    void tapSetsInkButSavesNothing();
    void endBakesLiveSegments();
    void buttonsFollowInk();
    void mouseStrokeExportsSignature();
    void secondFingerIsIgnored();
    void lostReleaseDoesNotBlockDrawing();
    void penDraws();
    void faces_data();
    void faces();
    void laterSignatureKeepsTheDrawing();
    void redoShowsDrawingFace();
    void reuseAsksThenPassesStoredText_data();
    void reuseAsksThenPassesStoredText();
    void dragOnSurfaceDoesNotScroll_data();
    void dragOnSurfaceDoesNotScroll();
    void accessibleControls();
    void signByKeyboard();
    void renderSnapshot();
};

void SignaturePadTest::segmentWidth_data()
{
    QTest::addColumn<QPointF>("control");
    QTest::addColumn<qreal>("width");
    // The width is 4.5 - 0.12 * distance, but at least 1.6. A distance of 10 gives 3.3; 24.25
    // gives 1.59, raised to 1.6; (30, 40) is 50 away and would go negative without the limit.
    QTest::newRow("still") << QPointF(0, 0) << 4.5;
    QTest::newRow("slow") << QPointF(10, 0) << 3.3;
    QTest::newRow("at the thin limit") << QPointF(0, 24.25) << 1.6;
    QTest::newRow("fast") << QPointF(30, 40) << 1.6;
}

void SignaturePadTest::segmentWidth()
{
    QFETCH(QPointF, control);
    QFETCH(qreal, width);
    // The end lies far away on purpose: the width depends on the distance from start to control
    // alone. Measured to the end, the "still" case would come out at 1.6 instead of 4.5.
    const signature::Seg seg = signature::makeSeg({0, 0}, control, {99, 99});
    QCOMPARE(seg.width, width);
    QCOMPARE(seg.control, control);
    QCOMPARE(seg.end, QPointF(99, 99));
}

void SignaturePadTest::exportSize_data()
{
    QTest::addColumn<qreal>("spanX");
    QTest::addColumn<qreal>("spanY");
    QTest::addColumn<QSize>("size");
    // The box is the span plus 16 on each side, scaled by the smaller of 900/width and 600/height,
    // with the sizes rounded up. For 100 by 2 the box is 132 by 34, the scale 900/132, and the
    // height 231.8 becomes 232.
    QTest::newRow("100x2 enlarged to the width") << 100.0 << 2.0 << QSize(900, 232);
    QTest::newRow("1000x100 reduced to the width") << 1000.0 << 100.0 << QSize(900, 116);
    // Here the height decides: the box is 132 by 732, the scale 600/732, and the width 108.2
    // becomes 109.
    QTest::newRow("100x700 reduced to the height") << 100.0 << 700.0 << QSize(109, 600);
    QTest::newRow("both limits at once") << 868.0 << 568.0 << QSize(900, 600);
    // A flat line still has a box 32 high thanks to the margins, so there is no division by zero:
    // 72 by 32 times 12.5 gives 900 by 400.
    QTest::newRow("flat line") << 40.0 << 0.0 << QSize(900, 400);
}

void SignaturePadTest::exportSize()
{
    QFETCH(qreal, spanX);
    QFETCH(qreal, spanY);
    QFETCH(QSize, size);
    // Two strokes: the box spans every point of every stroke, wherever it starts.
    const QList<Stroke> strokes{{QPointF(37, 51), QPointF(37 + spanX, 51)},
                                {QPointF(37 + spanX / 2, 51 + spanY)}};
    // The second stroke is a single point. It draws no segment but sets the height of the box, so
    // dropping such strokes before measuring would change the size.
    const QImage image = signature::renderSignature(strokes);
    QCOMPARE(image.size(), size);
    const QImage decoded = decodePng(*signature::encodeSignature(strokes));
    QCOMPARE(decoded.size(), size);
    // White margins all round, ink inside.
    QCOMPARE(QColor(decoded.pixel(0, 0)), QColor(Qt::white));
    QCOMPARE(QColor(decoded.pixel(size.width() - 1, size.height() - 1)), QColor(Qt::white));
    // The ink comes from the first stroke alone, which is enough to show that the drawing landed
    // inside the image.
    QVERIFY(darkPixels(decoded) > 0);
}

void SignaturePadTest::exportWithoutSegments()
{
    QVERIFY(!signature::encodeSignature({}).has_value());
    // Two strokes of one point each are not joined to each other, so there is still no segment and
    // nothing to encode.
    QVERIFY(!signature::encodeSignature({{QPointF(5, 5)}, {QPointF(50, 50)}}).has_value());
    // Points closer than 1.5 are thinned away, leaving a stroke of one point.
    QVERIFY(!signature::encodeSignature({{QPointF(5, 5), QPointF(6, 5.5)}}).has_value());
}

void SignaturePadTest::buildSegmentsThinsAndJoinsAtMidpoints()
{
    // Thinning drops (1, 0) and (10, 1), each 1 away from the last point kept. That leaves (0, 0),
    // (10, 0), (10, 10), which make two segments; the lone point makes none and the last stroke
    // one.
    const QList<Stroke> strokes{{QPointF(0, 0), QPointF(1, 0), QPointF(10, 0), QPointF(10, 1),
                                 QPointF(10, 10)},
                                {QPointF(50, 50)},
                                {QPointF(0, 20), QPointF(4, 20)}};
    const QList<signature::Seg> segs = signature::buildSegments(strokes);
    QCOMPARE(segs.size(), 3);
    QCOMPARE(segs[0].start, QPointF(0, 0));
    QCOMPARE(segs[0].control, QPointF(10, 0));
    // A segment that has a successor ends halfway between its control and the next point: (10, 0)
    // and (10, 10) give (10, 5). The last segment ends on the final point itself.
    QCOMPARE(segs[0].end, QPointF(10, 5));
    QCOMPARE(segs[1].start, QPointF(10, 0));
    QCOMPARE(segs[1].control, QPointF(10, 10));
    QCOMPARE(segs[1].end, QPointF(10, 10));
    QCOMPARE(segs[2].start, QPointF(0, 20));
    QCOMPARE(segs[2].end, QPointF(4, 20));
    // The two points are 4 apart, so the width is 4.02.
    QCOMPARE(segs[2].width, 4.5 - 0.12 * 4);
}

void SignaturePadTest::liveSegmentsReplaceProvisionalTail()
{
    SignatureController c;
    c.begin({0, 0});
    c.move({10, 0});
    QCOMPARE(c.liveSegments().size(), 1);
    // With no following point yet, the newest segment runs to the last point so that the line
    // reaches the pointer.
    QCOMPARE(c.liveSegments()[0].end, QPointF(10, 0));
    c.move({10, 10});
    // Two segments, not three: the provisional one is replaced by one ending at the midpoint (10,
    // 5), and a new provisional tail follows it. Merely appending would leave the old tail drawn
    // as well.
    QCOMPARE(c.liveSegments().size(), 2);
    QCOMPARE(c.liveSegments()[0].start, QPointF(0, 0));
    QCOMPARE(c.liveSegments()[0].control, QPointF(10, 0));
    QCOMPARE(c.liveSegments()[0].end, QPointF(10, 5));
    QCOMPARE(c.liveSegments()[1].start, QPointF(10, 0));
    QCOMPARE(c.liveSegments()[1].end, QPointF(10, 10));
    // A move before any begin starts a stroke.
    SignatureController fresh;
    fresh.move({3, 3});
    QCOMPARE(fresh.strokes().size(), 1);
    QVERIFY(fresh.hasInk());
}

void SignaturePadTest::nearbyPointIsIgnoredWithoutRepaint()
{
    SignatureController c;
    c.begin({0, 0});
    c.move({10, 0});
    // Created after the first two points, so it counts only what the later moves cause.
    QSignalSpy changed(&c, &SignatureController::changed);
    // (11, 1) is about 1.41 from (10, 0), under the limit of 1.5, so neither the stroke nor the
    // signal count changes.
    c.move({11, 1});
    QCOMPARE(changed.count(), 0);
    QCOMPARE(c.strokes().last().size(), 2);
    // Exactly 1.5 from (10, 0), so the limit itself is accepted. The distance is taken from the
    // last point kept: measured from the ignored (11, 1) it would be about 1.12 and this point
    // would be lost too.
    c.move({11.5, 0});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(c.strokes().last().size(), 3);
}

void SignaturePadTest::tapSetsInkButSavesNothing()
{
    SignaturePad pad;
    pad.resize(400, 300);
    pad.show();
    auto* surface = pad.findChild<QWidget*>(QStringLiteral("signatureSurface"));
    QVERIFY(surface);
    QSignalSpy saved(&pad, &SignaturePad::saved);
    // A press and release without a move leave a stroke of one point, which has no segment to bake
    // into the picture.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(50, 50));
    QVERIFY(pad.controller()->hasInk());
    QVERIFY(!pad.controller()->bakedPicture());
    // The button follows `hasInk`, not whether there is anything to export. Confirming therefore
    // has to cope with an encoder that returns no value, and then it must not emit `saved`.
    QVERIFY(button(&pad, "confirmButton")->isEnabled());
    QTest::mouseClick(button(&pad, "confirmButton"), Qt::LeftButton);
    QCOMPARE(saved.count(), 0);
}

void SignaturePadTest::endBakesLiveSegments()
{
    SignatureController c;
    c.begin({0, 0});
    c.move({10, 0});
    c.move({20, 5});
    c.end();
    // Ending a stroke moves its segments into the picture. Keeping them live as well would draw
    // them twice.
    QVERIFY(c.liveSegments().isEmpty());
    QVERIFY(c.bakedPicture());
    c.begin({0, 30});
    c.move({20, 30});
    c.end();
    QCOMPARE(c.strokes().size(), 2);
    // The first stroke lies between y = 0 and 5 and the second at y = 30. Only a picture holding
    // both can contain a rectangle from y = 2 to 27, so the second stroke must add to the first.
    QVERIFY(c.bakedPicture()->boundingRect().contains(QRect(2, 2, 16, 26)));
    QSignalSpy ink(&c, &SignatureController::hasInkChanged);
    c.clear();
    QVERIFY(!c.bakedPicture());
    QVERIFY(c.strokes().isEmpty());
    // The spy was attached when ink was already there, so the one signal is the change back to no
    // ink.
    QCOMPARE(ink.count(), 1);
    QVERIFY(!c.hasInk());
}

void SignaturePadTest::buttonsFollowInk()
{
    SignaturePad pad;
    pad.resize(400, 300);
    pad.show();
    QAbstractButton* clear = button(&pad, "clearButton");
    QAbstractButton* confirm = button(&pad, "confirmButton");
    QVERIFY(clear && confirm);
    QVERIFY(!clear->isEnabled());
    QVERIFY(!confirm->isEnabled());
    QSignalSpy saved(&pad, &SignaturePad::saved);
    // A click on the disabled button must do nothing, so an untouched pad saves nothing.
    QTest::mouseClick(confirm, Qt::LeftButton);
    QCOMPARE(saved.count(), 0);

    auto* surface = pad.findChild<QWidget*>(QStringLiteral("signatureSurface"));
    drawWithMouse(surface, {{20, 20}, {60, 40}, {100, 30}});
    QVERIFY(clear->isEnabled());
    QVERIFY(confirm->isEnabled());
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(!clear->isEnabled());
    QVERIFY(!confirm->isEnabled());
    // Clearing has to empty the controller too, not just switch the buttons off.
    QVERIFY(pad.controller()->strokes().isEmpty());
}

void SignaturePadTest::mouseStrokeExportsSignature()
{
    SignaturePad pad;
    pad.resize(400, 300);
    pad.show();
    auto* surface = pad.findChild<QWidget*>(QStringLiteral("signatureSurface"));
    // Spans 200 by 60: box 232 by 92, scale min(900/232, 600/92) -> 900 by ceil(356.9).
    drawWithMouse(surface, {{20, 100}, {60, 40}, {100, 100}, {140, 40}, {180, 100}, {220, 70}});
    QCOMPARE(pad.controller()->strokes().size(), 1);
    // Six positions were given and six are kept: the release at (220, 70) adds no duplicate.
    QCOMPARE(pad.controller()->strokes()[0].size(), 6);
    QSignalSpy saved(&pad, &SignaturePad::saved);
    QTest::mouseClick(button(&pad, "confirmButton"), Qt::LeftButton);
    QCOMPARE(saved.count(), 1);
    // The signal's first argument is the signature as base64 text. Its length must be a multiple
    // of 4, meaning that the padding is present.
    const QString text = saved.at(0).at(0).toString();
    QCOMPARE(text.size() % 4, 0);
    const QImage image = decodePng(text);
    QCOMPARE(image.size(), QSize(900, 357));
    QVERIFY(darkPixels(image) > 2000);
    image.save(testsupport::outputDir() + QStringLiteral("/signature_export.png"));
    // The pad keeps its drawing after saving; the caller decides what comes next.
    QVERIFY(pad.controller()->hasInk());
}

void SignaturePadTest::secondFingerIsIgnored()
{
    SignaturePad pad;
    pad.resize(400, 300);
    pad.show();
    auto* surface = pad.findChild<QWidget*>(QStringLiteral("signatureSurface"));
    const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice()); // ours to delete
    // Each statement sends one touch event, when the temporary sequence is destroyed at its end.
    // Updates chained in one statement therefore arrive together.
    QTest::touchEvent(surface, touch.get()).press(0, {20, 20});
    QTest::touchEvent(surface, touch.get()).move(0, {60, 30}).press(1, {200, 150});
    QTest::touchEvent(surface, touch.get()).move(0, {100, 40}).move(1, {250, 160});
    // Lifting the second finger must not end the stroke of the first, which is still down; the
    // next move proves that it goes on.
    QTest::touchEvent(surface, touch.get()).stationary(0).release(1, {250, 160});
    QTest::touchEvent(surface, touch.get()).move(0, {140, 50});
    QTest::touchEvent(surface, touch.get()).release(0, {140, 50});
    const auto& strokes = pad.controller()->strokes();
    QCOMPARE(strokes.size(), 1);
    // Only the positions of finger 0 appear. Had (200, 150) or (250, 160) got in, the line would
    // jump across the pad.
    QCOMPARE(strokes[0], (Stroke{{20, 20}, {60, 30}, {100, 40}, {140, 50}}));
    QVERIFY(pad.controller()->bakedPicture());
}

void SignaturePadTest::lostReleaseDoesNotBlockDrawing()
{
    SignaturePad pad;
    pad.resize(400, 300);
    pad.show();
    auto* surface = pad.findChild<QWidget*>(QStringLiteral("signatureSurface"));
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(surface, QPoint(60, 40));
    // No release arrives; the next press starts a new stroke instead of being ignored.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100),
                      surface->mapToGlobal(QPointF(100, 100)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Sent straight to the surface as a second press without a release between.
    QApplication::sendEvent(surface, &press);
    QTest::mouseMove(surface, QPoint(150, 120));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(150, 120));
    // The interrupted stroke is kept as the first of two; the new one holds only its own press and
    // move.
    QCOMPARE(pad.controller()->strokes().size(), 2);
    QCOMPARE(pad.controller()->strokes()[1].size(), 2);
    // The final release leaves nothing live, not even segments of the stroke that never got its
    // release.
    QVERIFY(pad.controller()->liveSegments().isEmpty());
}

void SignaturePadTest::penDraws()
{
    SignaturePad pad;
    pad.resize(400, 300);
    pad.show();
    auto* surface = pad.findChild<QWidget*>(QStringLiteral("signatureSurface"));
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    // The button state is empty on release and left otherwise, as a pen reports it. Each event
    // must be accepted, since Qt may follow an unaccepted tablet event with a mouse event, which
    // would draw the point again.
    auto send = [&](QEvent::Type type, QPointF pos) {
        const QPointF global = surface->mapToGlobal(pos);
        QTabletEvent ev(type, pen, pos, global, 0.5, 0, 0, 0, 0, 0, Qt::NoModifier,
                        Qt::LeftButton, type == QEvent::TabletRelease ? Qt::NoButton
                                                                     : Qt::LeftButton);
        QApplication::sendEvent(surface, &ev);
        QVERIFY(ev.isAccepted());
    };
    send(QEvent::TabletPress, {30, 30});
    send(QEvent::TabletMove, {80, 60});
    send(QEvent::TabletMove, {130, 50});
    send(QEvent::TabletRelease, {130, 50});
    QCOMPARE(pad.controller()->strokes().size(), 1);
    // Four events but three points, because the release repeats the position of the last move.
    QCOMPARE(pad.controller()->strokes()[0].size(), 3);
    QVERIFY(button(&pad, "confirmButton")->isEnabled());
}

void SignaturePadTest::faces_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("later"); // handed to a pad already shown
    QTest::addColumn<bool>("savedFace");
    QTest::addColumn<bool>("reuseOffered");
    for (const bool later : {false, true}) {
        const char* when = later ? ", arriving later" : "";
        QTest::addRow("no last signature%s", when) << QString() << later << false << false;
        QTest::addRow("saved signature%s", when) << sampleSignature() << later << true << true;
        // Text that can't be decoded has no picture to show, so the drawing face appears. Reuse is
        // still offered, because that depends only on the text not being empty.
        QTest::addRow("not base64%s", when) << QStringLiteral("not*base64!") << later << false << true;
        QTest::addRow("bad padding%s", when) << QStringLiteral("QUJD=") << later << false << true;
    }
}

void SignaturePadTest::faces()
{
    QFETCH(QString, last);
    QFETCH(bool, later);
    QFETCH(bool, savedFace);
    QFETCH(bool, reuseOffered);
    // In the "later" cases the pad starts without a signature and gets it after being shown. Both
    // ways must end on the same face.
    SignaturePad pad(later ? QString() : last);
    pad.resize(400, 300);
    pad.show();
    if (later)
        pad.setLastSignature(last);
    QCOMPARE(pad.showsSaved(), savedFace);
    auto* surface = pad.findChild<QWidget*>(QStringLiteral("signatureSurface"));
    QCOMPARE(surface->isVisible(), !savedFace);
    // Redo exists only on the saved face, so finding it or not tells which face is up.
    QCOMPARE(button(&pad, "redoButton") != nullptr, savedFace);
    QCOMPARE(button(&pad, "reuseButton") != nullptr, reuseOffered);
}

void SignaturePadTest::laterSignatureKeepsTheDrawing()
{
    SignaturePad pad;
    pad.resize(400, 300);
    pad.show();
    QSignalSpy saved(&pad, &SignaturePad::saved);
    auto* surface = pad.findChild<QWidget*>(QStringLiteral("signatureSurface"));
    drawWithMouse(surface, {{20, 40}, {40, 20}, {60, 50}, {80, 20}, {100, 50}});
    // A copy, so that later changes in the controller would show up in the comparisons below.
    const QList<Stroke> drawn = pad.controller()->strokes();
    QCOMPARE(drawn.size(), 1);

    // The saved signature comes in while the user draws: their strokes stay in view, and
    // reuse is offered above them.
    pad.setLastSignature(sampleSignature());
    QVERIFY(!pad.showsSaved());
    QVERIFY(surface->isVisible());
    QCOMPARE(pad.controller()->strokes(), drawn);
    QVERIFY(button(&pad, "reuseButton"));
    QTest::mouseClick(button(&pad, "confirmButton"), Qt::LeftButton);
    QCOMPARE(saved.size(), 1);
    // The result is the encoding of what was drawn. Were the stored signature sent instead, the
    // user's own strokes would be lost.
    QCOMPARE(saved[0][0].toString(), *signature::encodeSignature(drawn));
}

void SignaturePadTest::redoShowsDrawingFace()
{
    SignaturePad pad(sampleSignature());
    pad.resize(400, 300);
    pad.show();
    QTest::mouseClick(button(&pad, "redoButton"), Qt::LeftButton);
    QVERIFY(!pad.showsSaved());
    QVERIFY(pad.findChild<QWidget*>(QStringLiteral("signatureSurface"))->isVisible());
    // Reuse stays available after redo, so choosing to draw again does not discard the stored
    // signature.
    QVERIFY(button(&pad, "reuseButton"));
    QVERIFY(!button(&pad, "redoButton"));
}

void SignaturePadTest::reuseAsksThenPassesStoredText_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("answer"); // the button pressed, or "Esc"
    QTest::addColumn<bool>("passed");
    // Not canonical base64 (no padding): it must still reach the caller byte for byte.
    const QString stored = sampleSignature();
    QTest::newRow("confirm from the saved face") << stored << QStringLiteral("确认") << true;
    QTest::newRow("cancel") << stored << QStringLiteral("取消") << false;
    QTest::newRow("Esc") << stored << QStringLiteral("Esc") << false;
    // The pad passes the stored text on without decoding it, so even text it can't display arrives
    // unchanged.
    QTest::newRow("confirm undecodable text")
        << QStringLiteral("not*base64") << QStringLiteral("确认") << true;
}

void SignaturePadTest::reuseAsksThenPassesStoredText()
{
    QFETCH(QString, last);
    QFETCH(QString, answer);
    QFETCH(bool, passed);
    // The pad sits inside a larger window, and the dialog is looked up through that window's
    // overlay host, not through the pad.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* pad = new SignaturePad(last);
    column->addWidget(pad);
    window.resize(480, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy saved(pad, &SignaturePad::saved);
    QTest::mouseClick(button(pad, "reuseButton"), Qt::LeftButton);
    QCOMPARE(saved.count(), 0); // nothing before the user confirms

    OverlayEntry* dialog = OverlayHost::of(&window)->top();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("确认使用历史签名"));
    QVERIFY(dialog->findChild<QLabel*>() != nullptr);
    QStringList texts;
    for (auto* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("将使用上次保存的签名提交审批")));
    // "Esc" stands for the key; the other answers are matched against the text of the dialog's
    // buttons.
    if (answer == QLatin1String("Esc")) {
        QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
        QPushButton* pressed = nullptr;
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == answer)
                pressed = b;
        QVERIFY(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);
    }
    // The dialog may need the event loop to close. The number of signals is looked at only after
    // it has gone.
    QTRY_VERIFY(!OverlayHost::of(&window)->top());
    QTRY_COMPARE(saved.count(), passed ? 1 : 0);
    // Without a signal there is no argument to read, so the comparison is made only for the
    // confirmed cases.
    if (passed)
        QCOMPARE(saved.at(0).at(0).toString(), last);
}

void SignaturePadTest::dragOnSurfaceDoesNotScroll_data()
{
    QTest::addColumn<bool>("onArea");
    QTest::newRow("scroller on the viewport") << false;
    QTest::newRow("scroller on the scroll area") << true;
}

void SignaturePadTest::dragOnSurfaceDoesNotScroll()
{
    QFETCH(bool, onArea);
    QScrollArea area;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* above = new QWidget;
    // The fixed heights of 150 and 600 far exceed the 400 high area, so there is room to scroll
    // and an unchanged scroll bar means something.
    above->setFixedHeight(150);
    auto* below = new QWidget;
    below->setFixedHeight(600);
    auto* pad = new SignaturePad;
    column->addWidget(above);
    column->addWidget(pad);
    column->addWidget(below);
    area.setWidget(content);
    area.setWidgetResizable(true);
    area.resize(420, 400);
    QObject* grabbed = onArea ? static_cast<QObject*>(&area) : area.viewport();
    // The left mouse button is made a scroll gesture, so a mouse drag could be taken by either the
    // scroller or the pad.
    QScroller::grabGesture(grabbed, QScroller::LeftMouseButtonGesture);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    auto* surface = pad->findChild<QWidget*>(QStringLiteral("signatureSurface"));
    auto* target = qobject_cast<QWidget*>(QScroller::scroller(grabbed)->target());
    QVERIFY(target);

    // The scroller asks its target before it starts: refused on the surface only.
    // (Its start position is in viewport coordinates.)
    const QPoint onSurface = surface->mapTo(area.viewport(), QPoint(40, 40));
    QScrollPrepareEvent onPad(onSurface);
    // Events start out accepted. Ignoring it first means that an accepted state afterwards can
    // only come from a handler.
    onPad.ignore();
    QApplication::sendEvent(target, &onPad);
    QVERIFY(!onPad.isAccepted());
    QScrollPrepareEvent elsewhere(above->mapTo(area.viewport(), QPoint(40, 40)));
    elsewhere.ignore();
    QApplication::sendEvent(target, &elsewhere);
    // Shows that the refusal is limited to the surface: 40 pixels into the widget above it,
    // scrolling may still start.
    QVERIFY(elsewhere.isAccepted());

    // And an actual drag upwards over the pad draws instead of scrolling.
    const int before = area.verticalScrollBar()->value();
    QList<QPoint> path;
    // Runs from (40, 180) up to (150, 48), a climb of 132 pixels in 11 steps, which is ample for a
    // scroll gesture to be recognised.
    for (int i = 0; i < 12; ++i)
        path.append(QPoint(40 + 10 * i, 180 - 12 * i));
    drawWithMouse(surface, path);
    QCOMPARE(area.verticalScrollBar()->value(), before);
    QCOMPARE(pad->controller()->strokes().size(), 1);
}

void SignaturePadTest::accessibleControls()
{
    // Text that can't be decoded brings up the drawing face with reuse offered, the one state in
    // which all three buttons below are visible and `button` finds each of them.
    SignaturePad pad(QStringLiteral("bad*"));
    pad.resize(400, 300);
    pad.show();
    auto* surface = pad.findChild<QWidget*>(QStringLiteral("signatureSurface"));
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(surface);
    QCOMPARE(canvas->role(), QAccessible::Canvas);
    QCOMPARE(canvas->text(QAccessible::Name), QStringLiteral("签名板"));
    const QList<std::pair<const char*, QString>> buttons{
        {"reuseButton", QStringLiteral("使用历史签名")},
        {"clearButton", QStringLiteral("清除")},
        {"confirmButton", QStringLiteral("确认签名")}};
    for (const auto& [name, label] : buttons) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button(&pad, name));
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), label);
    }
}

void SignaturePadTest::signByKeyboard()
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("上一个"), &window);
    column->addWidget(before);
    auto* pad = new SignaturePad;
    column->addWidget(pad);
    window.resize(420, 360);
    window.show();
    // Tab and focus changes depend on the window being active, so this and the wait must come
    // before any key.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* surface = pad->findChild<SignatureSurface*>(QStringLiteral("signatureSurface"));
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(surface);
    QVERIFY(!canvas->text(QAccessible::Description).isEmpty());
    QCOMPARE(canvas->text(QAccessible::Value), QStringLiteral("未签名"));

    // The pad is a Tab stop, and shows that it has the keys.
    before->setFocus(Qt::TabFocusReason);
    // Taken while another widget has the focus. The later picture must differ from it, which is
    // how the visible focus mark is tested.
    const QImage unfocused = surface->grab().toImage();
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(surface->hasFocus());
    QVERIFY(surface->grab().toImage() != unfocused);

    QSignalSpy saved(pad, &SignaturePad::saved);
    // Enter without ink must not emit `saved`; the count of exactly 1 further down relies on this
    // too.
    QTest::keyClick(surface, Qt::Key_Return); // nothing to confirm yet
    QCOMPARE(saved.size(), 0);
    // Six characters are typed, Backspace takes the "e", and the input method adds "明", giving
    // "Lin K明". Key events and input method events thus edit the same name.
    QTest::keyClicks(surface, QStringLiteral("Lin Ke"));
    QTest::keyClick(surface, Qt::Key_Backspace);
    QInputMethodEvent typed; // an input method's characters
    typed.setCommitString(QStringLiteral("明"));
    QApplication::sendEvent(surface, &typed);
    QCOMPARE(surface->typedName(), QStringLiteral("Lin K明"));
    QVERIFY(pad->controller()->hasInk());
    QCOMPARE(canvas->text(QAccessible::Value), QStringLiteral("已签名"));
    // Written in strokes, as a hand would: inside the box, with ink to see.
    QVERIFY(pad->controller()->strokes().size() > 5);
    // Typed ink goes through the same strokes as drawn ink, so each point has to lie within the
    // surface or it would be cut off on screen.
    for (const Stroke& stroke : pad->controller()->strokes())
        for (const QPointF& p : stroke)
            QVERIFY(QRectF(surface->rect()).contains(p));
    QVERIFY(window.grab().save(testsupport::outputDir() + QStringLiteral("/signature_typed.png")));
    // Focus is removed first so that the focus mark can't count towards the dark pixels.
    surface->clearFocus();
    QVERIFY(darkPixels(surface->grab().toImage()) > 300);
    surface->setFocus(Qt::OtherFocusReason);

    // Its buttons follow by Tab, and Enter in the pad confirms what it shows.
    QTest::keyClick(surface, Qt::Key_Tab);
    // Focus is checked after each Tab and with a retry, as the next key goes to whichever widget
    // holds it by then.
    QTRY_COMPARE(QApplication::focusWidget(), button(pad, "clearButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), button(pad, "confirmButton"));
    surface->setFocus(Qt::BacktabFocusReason);
    QTest::keyClick(surface, Qt::Key_Return);
    QCOMPARE(saved.size(), 1);
    const QString png = saved.first().first().toString();
    // Encoding the same strokes again must give identical text, so a typed name is exported just
    // as a drawn one is.
    QCOMPARE(png, *signature::encodeSignature(pad->controller()->strokes()));
    QVERIFY(darkPixels(decodePng(png)) > 1000);

    // 清除 takes the name with the ink; what is typed next starts afresh.
    QTest::mouseClick(button(pad, "clearButton"), Qt::LeftButton);
    // The typed name is kept apart from the strokes and has to be emptied as well; otherwise the
    // next "Li" would be added to "Lin K明".
    QCOMPARE(surface->typedName(), QString());
    QCOMPARE(canvas->text(QAccessible::Value), QStringLiteral("未签名"));
    QTest::keyClicks(surface, QStringLiteral("Li"));
    QCOMPARE(surface->typedName(), QStringLiteral("Li"));
}

void SignaturePadTest::renderSnapshot()
{
    // A copy of the palette in force, put back after the loop so that tests running later do not
    // inherit the last one tried.
    const AppPalette saved = AppColors::active();
    for (const QString id : {QStringLiteral("dark_gold"), QStringLiteral("light_blue")}) {
        // The palette is set before the theme is applied, and the widgets are built after both, so
        // each round is drawn wholly in its own colours.
        AppColors::setActive(AppPalette::byId(id));
        applyAppTheme();
        QWidget host;
        host.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&host);
        auto* savedPad = new SignaturePad(sampleSignature());
        auto* drawing = new SignaturePad(sampleSignature());
        auto* empty = new SignaturePad;
        column->addWidget(savedPad);
        column->addWidget(drawing);
        column->addWidget(empty);
        host.resize(420, 820);
        host.show();
        // Takes the second pad to its drawing face, so one picture shows a saved signature, a pad
        // with fresh ink and an empty pad.
        QTest::mouseClick(button(drawing, "redoButton"), Qt::LeftButton);
        auto* surface = drawing->findChild<QWidget*>(QStringLiteral("signatureSurface"));
        QList<QPoint> path;
        // A wave of 41 points, from x = 30 to 350 and between y = 60 and 140.
        for (int i = 0; i <= 40; ++i)
            path.append(QPoint(30 + 8 * i, 100 + int(40 * std::sin(i / 3.0))));
        drawWithMouse(surface, path);
        const QImage shot = host.grab().toImage();
        QVERIFY(shot.save(testsupport::outputDir()
                          + QStringLiteral("/signature_pad_%1.png").arg(id)));
        // The surface shows the ink it holds.
        QVERIFY(darkPixels(surface->grab().toImage()) > 200);
        QTest::mouseClick(button(savedPad, "reuseButton"), Qt::LeftButton);
        QVERIFY(OverlayHost::of(&host)->top());
        QVERIFY(host.grab().toImage().save(
            testsupport::outputDir() + QStringLiteral("/signature_reuse_%1.png").arg(id)));
        // Closes the reuse dialog without an answer before `host` is destroyed at the end of the
        // round.
        OverlayHost::of(&host)->clear();
    }
    AppColors::setActive(saved);
    applyAppTheme();
}

VARDELO_TEST_MAIN(SignaturePadTest)
#include "signature_pad_test.moc"
