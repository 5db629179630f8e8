// Frames of the realtime channel: any text decodes to a frame or to nothing, never fails, and a
// decoded frame is exactly what the text says.
#include "fuzz_target.h"
#include "services/realtime_frame.h"
#include "utils/json_read.h"

#include <QString>

namespace fuzz {

int realtimeFrame(const std::uint8_t* data, std::size_t size)
{
    const QString message = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<RealtimeFrame> frame = decodeRealtimeFrame(message);
    const Json parsed = jr::tryParse(message.toUtf8());
    const Json* event = jr::member(parsed, "event");
    const Json* payload = jr::member(parsed, "data");
    const bool valid = event && event->is_string() && payload && payload->is_object();
    check(frame.has_value() == valid, "a frame decodes exactly when it has a text event and object data");
    if (frame) {
        check(frame->event == event->get_ref<const std::string&>(), "the event is kept unchanged");
        check(frame->data == *payload, "the data is kept unchanged");
    }
    return 0;
}

} // namespace fuzz
