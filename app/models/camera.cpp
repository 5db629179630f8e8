/*
 * Converts the camera section's records from and to JSON. For tables, TableOcrRequest::body sends
 * a page, TableOcrResult::fromJson reads the recognised rows and merges, and
 * TableExportRequest::body sends sheets of them for export. The watermark's readers differ in
 * strictness: EnvInfo fails on a wrongly typed text, while TerrainElevation turns whatever it
 * cannot use into none.
 */
#include "models/camera.h"

#include "core/app_error.h"
#include "utils/json_read.h"
#include "utils/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

// A whole number cut toward zero, within int; `fallback` when absent or null.
int tableMergeNumber(const Json& object, std::string_view key, int fallback)
{
    const std::optional<qint64> value = jr::readIntTruncating(object, key);
    if (!value)
        return fallback;
    // Clamped while still 64 bits wide: 3000000000 becomes 2147483647, where a bare cast would
    // change it to an unrelated number.
    return int(std::clamp<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Both levels start as explicit arrays, so an empty sheet or an empty row is sent as [] and not as
// null.
Json tableRowsJson(const QList<QStringList>& rows)
{
    Json out = Json::array();
    for (const QStringList& row : rows) {
        Json cells = Json::array();
        for (const QString& cell : row)
            cells.push_back(jr::utf8(cell));
        out.push_back(std::move(cells));
    }
    return out;
}

} // namespace

Json TableMerge::toJson() const
{
    Json out = Json::object();
    out["r"] = r;
    out["c"] = c;
    out["rowspan"] = rowspan;
    out["colspan"] = colspan;
    return out;
}

// Codes are compared exactly, case included. An empty code gets the general name and an unknown
// one is shown as it is.
QString TableOcrResult::labelOf(const QString& provider)
{
    if (provider == u"aliyun")
        return QStringLiteral("阿里云表格识别");
    if (provider == u"tencent")
        return QStringLiteral("腾讯表格识别");
    if (provider == u"deepseek")
        return QStringLiteral("DeepSeek 识图");
    if (provider == u"qwen")
        return QStringLiteral("千问表格解析");
    if (provider.isEmpty())
        return QStringLiteral("识别引擎");
    return provider;
}

TableOcrResult TableOcrResult::fromJson(const Json& data)
{
    if (data.is_null())
        return {};
    jr::requireObject(data, "data");
    TableOcrResult out;
    if (const Json* rows = jr::readArray(data, "rows")) {
        for (const Json& row : *rows) {
            if (!row.is_array())
                throw FormatError(QStringLiteral("数据格式错误: rows的每一行应为列表"));
            QStringList cells;
            cells.reserve(qsizetype(row.size()));
            // Cells of any JSON type are accepted in text form, so a numeric cell does not fail
            // the page; only a row that is not a list does.
            for (const Json& cell : row)
                cells << jr::textForm(cell);
            out.rows << cells;
        }
    }
    if (const Json* merges = jr::readArray(data, "merges")) {
        for (const Json& merge : *merges) {
            jr::requireObject(merge, "merges");
            const TableMerge range{tableMergeNumber(merge, "r", 0), tableMergeNumber(merge, "c", 0),
                                   tableMergeNumber(merge, "rowspan", 1), tableMergeNumber(merge, "colspan", 1)};
            // Missing spans count as 1, so a range with only "colspan" 3 is kept as 1 row by 3
            // columns, while a 1 by 1 range merges nothing and is dropped.
            if (range.rowspan > 1 || range.colspan > 1)
                out.merges << range;
        }
    }
    if (const Json* provider = jr::member(data, "provider"))
        out.provider = jr::textForm(*provider);
    if (const Json* note = jr::member(data, "note"))
        out.note = jr::textForm(*note);
    return out;
}

std::optional<QString> TableOcrResult::refusalText(const QByteArray& answer)
{
    // The msg pointer below points into this value, which therefore has to live until the text is
    // made. A body that did not parse to an object is never searched.
    const Json parsed = jr::tryParse(answer);
    const Json* msg = parsed.is_object() ? jr::member(parsed, "msg") : nullptr;
    if (!msg || msg->is_null())
        return std::nullopt;
    return jr::textForm(*msg);
}

QByteArray TableOcrRequest::body() const
{
    Json out = Json::object();
    // Base64 turns every 3 bytes into 4 characters, so a 300 KB picture adds about 400 KB to the
    // body.
    out["image"] = jpeg.toBase64().toStdString();
    out["mime"] = "image/jpeg";
    // Without a choice the key is left out altogether, not sent as null.
    if (engine)
        out["engine"] = jr::utf8(*engine);
    return jr::dump(out);
}

QByteArray TableExportRequest::body() const
{
    Json list = Json::array();
    for (const TableSheet& sheet : sheets) {
        Json merges = Json::array();
        for (const TableMerge& merge : sheet.merges)
            merges.push_back(merge.toJson());
        Json entry = Json::object();
        entry["name"] = jr::utf8(sheet.name);
        entry["rows"] = tableRowsJson(sheet.rows);
        // Sent unchanged: r and c must already count within this sheet's own rows.
        entry["merges"] = std::move(merges);
        list.push_back(std::move(entry));
    }
    Json out = Json::object();
    out["sheets"] = std::move(list);
    return jr::dump(out);
}

EnvInfo EnvInfo::fromJson(const Json& data)
{
    jr::requireObject(data, "本地天气");
    EnvInfo env;
    const std::optional<QString> city = jr::readText(data, "city");
    // The city is compared exactly as sent, whereas the weather text below is trimmed first.
    if (city && !city->isEmpty() && *city != u"当前位置")
        env.city = city;
    const Json* current = jr::member(data, "current");
    // A "current" that is not an object is passed over without failing, but inside one a
    // "weatherDesc" of the wrong type still fails the read.
    if (current && current->is_object()) {
        const QString weather = jr::readText(*current, "weatherDesc").value_or(QString()).trimmed();
        if (!weather.isEmpty() && weather != u"未知")
            env.weather = weather;
        const Json* temp = jr::member(*current, "temp");
        // A temperature of another type is ignored; 21.6 is kept as 22.
        if (temp && temp->is_number())
            env.temperature = roundedToInt(temp->get<double>());
    }
    return env;
}

std::optional<EnvInfo> EnvInfo::fromAnswerData(const Json& data)
{
    // Has to come before fromJson, which fails on null.
    if (data.is_null())
        return std::nullopt;
    return fromJson(data);
}

TerrainElevation TerrainElevation::fromJson(const Json& data)
{
    TerrainElevation out;
    // Looks the key up only in an object, so null or a list ends as none instead of an error.
    const Json* value = data.is_object() ? jr::member(data, "elevation") : nullptr;
    if (value && value->is_number()) {
        const double metres = value->get<double>();
        // Tested before rounding, so sea level and below give none, while 0.4 passes and rounds to
        // 0.
        if (std::isfinite(metres) && metres > 0)
            out.metres = roundedToInt(metres);
    }
    return out;
}
