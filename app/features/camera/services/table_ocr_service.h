#pragma once
// Table recognition of one scanned page on the server ("/scan/table"), and the spreadsheet
// export of the recognised tables ("/scan/table/export"). A call sends the prepared
// page image inline and reads the answer into rows of cell texts and merged ranges. Calls keep
// no state: any number may run at once, each with its own cancel token.
#include "app_export.h"
#include "models/camera.h"
#include "services/cancel_token.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

class AppContext;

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
    // POSTs the sheets to "/scan/table/export" and saves the workbook under `fileName`;
    // returns the saved path. Fails as DownloadService::downloadXlsx does, also when the
    // file was not written.
    static QCoro::Task<QString> exportTables(AppContext* app, TableExportRequest request, QString fileName);
};
