#pragma once
// Stand-ins for the camera section's branch pages until each page is built: a placeholder for
// each of the photos and collage report branches.
#include "app_export.h"

#include <QWidget>

class PageContext;

// "/camera/collage".
APP_EXPORT QWidget* collageStandInPage(const PageContext& context);
