#include "camera/camera_helpers.h"

#include <QCoreApplication>

CameraWorld::CameraWorld(bool withChannel)
{
    if (withChannel)
        platform.platform.camera = &channel;
    AppContext::Options options;
    options.dataDir = dir.path() + QStringLiteral("/data");
    options.tempDir = dir.path() + QStringLiteral("/tmp");
    options.secureStorage = &platform.secureStorage;
    options.platform = &platform.platform;
    app = std::make_unique<AppContext>(options);
}

void deliverEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}
