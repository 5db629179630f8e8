#pragma once
// The camera pages' waits and limits, kept in the camera section's services so that each
// program context has its own (CameraServices::captureTuning(), scanReviewTuning()). The
// program runs with these defaults; tests shorten them before they open a page.
#include <array>

// The capture page's brand hold, clocks and retries.
struct CaptureTuning {
    int brandHoldMs = 1500;
    // How often the hold looks at the clock again (0: every turn of the event loop, for
    // tests that move a fixed clock on).
    int holdRecheckMs = 50;
    // How often the live watermark is sent.
    int watermarkTickMs = 1000;
    // The waits before the position is asked again while it lacks a city or an altitude.
    std::array<int, 3> locationRetryMs{6000, 20000, 60000};
    // How often the recording clock redraws the page.
    int recordingTickMs = 200;
    // The length of one second of the recording limit.
    int limitSecondMs = 1000;
    // A change of scan mode that finds a picture being saved, or a recording, is looked
    // at again after these waits.
    int scanSwitchSavingMs = 120;
    int scanSwitchRecordingMs = 400;
};

// The scan review page's option pass.
struct ScanReviewTuning {
    int maxSweeps = 50;
    int sweepPauseMs = 200;
};
