#pragma once
// Table recognition of one scanned page on the server ("/scan/table"), and the form of the
// spreadsheet export of the recognised tables ("/scan/table/export"). A call sends the prepared
// page image inline and reads the answer into rows of cell texts and merged ranges. Calls keep
// no state: any number may run at once, each with its own cancel token.
#include "app_export.h"
#include "services/cancel_token.h"
#include "utils/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

class AppContext;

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
    friend bool operator==(const TableOcrResult&, const TableOcrResult&) = default;
};

// The call was cancelled through its token: a stop by the user, never shown as a failure.
class APP_EXPORT TableOcrCancelled : public std::exception {
public:
    const char* what() const noexcept override; // "已取消"
};

class APP_EXPORT TableOcrService {
public:
    TableOcrService() = delete;

    // POSTs the JPEG bytes to "/scan/table" on the shared connection with this call's own
    // send and receive time-outs (AppContextOptions::recognitionTimeoutMs, 120 s; the
    // connection's connect time-out stays). `engine` names the engine to use; none lets the
    // server choose. Throws TableOcrCancelled when the token fires, else AppError with the
    // text to show.
    static QCoro::Task<TableOcrResult> recognizePage(AppContext* app, QByteArray jpeg, CancelToken cancel,
                                                     std::optional<QString> engine);

    // The export's file name at `now` (local time): "表格提取_yyyyMMdd_HHmmss.xlsx".
    static QString exportFileName(const QDateTime& now);
};
