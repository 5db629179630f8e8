#pragma once
// The camera section's server records: a recognised table page, what a recognition and the
// spreadsheet export of the recognised tables send, and the environment and terrain answers
// behind the watermark's automatic items.
#include "app_export.h"
#include "utils/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One merged range of cells, by its top-left cell (counted from 0 over all rows, the header
// included) and how many rows and columns it covers.
struct APP_EXPORT TableMerge {
    int r = 0;
    int c = 0;
    int rowspan = 1;
    int colspan = 1;

    Json toJson() const;
    friend bool operator==(const TableMerge&, const TableMerge&) = default;
};

// One recognised page: the rows as the server sends them (the first is the header; rows may
// differ in length), the merged ranges that cover more than one cell, and what the server says
// about the engine and the result.
struct APP_EXPORT TableOcrResult {
    QList<QStringList> rows;
    QList<TableMerge> merges;
    QString provider;
    QString note;

    // The engine's name as shown.
    QString providerLabel() const { return labelOf(provider); }
    static QString labelOf(const QString& provider);

    // The answer's "data"; null reads as an empty object. FormatError when it is not an
    // object or a part of it has a type that cannot be read.
    static TableOcrResult fromJson(const Json& data);
    // The "msg" of a refusing answer in its text form, whatever its JSON type (a number too);
    // none when the body is no JSON object or its msg is absent or null.
    static std::optional<QString> refusalText(const QByteArray& answer);
    friend bool operator==(const TableOcrResult&, const TableOcrResult&) = default;
};

// What "/scan/table" is sent: the page's JPEG inline and, when chosen, the engine.
struct APP_EXPORT TableOcrRequest {
    QByteArray jpeg;
    std::optional<QString> engine; // none lets the server choose

    // {"image": base64, "mime": "image/jpeg"[, "engine"]}
    QByteArray body() const;
};

// One sheet of the spreadsheet export: a page's rows, evened out to one width, and its merges.
struct APP_EXPORT TableSheet {
    QString name;
    QList<QStringList> rows;
    QList<TableMerge> merges;
};

// What "/scan/table/export" is sent: {"sheets": [{"name", "rows", "merges"}, ...]}.
struct APP_EXPORT TableExportRequest {
    QList<TableSheet> sheets;

    QByteArray body() const;
};

// The environment of a place; the empty one has none of the three.
struct APP_EXPORT EnvInfo {
    std::optional<QString> city;
    std::optional<QString> weather;
    std::optional<int> temperature;

    // The data of "/weather/local": "city" and current "weatherDesc" texts ("" and "当前位置"
    // are no city, "" and "未知" no weather), "temp" rounded when it is a number. Data that is
    // not an object, or a text field of another type, fails with FormatError.
    static EnvInfo fromJson(const Json& data);
    // As fromJson, but none for null data (an answer that knows nothing of the place).
    static std::optional<EnvInfo> fromAnswerData(const Json& data);
    bool operator==(const EnvInfo&) const = default;
};

// The data of "/weather/elevation": a finite "elevation" above 0, rounded; anything else is
// none. Never fails.
struct APP_EXPORT TerrainElevation {
    std::optional<int> metres;
    static TerrainElevation fromJson(const Json& data);
};
