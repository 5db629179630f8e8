#pragma once
// How a ranking shows a place: "🥇", "🥈" and "🥉" for the first three, then the number.
#include "app_export.h"

#include <QString>

APP_EXPORT QString rankText(qint64 rank);
