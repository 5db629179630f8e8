#include "services/download_service.h"

#include "core/app_error.h"
#include "core/spawn.h"
#include "services/api_response_parser.h"
#include "services/file_saver.h"
#include "services/http_client.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// Sharing runs on its own; nobody waits for the share sheet.
QCoro::Task<> shareDetached(FileSaverIO* saver, QString path, QString fileName)
{
    try {
        co_await saver->shareFile(path, fileName);
    } catch (...) {
    }
}

// A file is larger and slower than an API answer: its own size limit, and the streamed
// answers' overall deadline.
void asDownload(HttpConnection::Request& request, const HttpConnection& connection)
{
    request.maxBytes = HttpLimits::downloadBytes;
    HttpTimeouts timeouts = connection.timeouts;
    timeouts.totalMs = timeouts.streamedTotalMs;
    request.timeouts = timeouts;
}

// "服务器错误 <status>", or the server's msg when the body is a JSON object carrying one.
QString exportFailureDetail(int status, const QByteArray& body)
{
    QString detail = QStringLiteral("服务器错误 %1").arg(status);
    if (body.isEmpty())
        return detail;
    try {
        const Json json = jr::parse(body);
        if (json.is_object() && json.contains("msg") && !json["msg"].is_null()) {
            const Json& msg = json["msg"];
            detail = msg.is_string() ? QString::fromStdString(msg.get<std::string>())
                                     : QString::fromStdString(msg.dump());
        }
    } catch (...) {
    }
    return detail;
}

// A 200 answer that is the server's refusal envelope fails with its msg (after `prefix`)
// instead of being saved as the file.
void refuseEnvelope(const QByteArray& body, const QString& prefix)
{
    if (const std::optional<ApiResponse> refusal = envelopeRefusal(body))
        throw AppError(prefix + refusal->msgOr(QStringLiteral("服务器错误 %1").arg(refusal->code())));
}

} // namespace

DownloadService::DownloadService(FileSaver* fileSaver) : m_fileSaver(fileSaver) {}

void DownloadService::setConnection(HttpConnection* connection)
{
    if (!m_connection)
        m_connection = connection;
}

HttpConnection& DownloadService::requireConnection() const
{
    if (!m_connection)
        throw AppError(QStringLiteral("DownloadService has no connection. Hand it HttpClient.sharedConnection in main."));
    return *m_connection;
}

QCoro::Task<QString> DownloadService::downloadXlsx(QString path, Json body, QString fileName, bool shareAfterSave)
{
    HttpConnection& connection = requireConnection();
    HttpConnection::Request request;
    request.method = "POST";
    request.path = path;
    request.body = QByteArray::fromStdString(body.dump());
    request.contentType = "application/json";
    asDownload(request, connection);
    const HttpConnection::Answer answer = co_await connection.send(std::move(request));
    if (answer.status != 200)
        throw AppError(QStringLiteral("导出失败：") + exportFailureDetail(answer.status, answer.body));
    if (answer.body.isEmpty())
        throw AppError(QStringLiteral("导出失败：服务器无数据返回"));
    refuseEnvelope(answer.body, QStringLiteral("导出失败："));
    // A workbook is a ZIP archive: anything else (an error page, a proxy's notice) is not saved
    // under a spreadsheet's name.
    if (!answer.body.startsWith(QByteArrayLiteral("PK\x03\x04")))
        throw AppError(QStringLiteral("导出失败：服务器返回的不是表格文件"));
    FileSaverIO& saver = m_fileSaver ? m_fileSaver->instance() : FileSaver::require(nullptr);
    const std::optional<QString> saved = co_await saver.saveBytes(answer.body, fileName);
    if (!saved)
        throw AppError(QStringLiteral("导出失败：文件保存失败"));
    if (shareAfterSave)
        spawn(nullptr, shareDetached(&saver, *saved, fileName));
    co_return *saved;
}

QCoro::Task<QString> DownloadService::downloadBinaryGet(QString path, QString fileName)
{
    HttpConnection& connection = requireConnection();
    HttpConnection::Request request;
    request.method = "GET";
    request.path = path;
    asDownload(request, connection);
    const HttpConnection::Answer answer = co_await connection.send(std::move(request));
    if (answer.status != 200)
        throw AppError(QStringLiteral("下载失败：服务器错误 %1").arg(answer.status));
    if (answer.body.isEmpty())
        throw AppError(QStringLiteral("下载失败：服务器无数据返回"));
    refuseEnvelope(answer.body, QStringLiteral("下载失败："));
    FileSaverIO& saver = m_fileSaver ? m_fileSaver->instance() : FileSaver::require(nullptr);
    const std::optional<QString> saved = co_await saver.saveBytes(answer.body, fileName);
    if (!saved)
        throw AppError(QStringLiteral("下载失败：文件保存失败"));
    spawn(nullptr, shareDetached(&saver, *saved, fileName));
    co_return *saved;
}
