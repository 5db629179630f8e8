// The command line the app receives: the Windows shell's splitting and the UTF-16 to UTF-8
// conversion with its length cap and its refusal of damaged text.
#include "host/command_line.h"
#include "support/test_main.h"

#include <QObject>

using namespace hostcmd;
using namespace Qt::StringLiterals;

// Feeds raw UTF-16 command lines and strings to the splitter and the UTF-8 converter and compares
// the results with fixed tables. The pieces are checked apart first, then together through
// commandLineArgumentsUtf8(), where one damaged argument must not shift the others. Results pass
// through the toQt() overloads so that a mismatch is printed as readable text. The declaration
// here lets std::u16string travel as a column of convert_data().
Q_DECLARE_METATYPE(std::u16string)

namespace {

QStringList toQt(const std::vector<std::u16string>& list)
{
    QStringList out;
    for (const auto& s : list)
        out << QString::fromStdU16String(s);
    return out;
}

// Decodes as UTF-8, so an argument converted to wrong bytes shows up as different text in the
// comparison.
QStringList toQt(const std::vector<std::string>& list)
{
    QStringList out;
    for (const auto& s : list)
        out << QString::fromStdString(s);
    return out;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no arguments") << "vardelo.exe" << QStringList{};
        // Trailing blanks must not produce an empty last argument; an empty one comes from a
        // quoted pair alone, as in the "p \"\" x" row.
        QTest::newRow("blanks after the name only") << "vardelo.exe  \t " << QStringList{};
        QTest::newRow("plain and quoted") << "vardelo.exe a \"b c\"" << QStringList{"a", "b c"};
        QTest::newRow("quoted program path with blanks")
            << "\"C:\\Program Files\\Darvenor\\vardelo.exe\" --x" << QStringList{"--x"};
        // The line reads C:\a\"b x. The quote inside the program name opens no quoted part, so the
        // blank after b ends the name. Had it opened one, x would have been swallowed into the
        // name and the list would be empty.
        QTest::newRow("backslashes in the program name are literal")
            << "C:\\a\\\"b x" << QStringList{"x"};
        QTest::newRow("runs of blanks and tabs") << "p  a \t b   " << QStringList{"a", "b"};
        QTest::newRow("empty quoted argument") << "p \"\" x" << QStringList{"", "x"};
        QTest::newRow("quotes inside a word") << "p ab\"c d\"e" << QStringList{"abc de"};
        QTest::newRow("escaped quote") << "p a\\\"b" << QStringList{"a\"b"};
        // Backslashes before a quote count in pairs: two give one backslash and leave the quote
        // its quoting role, so the blank in "b c" does not split.
        QTest::newRow("even backslashes before a quote") << "p a\\\\\"b c\"" << QStringList{"a\\b c"};
        // Three backslashes give one backslash plus a literal quote, and no quoted part starts.
        QTest::newRow("odd backslashes before a quote") << "p a\\\\\\\"b" << QStringList{"a\\\"b"};
        QTest::newRow("backslashes without a quote are literal")
            << "p C:\\dir\\ x\\\\y" << QStringList{"C:\\dir\\", "x\\\\y"};
        QTest::newRow("trailing backslashes") << "p a\\\\" << QStringList{"a\\\\"};
        // The second and third quotes together give one literal quote and close the quoted part.
        // The blank after b therefore splits, and the last quote opens an empty part that adds
        // nothing to c.
        QTest::newRow("doubled quote inside quotes ends the quoted part")
            << "p \"a\"\"b c\"" << QStringList{"a\"b", "c"};
        QTest::newRow("tripled quote") << "p \"\"\"a\"\"\"" << QStringList{"\"a\""};
        QTest::newRow("unclosed quote runs to the end") << "p \"a b" << QStringList{"a b"};
        QTest::newRow("chinese") << u"p 请选择车辆 \"维修 工单\""_s << QStringList{u"请选择车辆"_s, u"维修 工单"_s};
    }

    void split()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        QCOMPARE(toQt(splitCommandLine(line.toStdU16String())), expected);
    }

    void convert_data()
    {
        QTest::addColumn<std::u16string>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ascii") << std::u16string(u"--quit-after-first-frame") << QByteArray("--quit-after-first-frame");
        QTest::newRow("chinese") << std::u16string(u"请选择车辆") << QString(u"请选择车辆"_s).toUtf8();
        QTest::newRow("surrogate pair") << std::u16string(u"a\U0001F600b") << QString(u"a\U0001F600b"_s).toUtf8();
        QTest::newRow("empty") << std::u16string() << QByteArray();
        // One unpaired surrogate rejects the whole string: the valid letters around it are dropped
        // too, and no replacement character appears.
        QTest::newRow("lone high surrogate") << std::u16string{u'a', char16_t(0xD83D), u'b'} << QByteArray();
        QTest::newRow("lone low surrogate") << std::u16string{u'a', char16_t(0xDE00)} << QByteArray();
        QTest::newRow("high surrogate at the end") << std::u16string{u'a', char16_t(0xD83D)} << QByteArray();
        QTest::newRow("reversed pair")
            << std::u16string{char16_t(0xDE00), char16_t(0xD83D)} << QByteArray();

        QTest::newRow("40000 units are cut to 32767")
            << std::u16string(40000, u'x') << QByteArray(32767, 'x');
        QTest::newRow("exactly 32767 units") << std::u16string(32767, u'y') << QByteArray(32767, 'y');
        const std::u16string chinese(33000, u'车');
        // Each of these characters takes three bytes in UTF-8, so 32767 units become 98301 bytes.
        // A cap counted in bytes would fail here, though it would pass the ASCII rows above.
        QTest::newRow("the cut counts UTF-16 units, not bytes")
            << chinese << QString::fromStdU16String(chinese.substr(0, 32767)).toUtf8();
        // The 32767th unit is the high half of a pair: the cut splits it, so nothing is valid.
        std::u16string split(32766, u'z');
        split += u"\U0001F600tail";
        QTest::newRow("pair split by the cut") << split << QByteArray();
        std::u16string whole(32765, u'z');
        // 32765 letters plus the two units of the pair make exactly 32767, so the pair survives
        // whole and "tail" is cut off. The result has 32765 + 4 bytes.
        whole += u"\U0001F600tail";
        QTest::newRow("pair just inside the cut")
            << whole << (QByteArray(32765, 'z') + QString(u"\U0001F600"_s).toUtf8());
    }

    void convert()
    {
        QFETCH(std::u16string, input);
        QFETCH(QByteArray, expected);
        // The input goes in as a bare pointer with no length, so its end is the terminating zero;
        // a row with a zero inside would be read short.
        const std::string out = wideToUtf8(input.c_str());
        QCOMPARE(QByteArray::fromStdString(out), expected);
    }

    void nullConvertsToEmpty()
    {
        QCOMPARE(wideToUtf8(nullptr), std::string());
        QVERIFY(commandLineArgumentsUtf8(nullptr).empty());
    }

    // A damaged argument becomes "" in its own place; its neighbours are untouched.
    void argumentsKeepTheirPositions()
    {
        std::u16string line = u"vardelo.exe a ";
        // The lone high surrogate is followed by x, which cannot complete it. Both units form one
        // argument, so the x is lost with it.
        line += char16_t(0xD800);
        line += u"x \"b c\" 工单";
        const auto args = commandLineArgumentsUtf8(line.c_str());
        QCOMPARE(toQt(args), (QStringList{"a", "", "b c", u"工单"_s}));
    }
};

VARDELO_TEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
