/*
 * Sets up the route table and the running app that capture page tests work in, with a fake channel
 * in place of the camera. The constructor connects the channel and starts the app; a test then
 * adjusts tuning() or logos(), calls open(), and drives the page with shoot() and reaches(). The
 * services are looked up through the running app, so the accessors need start() to have run.
 */
#include "camera/capture_world_helpers.h"
#include "features/camera/services/camera_services.h"

#include "camera/camera_helpers.h"

#include "program/routes.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/shell/camera_shell_host.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

RouteDef stubRoute(const QString& path)
{
    return RouteDef::page(path, [](const PageContext&) { return new QWidget; });
}

CameraCapturePage::Params captureOnlyParams(bool allowVideo = true)
{
    CameraCapturePage::Params p;
    p.captureOnly = true;
    p.allowVideo = allowVideo;
    return p;
}

// The parameters are captured by value because the builder runs after this function has returned.
RouteDef captureRoute(const QString& path, CameraCapturePage::Params params)
{
    return RouteDef::page(path, [params](const PageContext& ctx) -> QWidget* {
        return new CameraPageFrame(*ctx.store, new CameraCapturePage(ctx, params));
    });
}

CameraCapturePage::Params limitParams()
{
    CameraCapturePage::Params p;
    p.maxSeconds = 60;
    return p;
}

} // namespace

QList<RouteDef> captureRoutes()
{
    QList<RouteDef> routes{stubRoute(u"/home"_s), stubRoute(u"/login"_s), stubRoute(u"/camera/scan/review"_s),
                           stubRoute(u"/camera/scan/table"_s),
                           RouteDef::page(u"/cam"_s,
                                          [](const PageContext& ctx) -> QWidget* {
                                              return new CameraPageFrame(*ctx.store, new CameraCapturePage(ctx));
                                          }),
                           RouteDef::page(u"/cam-only"_s, [](const PageContext& ctx) -> QWidget* {
                               return new CameraPageFrame(*ctx.store,
                                                          new CameraCapturePage(ctx, captureOnlyParams()));
                           })};
    routes << captureRoute(u"/cam-only-photo"_s, captureOnlyParams(false)) << captureRoute(u"/cam-limit"_s, limitParams());
    routes << cameraRoutes();
    return routes;
}

CaptureWorld::CaptureWorld(bool withCamera, QSize size, QDateTime now)
{
    // Connected and primed before start(), so a start-up request for the camera already finds an
    // answer to "initialize".
    if (withCamera) {
        platform.platform.camera = &channel;
        channel.answer(u"initialize"_s, ChannelMap{{u"textureId"_s, 5}});
    }
    start({.role = u"driver"_s, .routes = captureRoutes(), .size = size, .now = now});
    tuning().holdRecheckMs = 1;
}

CaptureWorld::~CaptureWorld() { stop(); }

CaptureFlow& CaptureWorld::flow() const { return CameraServices::of(*app).captureFlow(); }

CaptureTuning& CaptureWorld::tuning() const { return CameraServices::of(*app).captureTuning(); }

BrandLogos& CaptureWorld::logos() const { return CameraServices::of(*app).logos(); }

CameraCapturePage* CaptureWorld::page() const { return window->findChild<CameraCapturePage*>(); }

CameraCapturePage* CaptureWorld::open(const QString& path)
{
    router->push(path);
    // Null also when the world does not settle, so callers check the result before using it.
    return settle() ? page() : nullptr;
}

bool CaptureWorld::gone(const QPointer<CameraCapturePage>& page)
{
    return waitUntil([&page] {
        // Deferred deletes can wait for an outer event loop to regain control, so they are sent by
        // hand on each poll.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    });
}

bool CaptureWorld::reaches(CameraCapturePage::Phase phase)
{
    return waitUntil([this, phase] { return page() && page()->phase() == phase; });
}

bool CaptureWorld::shoot(QWidget* shutter, const std::optional<QByteArray>& bytes, const ChannelValue& answer)
{
    const QString take = u"takePhoto"_s;
    // Holding the answer leaves a gap between request and reply in which the file can be written.
    // With 2 earlier requests the count must become exactly 3; a click that asks for nothing gives
    // false and writes no file. The release runs either way, so a later call is not left held.
    channel.answer(take, answer);
    channel.hold(take);
    const int before = channel.count(take);
    QTest::mouseClick(shutter, Qt::LeftButton);
    const bool asked = waitUntil([&] { return channel.waiting(take) == 1; }) && channel.count(take) == before + 1;
    if (asked && bytes)
        writeFile(lastPhotoPath(), *bytes);
    channel.release(take);
    return asked;
}

QString CaptureWorld::lastPhotoPath() const
{
    // Needs at least one earlier "takePhoto" request, since last() on an empty list is invalid.
    return channel.argumentsOf(u"takePhoto"_s).last().toMap().find(u"outputPath"_s)->toText();
}
