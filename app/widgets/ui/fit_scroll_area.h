#pragma once
// A scroll area as tall as its content, so a sheet sizes itself to the content and scrolls
// only when the window is too low. It follows the content when rows appear or go (an error
// line, a warning).
#include "app_export.h"

#include <QScrollArea>

// It comes with its content widget (transparent, resized to the area's width) and without a
// frame or a horizontal scroll bar.
class APP_EXPORT FitScrollArea : public QScrollArea {
public:
    explicit FitScrollArea(QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
