#include "features/camera/services/table_ocr_service.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "services/api_response_parser.h"
#include "services/http_client.h"
#include "services/transport_error.h"
#include "utils/json_read.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

const QString kRecognitionFailed = QStringLiteral("表格识别失败");

// A whole number cut toward zero, within int; `fallback` when absent or null.
int mergeNumber(const Json& object, std::string_view key, int fallback)
{
    const std::optional<qint64> value = jr::readIntTruncating(object, key);
    if (!value)
        return fallback;
    return int(std::clamp<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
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
            for (const Json& cell : row)
                cells << jr::textForm(cell);
            out.rows << cells;
        }
    }
    if (const Json* merges = jr::readArray(data, "merges")) {
        for (const Json& merge : *merges) {
            jr::requireObject(merge, "merges");
            const TableMerge range{mergeNumber(merge, "r", 0), mergeNumber(merge, "c", 0),
                                   mergeNumber(merge, "rowspan", 1), mergeNumber(merge, "colspan", 1)};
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

const char* TableOcrCancelled::what() const noexcept
{
    return "已取消";
}

QCoro::Task<TableOcrResult> TableOcrService::recognizePage(AppContext* app, QByteArray jpeg, CancelToken cancel,
                                                           std::optional<QString> engine)
{
    Json body = Json::object();
    body["image"] = jpeg.toBase64().toStdString();
    body["mime"] = "image/jpeg";
    if (engine)
        body["engine"] = jr::utf8(*engine);

    HttpConnection& connection = app->http().sharedConnection();
    HttpConnection::Request request;
    request.method = "POST";
    request.path = QStringLiteral("/scan/table");
    request.body = jr::dump(body);
    HttpTimeouts timeouts = connection.timeouts;
    timeouts.sendMs = app->options().recognitionTimeoutMs;
    timeouts.receiveMs = app->options().recognitionTimeoutMs;
    timeouts.totalMs = std::max(timeouts.totalMs, 3 * app->options().recognitionTimeoutMs);
    request.timeouts = timeouts;
    request.cancel = cancel;

    HttpConnection::Answer answer;
    try {
        answer = co_await connection.send(std::move(request));
    } catch (const TransportError& failure) {
        if (failure.kind() == TransportKind::Cancelled)
            throw TableOcrCancelled();
        if (failure.kind() == TransportKind::SendTimeout || failure.kind() == TransportKind::ReceiveTimeout
            || failure.kind() == TransportKind::Deadline)
            throw AppError(QStringLiteral("识别超时，请重试"));
        throw AppError(failure.message().isEmpty() ? QStringLiteral("网络异常，识别失败") : failure.message());
    }

    const ApiResponse envelope = parseApiResponseBytes(answer.body);
    if (envelope.code() != 200) {
        // The msg in its text form, whatever its type (the envelope keeps only texts).
        const Json parsed = jr::tryParse(answer.body);
        const Json* msg = parsed.is_object() ? jr::member(parsed, "msg") : nullptr;
        throw AppError(msg && !msg->is_null() ? jr::textForm(*msg) : kRecognitionFailed);
    }
    co_return TableOcrResult::fromJson(envelope.data());
}

QString TableOcrService::exportFileName(const QDateTime& now)
{
    return QStringLiteral("表格提取_") + now.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))
           + QStringLiteral(".xlsx");
}
