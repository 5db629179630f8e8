// The strict and lenient JSON readers. Strict readers fail only with FormatError; lenient
// readers never fail; whatever a strict reader accepts, its lenient form gives the same; an
// integer is never read as another number.
#include "core/app_error.h"
#include "fuzz_target.h"
#include "utils/json_read.h"

#include <QByteArray>
#include <cmath>
#include <nlohmann/json.hpp>

namespace fuzz {
namespace {

// Runs a strict reader: its value, or nullopt when it refused with FormatError.
template <typename F>
auto strict(F read) -> std::optional<decltype(read())>
{
    // Other exceptions pass through and end the run as a failure. The readers handed in return an
    // optional themselves, so the result has two levels: an empty outer one means refused, an
    // empty inner one means the reader found no value.
    try {
        return read();
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

// Runs the readers on one member and compares their answers with the raw value. The key must be
// present in obj, though its value may be null.
void readKey(const Json& obj, const std::string& key)
{
    const Json* value = jr::member(obj, key);
    check(value != nullptr, "a present key is found");
    const bool present = !value->is_null();
    check(jr::has(obj, key) == present, "has() is true exactly for a non-null value");

    // Lenient readers: defaults that no reading can produce tell a fallback apart.
    const qint64 intOr = jr::intOr(obj, key, 7);
    // The lenient calls stand outside strict(), so an exception from one of them is not caught
    // here and ends the run.
    const double realOr = jr::realOr(obj, key, 0.5);
    const QString textOr = jr::textOr(obj, key, QStringLiteral("def"));
    const bool flagOr = jr::flagOr(obj, key, true);
    const QStringList listOr = jr::textListOr(obj, key, {QStringLiteral("def")});
    (void)jr::textForm(*value);

    if (const auto n = strict([&] { return jr::readInt(obj, key); }); n && *n) {
        check(value->is_number_integer(), "readInt accepts JSON integers only");
        // The sign is tested before the cast: if 18446744073709551615 were read as -1, casting
        // that back to quint64 would match the raw value and hide the wrap.
        if (value->is_number_unsigned())
            check(**n >= 0 && quint64(**n) == value->get<quint64>(), "readInt keeps an unsigned value");
        else
            check(**n == value->get<qint64>(), "readInt keeps a signed value");
        check(intOr == **n, "intOr agrees with readInt");
        check(jr::requireInt(obj, key) == **n, "requireInt agrees with readInt");
    } else if (n && !*n) {
        // A value of the wrong kind has to be refused, not reported as none; otherwise a text in a
        // number's place would look like a missing member.
        check(!present, "readInt gives none only for a missing or null value");
        check(intOr == 7, "intOr falls back for a missing value");
    }

    if (const auto n = strict([&] { return jr::readIntTruncating(obj, key); }); n && *n) {
        // For a real the direction matters: -2.7 must give -2, while rounding down would give -3
        // and fail.
        check(value->is_number(), "readIntTruncating accepts numbers only");
        if (value->is_number_float())
            check(double(**n) == std::trunc(value->get<double>()), "a real is truncated toward zero");
    }

    if (const auto d = strict([&] { return jr::readReal(obj, key); }); d && *d) {
        check(value->is_number(), "readReal accepts numbers only");
        // NaN is unequal to itself, so two NaN readings need their own test to count as agreeing.
        check(realOr == **d || (std::isnan(realOr) && std::isnan(**d)), "realOr agrees with readReal");
    }

    if (const auto t = strict([&] { return jr::readText(obj, key); }); t && *t) {
        check(value->is_string(), "readText accepts texts only");
        check(textOr == **t, "textOr agrees with readText");
        // Going back to UTF-8 and comparing with the raw text shows any character that was lost or
        // replaced on the way into QString.
        check(jr::utf8(**t) == value->get_ref<const std::string&>(), "a text reads unchanged");
    }

    // Only agreement is checked; which JSON kinds readFlag takes as a flag is left open.
    if (const auto f = strict([&] { return jr::readFlag(obj, key); }); f && *f) {
        check(flagOr == **f, "flagOr agrees with readFlag");
    }

    if (const auto l = strict([&] { return jr::readTextList(obj, key); }); l && *l) {
        check(value->is_array() && qsizetype(value->size()) == (*l)->size(), "readTextList keeps every item");
        check(listOr == **l, "textListOr agrees with readTextList");
    }
}

} // namespace

int jsonRead(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Json parsed = jr::tryParse(bytes);
    if (jr::nestingDepth(std::string_view(bytes.constData(), std::size_t(bytes.size()))) > jr::maxDepth)
        check(parsed.is_discarded(), "a document nested beyond the limit is not read");
    Json viaParse;
    try {
        viaParse = jr::parse(bytes);
        check(!parsed.is_discarded() && viaParse == parsed, "parse and tryParse agree");
    } catch (const FormatError&) {
        // Past this point parsed holds a readable document, so the member checks below never see a
        // discarded value.
        check(parsed.is_discarded(), "parse refuses only what tryParse discards");
        return 0;
    }
    (void)jr::dump(parsed);

    // Every member of an object, and any other value as the one member of an object.
    const Json obj = parsed.is_object() ? parsed : Json{{"v", parsed}};
    // At most 32 members are read, which bounds the work for a wide object. A document that is no
    // object gives one round: [1,2] is read as {"v": [1,2]}.
    int keys = 0;
    for (auto it = obj.begin(); it != obj.end() && keys < 32; ++it, ++keys)
        readKey(obj, it.key());
    // Each document that parses also takes the path of a present but null member: has() is false,
    // readInt gives none and intOr falls back to 7.
    readKey(Json::object({{"absent", nullptr}}), "absent");
    // The input may itself hold this odd key, and then the check would not apply. has() is given
    // parsed rather than obj, so lists, texts and numbers are asked for a member too.
    if (obj.find("\x01missing") == obj.end())
        check(jr::member(obj, "\x01missing") == nullptr && !jr::has(parsed, "\x01missing"),
              "a missing key is not found, in an object or anything else");
    return 0;
}

} // namespace fuzz
