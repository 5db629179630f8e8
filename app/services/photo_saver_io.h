#pragma once
// Saving a server photo into the user's album (on the desktop: the Pictures folder).
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>

class PhotoAlbum;
class HttpConnection;

class APP_EXPORT PhotoSaverIO {
public:
    virtual ~PhotoSaverIO();
    // Downloads the photo at the absolute address and puts it into the album. Returns the text
    // to show; fails with an AppError ("下载的文件为空", the connection's error ...).
    virtual QCoro::Task<QString> savePhoto(QString url) = 0;
};

// The program's one photo saver, installed at start-up.
class APP_EXPORT PhotoSaver {
public:
    void init(std::unique_ptr<PhotoSaverIO> io);
    bool isSet() const { return m_io != nullptr; }
    // Null when unset; for holders of a pointer that check at the time of use.
    PhotoSaverIO* get() const { return m_io.get(); }
    // Throws AppError when nothing was installed (a start-up fault).
    PhotoSaverIO& instance() const;
    static PhotoSaverIO& require(PhotoSaverIO* io);

private:
    std::unique_ptr<PhotoSaverIO> m_io;
};

// Downloads over a connection of its own (the transport's fetch): photos are public files, so
// no sign-in token goes with them, and a slow photo must not hold up the API connection.
class APP_EXPORT DesktopPhotoSaver : public PhotoSaverIO {
public:
    explicit DesktopPhotoSaver(PhotoAlbum* album);
    ~DesktopPhotoSaver() override;

    QCoro::Task<QString> savePhoto(QString url) override;

    // Defaults 15 s to connect and 60 s without receiving anything; tests shorten them. The
    // whole download may take at most twice the latter.
    void setTimeouts(int connectMs, int receiveMs);
    // Created on first use.
    HttpConnection* connection();

private:
    PhotoAlbum* m_album;
    std::unique_ptr<HttpConnection> m_connection;
    int m_connectMs = 15000;
    int m_receiveMs = 60000;
};

APP_EXPORT std::unique_ptr<PhotoSaverIO> createPhotoSaver(PhotoAlbum* album);

// A fresh name for a saved photo, so no saved photo replaces another: the time to the
// millisecond, a random part, and the extension the bytes call for (".jpg" when unknown).
APP_EXPORT QString uniquePhotoName(const QByteArray& bytes, const QDateTime& now);
