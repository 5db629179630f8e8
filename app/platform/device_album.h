#pragma once
// The device's photo album (a phone's gallery): read permission, its all-media collection page
// by page, thumbnails, the full-size file of an item and change notification. Not to be mixed
// up with PhotoAlbum, which saves a picture where the user keeps photos. No plug-in serves it
// on the desktop: DesktopDeviceAlbum fails every call at once.
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class APP_EXPORT DeviceAlbum {
public:
    enum class Permission { Authorized, Limited, Denied, Restricted, NotDetermined };
    enum class Kind { Image, Video, Other };

    // One item as the album reports it.
    struct Entry {
        QString id;
        Kind kind = Kind::Other;
        QString title;
        QDateTime created;
        QDateTime modified;
        int durationSeconds = 0;
        int width = 0;
        int height = 0;
    };

    virtual ~DeviceAlbum();

    // Each call may throw AppError.
    virtual QCoro::Task<Permission> requestPermission() = 0;
    // The ids of the album's all-media collections (images and videos), newest first.
    virtual QCoro::Task<QStringList> collections() = 0;
    virtual QCoro::Task<int> count(QString collection) = 0;
    virtual QCoro::Task<QList<Entry>> page(QString collection, int index, int pageSize) = 0;
    // Encoded picture bytes of the item at about width × height; empty when it has none.
    virtual QCoro::Task<QByteArray> thumbnail(QString id, int width, int height) = 0;
    // The item of that id, or nullopt when the album has none.
    virtual QCoro::Task<std::optional<Entry>> find(QString id) = 0;
    // A local file holding the item in full size, or nullopt when none can be had.
    virtual QCoro::Task<std::optional<QString>> fullSizeFile(QString id) = 0;
    // Registers `onChange` and starts change notification.
    virtual QCoro::Task<void> watch(std::function<void()> onChange) = 0;
};

// The desktop: no device album answers.
class APP_EXPORT DesktopDeviceAlbum : public DeviceAlbum {
public:
    static QString noAlbumText();
    QCoro::Task<Permission> requestPermission() override;
    QCoro::Task<QStringList> collections() override;
    QCoro::Task<int> count(QString collection) override;
    QCoro::Task<QList<Entry>> page(QString collection, int index, int pageSize) override;
    QCoro::Task<QByteArray> thumbnail(QString id, int width, int height) override;
    QCoro::Task<std::optional<Entry>> find(QString id) override;
    QCoro::Task<std::optional<QString>> fullSizeFile(QString id) override;
    QCoro::Task<void> watch(std::function<void()> onChange) override;
};
