#pragma once
// A collage report: its grid arrangements, what one collage shows, and the recipe kept beside
// every produced collage so that it can be reopened and made again.
#include "app_export.h"
#include "utils/json.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The grid arrangements, in the order of the layout chips.
enum class CollageLayout { Grid2, Grid4, Grid6, Grid9 };

APP_EXPORT QList<CollageLayout> collageLayouts();
APP_EXPORT QString collageLayoutLabel(CollageLayout layout); // "两格" …
APP_EXPORT int collageLayoutCols(CollageLayout layout);
APP_EXPORT int collageLayoutRows(CollageLayout layout);
inline int collageLayoutCells(CollageLayout layout) { return collageLayoutCols(layout) * collageLayoutRows(layout); }
// The name a draft stores: "grid2" … "grid9".
APP_EXPORT QString collageLayoutName(CollageLayout layout);
APP_EXPORT std::optional<CollageLayout> collageLayoutNamed(const QString& name);

// What one collage shows. The texts are as typed (the painter trims them); `images` holds one
// entry per cell in cell order (row by row), a null image for a cell without a photo.
struct APP_EXPORT CollageSpec {
    CollageLayout layout = CollageLayout::Grid4;
    QString title;
    QString reporter;
    QString note;
    QList<QImage> images;
};

// The recipe of one produced collage: the texts exactly as they stood in the page's fields and
// the chosen items' files in cell order.
struct APP_EXPORT CollageDraft {
    CollageLayout layout = CollageLayout::Grid4;
    QString title;
    QString reporter;
    QString note;
    QStringList sources;

    // {"v": 1, "layout", "title", "reporter", "note", "sources"}, in this order.
    Json toJson() const;
    // Nothing when "layout" names no layout, or a text is present but not a string. Absent texts
    // are empty; "sources" keeps its string entries only; "v" is not read.
    static std::optional<CollageDraft> fromJson(const Json& json);

    friend bool operator==(const CollageDraft&, const CollageDraft&) = default;
};
