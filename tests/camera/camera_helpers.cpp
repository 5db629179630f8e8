/*
 * Builds an AppContext on fake platform parts in a temporary folder and supplies what the camera
 * tests feed it: files, encoded images, corner lists and routes. The context's options point at
 * CameraWorld's own members, so a world must outlive whatever uses its context. The two file
 * writers abort the test through qFatal when a file cannot be opened, whereas fileBytes() answers
 * with empty bytes.
 */
#include "camera/camera_helpers.h"

#include "program/routes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

CameraWorld::CameraWorld(bool withChannel)
{
    if (withChannel) {
        platform.platform.camera = &channel;
        platform.platform.deviceAlbum = &album;
    }
    AppContext::Options options;
    options.dataDir = dir.path() + QStringLiteral("/data");
    options.tempDir = dir.path() + QStringLiteral("/tmp");
    options.secureStorage = &platform.secureStorage;
    options.platform = &platform.platform;
    // app is the last member, so it is destroyed before the fakes it points to and the folder it
    // works in.
    app = std::make_unique<AppContext>(options);
}

CameraWorld::~CameraWorld()
{
    // Runs while app still exists, since members are destroyed only after this body.
    album.release();
}

void deliverEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

QList<double> scanCorners(double l, double t, double r, double b)
{
    // For example, scanCorners(1, 2, 3, 4) gives 1, 2, 3, 2, 3, 4, 1, 4.
    return {l, t, r, t, r, b, l, b};
}

QByteArray encodedImage(QSize size, QColor colour, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

QString seed(const QString& path, const QDateTime& modified, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot seed %s", qPrintable(path));
    f.write(bytes);
    f.flush(); // or closing would stamp the write's time over the one set
    if (modified.isValid())
        f.setFileTime(modified, QFileDevice::FileModificationTime);
    return path;
}

QList<RouteDef> cameraTestRoutes()
{
    QList<RouteDef> list;
    for (const QString& path : {QStringLiteral("/login"), QStringLiteral("/home")})
        list << RouteDef::page(path, [path](const PageContext&) {
            auto* page = new QWidget;
            page->setObjectName(path);
            return page;
        });
    list << cameraRoutes();
    return list;
}
