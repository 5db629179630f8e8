#pragma once
// Local wall-clock stamps as the program stores them: ISO 8601 without zone, with six
// fractional digits (2026-05-01T08:30:15.123456).
#include "app_export.h"

#include <QDateTime>
#include <QString>
#include <optional>

APP_EXPORT QString localStamp(const QDateTime& time);
// A stored stamp back as an instant; a text without zone is local time. None when it is
// not a time.
APP_EXPORT std::optional<QDateTime> parseLocalStamp(const QString& text);
