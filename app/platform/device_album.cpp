/*
 * Implements the desktop album, where each request fails with the same AppError text and no album
 * data is ever produced.
 */
#include "platform/device_album.h"

#include "core/app_error.h"

DeviceAlbum::~DeviceAlbum() = default;

QString DesktopDeviceAlbum::noAlbumText()
{
    return QStringLiteral("当前环境没有系统相册");
}

QCoro::Task<DeviceAlbum::Permission> DesktopDeviceAlbum::requestPermission()
{
    throw AppError(noAlbumText());
    // The co_return after the throw is not reached, but it makes the function a coroutine, so the
    // error comes out when the task is awaited and not at the call. The methods below follow the
    // same pattern.
    co_return Permission::Denied;
}

QCoro::Task<QStringList> DesktopDeviceAlbum::collections()
{
    throw AppError(noAlbumText());
    co_return {};
}

QCoro::Task<int> DesktopDeviceAlbum::count(QString)
{
    throw AppError(noAlbumText());
    co_return 0;
}

QCoro::Task<QList<DeviceAlbum::Entry>> DesktopDeviceAlbum::page(QString, int, int)
{
    throw AppError(noAlbumText());
    co_return {};
}

QCoro::Task<QByteArray> DesktopDeviceAlbum::thumbnail(QString, int, int)
{
    throw AppError(noAlbumText());
    co_return {};
}

QCoro::Task<std::optional<DeviceAlbum::Entry>> DesktopDeviceAlbum::find(QString)
{
    throw AppError(noAlbumText());
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DesktopDeviceAlbum::fullSizeFile(QString)
{
    throw AppError(noAlbumText());
    co_return std::nullopt;
}

QCoro::Task<void> DesktopDeviceAlbum::watch(std::function<void()>)
{
    // The callback is neither stored nor called.
    throw AppError(noAlbumText());
    co_return;
}
