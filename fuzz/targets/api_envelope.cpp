// The answer envelope {code, msg, data}: any body reads as an envelope, and what is read agrees
// with the body; only a body nested beyond the limit fails, as malformed.
#include "fuzz_target.h"
#include "core/app_error.h"
#include "services/api_response_parser.h"
#include "utils/json_read.h"

#include <QByteArray>
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

int fuzz::apiEnvelope(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    // Depth is measured on the raw bytes, because tryParse discards such a body just as it does
    // broken text, and only the nested one has to make the parser throw.
    if (jr::nestingDepth(std::string_view(body.constData(), std::size_t(body.size()))) > jr::maxDepth) {
        bool refused = false;
        try {
            (void)parseApiResponseBytes(body);
        } catch (const FormatError&) {
            refused = true;
        }
        check(refused, "a body nested beyond the limit is refused as malformed");
        check(jr::tryParse(body).is_discarded(), "a document nested beyond the limit is not read");
        return 0;
    }
    const ApiResponse response = parseApiResponseBytes(body);
    const Json parsed = jr::tryParse(body);
    // Broken text and valid JSON of another kind, such as [1] or 5, must end alike: code -1, no
    // msg and no data.
    if (parsed.is_discarded() || !parsed.is_object()) {
        check(response.code() == -1 && !response.msg() && !response.hasData(),
              "a body that is no JSON object gives an empty envelope");
        return 0;
    }

    const Json* code = jr::member(parsed, "code");
    // A real code such as 200.5 enters neither this branch nor the next, so its reading is left
    // open.
    if (code && code->is_number_integer()) {
        // Values above the qint64 range would wrap when converted, so an unsigned code is first
        // cut to 1 << 40, which is still beyond int. Uncut, 18446744073709551611 would turn into
        // -5 and be expected as a fitting code; cut, it is expected as -1.
        const auto n = code->is_number_unsigned() ? qint64(std::min<std::uint64_t>(code->get<std::uint64_t>(), 1ULL << 40))
                                                  : code->get<std::int64_t>();
        const bool fits = n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
        check(response.code() == (fits ? int(n) : -1), "an integer code is taken as it is, or -1 beyond int");
    } else if (!code || !code->is_number()) {
        check(response.code() == -1, "a missing or non-numeric code reads as -1");
    }

    const Json* msg = jr::member(parsed, "msg");
    // An empty text counts as no msg, so a body with "msg": "" must leave msg() unset.
    const bool hasMsg = msg && msg->is_string() && !msg->get_ref<const std::string&>().empty();
    check(response.msg().has_value() == hasMsg, "msg is read exactly when it is a non-empty text");
    if (hasMsg)
        check(*response.msg() == jr::qstr(msg->get_ref<const std::string&>()), "msg is read unchanged");

    const Json* payload = jr::member(parsed, "data");
    const bool hasData = payload && !payload->is_null();
    check(response.hasData() == hasData, "data is present exactly when the body has non-null data");
    check(response.data() == (hasData ? *payload : Json()), "data is kept unchanged");

    // The payload may be a list or a text as well as an object. The flag counts only as a JSON
    // boolean: 1 or "true" does not make a 202 answer queued.
    const Json* queuedFlag = hasData ? jr::member(*payload, "queued") : nullptr;
    const bool queued = response.code() == 202 && queuedFlag && queuedFlag->is_boolean() &&
                        queuedFlag->get<bool>();
    check(response.isQueued() == queued, "only 202 with data.queued == true is a queued answer");
    check(response.msgOr(QStringLiteral("x")) == (hasMsg ? *response.msg() : QStringLiteral("x")),
          "msgOr falls back only without a msg");
    return 0;
}
