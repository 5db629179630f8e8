#pragma once
// One frame of the realtime channel as the server sends it: {"event": name, "data": {...}}.
#include "app_export.h"
#include "utils/json.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct RealtimeFrame {
    std::string event;
    Json data; // always an object
};

// The frame, or none when the text is not one (not JSON, no text "event", "data" missing or
// not an object). Never throws: nothing a server sends may close the channel.
APP_EXPORT std::optional<RealtimeFrame> decodeRealtimeFrame(const QString& message);
