#include "services/download_service.h"

#include "core/app_error.h"
#include "core/spawn.h"
#include "services/api_response_parser.h"
#include "services/export_body.h"
#include "services/file_saver.h"
#include "services/http_client.h"
#include "utils/durable_file.h"
#include "utils/json_read.h"

#include <QDir>
#include <QTemporaryFile>
#include <memory>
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

} // namespace

// Named, not anonymous: coroutine frames hold it (GCC's -Wsubobject-linkage in a batch).
namespace download_detail {

// Where a download's answer goes as it arrives: a private temporary file in the program's own
// temporary folder, so a large file never sits whole in memory. What the checks need of it
// (its first bytes, a small answer whole) is read back from there.
struct Sink {
    explicit Sink(QString folder) : folder(std::move(folder)) {}
    QString folder;
    QTemporaryFile file{folder + QStringLiteral("/download-XXXXXX")};
    CancelToken cancel;
    bool writeFailed = false;

    // Readable by the user alone, in a folder that is the user's alone.
    bool open() { return makePrivateFolder(folder) && file.open(); }
    qint64 size() const { return file.size(); }
    // The first `count` bytes, or all of a file no larger than that.
    QByteArray head(qint64 count)
    {
        file.flush();
        if (!file.seek(0))
            return {};
        return file.read(count);
    }
};

// A file is larger and slower than an API answer: streamed to `sink` with its own size limit,
// under the streamed answers' overall deadline. A write that fails stops the download.
void asDownload(HttpConnection::Request& request, const HttpConnection& connection, const std::shared_ptr<Sink>& sink)
{
    request.maxBytes = HttpLimits::savedFileBytes;
    HttpTimeouts timeouts = connection.timeouts;
    timeouts.totalMs = timeouts.streamedTotalMs;
    request.timeouts = timeouts;
    request.cancel = sink->cancel;
    request.onAttempt = [sink] {
        sink->file.resize(0);
        sink->file.seek(0);
    };
    request.onData = [sink](const QByteArray& piece) {
        if (sink->file.write(piece) != piece.size()) {
            sink->writeFailed = true;
            sink->cancel.cancel();
        }
    };
}

// Sends `request` with its answer streamed into `sink`; a file that cannot be written fails
// with prefix + "文件保存失败", anything else as the connection reports it.
QCoro::Task<HttpConnection::Answer> fetchToDisk(HttpConnection* connection, HttpConnection::Request request,
                                                std::shared_ptr<Sink> sink, QString prefix)
{
    if (!sink->open())
        throw AppError(prefix + QStringLiteral("文件保存失败"));
    asDownload(request, *connection, sink);
    try {
        co_return co_await connection->send(std::move(request));
    } catch (const TransportError&) {
        if (sink->writeFailed)
            throw AppError(prefix + QStringLiteral("文件保存失败"));
        throw;
    }
}

} // namespace download_detail

using download_detail::fetchToDisk;
using download_detail::Sink;

namespace {

// An answer no larger than this is read back whole for the checks (a refusal envelope).
constexpr qint64 kSmallAnswerBytes = 64 * 1024;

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

DownloadService::DownloadService(FileSaver* fileSaver, QString tempFolder)
    : m_fileSaver(fileSaver), m_tempFolder(std::move(tempFolder))
{
}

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

QCoro::Task<QString> DownloadService::downloadXlsx(QString path, ExportBody body, QString fileName, bool shareAfterSave)
{
    return downloadXlsx(std::move(path), body.json(), std::move(fileName), shareAfterSave);
}

QCoro::Task<QString> DownloadService::downloadXlsx(QString path, Json body, QString fileName, bool shareAfterSave)
{
    QByteArray text = QByteArray::fromStdString(body.dump());
    const QString saved = co_await downloadXlsxBody(std::move(path), std::move(text), std::move(fileName),
                                                    shareAfterSave);
    co_return saved;
}

QCoro::Task<QString> DownloadService::downloadXlsxBody(QString path, QByteArray body, QString fileName,
                                                       bool shareAfterSave)
{
    HttpConnection& connection = requireConnection();
    HttpConnection::Request request;
    request.method = "POST";
    request.path = path;
    request.body = std::move(body);
    request.contentType = "application/json";
    const auto sink = std::make_shared<Sink>(m_tempFolder);
    const QString prefix = QStringLiteral("导出失败：");
    const HttpConnection::Answer answer = co_await fetchToDisk(&connection, std::move(request), sink, prefix);
    if (answer.status != 200)
        throw AppError(prefix + exportFailureDetail(answer.status, answer.body));
    if (sink->size() == 0)
        throw AppError(QStringLiteral("导出失败：服务器无数据返回"));
    const QByteArray head = sink->head(kSmallAnswerBytes);
    if (sink->size() <= kSmallAnswerBytes)
        refuseEnvelope(head, QStringLiteral("导出失败："));
    // A workbook is a ZIP archive: anything else (an error page, a proxy's notice) is not saved
    // under a spreadsheet's name.
    if (!head.startsWith(QByteArrayLiteral("PK\x03\x04")))
        throw AppError(QStringLiteral("导出失败：服务器返回的不是表格文件"));
    FileSaverIO& saver = m_fileSaver ? m_fileSaver->instance() : FileSaver::require(nullptr);
    const std::optional<QString> saved = co_await saver.saveFile(sink->file.fileName(), fileName);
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
    const auto sink = std::make_shared<Sink>(m_tempFolder);
    const QString prefix = QStringLiteral("下载失败：");
    const HttpConnection::Answer answer = co_await fetchToDisk(&connection, std::move(request), sink, prefix);
    if (answer.status != 200)
        throw AppError(prefix + QStringLiteral("服务器错误 %1").arg(answer.status));
    if (sink->size() == 0)
        throw AppError(QStringLiteral("下载失败：服务器无数据返回"));
    if (sink->size() <= kSmallAnswerBytes)
        refuseEnvelope(sink->head(kSmallAnswerBytes), QStringLiteral("下载失败："));
    FileSaverIO& saver = m_fileSaver ? m_fileSaver->instance() : FileSaver::require(nullptr);
    const std::optional<QString> saved = co_await saver.saveFile(sink->file.fileName(), fileName);
    if (!saved)
        throw AppError(QStringLiteral("下载失败：文件保存失败"));
    spawn(nullptr, shareDetached(&saver, *saved, fileName));
    co_return *saved;
}
