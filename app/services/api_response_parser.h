#pragma once
// Reading the answer envelope. Unparsable envelopes give code -1; only one nested deeper or
// holding more items than any answer has reason to (jr::maxDepth, jr::maxItems) fails, as
// malformed (FormatError "数据格式错误").
#include "app_export.h"
#include "services/api_response.h"
#include "utils/json.h"

#include <QByteArray>

// An object is read as the envelope; any other value (text, list, null) as an empty one.
APP_EXPORT ApiResponse parseApiResponse(const Json& body);
APP_EXPORT ApiResponse parseApiResponse(Json&& body);
// The same for an answer body that may not be JSON at all.
APP_EXPORT ApiResponse parseApiResponseBytes(const QByteArray& body);
// The server's refusal where a file or a text was asked for: the body is an envelope (an
// object, leading blanks allowed) whose code is a number other than 200. None for any other
// body, so a file that merely holds JSON still reads as the file.
APP_EXPORT std::optional<ApiResponse> envelopeRefusal(const QByteArray& body);
// An integer as it is, a real truncated toward zero, anything else (absent included) -1.
APP_EXPORT int parseIntCode(const Json* value);
// A text of at least one character; anything else none.
APP_EXPORT std::optional<QString> parseStringMsg(const Json* value);
