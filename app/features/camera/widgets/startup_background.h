#pragma once
// The painted landscape behind the capture page's starting view: sky, sun, clouds, three
// mountain ridges and a meadow. The ridges are the same on every run.
#include "app_export.h"

#include <QPainterPath>
#include <QWidget>

class QPainter;

class APP_EXPORT StartupBackgroundPainter {
public:
    StartupBackgroundPainter() = delete;
    static void paint(QPainter& painter, const QSizeF& size);

private:
    // A ridge's outline from its seed: peaks and saddles along `baseLine`, closed along the
    // bottom edge. Depends only on the width and the seed besides the base line and amplitude.
    static QPainterPath ridge(qreal baseLine, qreal amplitude, int seed, qreal width, qreal height);
    static void cloud(QPainter& painter, const QPointF& centre, qreal size, qreal alpha);
};

class APP_EXPORT StartupBackground : public QWidget {
    Q_OBJECT
public:
    explicit StartupBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
