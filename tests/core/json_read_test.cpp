/*
 * Runs the jr JSON readers over tables of small documents. A data function lists rows of JSON
 * text, the kind of reader to call and the expected answer as text. The matching test parses the
 * row, picks the reader by kind, turns the result into text and compares, so one string column can
 * also stand for "no value" or "threw". Strict readers throw FormatError on a wrong type, while
 * lenient ones convert, fall back to a default or give no value. The last test takes the parser
 * itself to its limits on items and depth.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

class JsonReadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void strictReaders_data();
    void strictReaders();
    void lenientReaders_data();
    void lenientReaders();
    void keepsOrderAndRealness();
    void documentLimits_data();
    void documentLimits();
};

// kind: int | real | text | flag | list; outcome: the value's text, "none" or "throws"
void JsonReadTest::strictReaders_data()
{
    // The three columns are fetched by name in strictReaders(), so their names and the order of
    // the values streamed into each row must match.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("int") << R"({"v": 500})" << "int" << "500";
    // The stored JSON type decides, not the value: 500.0 is a whole number but is parsed as a
    // real, so the strict integer reader refuses it. The other way round, an integer is accepted
    // where a real is wanted.
    QTest::newRow("int from real fails") << R"({"v": 500.0})" << "int" << "throws";
    QTest::newRow("int from text fails") << R"({"v": "500"})" << "int" << "throws";
    // A missing key and an explicit null both mean "no value" and do not throw; only a value of
    // the wrong type does.
    QTest::newRow("int absent") << R"({})" << "int" << "none";
    QTest::newRow("int null") << R"({"v": null})" << "int" << "none";
    QTest::newRow("real from int") << R"({"v": 3})" << "real" << "3";
    QTest::newRow("real") << R"({"v": 2.5})" << "real" << "2.5";
    QTest::newRow("real from text fails") << R"({"v": "2.5"})" << "real" << "throws";
    QTest::newRow("text") << R"({"v": "甲"})" << "text" << "甲";
    QTest::newRow("text from number fails") << R"({"v": 1})" << "text" << "throws";
    QTest::newRow("flag true") << R"({"v": true})" << "flag" << "true";
    QTest::newRow("flag 1") << R"({"v": 1})" << "flag" << "true";
    QTest::newRow("flag 0") << R"({"v": 0})" << "flag" << "false";
    QTest::newRow("flag 2 fails") << R"({"v": 2})" << "flag" << "throws";
    QTest::newRow("flag text fails") << R"({"v": "true"})" << "flag" << "throws";
    QTest::newRow("bool true") << R"({"v": true})" << "bool" << "true";
    QTest::newRow("bool false") << R"({"v": false})" << "bool" << "false";
    // This is where bool differs from flag: flag also takes the numbers 0 and 1, bool takes
    // nothing but JSON true and false.
    QTest::newRow("bool from 1 fails") << R"({"v": 1})" << "bool" << "throws";
    QTest::newRow("bool from 0 fails") << R"({"v": 0})" << "bool" << "throws";
    QTest::newRow("bool null") << R"({"v": null})" << "bool" << "none";
    QTest::newRow("list") << R"({"v": ["a", "b"]})" << "list" << "a|b";
    // One element of the wrong type fails the whole list; the strict reader does not return the
    // part that was readable.
    QTest::newRow("list with number fails") << R"({"v": ["a", 1]})" << "list" << "throws";
    QTest::newRow("list from text fails") << R"({"v": "a"})" << "list" << "throws";
    // With a root that is not an object there is no key to find, so the answer is the same as for
    // a missing key.
    QTest::newRow("non-object") << R"([1])" << "int" << "none";
}

void JsonReadTest::strictReaders()
{
    QFETCH(QString, json);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    // Parsing stays outside the try block, so a row whose text is not valid JSON ends the test
    // with an error instead of passing as "throws".
    const Json j = jr::parse(json.toUtf8());
    QString got;
    try {
        // Works for every optional type the readers return: f turns the value into text and is
        // called only when there is one.
        auto show = [](const auto& opt, auto f) { return opt ? f(*opt) : QStringLiteral("none"); };
        if (kind == "int")
            got = show(jr::readInt(j, "v"), [](qint64 v) { return QString::number(v); });
        else if (kind == "real")
            got = show(jr::readReal(j, "v"), [](double v) { return QString::number(v); });
        else if (kind == "text")
            got = show(jr::readText(j, "v"), [](const QString& v) { return v; });
        else if (kind == "flag")
            got = show(jr::readFlag(j, "v"), [](bool v) { return QString(v ? "true" : "false"); });
        else if (kind == "bool")
            got = show(jr::readBool(j, "v"), [](bool v) { return QString(v ? "true" : "false"); });
        else
            got = show(jr::readTextList(j, "v"), [](const QStringList& v) { return v.join('|'); });
    } catch (const FormatError&) {
        // Only FormatError counts as the expected failure. Any other exception type leaves the
        // function and fails the test.
        got = "throws";
    }
    QCOMPARE(got, expected);
}

void JsonReadTest::lenientReaders_data()
{
    // Here the expected text may be the default that lenientReaders() passes in: -1 for int and
    // real, "def" for text. The kinds textReal, truncId and number have no default and show
    // "none".
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("int from real truncates") << R"({"v": 7.9})" << "int" << "7";
    QTest::newRow("int from text") << R"({"v": " 12 "})" << "int" << "12";
    QTest::newRow("int from junk") << R"({"v": "x"})" << "int" << "-1";
    QTest::newRow("int from object") << R"({"v": {}})" << "int" << "-1";
    QTest::newRow("real from text") << R"({"v": "1.5"})" << "real" << "1.5";
    // A boolean is not taken as the number 1, so the default -1 comes back.
    QTest::newRow("real from bool") << R"({"v": true})" << "real" << "-1";
    QTest::newRow("text from number") << R"({"v": 12})" << "text" << "12";
    QTest::newRow("text from real") << R"({"v": 1.5})" << "text" << "1.5";
    QTest::newRow("text from array") << R"({"v": []})" << "text" << "def";
    QTest::newRow("flag from 1") << R"({"v": 1})" << "flag" << "true";
    // For flags "def" means the reader returned whichever default it was given.
    QTest::newRow("flag from text") << R"({"v": "1"})" << "flag" << "def";
    // The null is dropped and the number 3 becomes the text "3"; the remaining elements are joined
    // as "a|3".
    QTest::newRow("list skips others") << R"({"v": ["a", null, 3]})" << "list" << "a|3";
    // Reals read from the value's text form: none is the reader's "no value".
    QTest::newRow("text real from number") << R"({"v": 12.5})" << "textReal" << "12.5";
    QTest::newRow("text real from text") << R"({"v": " 12.5 "})" << "textReal" << "12.5";
    QTest::newRow("text real from integer text") << R"({"v": "-7"})" << "textReal" << "-7";
    // The whole text has to be a number once the blanks around it are gone; a number with a unit
    // behind it is not read as 12.5.
    QTest::newRow("text real from junk") << R"({"v": "12.5km"})" << "textReal" << "none";
    QTest::newRow("text real from empty text") << R"({"v": ""})" << "textReal" << "none";
    QTest::newRow("text real, nan is no number") << R"({"v": "nan"})" << "textReal" << "none";
    QTest::newRow("text real, inf is no number") << R"({"v": "-inf"})" << "textReal" << "none";
    QTest::newRow("text real from flag") << R"({"v": true})" << "textReal" << "none";
    QTest::newRow("text real from list") << R"({"v": [1]})" << "textReal" << "none";
    QTest::newRow("text real absent") << R"({})" << "textReal" << "none";
    // Ids that take any number with its fraction dropped; none for what qint64 cannot hold.
    QTest::newRow("truncated id from real") << R"({"v": -7.9})" << "truncId" << "-7";
    // The largest qint64 must come through exactly. A detour through double would round it up to
    // 2^63, which no longer fits.
    QTest::newRow("truncated id from integer") << R"({"v": 9223372036854775807})" << "truncId"
                                               << "9223372036854775807";
    // One above the largest qint64 is still a valid unsigned JSON integer, so it has to be refused
    // rather than wrapped to a negative id.
    QTest::newRow("truncated id beyond qint64") << R"({"v": 9223372036854775808})" << "truncId" << "none";
    // The range is lopsided for reals: 2^63 is exact as a double but one too large, while -2^63 in
    // the next row is exact and is the lowest qint64. The upper bound is therefore exclusive and
    // the lower one inclusive.
    QTest::newRow("truncated id, 2^63 as real") << R"({"v": 9223372036854775808.0})" << "truncId" << "none";
    QTest::newRow("truncated id, lowest as real") << R"({"v": -9223372036854775808.0})" << "truncId"
                                                  << "-9223372036854775808";
    // Unlike intOr, which reads " 12 " as 12, this reader takes no text at all.
    QTest::newRow("truncated id from text") << R"({"v": "7"})" << "truncId" << "none";
    QTest::newRow("truncated id null") << R"({"v": null})" << "truncId" << "none";
    QTest::newRow("number from real") << R"({"v": 120.5})" << "number" << "120.5";
    QTest::newRow("number from integer") << R"({"v": 3})" << "number" << "3";
    QTest::newRow("number from text") << R"({"v": "120"})" << "number" << "none";
    QTest::newRow("number from flag") << R"({"v": true})" << "number" << "none";
    QTest::newRow("number null") << R"({"v": null})" << "number" << "none";
}

void JsonReadTest::lenientReaders()
{
    QFETCH(QString, json);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    const Json j = jr::parse(json.toUtf8());
    QString got;
    if (kind == "int")
        got = QString::number(jr::intOr(j, "v", -1));
    else if (kind == "real")
        got = QString::number(jr::realOr(j, "v", -1));
    else if (kind == "text")
        got = jr::textOr(j, "v", "def");
    else if (kind == "flag") {
        // Asking twice with opposite defaults shows where the answer came from. Equal answers come
        // from the value, different ones from the default: for {"v": "1"} the calls give false and
        // true, hence "def".
        const bool a = jr::flagOr(j, "v", false), b = jr::flagOr(j, "v", true);
        got = a == b ? QString(a ? "true" : "false") : QString("def");
    } else if (kind == "textReal") {
        const std::optional<double> v = jr::realFromText(j, "v");
        got = v ? QString::number(*v) : QStringLiteral("none");
    } else if (kind == "truncId") {
        const std::optional<qint64> v = jr::intTruncatingOrNone(j, "v");
        got = v ? QString::number(*v) : QStringLiteral("none");
    } else if (kind == "number") {
        const std::optional<double> v = jr::numberOrNone(j, "v");
        got = v ? QString::number(*v) : QStringLiteral("none");
    } else
        got = jr::textListOr(j, "v").join('|');
    QCOMPARE(got, expected);
}

void JsonReadTest::keepsOrderAndRealness()
{
    // Key b stands before a, so a container that sorts its keys would change the text. 500.0 must
    // keep its fraction too, or it would come back as an integer and pass the strict integer
    // reader.
    const Json j = jr::parse(R"({"b": 1, "a": 500.0})");
    QCOMPARE(jr::dump(j), QByteArray(R"({"b":1,"a":500.0})"));
    // The same broken text is reported in two ways: tryParse returns a discarded value, parse
    // throws.
    QVERIFY(jr::tryParse("{not json").is_discarded());
    QVERIFY_THROWS_EXCEPTION(FormatError, jr::parse("{not json"));
}

namespace {

// Builds a JSON list of count copies of item: listOf(3, "0") gives [0,0,0], and a count of 0 gives
// []. The reserved size allows a comma for each item and two brackets, so a list at the item limit
// is built without regrowing.
QByteArray listOf(qsizetype count, const QByteArray& item)
{
    QByteArray out = "[";
    out.reserve(count * (item.size() + 1) + 2);
    for (qsizetype i = 0; i < count; ++i)
        out += (i ? "," : "") + item;
    return out + "]";
}

// Builds an object whose members are k0, k1 and so on, each holding its own number. The tail goes
// in before the closing brace and must bring its own leading comma: wideObject(2, R"(,"x":1)")
// gives {"k0":0,"k1":1,"x":1}.
QByteArray wideObject(int keys, const QByteArray& tail)
{
    QByteArray out = "{";
    for (int k = 0; k < keys; ++k)
        out += (k ? ",\"k" : "\"k") + QByteArray::number(k) + "\":" + QByteArray::number(k);
    return out + tail + "}";
}

} // namespace

void JsonReadTest::documentLimits_data()
{
    // read says whether a document comes out, beyond whether a limit was the reason it did not.
    // Text that is merely malformed has both false.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("beyond");
    QTest::addColumn<QByteArray>("dumped"); // empty: not compared

    const qsizetype half = jr::maxItems / 2;
    QTest::newRow("list at the item limit") << listOf(jr::maxItems, "0") << true << false << QByteArray();
    QTest::newRow("one item more") << listOf(jr::maxItems + 1, "0") << false << true << QByteArray();
    // The inner lists are items of the outer one. With a limit of 10, half is 5, and 5 + 4 zeros
    // plus 2 lists make 11, one too many. The sums in these rows rely on maxItems being even.
    QTest::newRow("items of nested lists add up")
        << "[" + listOf(half, "0") + "," + listOf(half - 1, "0") + "]" << false << true << QByteArray();
    // Each object counts once as a list item and once more for its member, so half as many objects
    // fill the limit exactly.
    QTest::newRow("members count as items, at the limit") << listOf(half, R"({"a":0})") << true << false << QByteArray();
    QTest::newRow("members count as items, beyond") << listOf(half + 1, R"({"a":0})") << false << true << QByteArray();
    // The brackets are balanced, so only the depth can stop this text.
    QTest::newRow("deeper than allowed")
        << QByteArray(jr::maxDepth + 1, '[') + QByteArray(jr::maxDepth + 1, ']') << false << true << QByteArray();
    QTest::newRow("not JSON") << QByteArray("{\"a\":[1,2}") << false << false << QByteArray();
    QTest::newRow("repeated key keeps its place and its last value")
        << QByteArray(R"({"a":1,"b":2,"a":{"c":3}})") << true << false << QByteArray(R"({"a":{"c":3},"b":2})");
    // The repeated key arrives last but must change the value at the fourth place. The closing
    // quote in the replaced text keeps k30 to k39 from matching.
    QTest::newRow("repeated key in a wide object") << wideObject(40, R"(,"k3":"again")") << true << false
                                                   << wideObject(40, "").replace("\"k3\":3", "\"k3\":\"again\"");
    // Built key by key with a lookup in the object's index: as many keys as allowed take a
    // moment, not the minute a search of the whole object for each new key would.
    const int widest = int(jr::maxItems);
    QTest::newRow("as many keys as allowed") << wideObject(widest, "") << true << false << wideObject(widest, "");
}

void JsonReadTest::documentLimits()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    QFETCH(bool, beyond);
    QFETCH(QByteArray, dumped);
    // Starts as the opposite of what is expected, so the comparison passes only if tryParse writes
    // the flag, on success as well as on failure.
    bool beyondLimits = !beyond;
    const Json j = jr::tryParse(text, &beyondLimits);
    QCOMPARE(!j.is_discarded(), read);
    QCOMPARE(beyondLimits, beyond);
    if (!dumped.isEmpty())
        QCOMPARE(jr::dump(j), dumped);
    // parse has to agree with tryParse: the same document when it can be read, and FormatError
    // both for malformed text and for text beyond a limit.
    if (read)
        QCOMPARE(jr::parse(text), j);
    else
        QVERIFY_THROWS_EXCEPTION(FormatError, jr::parse(text));
    // Lists read as the library's own reader reads them (its reader would take minutes over a
    // wide object).
    if (read && text.startsWith('['))
        QCOMPARE(j, Json::parse(text.constData(), text.constData() + text.size()));
}

VARDELO_TEST_MAIN(JsonReadTest)
#include "json_read_test.moc"
