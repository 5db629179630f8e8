#pragma once
// The camera section's own services, kept in the program's context for as long as it lives:
// its folders and scan session, the recognised tables, the current scan options, the album and
// the position services, the brand logos and the pages' waits. The section makes them when it
// registers at start-up (a test's context makes them on first use).
#include "app_export.h"
#include "features/camera/services/brand_logos.h"
#include "features/camera/services/camera_tuning.h"
#include "features/camera/services/scan_options.h"
#include "services/app_context.h"

#include <memory>

class CaptureFlow;
class LocationService;
class ScanTables;
class SystemAlbum;

class APP_EXPORT CameraServices : public AppContext::Extension {
public:
    explicit CameraServices(AppContext* app);
    ~CameraServices() override;

    // The section's services in `app`.
    static CameraServices& of(AppContext& app);

    // The camera section's folders, file names, library revision and scan session.
    CaptureFlow& captureFlow() { return *m_captureFlow; }
    // The recognised tables of the scan session's pages, kept while the pages stay.
    ScanTables& scanTables() { return *m_scanTables; }
    // The current scan options (ScanOptions.currentCrop / currentEnhance): both on at start.
    ScanOptions& scanOptions() { return m_scanOptions; }
    // The camera section's access to the device album: its pages, caches and revision.
    SystemAlbum& systemAlbum() { return *m_systemAlbum; }
    // The camera section's position, place, weather and altitude with their caches.
    LocationService& locationService() { return *m_locationService; }
    // The logos the watermark, the collages and the capture page draw.
    BrandLogos& logos() { return m_logos; }
    // The capture and scan review pages' waits and limits.
    CaptureTuning& captureTuning() { return m_captureTuning; }
    ScanReviewTuning& scanReviewTuning() { return m_scanReviewTuning; }

private:
    // Declared in the order they depend on each other; destroyed in reverse.
    std::unique_ptr<CaptureFlow> m_captureFlow;
    std::unique_ptr<ScanTables> m_scanTables;
    ScanOptions m_scanOptions;
    std::unique_ptr<SystemAlbum> m_systemAlbum;
    std::unique_ptr<LocationService> m_locationService;
    BrandLogos m_logos;
    CaptureTuning m_captureTuning;
    ScanReviewTuning m_scanReviewTuning;
};

// Start-up: the section's services are made with the program's context.
APP_EXPORT void registerCameraServices(AppContext& app);
