#include "services/media_service.h"

#include "services/http_client.h"
#include "utils/durable_file.h"

#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace {

// A picture needs no more pixels than its place shows (twice, for sharp screens).
QImage decodePicture(QByteArray bytes, int edge, bool upright)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (upright)
        reader.setAutoTransform(true);
    if (edge <= 0)
        return reader.read();
    const int target = edge * 2;
    // Decoded at that size, not decoded whole and then shrunk: a large photo never sits in
    // memory at full size for a tile.
    const QSize size = reader.size();
    if (size.isValid() && std::min(size.width(), size.height()) > target)
        reader.setScaledSize(size.scaled(target, target, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

} // namespace

MediaService::MediaService(HttpConnection* connection, QString cacheDir, QObject* parent)
    : QObject(parent), m_connection(connection), m_cacheDir(std::move(cacheDir))
{
    if (!m_connection)
        m_connection = m_ownConnection = new HttpConnection(QString(), nullptr, this);
}

MediaService::~MediaService()
{
    // Loads still waiting end here, while the service is whole: deleted with their connection
    // they would never resume and never free their memory.
    closeAll();
}

void MediaService::closeAll()
{
    if (m_ownConnection)
        m_ownConnection->closeAll();
    if (m_cachedConnection)
        m_cachedConnection->closeAll();
}

FetchOptions MediaService::pictureFetchOptions()
{
    FetchOptions options;
    options.timeouts.receiveMs = 30000;
    options.timeouts.totalMs = 120000;
    return options;
}

HttpConnection* MediaService::connectionFor(const PictureRequest& request)
{
    if (!request.preferCache || m_cacheDir.isEmpty())
        return m_connection;
    if (!m_cachedConnection) {
        m_cachedConnection = new HttpConnection(QString(), nullptr, this);
        if (makePrivateFolder(m_cacheDir))
            m_cachedConnection->setDiskCache(m_cacheDir, kDiskCacheBytes);
    }
    return m_cachedConnection;
}

QCoro::Task<QImage> MediaService::load(QString url, PictureRequest request)
{
    HttpConnection* connection = connectionFor(request);
    const int edge = request.edge;
    const bool upright = request.upright;
    FetchOptions options = pictureFetchOptions();
    options.preferCache = request.preferCache;
    options.cancel = request.cancel;
    options.onProgress = std::move(request.onProgress);
    QByteArray bytes;
    try {
        HttpConnection::Answer answer = co_await connection->fetch(std::move(url), std::move(options));
        bytes = std::move(answer.body);
    } catch (const std::exception&) {
        co_return QImage(); // shown as a picture that failed
    }
    if (bytes.isEmpty())
        co_return QImage();
    QImage image = co_await QtConcurrent::run(decodePicture, bytes, edge, upright);
    co_return image;
}

#include "moc_media_service.cpp"
