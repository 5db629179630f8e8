#include "services/photo_saver_io.h"

#include "core/app_error.h"
#include "platform/photo_album.h"
#include "services/reply_deadline.h"
#include "services/transport_error.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QCoro/QCoroNetworkReply>

PhotoSaverIO::~PhotoSaverIO() = default;

void PhotoSaver::init(std::unique_ptr<PhotoSaverIO> io)
{
    m_io = std::move(io);
}

PhotoSaverIO& PhotoSaver::instance() const
{
    return require(m_io.get());
}

PhotoSaverIO& PhotoSaver::require(PhotoSaverIO* io)
{
    if (!io)
        throw AppError(QStringLiteral("PhotoSaver not initialized. Call PhotoSaver.init() in main."));
    return *io;
}

QString uniquePhotoName(const QByteArray& bytes, const QDateTime& now)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    QString ext = QStringLiteral(".jpg");
    if (format == "png" || format == "gif" || format == "webp" || format == "bmp")
        ext = QLatin1Char('.') + QString::fromLatin1(format);
    const quint32 random = QRandomGenerator::global()->generate() & 0xffffffu;
    return QStringLiteral("IMG_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")) + QLatin1Char('_')
        + QStringLiteral("%1").arg(random, 6, 16, QLatin1Char('0')) + ext;
}

DesktopPhotoSaver::DesktopPhotoSaver(PhotoAlbum* album) : m_album(album) {}

DesktopPhotoSaver::~DesktopPhotoSaver() = default;

void DesktopPhotoSaver::setTimeouts(int connectMs, int receiveMs)
{
    m_connectMs = connectMs;
    m_receiveMs = receiveMs;
}

QNetworkAccessManager* DesktopPhotoSaver::connection()
{
    if (!m_connection)
        m_connection = std::make_unique<QNetworkAccessManager>();
    return m_connection.get();
}

namespace {

// The failure as the API client would word it (the photo saver shares its texts, not its hooks).
TransportError failure(QNetworkReply* reply, ReplyDeadline::Expired timeout)
{
    if (timeout == ReplyDeadline::Expired::Connect)
        return TransportError(TransportKind::ConnectionTimeout, TransportError::kindMessage(TransportKind::ConnectionTimeout));
    if (timeout == ReplyDeadline::Expired::Receive)
        return TransportError(TransportKind::ReceiveTimeout, TransportError::kindMessage(TransportKind::ReceiveTimeout));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return TransportError(TransportKind::BadResponse,
                              TransportError::kindMessage(TransportKind::BadResponse, status.toInt()),
                              status.toInt(), reply->readAll());
    TransportKind kind = TransportKind::Other;
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        kind = TransportKind::ConnectionError;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        kind = TransportKind::BadCertificate;
        break;
    case QNetworkReply::OperationCanceledError:
        kind = TransportKind::Cancelled;
        break;
    default:
        break;
    }
    return TransportError(kind, TransportError::kindMessage(kind, std::nullopt, reply->errorString()));
}

} // namespace

QCoro::Task<QString> DesktopPhotoSaver::savePhoto(QString url)
{
    QNetworkRequest request{QUrl(url)};
    QPointer<QNetworkReply> reply = connection()->get(request);
    ReplyDeadline deadline(reply, m_connectMs, m_receiveMs);

    co_await reply.data();
    deadline.stop();
    if (!reply)
        throw AppError(QStringLiteral("请求已取消"));
    reply->deleteLater();
    const ReplyDeadline::Expired expired = deadline.expired();
    if (reply->error() != QNetworkReply::NoError || expired != ReplyDeadline::Expired::None)
        throw failure(reply, expired);
    const QByteArray bytes = reply->readAll();
    if (bytes.isEmpty())
        throw AppError(QStringLiteral("下载的文件为空"));
    if (!m_album)
        throw AppError(QStringLiteral("无法写入相册"));
    PhotoAlbum* album = m_album;
    const QString name = uniquePhotoName(bytes, QDateTime::currentDateTime());
    const std::optional<QString> saved = co_await album->saveImage(bytes, name);
    if (!saved)
        throw AppError(QStringLiteral("无法写入相册"));
    co_return QStringLiteral("已保存到相册");
}

std::unique_ptr<PhotoSaverIO> createPhotoSaver(PhotoAlbum* album)
{
    return std::make_unique<DesktopPhotoSaver>(album);
}
