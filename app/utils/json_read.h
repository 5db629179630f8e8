#pragma once
// Readers for server JSON. Each model states its field rules with them, one line per field.
//
//   strict  (readX / requireX): a present value of the wrong JSON type throws FormatError,
//           so the whole record fails to read; absent or null gives nullopt (readX) or
//           throws (requireX).
//   lenient (xOr): anything that is not usable falls back to the given default.
//
// Integers are JSON integers only (500.0 is a real and fails strictly); one beyond qint64 is
// the wrong type, never a wrapped value. Reals accept both.
// Flags accept true/false and the integers 0/1.
#include "app_export.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace jr {

// Every document from outside (answers, frames, kept and imported files) is read by these
// two: nesting deeper than this is refused as malformed, since reading, copying and writing
// such a document would take as many stack frames as it has levels.
inline constexpr int maxDepth = 256;
// Nor may a document hold more than this many items in all: every element of every list and
// every member of every object, at any depth. A real answer holds a few thousand at most (a
// month of 300 ledgers with their fields, a page of orders); three bytes of text per item
// could otherwise make millions of values and records, each taking memory and time to build
// (a record from "{}" costs about 2 us on the interface thread: 50,000 of them stay under
// 100 ms there, 5,000,000 took minutes and gigabytes).
inline constexpr qsizetype maxItems = 50'000;
// Parses text into JSON; throws FormatError ("数据格式错误") when it is not JSON, nests
// deeper than maxDepth or holds more than maxItems items.
APP_EXPORT Json parse(const QByteArray& bytes);
// Parses text into JSON; returns a discarded value (is_discarded()) when it is not JSON, nests
// deeper than maxDepth or holds more than maxItems items (then `beyondLimits` is set, when
// given). An object's repeated key keeps its first place and its last value.
APP_EXPORT Json tryParse(const QByteArray& bytes, bool* beyondLimits = nullptr);
// The deepest nesting of arrays and objects in a JSON text, brackets inside strings not
// counted; stops counting once past `limit`.
APP_EXPORT int nestingDepth(std::string_view text, int limit = maxDepth);
APP_EXPORT QByteArray dump(const Json& value);
APP_EXPORT QString qstr(const std::string& s);
APP_EXPORT std::string utf8(const QString& s);

// Member access that tolerates a non-object: nullptr when absent.
APP_EXPORT const Json* member(const Json& obj, std::string_view key);
APP_EXPORT bool has(const Json& obj, std::string_view key); // present and not null

// strict
APP_EXPORT std::optional<qint64> readInt(const Json& obj, std::string_view key);
APP_EXPORT std::optional<double> readReal(const Json& obj, std::string_view key);
APP_EXPORT std::optional<QString> readText(const Json& obj, std::string_view key);
APP_EXPORT std::optional<bool> readFlag(const Json& obj, std::string_view key);
// A flag that only a JSON boolean gives: 0 and 1 fail like any other value.
APP_EXPORT std::optional<bool> readBool(const Json& obj, std::string_view key);
APP_EXPORT std::optional<QStringList> readTextList(const Json& obj, std::string_view key);

// An array field: nullptr when absent or null; any other type than an array fails.
APP_EXPORT const Json* readArray(const Json& obj, std::string_view key);
// A record that is not a JSON object fails, named by `what` ("检查记录").
APP_EXPORT void requireObject(const Json& value, const char* what);
// Keys read only for their type: each present one must be a number / a text.
APP_EXPORT void checkNumbers(const Json& obj, std::initializer_list<std::string_view> keys);
APP_EXPORT void checkTexts(const Json& obj, std::initializer_list<std::string_view> keys);

// Integer fields that take any JSON number, dropping a fraction toward zero (7.9 -> 7);
// any other type still fails.
APP_EXPORT std::optional<qint64> readIntTruncating(const Json& obj, std::string_view key);

APP_EXPORT qint64 requireInt(const Json& obj, std::string_view key);
APP_EXPORT qint64 requireIntTruncating(const Json& obj, std::string_view key);
APP_EXPORT QString requireText(const Json& obj, std::string_view key);

// lenient
// An id or count that is a JSON integer within range; none for anything else (absent, null, a
// text, a fraction, 18446744073709551615). Never fails.
APP_EXPORT std::optional<qint64> intOrNone(const Json& obj, std::string_view key);
// Any JSON number that qint64 holds once its fraction is dropped toward zero (7.9 -> 7); none
// for anything else (absent, null, a text, 1e30). Never fails.
APP_EXPORT std::optional<qint64> intTruncatingOrNone(const Json& obj, std::string_view key);
// A JSON number as a real; none for anything else, a number as text included. Never fails.
APP_EXPORT std::optional<double> numberOrNone(const Json& obj, std::string_view key);
APP_EXPORT qint64 intOr(const Json& obj, std::string_view key, qint64 def = 0);
APP_EXPORT double realOr(const Json& obj, std::string_view key, double def = 0.0);
APP_EXPORT QString textOr(const Json& obj, std::string_view key, const QString& def = {});
APP_EXPORT bool flagOr(const Json& obj, std::string_view key, bool def = false);
// A real read from the value's text form, so 12.5 and "12.5" both give 12.5 (blanks around the
// text allowed); none when absent, null, or not a finite decimal number (a flag, "abc"). Never
// fails.
APP_EXPORT std::optional<double> realFromText(const Json& obj, std::string_view key);
// True only for the JSON boolean true (the number 1 is not); never fails.
APP_EXPORT bool isTrue(const Json& obj, std::string_view key);
// True for the JSON boolean true and the number 1 (1.0 too); anything else, the text "1"
// included, is false; never fails.
APP_EXPORT bool isTrueOrOne(const Json& obj, std::string_view key);
APP_EXPORT QStringList textListOr(const Json& obj, std::string_view key, const QStringList& def = {});

// Photo and video lists never fail: a JSON array gives each element's text form; a text is
// read as a bracketed comma list (quotes and blanks around each item dropped, empty items
// skipped); anything else, a bare address without brackets included, is the empty list.
// photoList takes the first "[" that has a "]" after it on the same line, up to that line's
// last "]"; photoListWholeText the first "[" and the last "]" of the whole text.
APP_EXPORT QStringList photoList(const Json& value);
APP_EXPORT QStringList photoListWholeText(const Json& value);

// A value's text form: strings as they are, numbers and flags as JSON writes them,
// null/absent as empty.
APP_EXPORT QString textForm(const Json& value);

// A value as Qt's variant, for records kept as maps: objects as QVariantMap, arrays as
// QVariantList, integers as qint64 (a larger one as quint64), reals as double, null as an
// invalid QVariant.
APP_EXPORT QVariant toVariant(const Json& value);

} // namespace jr
