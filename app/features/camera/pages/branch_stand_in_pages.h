#pragma once
// Stand-ins for the camera section's four branch pages until each page is built: the camera
// branch on black with the menu button that opens the section's drawer, and a placeholder for
// each of the other three.
#include "app_export.h"

#include <QWidget>

class PageContext;
class QLabel;

// The camera branch ("/camera").
class APP_EXPORT CameraStandInPage : public QWidget {
    Q_OBJECT
public:
    explicit CameraStandInPage(const PageContext& context, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_mode;
};

// "/camera/photos" and "/camera/collage".
APP_EXPORT QWidget* photosStandInPage(const PageContext& context);
APP_EXPORT QWidget* collageStandInPage(const PageContext& context);
