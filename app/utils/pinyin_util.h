#pragma once
// Finding Chinese vehicle, machine and part names by the initials of their syllables
// (LQQ finds 机油滤清器) as well as by plain substring.
#include "app_export.h"

#include <QString>

// One letter per character of the initials table; any other character upper-cased.
APP_EXPORT QString toPinyinInitials(const QString& text);
// Substring of the name (any case), or of its initials: anywhere for a query without
// lower-case letters (LQQ), only from the start otherwise (jy).
APP_EXPORT bool matchPinyin(const QString& text, const QString& query);
