#pragma once
// The app's own icon, drawn in code so that every size comes from one drawing: a mine
// headframe with its winding wheel over a low dispatch building, a distant ridge against a dark
// sky, a red signal light on the wheel and two green lights on the roof. Every length is a
// fraction of the canvas, so a small icon is the large one scaled.
#include "app_export.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>

class QColor;
class QPainter;

class APP_EXPORT AppIconPainter {
public:
    // A canvas of `size` (the icon is square, but a canvas need not be).
    explicit AppIconPainter(const QSizeF& size);

    // Paints over the painter's canvas from its origin; the corners outside the rounded
    // background stay as they were.
    void paint(QPainter& painter) const;

    // The icon on a transparent image of `edge` × `edge` pixels.
    static QImage image(int edge);

private:
    void drawBackground(QPainter& p) const;
    void drawDistantRidge(QPainter& p) const;
    void drawHeadframe(QPainter& p) const;
    void drawHeadframeWheel(QPainter& p) const;
    void drawDispatchBuilding(QPainter& p) const;
    void drawSignalLights(QPainter& p) const;
    // A beam with round ends and a lighter stripe on its right side.
    static void drawSteelBeam(QPainter& p, const QColor& color, QPointF from, QPointF to, qreal width);
    void drawSteelBeamH(QPainter& p, qreal y, qreal left, qreal right) const;

    qreal m_w;
    qreal m_h;
    qreal m_cx;
    qreal m_cy;
    qreal m_top;  // the headframe's top and the wheel's axle
    qreal m_feet; // the headframe's feet, which are the building's roof line
};
