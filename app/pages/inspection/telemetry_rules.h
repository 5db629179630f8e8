#pragma once
// What the telemetry and vehicle-location pages make of a reading: whether the machine reports
// live, the sections of metric cards, the map markers and the engine counts.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/inspection.h"
#include "utils/map_marker.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Live while fewer than five whole minutes have passed since the reading (a reading in the
// future is live); no time, or one that does not read as a time, is offline.
APP_EXPORT bool telemetryIsLive(const std::optional<QString>& recordedAt, const QDateTime& now);
// "cat" and "hitachi" by name; any other source as sent.
APP_EXPORT QString telemetrySourceLabel(const QString& source);

struct TelemetryCard {
    QString label;
    QString value;
    QString icon;
    PaletteColor color;
};

struct TelemetrySection {
    QString title;
    QList<TelemetryCard> cards;
};

// 发动机, 油耗, then 液压系统 (with a pressure) and 定位 (with both coordinates). Engine speed,
// coolant, oil pressure and fuel rate read "--" while the machine is offline.
APP_EXPORT QList<TelemetrySection> telemetrySections(const MachineTelemetry& telemetry, bool live);

// Marker colours: a running engine, and every other machine or position.
inline const QString kRunningMarkerColor = QStringLiteral("#5a9e5f");
inline const QString kMachineMarkerColor = QStringLiteral("#2980b9");

// The position's marker; none when a coordinate is missing.
APP_EXPORT std::optional<MapMarker> positionMarker(const VehiclePosition& position);

struct EngineCounts {
    int running = 0; // engine speed above 0
    int idle = 0;    // engine speed absent or 0
    int total = 0;   // every position, negative engine speeds too
};
APP_EXPORT EngineCounts engineCounts(const QList<VehiclePosition>& positions);

// `value` with `decimals` decimals, halves away from zero (12.5 → 13), as readings are shown.
APP_EXPORT QString readingText(double value, int decimals);
