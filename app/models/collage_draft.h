#pragma once
// The grid arrangements of a collage report and the recipe (draft) kept in a file beside every
// produced collage, so that it can be reopened and made again. The draft is a local file this
// program writes and reads back, not a server answer.
#include "app_export.h"
#include "utils/json.h"

#include <QByteArray>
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
    // The draft file's text: toJson() written out.
    QByteArray toFileText() const;
    // Nothing when the text is no JSON object or fromJson gives nothing.
    static std::optional<CollageDraft> fromFileText(const QByteArray& text);

    friend bool operator==(const CollageDraft&, const CollageDraft&) = default;
};
