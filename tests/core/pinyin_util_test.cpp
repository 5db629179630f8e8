/*
 * Checks the reduction of Chinese text to the capital first letters of its pinyin, and the search
 * built on such initials. The first table gives a text and its initials; the second gives a text,
 * a query and whether they match, where a query may hit the text itself or its initials.
 */
#include "support/test_main.h"

#include "utils/pinyin_util.h"

class PinyinUtilTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initials_data();
    void initials();
    void matching_data();
    void matching();
};

void PinyinUtilTest::initials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("oil filter") << "机油滤清器" << "JYLQQ";
    QTest::newRow("digits and Latin kept") << "12V电瓶" << "12VDP";
    // A character without an entry stays as it is, while the one after it still gets its letter.
    QTest::newRow("outside the table kept") << "齐全" << "齐Q";
    QTest::newRow("Latin upper-cased") << "pc200挖掘机" << "PC200WJJ";
    // Characters with several readings have one fixed letter whatever the word: 行 is X, not H, and
    // 重 is Z, not C.
    QTest::newRow("fixed readings") << "长弹卡行重刹" << "CTKXZS";
    QTest::newRow("blank and punctuation") << "前 轮-左" << "Q L-Z";
    QTest::newRow("empty") << "" << "";
}

void PinyinUtilTest::initials()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(toPinyinInitials(text), expected);
}

void PinyinUtilTest::matching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("matches");
    // The case of the query matters for initials. All capitals may match anywhere, so LQQ is found
    // inside JYLQQ; with a lower-case letter in it, the query must match from the start, so lqq
    // and Lqq fail but jy and Jyl succeed.
    QTest::newRow("capital initials anywhere") << "机油滤清器" << "LQQ" << true;
    QTest::newRow("lower-case initials not mid-way") << "机油滤清器" << "lqq" << false;
    QTest::newRow("lower-case initials prefix") << "机油滤清器" << "jy" << true;
    QTest::newRow("capital initials prefix") << "机油滤清器" << "JY" << true;
    // Initials must be adjacent: J and Q both occur in JYLQQ, but not side by side.
    QTest::newRow("initials not adjacent") << "机油滤清器" << "JQ" << false;
    QTest::newRow("mixed case prefix") << "机油滤清器" << "Jyl" << true;
    QTest::newRow("mixed case mid-way") << "机油滤清器" << "Lqq" << false;
    QTest::newRow("Chinese substring") << "机油滤清器" << "油滤" << true;
    QTest::newRow("Chinese not contained") << "机油滤清器" << "空滤" << false;
    // Case plays no part when the query is compared with the text itself.
    QTest::newRow("case-insensitive substring") << "Oil filter" << "OIL" << true;
    QTest::newRow("lower-case substring") << "Oil filter" << "filt" << true;
    QTest::newRow("empty query") << "机油滤清器" << "" << true;
    QTest::newRow("empty query, empty text") << "" << "" << true;
    QTest::newRow("outside table typed exactly") << "齐鲁" << "齐鲁" << true;
    QTest::newRow("outside table, other text") << "齐鲁" << "QL" << false;
    QTest::newRow("digits inside initials") << "12V电瓶" << "VD" << true;
    QTest::newRow("query longer than text") << "电瓶" << "DPX" << false;
}

void PinyinUtilTest::matching()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, matches);
    QCOMPARE(matchPinyin(text, query), matches);
}

VARDELO_TEST_MAIN(PinyinUtilTest)
#include "pinyin_util_test.moc"
