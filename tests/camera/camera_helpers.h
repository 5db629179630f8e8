#pragma once
// A context whose platform carries the fake camera channel, in a temporary folder.
#include "navigation/router.h"
#include "services/app_context.h"
#include "native_camera/native_camera_bridge.h"
#include "support/fake_camera_channel.h"
#include "support/fake_device_album.h"
#include "support/fake_platform.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QTemporaryDir>
#include <memory>

struct CameraWorld {
    QTemporaryDir dir;
    FakePlatform platform;
    FakeCameraChannel channel;
    FakeDeviceAlbum album;
    std::unique_ptr<AppContext> app;

    // withChannel false: the platform has neither camera nor device album (the desktop).
    explicit CameraWorld(bool withChannel = true);
    ~CameraWorld();
};

// Lets the events posted so far (the bus's deliveries) run.
void deliverEvents();

// Scanned pages: the corners of the rectangle (l, t)..(r, b), clockwise from the top left.
QList<double> scanCorners(double l, double t, double r, double b);
// An image of one colour, encoded ("jpeg", "png").
QByteArray encodedImage(QSize size, QColor colour = QColor(90, 140, 200), const char* format = "jpeg");
// The file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString& path);
// A file with the given content and, when valid, modification time, its folder created; the path.
QString seed(const QString& path, const QDateTime& modified = {}, const QByteArray& bytes = "x");
// Writes the bytes, creating the folder; the path.
QString writeFile(const QString& path, const QByteArray& bytes);
// The camera routes, beside stand-ins for "/login" and "/home" where the section leads.
QList<RouteDef> cameraTestRoutes();
