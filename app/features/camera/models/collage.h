#pragma once
// A collage report: what one collage shows; its grid arrangements and its recipe are in
// models/collage_draft.h.
#include "app_export.h"
#include "models/collage_draft.h"

#include <QImage>
#include <QList>
#include <QString>

// What one collage shows. The texts are as typed (the painter trims them); `images` holds one
// entry per cell in cell order (row by row), a null image for a cell without a photo.
struct APP_EXPORT CollageSpec {
    CollageLayout layout = CollageLayout::Grid4;
    QString title;
    QString reporter;
    QString note;
    QList<QImage> images;
};
