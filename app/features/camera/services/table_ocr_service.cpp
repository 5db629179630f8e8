/*
 * Posts a page image for table recognition and sorts the outcome into a result, a cancellation or
 * an AppError with text for the user. recognizePage() handles failure at two levels: first the
 * transport, then the code inside the answer's envelope. exportTables() leaves sending and saving
 * to the download service and lets its errors pass through.
 */
#include "features/camera/services/table_ocr_service.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "services/api_response_parser.h"
#include "services/http_client.h"
#include "services/download_service.h"
#include "services/transport_error.h"

#include <algorithm>

namespace {

const QString kRecognitionFailed = QStringLiteral("表格识别失败");

} // namespace

const char* TableOcrCancelled::what() const noexcept
{
    return "已取消";
}

QCoro::Task<TableOcrResult> TableOcrService::recognizePage(AppContext* app, QByteArray jpeg, CancelToken cancel,
                                                           std::optional<QString> engine)
{
    TableOcrRequest body;
    body.jpeg = std::move(jpeg);
    body.engine = std::move(engine);

    HttpConnection& connection = app->http().sharedConnection();
    HttpConnection::Request request;
    request.method = "POST";
    request.path = QStringLiteral("/scan/table");
    request.body = body.body();
    // Works on a copy, so the shared connection's own limits stay as they are for other requests.
    HttpTimeouts timeouts = connection.timeouts;
    timeouts.sendMs = app->options().recognitionTimeoutMs;
    timeouts.receiveMs = app->options().recognitionTimeoutMs;
    // The overall limit must not cut off a send and a receive that each keep to their own. At
    // 120000 ms each it becomes at least 360000 ms, leaving a third share for the rest.
    timeouts.totalMs = std::max(timeouts.totalMs, 3 * app->options().recognitionTimeoutMs);
    request.timeouts = timeouts;
    request.cancel = cancel;

    HttpConnection::Answer answer;
    try {
        answer = co_await connection.send(std::move(request));
    } catch (const TransportError& failure) {
        // Tested first and thrown as its own type, so callers can tell a stop by the user from an
        // error.
        if (failure.kind() == TransportKind::Cancelled)
            throw TableOcrCancelled();
        if (failure.kind() == TransportKind::SendTimeout || failure.kind() == TransportKind::ReceiveTimeout
            || failure.kind() == TransportKind::Deadline)
            throw AppError(QStringLiteral("识别超时，请重试"));
        throw AppError(failure.message().isEmpty() ? QStringLiteral("网络异常，识别失败") : failure.message());
    }

    // The envelope's code decides, so its data is converted only after a 200.
    const ApiResponse envelope = parseApiResponseBytes(answer.body);
    if (envelope.code() != 200) {
        // The msg in its text form, whatever its type (the envelope keeps only texts).
        throw AppError(TableOcrResult::refusalText(answer.body).value_or(kRecognitionFailed));
    }
    co_return TableOcrResult::fromJson(envelope.data());
}

QString TableOcrService::exportFileName(const QDateTime& now)
{
    return QStringLiteral("表格提取_") + now.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))
           + QStringLiteral(".xlsx");
}

// The request and name are taken by value, so they live in the coroutine while the download is
// awaited.
QCoro::Task<QString> TableOcrService::exportTables(AppContext* app, TableExportRequest request, QString fileName)
{
    const QString saved = co_await app->downloads().downloadXlsxBody(QStringLiteral("/scan/table/export"),
                                                                     request.body(), fileName);
    co_return saved;
}
