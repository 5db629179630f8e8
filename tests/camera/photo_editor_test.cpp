// The photo editor: crop and rotate read back from the JPEG it hands out (turns, flips, each
// proportion, reset, tilt, the frame dragged), the size limit of the output, the step history
// and the editor's colours under two accents.
#include "camera/camera_helpers.h"
#include "camera/editor_helpers.h"
#include "features/camera/editor/crop_rotate_tool.h"
#include "features/camera/editor/edit_document.h"
#include "features/camera/editor/editor_theme.h"
#include "features/camera/editor/editor_widgets.h"
#include "features/camera/editor/image_editor.h"
#include "features/camera/theme/camera_theme.h"
#include "core/spawn.h"
#include "support/test_main.h"

#include <cmath>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace photoeditor {

using editortest::click;
using editortest::EditorWorld;
using editortest::near;

const QColor kPaintRed(220, 30, 30);
const QColor kPaintGreen(30, 200, 40);
const QColor kPaintBlue(30, 40, 220);
const QColor kPaintYellow(240, 220, 20);

// Quarters: red top left, green top right, blue bottom left, yellow bottom right.
QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    p.fillRect(0, 0, w, h, kPaintRed);
    p.fillRect(w, 0, size.width() - w, h, kPaintGreen);
    p.fillRect(0, h, w, size.height() - h, kPaintBlue);
    p.fillRect(w, h, size.width() - w, size.height() - h, kPaintYellow);
    return image;
}

// The colours at the middle of the four quarters of `image`.
QList<QColor> quarterColours(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    return {image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4), image.pixelColor(w / 4, 3 * h / 4),
            image.pixelColor(3 * w / 4, 3 * h / 4)};
}

} // namespace photoeditor

using namespace photoeditor;

class PhotoEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cropAndRotate_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QSize>("size");
        // The colours of the output's quarters: top left, top right, bottom left, bottom right.
        QTest::addColumn<QList<QColor>>("colours");
        const QList<QColor> upright{kPaintRed, kPaintGreen, kPaintBlue, kPaintYellow};
        QTest::newRow("untouched") << QStringList{} << QSize(200, 100) << upright;
        QTest::newRow("turned left") << QStringList{u"cropRotate"_s} << QSize(100, 200)
                                     << QList<QColor>{kPaintGreen, kPaintYellow, kPaintRed, kPaintBlue};
        QTest::newRow("turned twice") << QStringList{u"cropRotate"_s, u"cropRotate"_s} << QSize(200, 100)
                                      << QList<QColor>{kPaintYellow, kPaintBlue, kPaintGreen, kPaintRed};
        QTest::newRow("flipped horizontally") << QStringList{u"cropFlipHorizontal"_s} << QSize(200, 100)
                                              << QList<QColor>{kPaintGreen, kPaintRed, kPaintYellow, kPaintBlue};
        QTest::newRow("flipped vertically") << QStringList{u"cropFlipVertical"_s} << QSize(200, 100)
                                            << QList<QColor>{kPaintBlue, kPaintYellow, kPaintRed, kPaintGreen};
        // The flip follows the screen, not the picture as stored.
        QTest::newRow("turned, then flipped horizontally")
            << QStringList{u"cropRotate"_s, u"cropFlipHorizontal"_s} << QSize(100, 200)
            << QList<QColor>{kPaintYellow, kPaintGreen, kPaintBlue, kPaintRed};
        QTest::newRow("1*1") << QStringList{u"cropRatio_1x1"_s} << QSize(100, 100) << upright;
        QTest::newRow("4*3") << QStringList{u"cropRatio_4x3"_s} << QSize(133, 100) << upright;
        QTest::newRow("3*4") << QStringList{u"cropRatio_3x4"_s} << QSize(75, 100) << upright;
        QTest::newRow("16*9") << QStringList{u"cropRatio_16x9"_s} << QSize(178, 100) << upright;
        QTest::newRow("9*16") << QStringList{u"cropRatio_9x16"_s} << QSize(56, 100) << upright;
        QTest::newRow("Original after 1*1") << QStringList{u"cropRatio_1x1"_s, u"cropRatio_Original"_s}
                                            << QSize(200, 100) << upright;
        QTest::newRow("Free keeps the frame") << QStringList{u"cropRatio_1x1"_s, u"cropRatio_Free"_s}
                                              << QSize(100, 100) << upright;
        QTest::newRow("Original of the turned picture") << QStringList{u"cropRotate"_s, u"cropRatio_Original"_s}
                                                        << QSize(100, 200)
                                                        << QList<QColor>{kPaintGreen, kPaintYellow, kPaintRed, kPaintBlue};
        QTest::newRow("16*9 turned becomes 9*16") << QStringList{u"cropRatio_16x9"_s, u"cropRotate"_s}
                                                  << QSize(100, 178) << QList<QColor>{kPaintGreen, kPaintYellow, kPaintRed, kPaintBlue};
        QTest::newRow("reset") << QStringList{u"cropRotate"_s, u"cropFlipVertical"_s, u"cropRatio_4x3"_s,
                                              u"tilt:12"_s, u"cropReset"_s}
                               << QSize(200, 100) << upright;
    }
    void cropAndRotate()
    {
        QFETCH(QStringList, steps);
        QFETCH(QSize, size);
        QFETCH(QList<QColor>, colours);
        EditorWorld w(quarters(QSize(200, 100)));
        QVERIFY(w.loaded());
        w.crop(steps);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!w.editor->cropTool());
        const QImage out = w.finish();
        QCOMPARE(out.size(), size);
        const QList<QColor> seen = quarterColours(out);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(seen[i], colours[i]), qPrintable(u"quarter %1 is %2"_s.arg(i).arg(seen[i].name())));
    }

    // A tilt turns the picture clockwise about its centre and enlarges it so that no corner
    // of the frame is left empty.
    void tilt()
    {
        QImage halves(200, 100, QImage::Format_RGB32);
        QPainter p(&halves);
        p.fillRect(0, 0, 100, 100, kPaintRed);
        p.fillRect(100, 0, 100, 100, kPaintBlue);
        p.end();
        EditorWorld w(halves);
        QVERIFY(w.loaded());
        w.crop({u"tilt:20"_s});
        const QImage out = w.finish();
        QCOMPARE(out.size(), QSize(200, 100));
        // The dividing line leans to the right at the top, to the left at the bottom.
        QVERIFY(near(out.pixelColor(108, 10), kPaintRed));
        QVERIFY(near(out.pixelColor(92, 90), kPaintBlue));
        for (const QPoint corner : {QPoint(1, 1), QPoint(198, 1), QPoint(1, 98), QPoint(198, 98)})
            QVERIFY2(!near(out.pixelColor(corner), Qt::black), qPrintable(u"corner %1,%2"_s.arg(corner.x()).arg(corner.y())));
    }

    // Dragging the frame's corner: free proportions follow the pointer; fixed ones stay.
    void dragFrame_data()
    {
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QSize>("size");
        QTest::newRow("free") << u"cropRatio_Free"_s << QSize(100, 50);
        QTest::newRow("1*1") << u"cropRatio_1x1"_s << QSize(50, 50);
    }
    void dragFrame()
    {
        QFETCH(QString, ratio);
        QFETCH(QSize, size);
        EditorWorld w(quarters(QSize(200, 100)));
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorCropTool"_s);
        CropRotateTool* tool = w.editor->cropTool();
        click(tool, ratio);
        CropFrameView* view = tool->view();
        const QRectF frame = view->frameRect();
        // The bottom right corner to the frame's centre.
        const QPoint from = frame.bottomRight().toPoint() - QPoint(2, 2);
        const QPoint to = frame.center().toPoint() - QPoint(2, 2);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        click(tool, u"cropDone"_s);
        const QImage out = w.finish();
        QVERIFY2(std::abs(out.width() - size.width()) <= 3 && std::abs(out.height() - size.height()) <= 3,
                 qPrintable(u"%1x%2"_s.arg(out.width()).arg(out.height())));
    }

    // The frame by keys: Shift with the arrows resizes it from its bottom right corner, the
    // arrows move it up to the picture's edge; the saved picture is what the frame holds.
    void keysMoveAndResizeTheFrame()
    {
        EditorWorld w(quarters(QSize(200, 100)));
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorCropTool"_s);
        CropRotateTool* tool = w.editor->cropTool();
        click(tool, u"cropRatio_Free"_s);
        CropFrameView* view = tool->view();
        QCOMPARE(view->focusPolicy(), Qt::StrongFocus);
        view->setFocus(Qt::TabFocusReason);
        const QRectF box = view->boxRect();
        const int step = CropFrameView::kKeyStep;
        const int steps = int(std::ceil(box.width() * 0.6 / step));
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        QRectF frame = view->frameRect();
        QVERIFY(std::abs(frame.left() - box.left()) < 0.5);
        QVERIFY(std::abs(frame.width() - (box.width() - steps * step)) < 0.5);
        QVERIFY(std::abs(frame.height() - box.height()) < 0.5);
        // Down has no room; Right moves it to the right edge and no further.
        QTest::keyClick(view, Qt::Key_Down);
        for (int i = 0; i < steps + 3; ++i)
            QTest::keyClick(view, Qt::Key_Right);
        frame = view->frameRect();
        QVERIFY(std::abs(frame.right() - box.right()) < 0.5);
        QVERIFY(std::abs(frame.top() - box.top()) < 0.5);
        click(tool, u"cropDone"_s);
        const QImage out = w.finish();
        const int width = int(std::lround(200 * frame.width() / box.width()));
        QVERIFY2(std::abs(out.width() - width) <= 2 && std::abs(out.height() - 100) <= 2,
                 qPrintable(u"%1x%2, not %3x100"_s.arg(out.width()).arg(out.height()).arg(width)));
        // Only the right half is left: green above yellow.
        QVERIFY(near(out.pixelColor(2, out.height() / 4), kPaintGreen));
        QVERIFY(near(out.pixelColor(2, 3 * out.height() / 4), kPaintYellow));
    }

    // In fixed proportions Shift with the arrows keeps them.
    void keysResizeInProportion()
    {
        EditorWorld w(quarters(QSize(200, 100)));
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorCropTool"_s);
        CropRotateTool* tool = w.editor->cropTool();
        click(tool, u"cropRatio_1x1"_s);
        CropFrameView* view = tool->view();
        view->setFocus(Qt::TabFocusReason);
        const QRectF before = view->frameRect();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
        const QRectF after = view->frameRect();
        QCOMPARE(after.topLeft(), before.topLeft());
        QVERIFY(std::abs(after.width() - after.height()) < 0.5);
        QVERIFY(std::abs(after.width() - (before.width() - 4 * CropFrameView::kKeyStep)) < 0.5);
        click(tool, u"cropDone"_s);
        const QImage out = w.finish();
        QVERIFY(std::abs(out.width() - out.height()) <= 1);
        QVERIFY2(out.width() < 95, qPrintable(QString::number(out.width())));
    }

    // The saved picture is drawn from the picture as loaded and fits 4096 × 4096.
    void largePicture()
    {
        QImage big(6000, 3000, QImage::Format_RGB32);
        big.fill(kPaintGreen);
        EditorWorld w(big, "JPEG");
        QVERIFY(w.loaded());
        QVERIFY(w.editor->preview()->picture().width() <= ImageEditor::kDisplaySide);
        QCOMPARE(w.finish().size(), QSize(4096, 2048));
        // Finishing again hands out another picture; the editor stays as it is.
        QCOMPARE(w.finish().size(), QSize(4096, 2048));
        QCOMPARE(w.edited->size(), 2);
    }

    void busyTexts()
    {
        // Large enough that the worker is still busy when the checks run.
        EditorWorld w(quarters(QSize(3000, 2000)));
        QCOMPARE(w.editor->busyVeil()->text(), u"正在加载…"_s);
        QVERIFY(w.loaded());
        QVERIFY(!w.editor->busyVeil()->isVisible());
        // Until the worker is back (a click would let it finish before the check).
        spawn(w.editor.get(), w.editor->finish());
        QVERIFY(w.editor->isSaving());
        QCOMPARE(w.editor->busyVeil()->text(), u"正在保存…"_s);
        QVERIFY(w.editor->busyVeil()->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return w.edited->size() == 1; }, 10000));
        QVERIFY(!w.editor->busyVeil()->isVisible());
    }

    // A cancelled crop changes nothing; a confirmed one is one step over the picture.
    void cropCancelled()
    {
        EditorWorld w(quarters(QSize(200, 100)));
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorCropTool"_s);
        click(w.editor->cropTool(), u"cropRotate"_s);
        click(w.editor->cropTool(), u"cropCancel"_s);
        QVERIFY(!w.editor->cropTool());
        QVERIFY(!w.editor->history().hasChanges());
        w.crop({u"cropRotate"_s});
        QCOMPARE(w.editor->history().stepCount(), 1);
        QVERIFY(w.editor->history().hasChanges());
        QCOMPARE(w.editor->preview()->picture().size(), QSize(100, 200));
    }

    void history()
    {
        EditHistory h;
        auto turned = [](int turns) {
            EditState s;
            s.cropRotate.quarterTurns = turns % 4;
            s.cropRotate.tilt = turns % 90 - 45;
            return s;
        };
        for (int i = 1; i <= EditHistory::kMaxSteps + 5; ++i)
            h.push(turned(i));
        QCOMPARE(h.stepCount(), EditHistory::kMaxSteps);
        QCOMPARE(h.current(), turned(EditHistory::kMaxSteps + 5));
        int undone = 0;
        while (h.canUndo()) {
            h.undo();
            ++undone;
        }
        QCOMPARE(undone, EditHistory::kMaxSteps);
        // The oldest steps are folded into where the history now starts.
        QCOMPARE(h.current(), turned(5));
        h.redo();
        h.redo();
        h.push(turned(3));
        QVERIFY(!h.canRedo());
        QCOMPARE(h.stepCount(), 3);
        h.undo();
        QCOMPARE(h.current(), turned(7));
    }

    // The accent colours the accent only; bars, fields and texts stay with the neutral scheme.
    void colorsFollowTheAccent()
    {
        const EditorColors gold = editorColors(buildAppTheme(QColor::fromRgba(0xFFD9A302)).scheme);
        const EditorColors indigo = editorColors(buildAppTheme(QColor::fromRgba(0xFF1565C0)).scheme);
        QCOMPARE(gold.bar, indigo.bar);
        QCOMPARE(gold.field, indigo.field);
        QCOMPARE(gold.fieldBorder, indigo.fieldBorder);
        QCOMPARE(gold.hint, indigo.hint);
        QCOMPARE(gold.iconButtonFg, indigo.iconButtonFg);
        QCOMPARE(gold.onBar, indigo.onBar);
        QVERIFY(gold.accent != indigo.accent);
        QCOMPARE(gold.canvas, canvasSurface(buildAppTheme(QColor::fromRgba(0xFFD9A302)).scheme));
    }

    void colorFallbacks()
    {
        ColorScheme s;
        s.primary = QColor(1, 1, 1);
        s.surface = QColor(2, 2, 2);
        s.onSurface = QColor(3, 3, 3);
        s.onBackground = QColor(4, 4, 4);
        s.secondary = QColor(5, 5, 5);
        const EditorColors c = editorColors(s);
        QCOMPARE(c.bar, s.surface);
        QCOMPARE(c.field, s.surface);
        QCOMPARE(c.fieldBorder, s.onBackground);
        QCOMPARE(c.hint, s.onSurface);
        QCOMPARE(c.iconButtonBg, s.secondary);
        QCOMPARE(c.iconButtonFg, s.onSurface);
    }
};

VARDELO_TEST_MAIN(PhotoEditorTest)
#include "photo_editor_test.moc"
