#pragma once
// A context whose platform carries the fake camera channel, in a temporary folder.
#include "core/app_context.h"
#include "native_camera/native_camera_bridge.h"
#include "support/fake_camera_channel.h"
#include "support/fake_platform.h"

#include <QTemporaryDir>
#include <memory>

struct CameraWorld {
    QTemporaryDir dir;
    FakePlatform platform;
    FakeCameraChannel channel;
    std::unique_ptr<AppContext> app;

    // withChannel false: the platform has no camera (the desktop).
    explicit CameraWorld(bool withChannel = true);
};

// Lets the events posted so far (the bus's deliveries) run.
void deliverEvents();
