#pragma once
// Pictures from the server (photos, thumbnails, archive and history pictures). Screens ask here
// and never open a connection of their own: every picture comes through the transport's
// fetch, without the sign-in token, within the photo limits (40 MiB, 20 s to connect, 30 s
// without data, 120 s in all), and is decoded on a worker.
//
// The program holds one (AppContext::media()), fetching over the API client's shared connection;
// lists that keep pictures on disk (the photo history) fetch over a second connection with a disk
// cache in the program's folder. A widget built without the program makes one of its own.
#include "app_export.h"
#include "services/cancel_token.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class HttpConnection;
struct FetchOptions;

// How one picture is asked for. Build it as a named local before awaiting a load.
struct APP_EXPORT PictureRequest {
    PictureRequest() = default;
    // Scaled down to what a square of this edge shows on a sharp screen; 0: the whole picture.
    int edge = 0;
    // Turned by the rotation a phone photo carries in its EXIF data.
    bool upright = false;
    // A copy in the disk cache is as good as the server's (stored files never change).
    bool preferCache = false;
    CancelToken cancel;
    std::function<void(qint64 received, qint64 total)> onProgress; // total -1 when unknown
};

class APP_EXPORT MediaService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDiskCacheBytes = 200LL * 1024 * 1024;

    // connection: the transport's connection pictures come over (the API client's shared one);
    // null: one of the service's own. cacheDir: the disk cache of requests that prefer a copy,
    // made (private) on the first such request; empty: those go over the connection too.
    explicit MediaService(HttpConnection* connection = nullptr, QString cacheDir = {}, QObject* parent = nullptr);
    ~MediaService() override;

    // The picture at the absolute `url`; a null image when it cannot be had (any failure,
    // a cancel included).
    QCoro::Task<QImage> load(QString url, PictureRequest request);
    QCoro::Task<QImage> load(QString url) { return load(std::move(url), PictureRequest()); }

    // Ends every load on the service's own connections now (they give a null image), so an
    // owner that goes leaves nothing suspended; the given connection is not the service's to end.
    void closeAll();

    // The time-outs and limit of a picture.
    static FetchOptions pictureFetchOptions();

    // Preview frames of videos by the video's path: a tile shows one in place of the video icon.
    QHash<QString, QByteArray>& videoPreviews() { return m_videoPreviews; }

private:
    HttpConnection* connectionFor(const PictureRequest& request);

    HttpConnection* m_connection;
    HttpConnection* m_ownConnection = nullptr;
    HttpConnection* m_cachedConnection = nullptr;
    QString m_cacheDir;
    QHash<QString, QByteArray> m_videoPreviews;
};
