/*
 * Builds the camera section's services as one extension of the program's context, which of() looks
 * up by name.
 */
#include "features/camera/services/camera_services.h"

#include "features/camera/services/capture_flow.h"
#include "features/camera/services/location_service.h"
#include "features/camera/services/scan_tables.h"
#include "features/camera/services/system_album.h"

CameraServices::CameraServices(AppContext* app)
    : m_captureFlow(std::make_unique<CaptureFlow>(app)),
      m_scanTables(std::make_unique<ScanTables>()),
      m_systemAlbum(std::make_unique<SystemAlbum>(app)),
      m_locationService(std::make_unique<LocationService>(app))
{
}

// Defined here because the unique_ptr members need the complete service types, which the header
// only declares.
CameraServices::~CameraServices() = default;

CameraServices& CameraServices::of(AppContext& app)
{
    // The cast is unchecked, so "camera.services" must not name an extension of another type.
    return static_cast<CameraServices&>(
        app.extension("camera.services", [&app] { return std::make_unique<CameraServices>(&app); }));
}

void registerCameraServices(AppContext& app) { CameraServices::of(app); }
