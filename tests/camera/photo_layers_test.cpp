// The photo editor's paint and text layers: every shape drawn on a small white picture and
// read back at a few pixels, the eraser, pixelate and blur, the paint and text screens driven
// by the mouse and keys, undo and redo over every kind of step, and the saved picture's
// geometry at two window sizes.
#include "camera/editor_helpers.h"
#include "features/camera/editor/edit_canvas.h"
#include "features/camera/editor/edit_document.h"
#include "features/camera/editor/editor_widgets.h"
#include "features/camera/editor/image_editor.h"
#include "features/camera/editor/paint_tool.h"
#include "features/camera/editor/text_tool.h"
#include "support/test_main.h"

#include <QPainter>
#include <QSlider>
#include <QTest>

using namespace Qt::StringLiterals;

namespace photolayers {

using editortest::click;
using editortest::EditorWorld;
using editortest::near;

const QColor kRed = QColor::fromRgba(0xFFFF0000);

QImage white(int side = 100)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A stroke in the pixels of a 100 × 100 picture (picture units are pixels / 100).
PaintStroke stroke(PaintMode mode, QList<QPointF> pixels, double width = 40)
{
    PaintStroke s;
    s.mode = mode;
    for (QPointF& p : pixels)
        p /= 100;
    s.points = pixels;
    s.width = width;
    return s;
}

QImage drawn(const QList<PaintStroke>& strokes, const QImage& picture = white())
{
    EditState state;
    state.strokes = strokes;
    return renderEdited(picture, state);
}

bool isRed(const QImage& image, QPoint at) { return near(image.pixelColor(at), kRed); }

// The screen point of a picture-unit point on the canvas.
QPoint onScreen(EditCanvas* canvas, QPointF units) { return canvas->toScreen().map(units).toPoint(); }

void dragOn(EditCanvas* canvas, QPointF from, QPointF to)
{
    QTest::mousePress(canvas, Qt::LeftButton, {}, onScreen(canvas, from));
    QTest::mouseMove(canvas, onScreen(canvas, (from + to) / 2));
    QTest::mouseMove(canvas, onScreen(canvas, to));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, onScreen(canvas, to));
}

// How many red pixels the column at x crosses.
int redRun(const QImage& image, int x)
{
    int run = 0;
    for (int y = 0; y < image.height(); ++y)
        run += isRed(image, QPoint(x, y));
    return run;
}

void savePng(QWidget* widget, const QString& name)
{
    widget->grab().save(testsupport::outputDir() + u"/photo_layers_"_s + name + u".png"_s);
}

} // namespace photolayers

using namespace photolayers;

using Points = QList<QPoint>;
Q_DECLARE_METATYPE(PaintStroke)
Q_DECLARE_METATYPE(PaintMode)

class PhotoLayersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each mode on a white 100 × 100 picture, width 40 (4 pixels): where it is red and where
    // the picture is left white.
    void shapes_data()
    {
        QTest::addColumn<PaintStroke>("shape");
        QTest::addColumn<Points>("red");
        QTest::addColumn<Points>("clear");
        const QList<QPointF> across{{10, 50}, {90, 50}};
        const QList<QPointF> box{{20, 20}, {80, 80}};
        QTest::newRow("free line") << stroke(PaintMode::Free, {{10, 50}, {40, 50}, {90, 50}}) << Points{{50, 50}, {85, 51}}
                                   << Points{{50, 56}, {5, 50}};
        QTest::newRow("line") << stroke(PaintMode::Line, across) << Points{{50, 50}, {12, 49}} << Points{{50, 55}, {95, 50}};
        QTest::newRow("rectangle outline") << stroke(PaintMode::Rectangle, box) << Points{{20, 50}, {50, 80}, {21, 21}}
                                           << Points{{50, 50}, {10, 10}};
        PaintStroke filledBox = stroke(PaintMode::Rectangle, box);
        filledBox.fill = true;
        QTest::newRow("rectangle filled") << filledBox << Points{{50, 50}, {21, 21}} << Points{{10, 10}, {90, 50}};
        QTest::newRow("circle outline") << stroke(PaintMode::Circle, box) << Points{{50, 20}, {80, 50}}
                                        << Points{{50, 50}, {22, 22}};
        PaintStroke disc = stroke(PaintMode::Circle, box);
        disc.fill = true;
        QTest::newRow("circle filled") << disc << Points{{50, 50}, {50, 25}} << Points{{22, 22}, {78, 78}};
        // The barbs run back 16 pixels from the tip at 28° to the shaft.
        PaintStroke end = stroke(PaintMode::Arrow, across);
        QTest::newRow("arrow, head at the end") << end << Points{{82, 46}, {82, 54}} << Points{{18, 45}, {18, 55}};
        PaintStroke start = end;
        start.heads = ArrowHeads::Start;
        QTest::newRow("arrow, head at the start") << start << Points{{18, 46}, {18, 54}} << Points{{82, 45}, {82, 55}};
        PaintStroke both = end;
        both.heads = ArrowHeads::Both;
        QTest::newRow("arrow, both heads") << both << Points{{18, 46}, {82, 54}} << Points{{50, 45}};
        // Dashes 12 pixels, gaps 10.
        QTest::newRow("dashed") << stroke(PaintMode::Dashed, {{0, 50}, {100, 50}}) << Points{{6, 50}, {28, 50}}
                                << Points{{17, 50}, {39, 50}};
        // Dash 16, gap 8, dot 2.4, gap 8, dash.
        QTest::newRow("dash-dot") << stroke(PaintMode::DashDot, {{0, 50}, {100, 50}}) << Points{{8, 50}, {25, 50}, {40, 50}}
                                  << Points{{20, 50}, {30, 50}};
        // Corners at 0°, 60° … on the box's ellipse: flat top and bottom, points left and right.
        QTest::newRow("hexagon") << stroke(PaintMode::Hexagon, box) << Points{{50, 24}, {50, 76}, {80, 50}, {20, 50}}
                                 << Points{{50, 50}, {22, 22}, {78, 78}};
        PaintStroke triangle = stroke(PaintMode::Polygon, {{20, 80}, {50, 20}, {80, 80}});
        triangle.fill = true;
        QTest::newRow("polygon filled") << triangle << Points{{50, 60}, {50, 80}} << Points{{25, 25}, {75, 25}};
    }
    void shapes()
    {
        QFETCH(PaintStroke, shape);
        QFETCH(Points, red);
        QFETCH(Points, clear);
        const QImage out = drawn({shape});
        for (const QPoint at : red)
            QVERIFY2(isRed(out, at), qPrintable(u"%1,%2 is %3"_s.arg(at.x()).arg(at.y()).arg(out.pixelColor(at).name())));
        for (const QPoint at : clear)
            QVERIFY2(out.pixelColor(at) == QColor(Qt::white),
                     qPrintable(u"%1,%2 is %3"_s.arg(at.x()).arg(at.y()).arg(out.pixelColor(at).name())));
    }

    // The eraser takes the stroke away where it passes and leaves the picture as it was.
    void eraser()
    {
        QImage green = white();
        green.fill(QColor(30, 200, 40));
        const QImage out = drawn({stroke(PaintMode::Line, {{10, 50}, {90, 50}}), stroke(PaintMode::Eraser, {{50, 10}, {50, 90}}, 200)},
                                 green);
        QCOMPARE(out.pixelColor(50, 50), QColor(30, 200, 40));
        QVERIFY(isRed(out, {20, 50}));
        QVERIFY(isRed(out, {80, 50}));
        // A stroke drawn after the eraser is not taken away.
        const QImage later = drawn({stroke(PaintMode::Eraser, {{50, 10}, {50, 90}}, 200), stroke(PaintMode::Line, {{10, 50}, {90, 50}})},
                                   green);
        QVERIFY(isRed(later, {50, 50}));
    }

    // Pixelate and blur turn fine stripes grey inside the brushed band and nowhere else.
    void obscure_data()
    {
        QTest::addColumn<PaintMode>("mode");
        QTest::newRow("pixelate") << PaintMode::Pixelate;
        QTest::newRow("blur") << PaintMode::Blur;
    }
    void obscure()
    {
        QFETCH(PaintMode, mode);
        QImage stripes(100, 100, QImage::Format_RGB32);
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 100; ++y)
                stripes.setPixelColor(x, y, x % 2 ? Qt::black : Qt::white);
        // A band 20 pixels high across the middle.
        const QImage out = drawn({stroke(mode, {{20, 50}, {80, 50}}, 200)}, stripes);
        for (const int x : {40, 41, 50, 51}) {
            const int grey = out.pixelColor(x, 50).red();
            QVERIFY2(grey > 60 && grey < 200, qPrintable(u"%1,50 is %2"_s.arg(x).arg(grey)));
        }
        for (int y : {0, 30, 70, 99})
            for (int x = 0; x < 100; ++x)
                QCOMPARE(out.pixel(x, y), stripes.pixel(x, y));
        for (int y = 0; y < 100; ++y)
            QCOMPARE(out.pixel(5, y), stripes.pixel(5, y));
    }

    // On a large picture the paint screen draws pixelate and blur on a worker, keeping the
    // picture it showed until the new one is back.
    void largeBlurOnWorker()
    {
        EditorWorld w(white(1200));
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorPaintTool"_s);
        PaintTool* tool = w.editor->paintTool();
        click(tool, u"paintMore"_s);
        QTest::mouseClick(w.editor->window()->findChild<QAbstractButton*>(u"paintMode_11_more"_s), Qt::LeftButton);
        QCOMPARE(tool->mode(), PaintMode::Blur);
        dragOn(tool->canvas(), {0.2, 0.5}, {0.8, 0.5});
        QCOMPARE(w.editor->history().current().strokes.value(0).mode, PaintMode::Blur);
        QVERIFY(tool->canvas()->isRendering());
        QVERIFY(QTest::qWaitFor([&] { return !tool->canvas()->isRendering(); }, 10000));
    }

    // Colour, width and opacity set in the paint screen apply to the next stroke drawn.
    void settingsApplyToTheNextStroke()
    {
        EditorWorld w(white(600));
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorPaintTool"_s);
        PaintTool* tool = w.editor->paintTool();
        QVERIFY(tool);
        QCOMPARE(tool->mode(), PaintMode::Free);
        QCOMPARE(tool->brush().color, kRed);
        QCOMPARE(tool->brush().width, 10.0);
        QCOMPARE(tool->brush().opacity, 1.0);
        dragOn(tool->canvas(), {0.1, 0.3}, {0.9, 0.3});

        click(tool, u"paintColor"_s);
        auto* blue = w.editor->window()->findChild<QAbstractButton*>(u"editorColor_2196f3"_s);
        QVERIFY(blue);
        QTest::mouseClick(blue, Qt::LeftButton);
        tool->openOpacitySheet();
        auto* opacity = w.editor->window()->findChild<QSlider*>(u"paintOpacitySlider"_s);
        QVERIFY(opacity);
        opacity->setValue(50);
        tool->openWidthSheet();
        auto* width = w.editor->window()->findChild<QSlider*>(u"paintWidthSlider"_s);
        QVERIFY(width);
        width->setValue(40);
        click(tool, u"paintMode_3"_s); // 直线
        dragOn(tool->canvas(), {0.1, 0.7}, {0.9, 0.7});

        const QList<PaintStroke>& strokes = w.editor->history().current().strokes;
        QCOMPARE(strokes.size(), 2);
        QCOMPARE(strokes[0].color, kRed);
        QCOMPARE(strokes[0].width, 10.0);
        QCOMPARE(strokes[1].mode, PaintMode::Line);
        QCOMPARE(strokes[1].color, QColor::fromRgba(0xFF2196F3));
        QCOMPARE(strokes[1].opacity, 0.5);
        QCOMPARE(strokes[1].width, 40.0);
        click(tool, u"paintDone"_s);
        const QImage out = w.finish();
        QVERIFY(isRed(out, {300, 180}));
        // Half of the blue over white.
        const QColor half = out.pixelColor(300, 420);
        QVERIFY2(near(half, QColor(144, 202, 249)), qPrintable(half.name()));
    }

    // Picture of the paint screen with its mode strip, and of the width sheet.
    void paintScreenPictures()
    {
        EditorWorld w(white(300));
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorPaintTool"_s);
        PaintTool* tool = w.editor->paintTool();
        dragOn(tool->canvas(), {0.1, 0.2}, {0.9, 0.5});
        click(tool, u"paintMode_2"_s);
        dragOn(tool->canvas(), {0.2, 0.8}, {0.8, 0.6});
        savePng(w.editor.get(), u"paint"_s);
        tool->openWidthSheet();
        QTRY_VERIFY(w.editor->window()->findChild<QSlider*>(u"paintWidthSlider"_s)
                    && w.editor->window()->findChild<QSlider*>(u"paintWidthSlider"_s)->isVisible());
        QCoreApplication::processEvents(); // laid out as it will be drawn
        savePng(w.editor->window(), u"paint_width"_s);
    }

    // The labels, in order, each a control's accessible name.
    void labels()
    {
        EditorWorld w(white());
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorPaintTool"_s);
        PaintTool* tool = w.editor->paintTool();
        QStringList modes;
        for (int i = 0; i < 13; ++i)
            modes << tool->findChild<QAbstractButton*>(u"paintMode_%1"_s.arg(i))->accessibleName();
        QCOMPARE(modes, (QStringList{u"缩放"_s, u"自由线"_s, u"箭头"_s, u"直线"_s, u"矩形"_s, u"圆形"_s, u"虚线"_s,
                                     u"点划线"_s, u"六边形"_s, u"多边形"_s, u"马赛克"_s, u"模糊"_s, u"橡皮"_s}));
        QStringList heads;
        for (int i = 0; i < 3; ++i)
            heads << tool->findChild<QAbstractButton*>(u"paintHeads_%1"_s.arg(i))->accessibleName();
        QCOMPARE(heads, (QStringList{u"起点箭头"_s, u"终点箭头"_s, u"双头箭头"_s}));
        QStringList settings;
        for (const char* name : {"paintWidth", "paintFill", "paintOpacity", "paintColor", "paintCancel", "paintUndo",
                                 "paintRedo", "paintDone", "paintMore"})
            settings << tool->findChild<QAbstractButton*>(QString::fromLatin1(name))->accessibleName();
        QCOMPARE(settings, (QStringList{u"线宽"_s, u"填充"_s, u"不透明度"_s, u"颜色"_s, u"取消"_s, u"撤销"_s, u"重做"_s,
                                        u"完成"_s, u"更多"_s}));
        click(tool, u"paintDone"_s);
        click(w.editor.get(), u"editorTextTool"_s);
        TextTool* text = w.editor->textTool();
        QVERIFY(text);
        QCOMPARE(text->input()->placeholderText(), u"输入文字"_s);
        QStringList textLabels;
        for (const char* name : {"textAlign", "textSize", "textBackground", "textLayerRemove", "textLayerEdit", "textLayerTurn"})
            textLabels << text->findChild<QAbstractButton*>(QString::fromLatin1(name))->text();
        QCOMPARE(textLabels, (QStringList{u"对齐"_s, u"字号"_s, u"背景"_s, u"删除"_s, u"编辑"_s, u"旋转缩放"_s}));
        QCOMPARE(text->findChild<QAbstractButton*>(u"textAlign"_s)->accessibleName(), u"对齐 居中"_s);
    }

    // The arrow's head choice shows only with the arrow, and reaches the stroke.
    void arrowHeads()
    {
        EditorWorld w(white(200));
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorPaintTool"_s);
        PaintTool* tool = w.editor->paintTool();
        QVERIFY(!tool->findChild<QAbstractButton*>(u"paintHeads_2"_s)->isVisible());
        click(tool, u"paintMode_2"_s);
        click(tool, u"paintHeads_2"_s);
        dragOn(tool->canvas(), {0.2, 0.5}, {0.8, 0.5});
        QCOMPARE(w.editor->history().current().strokes.value(0).heads, ArrowHeads::Both);
    }

    // Polygon corners by clicks; a double click closes it.
    void polygonByClicks()
    {
        EditorWorld w(white(200));
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorPaintTool"_s);
        PaintTool* tool = w.editor->paintTool();
        tool->setMode(PaintMode::Polygon);
        EditCanvas* canvas = tool->canvas();
        for (const QPointF corner : {QPointF(0.2, 0.2), QPointF(0.8, 0.2)})
            QTest::mouseClick(canvas, Qt::LeftButton, {}, onScreen(canvas, corner));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, onScreen(canvas, {0.5, 0.8}));
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, onScreen(canvas, {0.5, 0.8}));
        const QList<PaintStroke>& strokes = w.editor->history().current().strokes;
        QCOMPARE(strokes.size(), 1);
        QCOMPARE(strokes[0].mode, PaintMode::Polygon);
        QCOMPARE(strokes[0].points.size(), 3);
    }

    // In a narrow window the modes that do not fit are under "更多".
    void moreHoldsTheRest()
    {
        EditorWorld w(white());
        w.editor->resize(480, 640);
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorPaintTool"_s);
        PaintTool* tool = w.editor->paintTool();
        auto* eraser = tool->findChild<QAbstractButton*>(u"paintMode_12"_s);
        QVERIFY(!eraser->isVisible());
        click(tool, u"paintMore"_s);
        auto* hidden = w.editor->window()->findChild<QAbstractButton*>(u"paintMode_12_more"_s);
        QVERIFY(hidden);
        QTest::mouseClick(hidden, Qt::LeftButton);
        QCOMPARE(tool->mode(), PaintMode::Eraser);
        QVERIFY(tool->findChild<QAbstractButton*>(u"paintMore"_s)->isChecked());
        w.editor->resize(1400, 700);
        QVERIFY(QTest::qWaitFor([&] { return eraser->isVisible(); }, 2000));
        QVERIFY(!tool->findChild<QAbstractButton*>(u"paintMore"_s)->isVisible());
    }

    // A text typed in Chinese is placed in the middle, selected, moved, restyled, removed.
    void textLayers()
    {
        EditorWorld w(white(400));
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorTextTool"_s);
        TextTool* tool = w.editor->textTool();
        tool->input()->insertPlainText(u"你好，矿区调度"_s);
        QTest::keyClick(tool->input(), Qt::Key_Return);
        QCOMPARE(w.editor->history().current().texts.size(), 1);
        const TextLayer placed = w.editor->history().current().texts[0];
        QCOMPARE(placed.text, u"你好，矿区调度"_s);
        QVERIFY(std::abs(placed.centre.x() - 0.5) < 0.01 && std::abs(placed.centre.y() - 0.5) < 0.01);
        QVERIFY(tool->input()->toPlainText().isEmpty());
        QCOMPARE(tool->selected(), 0);
        click(tool, u"textBackground"_s);
        QVERIFY(w.editor->history().current().texts[0].background);
        savePng(w.editor.get(), u"text"_s);

        // Moved by a drag from inside it.
        dragOn(tool->canvas(), placed.centre, placed.centre + QPointF(0.1, 0.2));
        const QPointF moved = w.editor->history().current().texts[0].centre;
        QVERIFY2(std::abs(moved.x() - 0.6) < 0.01 && std::abs(moved.y() - 0.7) < 0.01,
                 qPrintable(u"%1,%2"_s.arg(moved.x()).arg(moved.y())));

        // Turned a quarter and doubled about its centre.
        click(tool, u"textLayerTurn"_s);
        dragOn(tool->canvas(), moved + QPointF(0.1, 0), moved + QPointF(0, 0.2));
        const TextLayer turned = w.editor->history().current().texts[0];
        QVERIFY2(std::abs(turned.rotation - 90) < 1, qPrintable(QString::number(turned.rotation)));
        QVERIFY2(std::abs(turned.scale - 2) < 0.05, qPrintable(QString::number(turned.scale)));

        // Edited in the box.
        click(tool, u"textLayerEdit"_s);
        QCOMPARE(tool->input()->toPlainText(), u"你好，矿区调度"_s);
        tool->input()->setPlainText(u"注意安全"_s);
        QTest::keyClick(tool->input(), Qt::Key_Return);
        QCOMPARE(w.editor->history().current().texts[0].text, u"注意安全"_s);
        QCOMPARE(w.editor->history().current().texts.size(), 1);

        // Removed with Delete; undo brings it back.
        w.editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.editor.get()));
        tool->canvas()->setFocus();
        QTest::keyClick(tool->canvas(), Qt::Key_Delete);
        QVERIFY(w.editor->history().current().texts.isEmpty());
        click(tool, u"textUndo"_s);
        QCOMPARE(w.editor->history().current().texts.value(0).text, u"注意安全"_s);
        QCOMPARE(w.editor->history().current().texts.value(0).rotation, turned.rotation);

        // The saved picture carries it: ink around the middle of where it was moved.
        click(tool, u"textDone"_s);
        QVERIFY(!w.editor->textTool());
        const QImage out = w.finish();
        int inked = 0;
        for (int y = 200; y < 360; ++y)
            inked += isRed(out, QPoint(240, y));
        QVERIFY2(inked > 10, qPrintable(QString::number(inked)));
    }

    // Crop, a stroke and a text: undone in reverse order, redone, and undo-redo-undo shows
    // the same picture.
    void undoRedoAcrossTools()
    {
        EditorWorld w(white(200));
        QVERIFY(w.loaded());
        w.crop({u"cropRotate"_s, u"cropRatio_1x1"_s});
        click(w.editor.get(), u"editorPaintTool"_s);
        dragOn(w.editor->paintTool()->canvas(), {0.2, 0.5}, {0.8, 0.5});
        click(w.editor->paintTool(), u"paintDone"_s);
        click(w.editor.get(), u"editorTextTool"_s);
        w.editor->textTool()->input()->insertPlainText(u"班组"_s);
        click(w.editor->textTool(), u"textDone"_s);
        const EditHistory& h = w.editor->history();
        QCOMPARE(h.stepCount(), 3);
        const QImage all = w.editor->preview()->picture();

        w.editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.editor.get()));
        click(w.editor.get(), u"editorUndo"_s);
        QVERIFY(h.current().texts.isEmpty());
        QCOMPARE(h.current().strokes.size(), 1);
        const QImage withoutText = w.editor->preview()->picture();
        QVERIFY(withoutText != all);
        QTest::keyClick(w.editor.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(h.current().strokes.isEmpty());
        QCOMPARE(h.current().cropRotate.quarterTurns, 1);
        QTest::keyClick(w.editor.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!h.hasChanges());
        QVERIFY(!w.editor->findChild<QAbstractButton*>(u"editorUndo"_s)->isEnabled());

        QTest::keyClick(w.editor.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        click(w.editor.get(), u"editorRedo"_s);
        click(w.editor.get(), u"editorRedo"_s);
        QCOMPARE(w.editor->preview()->picture(), all);
        click(w.editor.get(), u"editorUndo"_s);
        click(w.editor.get(), u"editorRedo"_s);
        click(w.editor.get(), u"editorUndo"_s);
        QCOMPARE(w.editor->preview()->picture(), withoutText);
    }

    // "取消" in a tool goes back to how it found the edit; Esc leaves it keeping the strokes.
    void cancelAndEscape()
    {
        EditorWorld w(white(200));
        QVERIFY(w.loaded());
        click(w.editor.get(), u"editorPaintTool"_s);
        dragOn(w.editor->paintTool()->canvas(), {0.2, 0.5}, {0.8, 0.5});
        QVERIFY(w.editor->history().hasChanges());
        click(w.editor->paintTool(), u"paintCancel"_s);
        QVERIFY(!w.editor->paintTool());
        QVERIFY(!w.editor->history().hasChanges());

        click(w.editor.get(), u"editorPaintTool"_s);
        dragOn(w.editor->paintTool()->canvas(), {0.2, 0.5}, {0.8, 0.5});
        QVERIFY(w.editor->handleBack());
        QVERIFY(!w.editor->paintTool());
        QCOMPARE(w.editor->history().current().strokes.size(), 1);
    }

    // The oldest of 1001 steps folds into where the history starts.
    void thousandSteps()
    {
        EditHistory h;
        EditState s;
        for (int i = 0; i <= EditHistory::kMaxSteps; ++i) {
            s.strokes << stroke(PaintMode::Free, {{double(i % 100), 0}});
            h.push(s);
        }
        QCOMPARE(h.stepCount(), EditHistory::kMaxSteps);
        while (h.canUndo())
            h.undo();
        QCOMPARE(h.current().strokes.size(), 1);
    }

    // The same stroke drawn at two window sizes lands at the same place and width in the
    // saved picture.
    void sameResultAtAnyWindowSize()
    {
        QList<QImage> outs;
        for (const QSize window : {QSize(900, 700), QSize(560, 820)}) {
            EditorWorld w(white(1000), "JPEG");
            w.editor->resize(window);
            QVERIFY(w.loaded());
            click(w.editor.get(), u"editorPaintTool"_s);
            dragOn(w.editor->paintTool()->canvas(), {0.1, 0.4}, {0.9, 0.4});
            click(w.editor->paintTool(), u"paintDone"_s);
            outs << w.finish();
        }
        QCOMPARE(outs[0].size(), QSize(1000, 1000));
        QCOMPARE(outs[1].size(), outs[0].size());
        for (const QImage& out : outs) {
            // Width 10 is 1 % of the longer side.
            const int run = redRun(out, 500);
            QVERIFY2(run >= 9 && run <= 12, qPrintable(QString::number(run)));
            QVERIFY(isRed(out, {500, 400}));
            QVERIFY(isRed(out, {110, 400}));
            QVERIFY(!isRed(out, {80, 400}));
        }
    }
};

VARDELO_TEST_MAIN(PhotoLayersTest)
#include "photo_layers_test.moc"
