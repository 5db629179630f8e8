#pragma once
// Server-generated files (spreadsheets, PDFs) fetched over the API client's connection and
// saved into the Downloads folder.
#include "app_export.h"
#include "services/export_body.h"
#include "utils/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

class FileSaver;
class HttpConnection;

class APP_EXPORT DownloadService {
public:
    // fileSaver: the program's file saver holder, read at each use. Answers are written into
    // `tempFolder` (the program's own temporary folder) as they arrive.
    DownloadService(FileSaver* fileSaver, QString tempFolder);

    // The API client's shared connection (bearer token, GET retries, 401 handling); accepted
    // once, later calls are ignored.
    void setConnection(HttpConnection* connection);
    HttpConnection* connection() const { return m_connection; }

    // POSTs the filter as JSON and saves the answered workbook under fileName. Returns the saved
    // path; fails with "导出失败：…" (or the API client's own text for an HTTP error status),
    // also for a 200 answer that is the server's refusal envelope (its msg) or no workbook.
    // A file that cannot be written fails with "导出失败：文件保存失败".
    QCoro::Task<QString> downloadXlsx(QString path, Json body, QString fileName, bool shareAfterSave = true);
    // The same for a page's filters.
    QCoro::Task<QString> downloadXlsx(QString path, ExportBody body, QString fileName, bool shareAfterSave = true);
    // The same for a body already written as JSON text (by a record's writer).
    QCoro::Task<QString> downloadXlsxBody(QString path, QByteArray body, QString fileName,
                                          bool shareAfterSave = true);
    // GETs a file and saves it; always offers it for sharing. Fails with "下载失败：…", also for
    // a 200 answer that is the server's refusal envelope (its msg).
    QCoro::Task<QString> downloadBinaryGet(QString path, QString fileName);

private:
    HttpConnection& requireConnection() const;

    FileSaver* m_fileSaver;
    QString m_tempFolder;
    HttpConnection* m_connection = nullptr;
};
