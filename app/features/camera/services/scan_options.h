#pragma once
// The scanned-page options. The current ones (both on at every start, kept in memory only)
// are held by the AppContext; only the scan review page changes them, and every caller of the
// page pipeline passes its options explicitly.
struct ScanOptions {
    bool crop = true;    // straighten to the detected corners, else cut the guide frame
    bool enhance = true; // grey, high contrast, sharpened
};
