#pragma once
// Reading the answer envelope. Unparsable envelopes never fail: they give code -1.
#include "app_export.h"
#include "services/api_response.h"
#include "utils/json.h"

#include <QByteArray>

// An object is read as the envelope; any other value (text, list, null) as an empty one.
APP_EXPORT ApiResponse parseApiResponse(const Json& body);
// The same for an answer body that may not be JSON at all.
APP_EXPORT ApiResponse parseApiResponseBytes(const QByteArray& body);
// An integer as it is, a real truncated toward zero, anything else (absent included) -1.
APP_EXPORT int parseIntCode(const Json* value);
// A text of at least one character; anything else none.
APP_EXPORT std::optional<QString> parseStringMsg(const Json* value);
