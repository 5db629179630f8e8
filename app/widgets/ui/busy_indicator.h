#pragma once
// Indeterminate circular progress in gold on a surface2 track.
#include "app_export.h"

#include <QColor>
#include <QWidget>

class InterfaceTimer;

class APP_EXPORT BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int diameter = 32, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // A bare arc of `color` and `stroke` width, without the track (on dark full-screen pages).
    void setPlain(const QColor& color, qreal stroke);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_diameter;
    int m_angle = 0;
    QColor m_plainColor; // invalid: gold on the track
    qreal m_plainStroke = 0;
    InterfaceTimer* m_timer;
};

// A pane with an indicator (named `objectName`) in its centre: a page's body while it loads.
APP_EXPORT QWidget* centredBusyPane(const QString& objectName, QWidget* parent = nullptr);
