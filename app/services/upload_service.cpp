/*
 * Uploads one photo and returns its address, or, after a network failure, the reference of a copy
 * saved in the local store.
 */
#include "services/upload_service.h"

#include "services/http_client.h"
#include "services/local_media_store.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

UploadService::UploadService(HttpClient& http, LocalMediaStore& media) : m_http(http), m_media(media) {}

QCoro::Task<QString> UploadService::uploadImage(QByteArray bytes, QString filename)
{
    // Keeps the failure beyond the handler, because co_await is not allowed inside a catch block.
    std::exception_ptr networkFailure;
    try {
        // The bytes are not moved, since the local save below may still need them.
        const ApiResponse res = co_await m_http.uploadBytes(bytes, filename);
        if (!res.isSuccess())
            throw AppError(res.msgOr(QStringLiteral("上传失败")));
        const Json& data = res.data();
        QString url;
        // "url" wins over "path" when both are there.
        if (data.is_object())
            url = jr::has(data, "url") ? jr::textForm(data["url"]) : jr::has(data, "path") ? jr::textForm(data["path"]) : QString();
        else if (data.is_string())
            url = jr::qstr(data.get<std::string>());
        if (url.isEmpty())
            throw AppError(QStringLiteral("上传返回格式异常"));
        co_return url;
    } catch (const std::exception& e) {
        // The AppErrors thrown above land here too; they are no TransportError, so they go on to
        // the caller and no local copy is made.
        if (!isNetworkFailure(e))
            throw;
        networkFailure = std::current_exception();
    }
    const std::optional<QString> reference = co_await m_media.save(bytes, filename);
    if (reference)
        co_return *reference;
    std::rethrow_exception(networkFailure);
}
