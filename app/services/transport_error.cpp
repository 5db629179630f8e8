/*
 * Carries a failed request as an exception and sorts it by kind. The kind alone decides whether a
 * failure counts as a network failure, whether it may be retried and which text the user sees. The
 * two isNetworkFailure overloads put the same question to an exception of unknown type, so callers
 * need not catch TransportError themselves.
 */
#include "services/transport_error.h"

#include "utils/json_read.h"

#include <nlohmann/json.hpp>

TransportError::TransportError(TransportKind kind, QString message, std::optional<int> status, QByteArray body,
                               HttpHeaders headers)
    : AppError(std::move(message)), m_kind(kind), m_status(status), m_body(std::move(body)),
      m_headers(std::move(headers))
{
}

TransportError::~TransportError() = default;

bool TransportError::isNetworkKind(TransportKind kind)
{
    // There is no default case, so a compiler that checks enum switches can point here when a kind
    // is added. The return after the switch covers values outside the enumerators.
    switch (kind) {
    case TransportKind::ConnectionTimeout:
    case TransportKind::SendTimeout:
    case TransportKind::ReceiveTimeout:
    case TransportKind::BadCertificate:
    case TransportKind::ConnectionError:
    case TransportKind::Other:
    case TransportKind::Deadline:
        return true;
    case TransportKind::BadResponse:
    case TransportKind::Cancelled:
    case TransportKind::DecodeTimeout:
    case TransportKind::TooLarge:
        return false;
    }
    return false;
}

bool TransportError::isRetriedKind(TransportKind kind)
{
    // The network kinds, except a request cut off at its deadline: one that ran its whole time
    // would only run it again.
    return isNetworkKind(kind) && kind != TransportKind::Deadline;
}

QString TransportError::kindMessage(TransportKind kind, std::optional<int> status, const QString& detail)
{
    switch (kind) {
    case TransportKind::ConnectionTimeout: return QStringLiteral("连接超时，请检查网络");
    case TransportKind::SendTimeout: return QStringLiteral("发送超时，请检查网络");
    case TransportKind::ReceiveTimeout: return QStringLiteral("服务器响应超时，请重试");
    case TransportKind::BadCertificate: return QStringLiteral("SSL证书验证失败");
    case TransportKind::BadResponse:
        // A status of 502 ends the text with "(502)"; without a status it ends with "(?)".
        return QStringLiteral("服务器响应异常(%1)").arg(status ? QString::number(*status) : QStringLiteral("?"));
    case TransportKind::Cancelled: return QStringLiteral("请求已取消");
    case TransportKind::ConnectionError: return QStringLiteral("无法连接服务器，请检查网络或服务器状态");
    case TransportKind::TooLarge: return QStringLiteral("服务器返回的数据过大");
    case TransportKind::Deadline: return QStringLiteral("服务器响应时间过长，请求已中止");
    case TransportKind::Other:
    case TransportKind::DecodeTimeout:
        // The only kinds that show the detail; for the others it is dropped in favour of the fixed
        // text.
        return detail.isEmpty() ? QStringLiteral("网络错误") : detail;
    }
    return QStringLiteral("网络错误");
}

bool isNetworkFailure(const std::exception& error)
{
    // The pointer form of the cast gives null for another type instead of throwing, so a plain
    // AppError counts as no network failure.
    const auto* t = dynamic_cast<const TransportError*>(&error);
    return t && t->isNetwork();
}

bool isNetworkFailure(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined, so it is answered first.
    if (!error)
        return false;
    try {
        // An exception_ptr cannot be inspected directly; throwing it again and catching by
        // reference keeps the dynamic type that the overload above needs.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return isNetworkFailure(e);
    } catch (...) {
        return false;
    }
}
