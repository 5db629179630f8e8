#pragma once
// A window holding one of every kit control, for the gallery snapshots and the
// accessibility walk.
#include <QMainWindow>

class AsyncView;
class ChipRow;

struct KitGallery {
    QMainWindow* window = nullptr;
    AsyncView* errorView = nullptr;
    ChipRow* chips = nullptr;
};

// Applies the active palette's theme and builds the gallery (shown, 1100×1000).
KitGallery buildKitGallery();
