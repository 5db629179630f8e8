#pragma once
// File selection through Qt's file dialog. There is no camera on this desktop.
#include "platform/file_picker.h"

#include <QString>

class QtFilePicker : public FilePicker {
public:
    QCoro::Task<QList<Picked>> pick(Kind kind, bool multiple, QStringList extensions = {}) override;
    QCoro::Task<Picked> takePhoto(int maxWidth, int quality) override;

    // The dialog's name filter for a kind ("图片 (*.jpg *.png …)").
    static QString nameFilter(Kind kind, const QStringList& extensions);
};
