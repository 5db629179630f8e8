/*
 * Parses one text message and checks its form, turning every rejection, exceptions included, into
 * an empty optional.
 */
#include "services/realtime_frame.h"

#include "utils/json_read.h"

std::optional<RealtimeFrame> decodeRealtimeFrame(const QString& message)
{
    try {
        const QByteArray utf8 = message.toUtf8();
        Json frame = jr::tryParse(utf8);
        if (!frame.is_object())
            return std::nullopt;
        const auto event = frame.find("event");
        const auto data = frame.find("data");
        // Each end() test comes before its dereference, so a missing key is never read.
        if (event == frame.end() || !event->is_string() || data == frame.end() || !data->is_object())
            return std::nullopt;
        // Moved out of the local frame, which spares copying the payload.
        return RealtimeFrame{event->get<std::string>(), std::move(*data)};
    } catch (...) {
        return std::nullopt;
    }
}
