#pragma once
// Strict readers of the native side's replies: a value of the wrong kind fails the call with
// FormatError (the text "1" or a boolean is never a number); absent or null is none.
#include "app_export.h"
#include "platform/camera_channel.h"

#include <optional>

namespace camreply {

// The reply as a map; nullptr for null; anything else fails.
APP_EXPORT const ChannelMap* mapOrNull(const ChannelValue& reply);
// The reply as a list; nullptr for null; anything else fails.
APP_EXPORT const ChannelList* listOrNull(const ChannelValue& reply);
// A boolean reply; null is false; anything else fails.
APP_EXPORT bool boolOrFalse(const ChannelValue& reply);

APP_EXPORT std::optional<double> number(const ChannelMap& map, const QString& key);
// A number dropping its fraction toward zero.
APP_EXPORT std::optional<qint64> integer(const ChannelMap& map, const QString& key);
APP_EXPORT std::optional<QString> text(const ChannelMap& map, const QString& key);
// True only for the boolean true; never fails.
APP_EXPORT bool isTrue(const ChannelMap& map, const QString& key);

} // namespace camreply
