/*
 * Downloads a photo into memory, names it by its content and hands it to the album. A failed step
 * throws, so a returned text means the album reported a save. PhotoSaver owns the installed saver,
 * and init() must run before instance(). The album is borrowed and must outlive its use here.
 */
#include "services/photo_saver_io.h"

#include "core/app_error.h"
#include "platform/photo_album.h"
#include "services/http_client.h"
#include "services/transport_error.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <QRandomGenerator>

PhotoSaverIO::~PhotoSaverIO() = default;

void PhotoSaver::init(std::unique_ptr<PhotoSaverIO> io)
{
    // A second call destroys the earlier saver, so references obtained from instance() before it
    // dangle.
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
    // The format comes from the content. A JPEG reports "jpeg", matches none of the four below and
    // keeps ".jpg", as do unrecognised bytes.
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    QString ext = QStringLiteral(".jpg");
    if (format == "png" || format == "gif" || format == "webp" || format == "bmp")
        ext = QLatin1Char('.') + QString::fromLatin1(format);
    // The mask keeps 24 bits, which fit the six padded hex digits below: 42 becomes "00002a".
    const quint32 random = QRandomGenerator::global()->generate() & 0xffffffu;
    return QStringLiteral("IMG_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")) + QLatin1Char('_')
        + QStringLiteral("%1").arg(random, 6, 16, QLatin1Char('0')) + ext;
}

DesktopPhotoSaver::DesktopPhotoSaver(PhotoAlbum* album) : m_album(album) {}

// Defined here because deleting the unique_ptr's HttpConnection needs the complete type, which the
// header only forward-declares.
DesktopPhotoSaver::~DesktopPhotoSaver() = default;

void DesktopPhotoSaver::setTimeouts(int connectMs, int receiveMs)
{
    m_connectMs = connectMs;
    m_receiveMs = receiveMs;
}

HttpConnection* DesktopPhotoSaver::connection()
{
    if (!m_connection)
        m_connection = std::make_unique<HttpConnection>(QString(), nullptr);
    return m_connection.get();
}

QCoro::Task<QString> DesktopPhotoSaver::savePhoto(QString url)
{
    FetchOptions options;
    options.timeouts.connectMs = m_connectMs;
    options.timeouts.sendMs = m_connectMs;
    options.timeouts.receiveMs = m_receiveMs;
    // The default 60000 ms gives 120000 ms in total; a receive limit of zero or less keeps the
    // total FetchOptions starts with.
    options.timeouts.totalMs = m_receiveMs > 0 ? 2 * m_receiveMs : options.timeouts.totalMs;
    // Any failure is a TransportError worded as the API client words it.
    const HttpConnection::Answer answer = co_await connection()->fetch(std::move(url), std::move(options));
    const QByteArray bytes = answer.body;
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
