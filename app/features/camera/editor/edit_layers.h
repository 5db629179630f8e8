#pragma once
// What the paint and text tools add to a picture. Layers are kept in picture units: the loaded
// picture's pixels divided by its longer side, so a layer lands at the same place and the same
// size relative to the picture whatever copy (shown or saved) it is drawn on. Stroke widths and
// font sizes are thousandths of the picture's longer side: width 10 is 1 % of it.
#include "app_export.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>

class QImage;
class QPainter;
class QTransform;

// The paint tool's modes, in the order it offers them.
enum class PaintMode { MoveZoom, Free, Arrow, Line, Rectangle, Circle, Dashed, DashDot, Hexagon, Polygon, Pixelate, Blur, Eraser };
APP_EXPORT const QList<PaintMode>& paintModes();
APP_EXPORT QString paintModeLabel(PaintMode mode);
// Where an arrow carries its head.
enum class ArrowHeads { Start, End, Both };
APP_EXPORT const QList<ArrowHeads>& arrowHeadChoices();
APP_EXPORT QString arrowHeadsLabel(ArrowHeads heads);

struct APP_EXPORT PaintStroke {
    PaintMode mode = PaintMode::Free;
    ArrowHeads heads = ArrowHeads::End;
    // Free lines, pixelate, blur and the eraser: every point; polygons: the corners; the other
    // shapes: where the drag began and ended.
    QList<QPointF> points;
    QColor color = QColor::fromRgba(0xFFFF0000);
    double width = 10;
    double opacity = 1;
    bool fill = false;

    friend bool operator==(const PaintStroke&, const PaintStroke&) = default;
};

// A placed text: centred on `centre`, turned by `rotation` degrees and enlarged by `scale`.
struct APP_EXPORT TextLayer {
    static constexpr double kDefaultSize = 48;

    QString text;
    QPointF centre;
    double size = kDefaultSize; // font size, thousandths of the longer side
    QColor color = QColor::fromRgba(0xFFFF0000);
    Qt::Alignment align = Qt::AlignHCenter;
    bool background = false; // a box in the colour under the text, the text in white or black
    double rotation = 0;
    double scale = 1;

    friend bool operator==(const TextLayer&, const TextLayer&) = default;
};

// The outline a stroke is drawn along, in picture units.
APP_EXPORT QPainterPath strokeOutline(const PaintStroke& stroke);
// Draws the strokes onto `out`, whose painter maps picture units by `toOut`: shapes in their
// colour and opacity, pixelate and blur as the picture beneath made coarse or soft inside the
// brushed area, the eraser taking away what earlier strokes left where it passes.
APP_EXPORT void drawStrokes(QImage& out, const QList<PaintStroke>& strokes, const QTransform& toOut);
// A text's box around its centre, in picture units before turning and scaling.
APP_EXPORT QRectF textBox(const TextLayer& layer);
// Maps the text's own box (textBox) into picture units.
APP_EXPORT QTransform textPlacement(const TextLayer& layer);
APP_EXPORT void drawText(QPainter& p, const TextLayer& layer, const QTransform& toOut);
