#pragma once
// A small round accent button with a plus sign, floating over a page's bottom-right corner.
// The page places it (place() from its resizeEvent) and names it for screen readers.
#include "app_export.h"

#include <QToolButton>

class APP_EXPORT FloatingAddButton : public QToolButton {
    Q_OBJECT
public:
    explicit FloatingAddButton(QWidget* parent);
    // At the parent's bottom-right corner, `margin` from both edges, above its siblings.
    void place(int margin = 20);

protected:
    void paintEvent(QPaintEvent*) override;
};
