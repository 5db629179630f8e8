#pragma once
// Indeterminate circular progress in gold on a surface2 track.
#include "app_export.h"

#include <QWidget>

class QTimer;

class APP_EXPORT BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int diameter = 32, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_diameter;
    int m_angle = 0;
    QTimer* m_timer;
};
