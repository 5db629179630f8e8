#include "services/realtime_frame.h"

std::optional<RealtimeFrame> decodeRealtimeFrame(const QString& message)
{
    try {
        const QByteArray utf8 = message.toUtf8();
        Json frame = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
        if (!frame.is_object())
            return std::nullopt;
        const auto event = frame.find("event");
        const auto data = frame.find("data");
        if (event == frame.end() || !event->is_string() || data == frame.end() || !data->is_object())
            return std::nullopt;
        return RealtimeFrame{event->get<std::string>(), std::move(*data)};
    } catch (...) {
        return std::nullopt;
    }
}
