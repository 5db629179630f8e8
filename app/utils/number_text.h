#pragma once
// Texts of numbers that travel to the server or stand on screen without a format of their own.
#include "app_export.h"

#include <QString>

#include <optional>

// The shortest decimal text that reads back as the same real, a whole number with ".0"
// (10 → "10.0", 20.25 → "20.25"); never in exponent form.
APP_EXPORT QString shortestRealText(double value);

// To the nearest whole number, halves away from zero; none when it is not a number that fits.
APP_EXPORT std::optional<int> roundedToInt(double value);
