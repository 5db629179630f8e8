#pragma once

#include "app_export.h"

#include <QAbstractButton>

// The 80 × 80 "拍照" / "相册" tile the photo forms put after their thumbnails.
class APP_EXPORT AddPhotoTile : public QAbstractButton {
public:
    AddPhotoTile(const QString& icon, const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
};
