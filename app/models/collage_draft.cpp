/*
 * Keeps the grid arrangements in one table and turns a collage recipe into JSON text and back. The
 * label, size and name of a layout come from its table row, and reading a draft searches the same
 * rows by name. Writing passes from the struct through a JSON object to bytes; reading runs the
 * other way and returns an empty optional when the text, the layout or a field's type is unusable.
 */
#include "models/collage_draft.h"

#include "utils/json_read.h"

#include <nlohmann/json.hpp>

#include <array>

namespace {
struct CollageLayoutRow {
    CollageLayout layout;
    const char16_t* label;
    const char* name;
    int cols;
    int rows;
};
// The rows must stand in the order of the CollageLayout enumerators, because collageRowOf takes
// the enum value as the index: Grid6 has the value 2 and so gets the third row, 3 columns by 2
// rows. The names are stored in draft files, so a changed name makes drafts saved under the old
// one unreadable.
constexpr std::array<CollageLayoutRow, 4> kCollageLayouts{{
    {CollageLayout::Grid2, u"两格", "grid2", 2, 1},
    {CollageLayout::Grid4, u"四格", "grid4", 2, 2},
    {CollageLayout::Grid6, u"六格", "grid6", 3, 2},
    {CollageLayout::Grid9, u"九格", "grid9", 3, 3},
}};

const CollageLayoutRow& collageRowOf(CollageLayout layout)
{
    return kCollageLayouts[size_t(layout)];
}

// The text under `key`: empty when absent, nothing when present but not a string.
std::optional<QString> draftTextOrAbsent(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end())
        return QString();
    // A JSON null is present but no string, so it fails the draft where a missing key would not.
    if (!it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

QList<CollageLayout> collageLayouts()
{
    QList<CollageLayout> out;
    for (const CollageLayoutRow& row : kCollageLayouts)
        out.append(row.layout);
    return out;
}

QString collageLayoutLabel(CollageLayout layout) { return QString::fromUtf16(collageRowOf(layout).label); }
int collageLayoutCols(CollageLayout layout) { return collageRowOf(layout).cols; }
int collageLayoutRows(CollageLayout layout) { return collageRowOf(layout).rows; }
QString collageLayoutName(CollageLayout layout) { return QString::fromLatin1(collageRowOf(layout).name); }

std::optional<CollageLayout> collageLayoutNamed(const QString& name)
{
    for (const CollageLayoutRow& row : kCollageLayouts) {
        // The comparison is exact and minds case, so "Grid4" finds no layout.
        if (name == QLatin1String(row.name))
            return row.layout;
    }
    return std::nullopt;
}

Json CollageDraft::toJson() const
{
    Json json = Json::object();
    json["v"] = 1;
    json["layout"] = collageLayoutName(layout).toStdString();
    json["title"] = title.toStdString();
    json["reporter"] = reporter.toStdString();
    json["note"] = note.toStdString();
    Json paths = Json::array();
    for (const QString& path : sources)
        paths.push_back(path.toStdString());
    json["sources"] = std::move(paths);
    return json;
}

std::optional<CollageDraft> CollageDraft::fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto layoutIt = json.find("layout");
    if (layoutIt == json.end() || !layoutIt->is_string())
        return std::nullopt;
    const std::optional<CollageLayout> layout = collageLayoutNamed(QString::fromStdString(layoutIt->get<std::string>()));
    if (!layout)
        return std::nullopt;
    const std::optional<QString> title = draftTextOrAbsent(json, "title");
    const std::optional<QString> reporter = draftTextOrAbsent(json, "reporter");
    const std::optional<QString> note = draftTextOrAbsent(json, "note");
    if (!title || !reporter || !note)
        return std::nullopt;
    CollageDraft draft;
    draft.layout = *layout;
    draft.title = *title;
    draft.reporter = *reporter;
    draft.note = *note;
    const auto sourcesIt = json.find("sources");
    if (sourcesIt != json.end()) {
        if (!sourcesIt->is_array())
            return std::nullopt;
        for (const Json& entry : *sourcesIt) {
            // A skipped entry moves the later ones up a cell: ["a", 5, "b"] leaves a and b, with b
            // second instead of third.
            if (entry.is_string())
                draft.sources.append(QString::fromStdString(entry.get<std::string>()));
        }
    }
    return draft;
}

QByteArray CollageDraft::toFileText() const
{
    return jr::dump(toJson());
}

std::optional<CollageDraft> CollageDraft::fromFileText(const QByteArray& text)
{
    const Json json = jr::tryParse(text);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return fromJson(json);
}
