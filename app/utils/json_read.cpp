/*
 * Turns JSON text into a size-limited Json tree and reads fields out of such trees by key.
 * tryParse scans the bracket depth first, then lets the library's SAX parser drive LimitedBuilder;
 * parse wraps it and throws instead of returning a discarded value. The field readers look keys up
 * through present, so an absent key, a null and a parent that is not an object look alike to them.
 * Strict readers then throw through wrongType or missing, lenient ones fall back. Returned Json
 * pointers point into the caller's document, which must stay alive and unchanged while they are
 * used.
 */
#include "utils/json_read.h"
#include "utils/json_list.h"

#include "core/app_error.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace jr {

namespace {

// Being noreturn, this lets the strict readers end with the call and need no return value after
// it.
[[noreturn]] void wrongType(std::string_view key, const char* expected)
{
    // The key is passed with its length because a string_view need not end in a null character.
    // Both arguments go into one arg call, so a key that itself contains "%2" is not filled in a
    // second time.
    throw FormatError(QStringLiteral("数据格式错误: 字段 %1 应为%2")
                          .arg(QString::fromUtf8(key.data(), qsizetype(key.size())),
                               QString::fromUtf8(expected)));
}

[[noreturn]] void missing(std::string_view key)
{
    throw FormatError(QStringLiteral("数据格式错误: 缺少字段 %1")
                          .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
}

// Folds three cases into nullptr: obj is no object, the key is absent, or its value is null.
// Readers that get a pointer need only check the type.
const Json* present(const Json& obj, std::string_view key)
{
    const Json* v = member(obj, key);
    return (v && !v->is_null()) ? v : nullptr;
}

// A JSON integer that qint64 holds; none for a larger unsigned one (it would wrap negative).
std::optional<qint64> asInt64(const Json& v)
{
    // Callers have already checked is_number_integer, which holds for signed and unsigned storage
    // alike. The parser stores non-negative integers as unsigned, so this is the usual branch:
    // 9223372036854775807 passes, 9223372036854775808 gives none.
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    return v.get<qint64>();
}

// A real truncated toward zero, when qint64 holds it (2^63 itself does not; converting
// anything beyond would be undefined).
std::optional<qint64> truncatedInt64(double d)
{
    const double t = std::trunc(d);
    // Both bounds are exact as doubles, so the upper one must be a strict comparison. NaN fails
    // both comparisons and gives none.
    if (t >= -9223372036854775808.0 && t < 9223372036854775808.0)
        return qint64(t);
    return std::nullopt;
}

// The items of a bracketed list's inside: "a.jpg, 'b.jpg' ,\"c\"" -> a.jpg, b.jpg, c.
QStringList bracketItems(const QString& inner)
{
    QStringList out;
    // The split comes before the quotes are looked at, so a comma inside quotes still separates
    // two items.
    for (const QString& piece : inner.split(QLatin1Char(','))) {
        QString name = piece.trimmed();
        name.remove(QLatin1Char('"'));
        name.remove(QLatin1Char('\''));
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

// A JSON array's items in text form; none for anything but an array or a non-empty text.
std::optional<QStringList> arrayItemsOrText(const Json& value, QString* text)
{
    // The caller passes an empty text. A returned list is the final answer; nullopt means text now
    // holds something the caller still has to take apart.
    if (value.is_array()) {
        QStringList out;
        for (const Json& e : value)
            out << textForm(e);
        return out;
    }
    if (value.is_string())
        *text = qstr(value.get_ref<const std::string&>());
    // Numbers, flags, objects and null leave the text empty too, so they end here as an empty
    // list.
    if (text->isEmpty())
        return QStringList();
    return std::nullopt;
}

} // namespace

namespace json_read_detail {

// Builds the document as the library's own reader would, within the limits: it stops at the
// first item beyond maxItems, before that item is made. An object's keys are looked up in an
// index once it grows beyond a few, since the library's own lookup on each new key is linear
// and a wide object would take the square of its width (100,000 keys: minutes).
class LimitedBuilder {
public:
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // Holds a usable document only after sax_parse returned true; after a stop it is a partial
    // tree that tryParse drops.
    Json root;
    bool beyondLimits = false;
    bool failed = false;

    // Each callback returns whether parsing may go on; false makes sax_parse stop and return
    // false.
    bool null() { return add(nullptr); }
    bool boolean(bool v) { return add(v); }
    bool number_integer(Json::number_integer_t v) { return add(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return add(v); }
    bool number_float(Json::number_float_t v, const string_t&) { return add(v); }
    // The parser lets its string buffer be moved from, which saves a copy of each text.
    bool string(string_t& v) { return add(std::move(v)); }
    bool binary(binary_t& v) { return add(Json::binary(std::move(v))); }
    // The size hint is ignored, since JSON text does not announce how many items a container has.
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Finds or creates the member for this key and leaves m_member pointing at its value, which
    // the next value callback fills through place.
    bool key(string_t& name)
    {
        Open& top = m_open.back();
        // An ordered_json object is a vector of pairs underneath. Working on that base class gives
        // access by position and an append without the library's own search for duplicates.
        auto& members = static_cast<Members&>(*top.value->get_ptr<Json::object_t*>());
        // Small objects are scanned directly. Once 16 members exist, the next key builds the index
        // from them, and later keys are added one by one.
        if (!top.index && members.size() >= kIndexedFrom) {
            top.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            for (std::size_t i = 0; i < members.size(); ++i)
                top.index->emplace(members[i].first, i);
        }
        std::optional<std::size_t> at;
        if (top.index) {
            if (const auto found = top.index->find(name); found != top.index->end())
                at = found->second;
        } else {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i].first == name) {
                    at = i;
                    break;
                }
            }
        }
        // The value is replaced in place, so {"a":1,"b":2,"a":3} becomes a:3, b:2.
        if (at) { // a repeated key: its first place, and the value that comes now
            m_member = &members[*at].second;
            return true;
        }
        // Counted before the append, so a refused member is never made. A repeated key has already
        // returned above and adds nothing to the count.
        if (!count())
            return false;
        // Must come before the append: size() is still the position the new member will get, and
        // name is moved away in the next step.
        if (top.index)
            top.index->emplace(name, members.size());
        members.emplace_back(std::move(name), nullptr);
        // Valid until this object grows again, which cannot happen before the value belonging to
        // this key has been placed and, if it is a container, closed.
        m_member = &members.back().second;
        return true;
    }

    template<class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&)
    {
        // The exception is not thrown on; tryParse turns this flag into a discarded value.
        failed = true;
        return false;
    }

private:
    using Members = Json::object_t::Container;
    static constexpr std::size_t kIndexedFrom = 16;

    struct Open {
        // Points into the parent's storage. This holds because the parent gains no element while a
        // child is open, so its vector cannot move the child.
        Json* value;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index; // keys of a wide object
    };

    bool count()
    {
        // With maxItems at 50,000, the 50,001st item is refused. The root value is not counted,
        // and the count never goes down, not even when a repeated key replaces a whole list.
        if (++m_items <= maxItems)
            return true;
        beyondLimits = true;
        return false;
    }

    // Where the next value goes: the root, a list's new element (counted here), or the member
    // whose key came last (counted with its key).
    Json* place()
    {
        // Nothing is open only while the root value itself is being placed.
        if (m_open.empty())
            return &root;
        Json& top = *m_open.back().value;
        if (top.is_array()) {
            if (!count())
                return nullptr;
            auto* items = top.get_ptr<Json::array_t*>();
            // This may move the earlier elements, but the containers among them are closed by now,
            // so no entry of m_open points at them.
            items->emplace_back();
            return &items->back();
        }
        return m_member;
    }

    template<class Value>
    bool add(Value&& v)
    {
        // The slot is asked for first, so no value is built once the limit is reached.
        Json* slot = place();
        if (!slot)
            return false;
        *slot = Json(std::forward<Value>(v));
        return true;
    }

    bool open(Json::value_t kind)
    {
        // m_open holds the containers already open: with 256 of them, the 257th is refused.
        if (int(m_open.size()) >= maxDepth) {
            beyondLimits = true;
            return false;
        }
        Json* slot = place();
        if (!slot)
            return false;
        *slot = Json(kind);
        // The index starts out empty; key creates it only for an object that grows wide enough.
        m_open.push_back({slot, nullptr});
        return true;
    }

    bool close()
    {
        // Drops the pointer to the finished container before its parent may grow, and makes the
        // parent the target of the next value.
        m_open.pop_back();
        return true;
    }

    // The containers from the root down to the innermost one still open.
    std::vector<Open> m_open;
    Json* m_member = nullptr;
    qsizetype m_items = 0;
};

} // namespace json_read_detail

// A plain scan over the bytes that neither builds anything nor checks the syntax: [{"a":"]["}]
// gives 2, as the brackets in the text are skipped. Bytes of multi-byte UTF-8 characters never
// equal a quote, backslash or bracket, so they need no decoding.
int nestingDepth(std::string_view text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character, a quote included
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                // Leaves at the first level too many, so the result is then limit + 1 and not the
                // true depth.
                if (deepest > limit)
                    return deepest;
            }
            break;
        case ']':
        case '}':
            // A stray closing bracket must not push the depth below zero, or later openings would
            // be counted too low.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

// Malformed text and a broken limit give the same error here; a caller that must tell them apart
// uses tryParse with its flag.
Json parse(const QByteArray& bytes)
{
    Json j = tryParse(bytes);
    if (j.is_discarded())
        throw FormatError(QStringLiteral("数据格式错误"));
    return j;
}

Json tryParse(const QByteArray& bytes, bool* beyondLimits)
{
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    // Reset first, so a flag left true by an earlier call does not survive a good parse.
    if (beyondLimits)
        *beyondLimits = false;
    // Too deep a text is turned away before any value is built. The scan does not check syntax, so
    // text that is also malformed may be reported as beyond the limits.
    if (nestingDepth(text, maxDepth) > maxDepth) {
        if (beyondLimits)
            *beyondLimits = true;
        return Json(Json::value_t::discarded);
    }
    json_read_detail::LimitedBuilder builder;
    const bool ok = Json::sax_parse(text.data(), text.data() + text.size(), &builder);
    if (builder.beyondLimits && beyondLimits)
        *beyondLimits = true;
    // A limit hit in the builder also ends up here, because its false return makes sax_parse
    // return false.
    if (!ok || builder.failed)
        return Json(Json::value_t::discarded);
    // The move is needed: root is a member of a local object, so a plain return would copy the
    // whole tree.
    return std::move(builder.root);
}

QByteArray dump(const Json& value)
{
    const std::string s = value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The length is passed along so that text with an embedded null character is not cut short.
QString qstr(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string utf8(const QString& s) { return s.toStdString(); }

const Json* member(const Json& obj, std::string_view key)
{
    if (!obj.is_object())
        return nullptr;
    // Objects that keep their key order are searched linearly, so each lookup costs more the wider
    // the object is.
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

bool has(const Json& obj, std::string_view key) { return present(obj, key) != nullptr; }

std::optional<qint64> readInt(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer()) {
        // An integer beyond qint64 gives none here and falls through to wrongType, like a value of
        // another type.
        if (const auto n = asInt64(*v))
            return n;
    }
    wrongType(key, "整数");
}

std::optional<qint64> readIntTruncating(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    // Only reals are handled here: -7.9 gives -7, while 1e30 does not fit and throws. Whole
    // numbers, absent keys and wrong types are left to readInt.
    if (v && v->is_number_float()) {
        if (const auto n = truncatedInt64(v->get<double>()))
            return n;
        wrongType(key, "整数");
    }
    return readInt(obj, key);
}

std::optional<double> readReal(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_number())
        return v->get<double>();
    wrongType(key, "数字");
}

std::optional<QString> readText(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_string())
        return qstr(v->get_ref<const std::string&>());
    wrongType(key, "文本");
}

std::optional<bool> readFlag(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number_integer()) {
        // An unsigned value beyond qint64 comes out negative, so it cannot be mistaken for 0 or 1
        // and fails below like 2 does.
        const auto n = v->get<qint64>();
        if (n == 0 || n == 1)
            return n == 1;
    }
    wrongType(key, "布尔值");
}

std::optional<bool> readBool(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>();
    wrongType(key, "布尔值");
}

std::optional<QStringList> readTextList(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_array())
        wrongType(key, "文本列表");
    QStringList out;
    for (const Json& e : *v) {
        // One element that is not a text, null included, fails the whole field. An empty array is
        // a valid empty list and differs from nullopt.
        if (!e.is_string())
            wrongType(key, "文本列表");
        out << qstr(e.get_ref<const std::string&>());
    }
    return out;
}

// The result points at the elements inside data and copies none, so data must not be a temporary
// that ends before the list is used.
QList<const Json*> listItems(const Json& data, const QString& failure)
{
    QList<const Json*> out;
    if (data.is_null())
        return out;
    // A parsed document never holds more; a list built some other way is held to the same.
    if (!data.is_array() || qsizetype(data.size()) > maxItems)
        throw FormatError(failure);
    out.reserve(qsizetype(data.size()));
    for (const Json& e : data)
        out << &e;
    return out;
}

QList<Json> objectList(const Json& data, const QString& failure, const char* what)
{
    QList<Json> out;
    for (const Json* e : listItems(data, failure)) {
        requireObject(*e, what);
        // Copied, so unlike the pointers of listItems the result no longer depends on data.
        out << *e;
    }
    return out;
}

qint64 requireInt(const Json& obj, std::string_view key)
{
    if (auto v = readInt(obj, key))
        return *v;
    // Reached only for an absent or null field; a wrong type has already thrown inside readInt.
    missing(key);
}

qint64 requireIntTruncating(const Json& obj, std::string_view key)
{
    if (auto v = readIntTruncating(obj, key))
        return *v;
    missing(key);
}

QString requireText(const Json& obj, std::string_view key)
{
    if (auto v = readText(obj, key))
        return *v;
    missing(key);
}

std::optional<qint64> intOrNone(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    return asInt64(*v);
}

std::optional<qint64> intTruncatingOrNone(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    // Integers take their own path because a double cannot hold every large qint64 exactly.
    if (v->is_number_integer())
        return asInt64(*v);
    if (v->is_number_float())
        return truncatedInt64(v->get<double>());
    return std::nullopt;
}

std::optional<double> numberOrNone(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

// Numbers lose their fraction but texts may not have one: 12.5 gives 12, " 12 " gives 12, and the
// text "12.5" gives def. Flags, lists and objects give def too.
qint64 intOr(const Json& obj, std::string_view key, qint64 def)
{
    const Json* v = present(obj, key);
    if (!v)
        return def;
    if (v->is_number_integer())
        return asInt64(*v).value_or(def);
    if (v->is_number_float())
        return truncatedInt64(v->get<double>()).value_or(def);
    if (v->is_string()) {
        bool ok = false;
        const qint64 n = qstr(v->get_ref<const std::string&>()).trimmed().toLongLong(&ok);
        return ok ? n : def;
    }
    return def;
}

double realOr(const Json& obj, std::string_view key, double def)
{
    const Json* v = present(obj, key);
    if (!v)
        return def;
    if (v->is_number())
        return v->get<double>();
    if (v->is_string()) {
        bool ok = false;
        const double d = qstr(v->get_ref<const std::string&>()).trimmed().toDouble(&ok);
        // A text too large for a double, such as "1e999", clears ok and gives def.
        return ok ? d : def;
    }
    return def;
}

std::optional<double> realFromText(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_number()) {
        const double d = v->get<double>();
        // JSON text cannot express infinity or NaN, but a Json built in code can hold them.
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (!v->is_string())
        return std::nullopt;
    bool ok = false;
    const double d = qstr(v->get_ref<const std::string&>()).trimmed().toDouble(&ok);
    // toDouble also reads "nan" and "inf", which are no decimal numbers.
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

QString textOr(const Json& obj, std::string_view key, const QString& def)
{
    const Json* v = present(obj, key);
    if (!v)
        return def;
    // An empty text is a present value and is returned as it is, not replaced by def.
    if (v->is_string())
        return qstr(v->get_ref<const std::string&>());
    // 12.5 becomes "12.5" and true becomes "true". Lists and objects give def here, although
    // textForm would write them out as JSON.
    if (v->is_number() || v->is_boolean())
        return textForm(*v);
    return def;
}

bool isTrue(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    return v && v->is_boolean() && v->get<bool>();
}

bool isTrueOrOne(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (!v)
        return false;
    if (v->is_boolean())
        return v->get<bool>();
    // Compared as a double so that 1 and 1.0 are treated alike.
    return v->is_number() && v->get<double>() == 1.0;
}

bool flagOr(const Json& obj, std::string_view key, bool def)
{
    const Json* v = present(obj, key);
    if (!v)
        return def;
    if (v->is_boolean())
        return v->get<bool>();
    // The same rule as in readFlag, but 2 gives def where readFlag throws.
    if (v->is_number_integer()) {
        const auto n = v->get<qint64>();
        if (n == 0 || n == 1)
            return n == 1;
    }
    return def;
}

QStringList textListOr(const Json& obj, std::string_view key, const QStringList& def)
{
    const Json* v = present(obj, key);
    if (!v || !v->is_array())
        return def;
    QStringList out;
    // Keeps texts and numbers and skips the rest: ["a", 5, true, null] gives "a" and "5". An empty
    // array gives an empty list, not def.
    for (const Json& e : *v) {
        if (e.is_string())
            out << qstr(e.get_ref<const std::string&>());
        else if (e.is_number())
            out << textForm(e);
    }
    return out;
}

const Json* readArray(const Json& obj, std::string_view key)
{
    const Json* v = present(obj, key);
    if (v && !v->is_array())
        wrongType(key, "列表");
    return v;
}

void requireObject(const Json& value, const char* what)
{
    if (!value.is_object())
        throw FormatError(QStringLiteral("数据格式错误: %1应为对象").arg(QString::fromUtf8(what)));
}

void checkNumbers(const Json& obj, std::initializer_list<std::string_view> keys)
{
    // The value is dropped, since the call is made for its throw on a wrong type; absent and null
    // keys pass.
    for (std::string_view key : keys)
        (void)readReal(obj, key);
}

void checkTexts(const Json& obj, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys)
        (void)readText(obj, key);
}

QStringList photoList(const Json& value)
{
    QString text;
    if (auto items = arrayItemsOrText(value, &text))
        return *items;
    // Greedy, and '.' stops at a line break: the first line's outermost brackets.
    static const QRegularExpression bracketed(QStringLiteral("\\[(.*)\\]"));
    // "see [a.jpg, 'b.jpg'] end" captures the part between the brackets and gives a.jpg and b.jpg.
    // A list broken over two lines, as in "[a.jpg," and then "b.jpg]", does not match and gives
    // none, while photoListWholeText reads both.
    const QRegularExpressionMatch m = bracketed.match(text);
    // Without a match the empty string splits into one empty piece, which bracketItems skips.
    return bracketItems(m.hasMatch() ? m.captured(1) : QString());
}

QStringList photoListWholeText(const Json& value)
{
    QString text;
    if (auto items = arrayItemsOrText(value, &text))
        return *items;
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
    // The order check covers a text like "]a[", where the last closing bracket precedes the first
    // opening one. For "[ab]" the positions are 0 and 3, so mid takes 2 characters from 1.
    return open >= 0 && close > open ? bracketItems(text.mid(open + 1, close - open - 1)) : QStringList();
}

QString textForm(const Json& value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return qstr(value.get_ref<const std::string&>());
    // Numbers keep their JSON form, so 500.0 stays "500.0"; lists and objects become compact JSON.
    return qstr(value.dump());
}

// Calls itself once per nesting level, so a parsed document needs no more levels than maxDepth
// allows.
QVariant toVariant(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue(value.get<qint64>());
    case Json::value_t::number_unsigned: {
        const auto n = value.get<quint64>();
        // Parsed non-negative integers are stored unsigned; turning them into qint64 gives 5 and
        // -5 the same variant type.
        return n <= quint64(std::numeric_limits<qint64>::max()) ? QVariant::fromValue(qint64(n))
                                                                 : QVariant::fromValue(n);
    }
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return qstr(value.get_ref<const std::string&>());
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const Json& e : value)
            list << toVariant(e);
        return list;
    }
    case Json::value_t::object: {
        // QVariantMap sorts by key, so the order the document had is lost here.
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(qstr(it.key()), toVariant(it.value()));
        return map;
    }
    // Takes null as well as binary and discarded values.
    default:
        return {};
    }
}

} // namespace jr
