#pragma once
// A stand-in for the camera section's collage report branch until its page is built.
#include "app_export.h"

#include <QWidget>

class PageContext;

// "/camera/collage".
APP_EXPORT QWidget* collageStandInPage(const PageContext& context);
