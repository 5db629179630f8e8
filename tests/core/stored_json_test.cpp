// The preferences' JSON texts: what a stored text is read as, and that what the program writes
// is the text the preferences' own JSON writer gives and reads back unchanged.
#include "support/test_main.h"

#include "services/preferences.h"
#include "utils/stored_json.h"

#include <QTemporaryDir>
#include <limits>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

// One line for everything a read tells.
QString describe(const StoredJson& value)
{
    // Absence and unreadable text are settled first, so the value questions below are put only to
    // a text that was read as JSON.
    if (!value.isStored())
        return u"absent"_s;
    if (!value.isJson())
        return u"not JSON"_s;
    if (value.isNull())
        return u"null"_s;
    if (const std::optional<bool> flag = value.flag())
        return *flag ? u"flag true"_s : u"flag false"_s;
    if (const std::optional<QString> text = value.text())
        return u"text "_s + *text;
    // unsignedNumber() is asked on top of number(), so one line shows both answers:
    // 18446744073709551615 has no exact double and prints as 1.8446744073709552e+19, while the
    // unsigned part keeps all its digits.
    if (const std::optional<double> number = value.number()) {
        const std::optional<quint64> whole = value.unsignedNumber();
        // 17 significant digits are enough to tell any two doubles apart. 'g' drops trailing
        // zeros, so 4279592384.0 prints as 4279592384.
        return u"number "_s + QString::number(*number, 'g', 17)
            + (whole ? u" unsigned "_s + QString::number(*whole) : QString());
    }
    return u"other"_s;
}

} // namespace

class StoredJsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsWhatATextHolds_data()
    {
        QTest::addColumn<QString>("stored"); // null: nothing stored
        QTest::addColumn<QString>("read");
        QTest::newRow("nothing") << QString() << u"absent"_s;
        QTest::newRow("empty text") << u""_s << u"not JSON"_s;
        QTest::newRow("plain word") << u"yes"_s << u"not JSON"_s;
        QTest::newRow("null") << u"null"_s << u"null"_s;
        QTest::newRow("flag") << u"false"_s << u"flag false"_s;
        QTest::newRow("text") << u"\"巡检\""_s << u"text 巡检"_s;
        QTest::newRow("quoted number is a text") << u"\"3600\""_s << u"text 3600"_s;
        QTest::newRow("whole") << u"4292453122"_s << u"number 4292453122 unsigned 4292453122"_s;
        QTest::newRow("largest unsigned") << u"18446744073709551615"_s
                                          << u"number 1.8446744073709552e+19 unsigned 18446744073709551615"_s;
        QTest::newRow("negative has no unsigned") << u"-1"_s << u"number -1"_s;
        // The value would fit a quint64, but a number spelled with a fraction or an exponent
        // counts as a real, so no unsigned reading is given.
        QTest::newRow("real has no unsigned") << u"4279592384.0"_s << u"number 4279592384"_s;
        QTest::newRow("exponent has no unsigned") << u"1e3"_s << u"number 1000"_s;
        QTest::newRow("list") << u"[1]"_s << u"other"_s;
        QTest::newRow("object") << u"{\"a\":1}"_s << u"other"_s;
        // Well-formed JSON, 300 lists inside one another: the reader is expected to refuse such
        // depth and report it as not JSON.
        QTest::newRow("too deep") << QString(300, u'[') + QString(300, u']') << u"not JSON"_s;
    }
    void readsWhatATextHolds()
    {
        QFETCH(QString, stored);
        QFETCH(QString, read);
        // A null QString in the table becomes std::nullopt, while an empty but non-null one goes
        // in as a stored text.
        QCOMPARE(describe(StoredJson::read(stored.isNull() ? std::nullopt : std::optional<QString>(stored))), read);
    }

    // Written through the preferences file: the text is the one Preferences::setJson writes for
    // the same value, and reading it gives the value back to the last bit.
    void writesReadBack()
    {
        // Declared before both Preferences objects, so the directory is removed after they are
        // gone.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.ini"_s);
        const double lat = 40.657890123456789;
        const double tiny = 1e-300;
        // 2^63 - 1 needs 63 bits and a double holds 53, so a detour through double would change
        // this value.
        const qint64 big = std::numeric_limits<qint64>::max();
        // This is 4292453122, above the signed 32-bit limit of 2147483647, so narrowing it to int
        // would turn it negative.
        const quint64 argb = 0xFFD9A302u;
        // The line break, the quotes and the backslash all need escaping in JSON, and the
        // preferences file has to give them back as well.
        const QString note = u"第一行\n\"引号\" \\"_s;
        {
            Preferences prefs(path);
            prefs.setString(u"flag"_s, StoredJson::ofFlag(true));
            prefs.setString(u"text"_s, StoredJson::ofText(note));
            prefs.setString(u"int"_s, StoredJson::ofInteger(big));
            prefs.setString(u"neg"_s, StoredJson::ofInteger(-5));
            prefs.setString(u"argb"_s, StoredJson::ofUnsigned(argb));
            prefs.setString(u"lat"_s, StoredJson::ofReal(lat));
            prefs.setString(u"tiny"_s, StoredJson::ofReal(tiny));
            prefs.setString(u"wholeReal"_s, StoredJson::ofReal(3700.0));
            QVERIFY(prefs.sync());
        }
        // A second object on the same path, made after the first is destroyed, reads what the
        // first one left.
        Preferences prefs(path);
        QCOMPARE(prefs.getJson(u"flag"_s), std::optional<Json>(Json(true)));
        QCOMPARE(prefs.getJson(u"text"_s), std::optional<Json>(Json(note.toStdString())));
        QCOMPARE(prefs.getJson(u"int"_s), std::optional<Json>(Json(big)));
        QCOMPARE(prefs.getJson(u"argb"_s), std::optional<Json>(Json(std::uint64_t(argb))));
        QCOMPARE(prefs.getJson(u"lat"_s), std::optional<Json>(Json(lat)));
        // A real stays a real in the file, so a later read tells it from an integer.
        QVERIFY(prefs.getJson(u"wholeReal"_s)->is_number_float());

        QCOMPARE(StoredJson::read(prefs.getString(u"flag"_s)).flag(), std::optional<bool>(true));
        QCOMPARE(StoredJson::read(prefs.getString(u"text"_s)).text(), std::optional<QString>(note));
        QCOMPARE(StoredJson::read(prefs.getString(u"neg"_s)).number(), std::optional<double>(-5));
        QVERIFY(!StoredJson::read(prefs.getString(u"neg"_s)).unsignedNumber());
        QCOMPARE(StoredJson::read(prefs.getString(u"argb"_s)).unsignedNumber(), std::optional<quint64>(argb));
        // Inside std::optional the doubles are compared with ==, not with the fuzzy compare
        // QCOMPARE uses for plain doubles, so one lost bit fails.
        QCOMPARE(StoredJson::read(prefs.getString(u"lat"_s)).number(), std::optional<double>(lat));
        // Written with a fixed number of decimals, 1e-300 would come back as 0.
        QCOMPARE(StoredJson::read(prefs.getString(u"tiny"_s)).number(), std::optional<double>(tiny));
    }
};

VARDELO_TEST_MAIN(StoredJsonTest)
#include "stored_json_test.moc"
