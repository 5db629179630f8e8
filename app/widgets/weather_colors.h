#pragma once
// The colours of the weather vocabulary: fixed values, the same under every palette.
#include "app_export.h"

#include <QColor>
#include <QString>

// The colour of a warning level ("red", "orange", "yellow", "blue"); grey for any other.
APP_EXPORT QColor weatherLevelColor(const QString& level);
