#pragma once
// The camera section's icon: a camera whose body and lens show eight coloured stripes, on a
// pale rounded tile. Drawn on a 1024-unit design square.
#include "app_export.h"

#include <QPainterPath>
#include <QWidget>

class QPainter;

class APP_EXPORT AppIcon {
public:
    AppIcon() = delete;
    static constexpr qreal kDesignSize = 1024;
    // Draws the camera on a painter already scaled to the design square.
    static void paintCamera(QPainter& painter);
    // The body with its top hump, as one filled outline.
    static QPainterPath silhouette();
    // The tile: the rounded square and the camera, scaled to `edge` pixels.
    static void paintTile(QPainter& painter, qreal edge);

private:
    static void stripes(QPainter& painter);
};

// The icon tile, `size` by `size` logical pixels.
class APP_EXPORT AppIconTile : public QWidget {
    Q_OBJECT
public:
    explicit AppIconTile(int size = 104, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_size;
};
