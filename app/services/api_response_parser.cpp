/*
 * Reads an answer in stages: bytes become JSON, the JSON an envelope, and its code and msg pass
 * through the two field readers. A malformed field falls back to -1 or none instead of failing the
 * answer. The refusal check runs the same path on bodies expected to be files or text.
 */
#include "services/api_response_parser.h"

#include "core/app_error.h"
#include "utils/json_read.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

int parseIntCode(const Json* value)
{
    if (!value)
        return -1;
    // Both int limits are exact as doubles, so the comparisons below lose nothing.
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (value->is_number_unsigned()) {
        // Tested first because is_number_integer() is also true for unsigned values. The range
        // check stops wrap-around: 4294967496 would narrow to 200, but gives -1.
        const auto v = value->get<std::uint64_t>();
        return v <= std::uint64_t(hi) ? int(v) : -1;
    }
    if (value->is_number_integer()) {
        const auto v = value->get<std::int64_t>();
        return v >= lo && v <= hi ? int(v) : -1;
    }
    if (value->is_number_float()) {
        // Truncated before the range check, so 200.9 gives 200 and -0.5 gives 0; infinities and
        // NaN give -1.
        const double v = std::trunc(value->get<double>());
        return std::isfinite(v) && v >= lo && v <= hi ? int(v) : -1;
    }
    return -1;
}

std::optional<QString> parseStringMsg(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const auto& s = value->get_ref<const std::string&>();
    if (s.empty())
        return std::nullopt;
    return QString::fromStdString(s);
}

ApiResponse parseApiResponse(const Json& body)
{
    if (!body.is_object())
        return {};
    const int code = parseIntCode(jr::member(body, "code"));
    auto msg = parseStringMsg(jr::member(body, "msg"));
    const Json* data = jr::member(body, "data");
    if (!data || data->is_null())
        return ApiResponse(code, std::move(msg));
    return ApiResponse(code, std::move(msg), *data);
}

ApiResponse parseApiResponse(Json&& body)
{
    if (!body.is_object())
        return {};
    const int code = parseIntCode(jr::member(body, "code"));
    auto msg = parseStringMsg(jr::member(body, "msg"));
    const auto data = body.find("data");
    if (data == body.end() || data->is_null())
        return ApiResponse(code, std::move(msg));
    // Moving the data spares a deep copy and leaves `body` hollow, so code and msg are read first.
    return ApiResponse(code, std::move(msg), std::move(*data));
}

ApiResponse parseApiResponseBytes(const QByteArray& body)
{
    bool beyondLimits = false;
    Json parsed = jr::tryParse(body, &beyondLimits);
    // Checked before is_discarded(), so a body over the limits is not taken for a merely
    // unparsable one.
    if (beyondLimits)
        throw FormatError(QStringLiteral("数据格式错误"));
    if (parsed.is_discarded())
        return {};
    return parseApiResponse(std::move(parsed));
}

std::optional<ApiResponse> envelopeRefusal(const QByteArray& body)
{
    // Looking at the first non-blank byte spares parsing a large file that cannot be an envelope.
    const auto first = std::find_if_not(body.cbegin(), body.cend(),
                                        [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    if (first == body.cend() || *first != '{')
        return std::nullopt;
    ApiResponse envelope = parseApiResponseBytes(body);
    // A JSON file without a numeric code gives -1 and stays a file. Code 202 is returned as a
    // refusal here, although isSuccess() accepts it.
    if (envelope.code() == -1 || envelope.code() == 200)
        return std::nullopt;
    return envelope;
}
