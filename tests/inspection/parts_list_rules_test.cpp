// What the catalogue page and its dialogs derive from the parts: visibility, suggestions, the
// next automatic code and the readings of the dialogs' number fields.
#include "support/test_main.h"

#include "pages/inspection/parts_list_rules.h"

namespace {

// Fills in id, name, code and status and leaves the other fields as a new PartItem has them. A
// code of std::nullopt means the part has none, which is not the same as an empty code; without a
// status the part is active.
PartItem rulesPart(qint64 id, const QString& name, std::optional<QString> code, QString status = QStringLiteral("active"))
{
    PartItem p;
    p.id = id;
    p.partName = name;
    p.partCode = std::move(code);
    p.status = std::move(status);
    return p;
}

// Keeps the list's order, so a comparison of ids checks both which parts came back and in what
// sequence.
QList<qint64> rulesIds(const QList<PartItem>& parts)
{
    QList<qint64> ids;
    for (const PartItem& p : parts)
        ids << p.id;
    return ids;
}

// Server order on purpose: not by id, not by name.
const QList<PartItem> kRulesCatalogue = {
    rulesPart(9, QStringLiteral("机油滤芯"), QStringLiteral("KT-0003")),
    rulesPart(2, QStringLiteral("空气滤芯"), QStringLiteral("QX-0100")),
    rulesPart(5, QStringLiteral("旧机油泵"), QStringLiteral("KT-0010"), QStringLiteral("disabled")),
    rulesPart(7, QStringLiteral("液压油"), std::nullopt),
};

} // namespace

// Qt Test runs the private slots in turn; a slot whose name ends in _data runs before its namesake
// and hands it one row per call, so both names must change together.
class PartsListRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void visibility();
    void suggestions_data();
    void suggestions();
    void highlight_data();
    void highlight();
    void nextCode_data();
    void nextCode();
    void fieldReadings_data();
    void fieldReadings();
    void shownNumbers();
};

void PartsListRulesTest::visibility()
{
    // Part 5 is the disabled one. Hidden, it leaves 9, 2, 7; shown, it returns to its third place
    // instead of going to the end, so the filter must not sort or regroup.
    QCOMPARE(rulesIds(visibleParts(kRulesCatalogue, false)), QList<qint64>({9, 2, 7}));
    QCOMPARE(rulesIds(visibleParts(kRulesCatalogue, true)), QList<qint64>({9, 2, 5, 7}));
    QVERIFY(visibleParts({}, false).isEmpty());
}

void PartsListRulesTest::suggestions_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("showDisabled");
    QTest::addColumn<QList<qint64>>("ids");
    // The initials of 机油滤芯 are JYLX, so jy finds part 9 once the blanks are trimmed and case is
    // ignored. The disabled 旧机油泵 is filtered out before the search.
    QTest::newRow("initials, lower case") << " jy " << false << QList<qint64>{9};
    QTest::newRow("initials, upper case") << "JYLX" << false << QList<qint64>{9};
    QTest::newRow("initials of another part") << "KQ" << false << QList<qint64>{2};
    // Both names contain 滤芯; 9 comes before 2 because the catalogue has them that way round, not
    // by id.
    QTest::newRow("name substring") << "滤芯" << false << QList<qint64>{9, 2};
    QTest::newRow("code, any case") << "qx-01" << false << QList<qint64>{2};
    // This row and the next type the same code and differ in the flag alone, which shows that a
    // hidden part cannot be reached even by its full code.
    QTest::newRow("disabled part hidden") << "KT-0010" << false << QList<qint64>{};
    QTest::newRow("disabled part shown on request") << "KT-0010" << true << QList<qint64>{5};
    QTest::newRow("part without a code") << "液压" << false << QList<qint64>{7};
    // Blanks trim to an empty query, and an empty text is contained in every name, so without a
    // rule of its own this would suggest the whole catalogue.
    QTest::newRow("blank query: nothing") << "   " << false << QList<qint64>{};
    QTest::newRow("no match") << "zzz" << false << QList<qint64>{};
}

void PartsListRulesTest::suggestions()
{
    QFETCH(QString, typed);
    QFETCH(bool, showDisabled);
    QFETCH(QList<qint64>, ids);
    QCOMPARE(rulesIds(partSuggestions(visibleParts(kRulesCatalogue, showDisabled), partSearchQuery(typed))), ids);
}

void PartsListRulesTest::highlight_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown"); // before, match, after, initials
    // The pieces before, match and after join up to the whole name; initials stay empty because
    // the match is visible in the name itself.
    QTest::newRow("substring") << "机油滤芯" << "滤" << QStringList{"机油", "滤", "芯", ""};
    // The match is cut out of the name, so it reads AB as the name spells it, not ab as typed.
    QTest::newRow("latin letters in any case") << "O型圈ABC" << "ab" << QStringList{"O型圈", "AB", "C", ""};
    QTest::newRow("matched by initials") << "机油滤芯" << "jy" << QStringList{"机油滤芯", "", "", "JYLX"};
    // The function gets the name and the query but no code, so a query not found in the name, such
    // as kt-0, leaves the name whole and adds the initials.
    QTest::newRow("matched by code") << "机油滤芯" << "kt-0" << QStringList{"机油滤芯", "", "", "JYLX"};
    QTest::newRow("empty query: plain") << "机油滤芯" << "" << QStringList{"机油滤芯", "", "", ""};
}

void PartsListRulesTest::highlight()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    const PartNameHighlight h = highlightPartName(name, partSearchQuery(typed));
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    QCOMPARE((QStringList{h.before, h.match, h.after, h.initials}), shown);
}

void PartsListRulesTest::nextCode_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("hint");
    // The numbers read are 3, 10 and 7 (from A7); QX-0100 is left out. The largest is 10, so the
    // hint is 11 padded to four digits.
    QTest::newRow("largest KT number, letters dropped, other prefixes ignored")
        << QStringList{"KT-0003", "KT-0010", "KT-A7", "QX-0100"} << "KT-0011";
    QTest::newRow("empty catalogue") << QStringList{} << "KT-0001";
    // Four digits are a minimum width: 9999 + 1 needs five and is not cut.
    QTest::newRow("five digits written in full") << QStringList{"KT-9999"} << "KT-10000";
    QTest::newRow("prefix case counts") << QStringList{"kt-0050", "KT-0002"} << "KT-0003";
    // The digits left after dropping the letters are joined, so 1A2B reads as 12 and the next is
    // 13.
    QTest::newRow("digits between letters") << QStringList{"KT-1A2B"} << "KT-0013";
    QTest::newRow("too long for 64 bits counts 0") << QStringList{"KT-99999999999999999999", "KT-0004"} << "KT-0005";
    QTest::newRow("no digits counts 0") << QStringList{"KT-", "KT-ABC"} << "KT-0001";
}

void PartsListRulesTest::nextCode()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, hint);
    // The coded parts are all disabled, so the hint has to count them too; otherwise it could
    // offer a code that a disabled part still holds.
    QList<PartItem> parts;
    for (const QString& c : codes)
        parts << rulesPart(parts.size() + 1, QStringLiteral("件"), c, QStringLiteral("disabled"));
    // A part without a code must be passed over. It is also there in the "empty catalogue" row,
    // where it is the whole list.
    parts << rulesPart(99, QStringLiteral("无编码"), std::nullopt);
    QCOMPARE(nextCodeHint(parts), hint);
}

void PartsListRulesTest::fieldReadings_data()
{
    QTest::addColumn<QString>("field");  // "price", "threshold" or "integer"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read");   // "-": refused / does not read
    QTest::newRow("price empty is 0") << "price" << "  " << "0";
    QTest::newRow("price with blanks") << "price" << " 12.5 " << "12.5";
    QTest::newRow("price comma refused") << "price" << "12,5" << "-";
    QTest::newRow("price grouping comma refused") << "price" << "12,500" << "-";
    QTest::newRow("price grouped with decimals refused") << "price" << "1,250.50" << "-";
    QTest::newRow("price thousands read plain") << "price" << "12500" << "12500";
    QTest::newRow("price letters refused") << "price" << "abc" << "-";
    // Qt's number reading accepts inf as a double, so a successful conversion is not enough and
    // finiteness needs its own check.
    QTest::newRow("price not finite refused") << "price" << "inf" << "-";
    QTest::newRow("threshold empty is 5") << "threshold" << "" << "5";
    QTest::newRow("threshold 0 bounded to 1") << "threshold" << "0" << "1";
    QTest::newRow("threshold negative bounded to 1") << "threshold" << "-7" << "1";
    QTest::newRow("threshold above the bound") << "threshold" << "1000000" << "999999";
    // The value does not fit 64 bits, yet it is bounded like 1000000 instead of being refused as
    // unreadable.
    QTest::newRow("threshold huge") << "threshold" << "123456789012345678901234" << "999999";
    QTest::newRow("threshold trimmed") << "threshold" << " 12 " << "12";
    QTest::newRow("threshold letters refused") << "threshold" << "abc" << "-";
    QTest::newRow("threshold decimal refused") << "threshold" << "3.5" << "-";
    QTest::newRow("integer letters do not read") << "integer" << "12a" << "-";
    QTest::newRow("integer trimmed") << "integer" << " -3 " << "-3";
}

void PartsListRulesTest::fieldReadings()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, read);
    // Stays empty when the reader refuses the text and is then compared as "-".
    std::optional<QString> got;
    if (field == "price") {
        // The condition asks whether there is a value, not whether it is non-zero, so a price of 0
        // still counts as read. QString::number keeps six significant digits, which new price rows
        // must fit.
        if (const auto v = readFormPrice(typed))
            got = QString::number(*v);
    } else if (field == "threshold") {
        if (const auto v = readThresholdField(typed))
            got = QString::number(*v);
    } else if (const auto v = readIntegerField(typed)) {
        got = QString::number(*v);
    }
    QCOMPARE(got.value_or(QStringLiteral("-")), read);
}

void PartsListRulesTest::shownNumbers()
{
    // A whole price keeps one decimal, while the total below drops decimals for whole amounts and
    // otherwise shows two: 1234 gives ¥1234, 1234.5 gives ¥1234.50.
    QCOMPARE(plainPriceText(12), QString("12.0"));
    QCOMPARE(plainPriceText(0), QString("0.0"));
    QCOMPARE(plainPriceText(12.34), QString("12.34"));
    QCOMPARE(plainPriceText(0.1), QString("0.1"));
    QCOMPARE(partsTotalValueText(1234), QString("¥1234"));
    QCOMPARE(partsTotalValueText(1234.5), QString("¥1234.50"));
    QCOMPARE(partsTotalValueText(0), QString("¥0"));
    QCOMPARE(partUnitText(std::nullopt), QString("个"));
    QCOMPARE(partUnitText(QStringLiteral("桶")), QString("桶"));
}

// The class is declared in a .cpp, so its moc output has to be included after it, as the next line
// does.
VARDELO_TEST_MAIN(PartsListRulesTest)
#include "parts_list_rules_test.moc"
