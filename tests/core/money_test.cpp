/*
 * Pins down how amounts are written: rounding, digit grouping, the place of the minus and the
 * currency sign, and the text for null and for values that are not finite. Each row names a Money
 * function, a value and the exact text, and formats() picks the function by that name. The
 * functions differ on purpose in the rows, so a change to shared rounding or sign handling shows
 * up here.
 */
#include "support/test_main.h"

#include "utils/money.h"

#include <cmath>
#include <limits>

class MoneyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formats_data();
    void formats();
};

void MoneyTest::formats_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QVariant>("value"); // invalid = null
    QTest::addColumn<QString>("expected");

    QTest::newRow("fmt null") << "fmt" << QVariant() << "0.00";
    QTest::newRow("fmt zero") << "fmt" << QVariant(0.0) << "0.00";
    QTest::newRow("fmt negative zero") << "fmt" << QVariant(-0.0) << "0.00";
    QTest::newRow("fmt grouping") << "fmt" << QVariant(1234567.891) << "1,234,567.89";
    QTest::newRow("fmt three digits") << "fmt" << QVariant(999.5) << "999.50";
    QTest::newRow("fmt exactly 1000") << "fmt" << QVariant(1000) << "1,000.00";
    QTest::newRow("fmt six digits") << "fmt" << QVariant(123456) << "123,456.00";
    // The minus comes from the value, not from the rounded digits, so -0.001 keeps it. Negative
    // zero, three rows into fmt, does not.
    QTest::newRow("fmt tiny negative") << "fmt" << QVariant(-0.001) << "-0.00";
    // Rounding comes before grouping: 999.999 first becomes 1000.00 and only then gets its comma.
    QTest::newRow("fmt rounds into grouping") << "fmt" << QVariant(999.999) << "1,000.00";
    // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00. The same
    // holds for 2.675, which gives 2.67.
    QTest::newRow("fmt 1.005 binary value") << "fmt" << QVariant(1.005) << "1.00";
    QTest::newRow("fmt 2.675 binary value") << "fmt" << QVariant(2.675) << "2.67";
    // 0.125 is exact in binary and so a true tie, which goes to the even digit: 0.12, not 0.13.
    QTest::newRow("fmt 0.125 half to even") << "fmt" << QVariant(0.125) << "0.12";
    QTest::newRow("fmt negative grouping") << "fmt" << QVariant(-1234567.5) << "-1,234,567.50";
    QTest::newRow("fmt not a number") << "fmt" << QVariant(std::nan("")) << "--";
    QTest::newRow("fmt infinity") << "fmt" << QVariant(-std::numeric_limits<double>::infinity()) << "--";

    // Plain: the same rounding, no separators (amounts written out in full).
    QTest::newRow("plain no separators") << "plain" << QVariant(1234.5) << "1234.50";
    QTest::newRow("plain millions") << "plain" << QVariant(1234567.891) << "1234567.89";
    QTest::newRow("plain negative") << "plain" << QVariant(-1234.5) << "-1234.50";
    QTest::newRow("plain negative zero") << "plain" << QVariant(-0.0) << "0.00";
    QTest::newRow("plain null") << "plain" << QVariant() << "0.00";
    QTest::newRow("plain 2.675 binary value") << "plain" << QVariant(2.675) << "2.67";
    QTest::newRow("plain not a number") << "plain" << QVariant(std::nan("")) << "--";

    QTest::newRow("yuan negative keeps minus after sign") << "yuan" << QVariant(-1234.5) << "¥-1,234.50";
    QTest::newRow("yuan null") << "yuan" << QVariant() << "¥0.00";
    QTest::newRow("yuan") << "yuan" << QVariant(80) << "¥80.00";

    // Whole yuan round ties away from zero, unlike fmt: 2.5 becomes 3 and -2.5 becomes -3, where
    // half to even would give 2. The minus also stands before the currency sign here, but after it
    // in yuan.
    QTest::newRow("short half up") << "yuanShort" << QVariant(1234.5) << "¥1,235";
    QTest::newRow("short negative half away") << "yuanShort" << QVariant(-1234.5) << "-¥1,235";
    QTest::newRow("short null") << "yuanShort" << QVariant() << "¥0";
    QTest::newRow("short 2.5") << "yuanShort" << QVariant(2.5) << "¥3";
    QTest::newRow("short -2.5") << "yuanShort" << QVariant(-2.5) << "-¥3";
    // The sign is decided after rounding here: -0.4 becomes 0 and loses its minus.
    QTest::newRow("short small negative is zero") << "yuanShort" << QVariant(-0.4) << "¥0";
    QTest::newRow("short millions") << "yuanShort" << QVariant(1234567.49) << "¥1,234,567";
    QTest::newRow("short not a number") << "yuanShort" << QVariant(std::nan("")) << "¥--";
    // Zero of either sign counts as a gain and gets a plus, while a loss too small to show, such
    // as -0.001, keeps its minus.
    QTest::newRow("signed zero") << "signedYuan" << QVariant(0.0) << "+¥0.00";
    QTest::newRow("signed negative zero") << "signedYuan" << QVariant(-0.0) << "+¥0.00";
    QTest::newRow("signed no grouping") << "signedYuan" << QVariant(1234567.5) << "+¥1234567.50";
    QTest::newRow("signed loss") << "signedYuan" << QVariant(-80) << "-¥80.00";
    QTest::newRow("signed tiny loss") << "signedYuan" << QVariant(-0.001) << "-¥0.00";
    QTest::newRow("signed not a number") << "signedYuan" << QVariant(std::nan("")) << "¥--";
}

void MoneyTest::formats()
{
    QFETCH(QString, op);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    // An invalid QVariant becomes an empty optional, not 0, so the null rows reach the functions
    // as null. Integer rows such as 1000 are converted to double.
    const std::optional<double> v = value.isValid() ? std::optional(value.toDouble()) : std::nullopt;
    // signedYuan is handed a plain number, so a null would reach it as 0.0. An operation name not
    // listed here ends up in yuanShort, so a misspelt one tests the wrong function.
    const QString got = op == "fmt"          ? Money::fmt(v)
                        : op == "plain"      ? Money::plain(v)
                        : op == "yuan"       ? Money::yuan(v)
                        : op == "signedYuan" ? Money::signedYuan(v.value_or(0.0))
                                             : Money::yuanShort(v);
    QCOMPARE(got, expected);
}

VARDELO_TEST_MAIN(MoneyTest)
#include "money_test.moc"
