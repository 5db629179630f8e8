#pragma once

#include "app_export.h"

#include <QAbstractButton>

// The square "拍照" / "相册" tile the photo forms put after their thumbnails: 80 × 80 unless
// a form asks for another edge (the check-in's is 64).
class APP_EXPORT AddPhotoTile : public QAbstractButton {
public:
    AddPhotoTile(const QString& icon, const QString& text, QWidget* parent = nullptr, int size = 80);

    // Another icon and label, the accessible name with it (a tile that shows a running upload).
    void setContent(const QString& icon, const QString& text);
    QString iconName() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
};
