#pragma once
// A request that failed at the transport level or with an HTTP status outside 200-299.
#include "app_export.h"
#include "core/app_error.h"
#include "utils/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>

enum class TransportKind {
    ConnectionTimeout, // no connection within the connect time-out
    SendTimeout,
    ReceiveTimeout,
    BadCertificate, // the server's certificate failed verification
    BadResponse,    // an HTTP status outside 200-299
    Cancelled,      // by the caller
    ConnectionError, // refused, reset, unreachable
    Other,
    DecodeTimeout,
    TooLarge, // the answer went beyond its size limit and was cut off
    Deadline, // the whole request took longer than its overall limit and was cut off
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

class APP_EXPORT TransportError : public AppError {
public:
    TransportError(TransportKind kind, QString message, std::optional<int> status = std::nullopt,
                   QByteArray body = {}, HttpHeaders headers = {});
    ~TransportError() override;

    TransportKind kind() const { return m_kind; }
    std::optional<int> status() const { return m_status; }
    const QByteArray& body() const { return m_body; }
    const HttpHeaders& headers() const { return m_headers; }
    // Failures for lack of a working network path (the offline queue and the upload
    // fallback act on these).
    bool isNetwork() const { return isNetworkKind(m_kind); }

    static bool isNetworkKind(TransportKind kind);
    // GET is retried on these kinds (and on any answer with a status of 500 or more).
    static bool isRetriedKind(TransportKind kind);
    // The text shown when the answer carries no msg. detail: the underlying error's own
    // message, for the kinds that show it.
    static QString kindMessage(TransportKind kind, std::optional<int> status = std::nullopt,
                               const QString& detail = {});

private:
    TransportKind m_kind;
    std::optional<int> m_status;
    QByteArray m_body;
    HttpHeaders m_headers;
};

// True exactly for a TransportError of a network kind.
APP_EXPORT bool isNetworkFailure(const std::exception& error);
APP_EXPORT bool isNetworkFailure(std::exception_ptr error);
