#pragma once
// What a camera photo's watermark says: the record of one moment, the switches of the
// automatic items, and the ordered lines drawn on the preview and burnt into the photo.
// The watermark is evidence: an item without a value is left out, never invented.
#include "app_export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct APP_EXPORT WatermarkItems {
    bool time = true;
    bool place = true;
    bool altitude = true;
    bool weather = true;

    WatermarkItems copyWith(std::optional<bool> time, std::optional<bool> place = std::nullopt,
                            std::optional<bool> altitude = std::nullopt,
                            std::optional<bool> weather = std::nullopt) const;
    bool operator==(const WatermarkItems&) const = default;
};

struct APP_EXPORT WatermarkSettings {
    WatermarkItems items;
    QString note;

    WatermarkSettings copyWith(std::optional<WatermarkItems> items,
                               std::optional<QString> note = std::nullopt) const;
    bool operator==(const WatermarkSettings&) const = default;
};

struct APP_EXPORT WatermarkLine {
    QString text;
    bool strong = false; // the user's own texts (title, note), drawn emphasised
    bool operator==(const WatermarkLine&) const = default;
};

struct APP_EXPORT WatermarkData {
    QDateTime captureTime;
    std::optional<QString> title;
    std::optional<QString> placeName;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<int> altitude; // metres
    bool altitudeApproximate = false;
    std::optional<QString> weather;
    std::optional<int> temperature; // °C
    std::optional<QString> note;
    WatermarkItems items;

    // Title, note, time, weather, then place and altitude on one line.
    QList<WatermarkLine> lines() const;
    // The place name as given, else both coordinates ("12.5000°N 65.2500°W").
    std::optional<QString> placeText() const;
    // "海拔3650m", or "海拔约3650m" for an estimate; nothing below one metre.
    std::optional<QString> altitudeText() const;
    // "多云 -3℃"; nothing for an empty or "未知" description.
    std::optional<QString> weatherText() const;
};
