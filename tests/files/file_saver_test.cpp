/*
 * Checks how exported data reaches the disk: the text of a CSV cell, the cleaning of file names,
 * the write into a chosen folder and the steps that follow it. A test typically builds a
 * DesktopFileSaver from a share sheet or null, a temporary folder and a revealer, runs its task to
 * the end with filestest::run, then compares names and bytes on disk. Slots ending in _data fill
 * rows, and Qt Test runs the slot of the same name once per row. The recorded reveal requests show
 * whether the saver went on after writing.
 */
#include "support/fake_platform.h"
#include "support/test_main.h"

#include "core/app_error.h"
#include "files/files_helpers.h"
#include "services/export_helper.h"
#include "services/file_saver_io.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

namespace {

// Replaces the file manager and scripts its reaction. The test keeps its own shared_ptr, so it can
// still read the list after handing the revealer to the saver.
class RecordingRevealer : public FileRevealer {
public:
    bool answer = true;
    bool throws = false;
    QStringList asked;
    QCoro::Task<bool> reveal(QString path) override
    {
        // Recorded before the throw, so a request counts even when it ends in an exception.
        asked << path;
        if (throws)
            throw AppError(QStringLiteral("no file manager"));
        co_return answer;
    }
};

} // namespace

class FileSaverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void csvSafeCells_data();
    void csvSafeCells();
    void textFileHasNoByteOrderMark();
    void savesUnderGivenNameAndRevealsIt();
    void sameNameTwiceOverwrites();
    void unsafeNamesStayInsideFolder_data();
    void unsafeNamesStayInsideFolder();
    void failedWriteIsFailure_data();
    void failedWriteIsFailure();
    void revealFailureStillReportsSavedPath_data();
    void revealFailureStillReportsSavedPath();
    void explorerGetsSelectAndBackslashedPath();
    void shareWithoutShareSheetIsQuietlyFalse();
    void unsetSaverFailsWithStartupText();
};

void FileSaverTest::csvSafeCells_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // A first character that a spreadsheet could take as the start of a formula gets an apostrophe
    // in front; the rest stays as it is.
    QTest::newRow("formula") << QVariant("=SUM(A1:A9)") << "'=SUM(A1:A9)";
    QTest::newRow("plus") << QVariant("+86 138") << "'+86 138";
    QTest::newRow("negative number text") << QVariant("-12.5") << "'-12.5";
    // A real number gets no exemption: -3 becomes the text "-3", whose minus sign brings the
    // apostrophe, while 1500 below passes unchanged.
    QTest::newRow("negative number") << QVariant(-3) << "'-3";
    QTest::newRow("at") << QVariant("@cmd") << "'@cmd";
    QTest::newRow("tab") << QVariant("\tx") << "'\tx";
    QTest::newRow("carriage return") << QVariant("\r=1+1") << "'\r=1+1";
    // Quotes are doubled, but no enclosing quotes are added: 12" becomes 12"". Putting the cell in
    // quotes is left to the caller.
    QTest::newRow("one quote") << QVariant("12\" 轮胎") << "12\"\" 轮胎";
    // Both rules at once: the apostrophe goes in front and each of the two inner quotes is
    // doubled.
    QTest::newRow("formula with quotes") << QVariant("=\"a\"") << "'=\"\"a\"\"";
    QTest::newRow("empty") << QVariant("") << "";
    QTest::newRow("null") << QVariant() << "";
    QTest::newRow("formula char inside") << QVariant("a=b-c") << "a=b-c";
    // Only the very first character decides, so a blank before the equals sign leaves the cell
    // unchanged.
    QTest::newRow("leading blank then =") << QVariant(" =1") << " =1";
    QTest::newRow("number") << QVariant(1500) << "1500";
    QTest::newRow("comma and newline kept") << QVariant("a,b\nc") << "a,b\nc";
}

void FileSaverTest::csvSafeCells()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(csvSafe(value), expected);
}

void FileSaverTest::textFileHasNoByteOrderMark()
{
    QTemporaryDir dir;
    auto revealer = std::make_shared<RecordingRevealer>();
    DesktopFileSaver saver(nullptr, dir.path(), revealer);
    const QString content = QStringLiteral("\"车牌\",\"金额\"\n\"蒙K12345\",\"'-20\"");
    const auto path = filestest::run(downloadTextFile(&saver, content, QStringLiteral("单车核算月度清单_2026-12.csv")));
    QVERIFY(path.has_value());
    const QByteArray bytes = filestest::readAll(*path);
    // Three bytes are the quote mark plus the first two of the three UTF-8 bytes of the next
    // character. A byte order mark would take exactly this place.
    QCOMPARE(bytes.left(3), QByteArray("\"车").left(3));
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(bytes), content);
}

void FileSaverTest::savesUnderGivenNameAndRevealsIt()
{
    QTemporaryDir dir;
    auto revealer = std::make_shared<RecordingRevealer>();
    FakeShareSheet share;
    DesktopFileSaver saver(&share, dir.path(), revealer);
    const QString name = QStringLiteral("维修工单明细_2026-12-14.xlsx");
    const auto path = filestest::run(saver.saveBytes(QByteArray("PK\x03\x04xlsx"), name));
    QVERIFY(path.has_value());
    // The returned path is absolute and ends in the given name, non-ASCII characters included.
    QCOMPARE(*path, QDir(dir.path()).absoluteFilePath(name));
    QCOMPARE(filestest::readAll(*path), QByteArray("PK\x03\x04xlsx"));
    QCOMPARE(revealer->asked, QStringList{*path});
    QVERIFY(share.shared.isEmpty()); // saving alone never shares
}

void FileSaverTest::sameNameTwiceOverwrites()
{
    QTemporaryDir dir;
    DesktopFileSaver saver(nullptr, dir.path(), std::make_shared<RecordingRevealer>());
    const QString name = QStringLiteral("维修工单明细_2026-12-14.xlsx");
    // The first content is far longer than the second, so a write that failed to truncate would
    // leave some of the 4000 bytes behind "short".
    const auto first = filestest::run(saver.saveBytes(QByteArray(4000, 'a'), name));
    const auto second = filestest::run(saver.saveBytes(QByteArray("short"), name));
    QVERIFY(first && second);
    QCOMPARE(*first, *second);
    QCOMPARE(filestest::readAll(*second), QByteArray("short"));
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would fail
    // the test as well as a numbered second copy.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void FileSaverTest::unsafeNamesStayInsideFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ordinary") << "考核通报_17.pdf" << "考核通报_17.pdf";
    // Each slash becomes an underscore and each pair of dots shrinks to one: "../../evil.pdf" ends
    // as "._._evil.pdf".
    QTest::newRow("parent dirs") << "考核通报_../../evil.pdf" << "考核通报_._._evil.pdf";
    QTest::newRow("backslashes") << "考核通报_..\\..\\x.pdf" << "考核通报_._._x.pdf";
    QTest::newRow("absolute") << "/etc/passwd" << "_etc_passwd";
    // Colon and backslash are replaced one for one, which gives the two underscores after C.
    QTest::newRow("drive") << "C:\\Windows\\a.pdf" << "C__Windows_a.pdf";
    QTest::newRow("reserved chars") << "a<b>c|d?e*f\"g.pdf" << "a_b_c_d_e_f_g.pdf";
    QTest::newRow("control chars") << QString("a\nb\tc.pdf") << "a_b_c.pdf";
    // Nothing usable is left of this name, so the fixed name "download" takes its place, as it
    // does for an empty one.
    QTest::newRow("only dots") << ".." << "download";
    QTest::newRow("empty") << "" << "download";
    QTest::newRow("hidden") << ".bashrc" << "bashrc";
    QTest::newRow("trailing dot and blank") << "报表. " << "报表";
    QTest::newRow("device name") << "CON.pdf" << "_CON.pdf";
    QTest::newRow("device-like word") << "CONSOLE.pdf" << "CONSOLE.pdf";
    // Windows reserves a device name whatever its extension; here the blank before the dot must
    // not hide the match. The underscore in front makes it an ordinary name.
    QTest::newRow("device name, blank before the dot") << "LPT1 .log" << "_LPT1 .log";
    QTest::newRow("device name, superscript port") << "com\u00b2.txt" << "_com\u00b2.txt";
    QTest::newRow("C1 control char") << QString("a\u0085b.pdf") << "a_b.pdf";
}

void FileSaverTest::unsafeNamesStayInsideFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(safeFileName(name), expected);

    QTemporaryDir root;
    // The folder does not exist yet, so the saver has to create all three levels. Its depth also
    // keeps a climb of two levels inside the temporary root.
    const QString folder = root.filePath(QStringLiteral("a/b/Downloads"));
    DesktopFileSaver saver(nullptr, folder, std::make_shared<RecordingRevealer>());
    const auto path = filestest::run(saver.saveBytes(QByteArray("%PDF"), name));
    QVERIFY(path.has_value());
    // Compares the parent folder of the result, which would differ if a separator in the name had
    // survived.
    QCOMPARE(QFileInfo(*path).absolutePath(), QDir(folder).absolutePath());
    QCOMPARE(QFileInfo(*path).fileName(), expected);
    QCOMPARE(filestest::readAll(*path), QByteArray("%PDF"));
}

void FileSaverTest::failedWriteIsFailure_data()
{
    QTest::addColumn<QString>("blocker"); // what stands where the write must go
    QTest::newRow("folder is a file") << "folder";
    QTest::newRow("name is a folder") << "name";
}

void FileSaverTest::failedWriteIsFailure()
{
    QFETCH(QString, blocker);
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("Downloads"));
    const QString name = QStringLiteral("报表.xlsx");
    if (blocker == QLatin1String("folder")) {
        QFile f(folder);
        // Opening for writing creates an empty file where the folder should be; it is closed at
        // the end of this block, before the saver runs.
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        // Creates a folder that bears the target file's own name, so the parent is usable but the
        // file cannot be opened.
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + name));
    }
    auto revealer = std::make_shared<RecordingRevealer>();
    DesktopFileSaver saver(nullptr, folder, revealer);
    const auto path = filestest::run(saver.saveBytes(QByteArray("data"), name));
    QVERIFY(!path.has_value());
    // Revealing comes only after a successful write; otherwise the user would be led to a file
    // that isn't there.
    QVERIFY(revealer->asked.isEmpty());
}

void FileSaverTest::revealFailureStillReportsSavedPath_data()
{
    QTest::addColumn<bool>("throws");
    QTest::newRow("file manager refuses") << false;
    QTest::newRow("file manager throws") << true;
}

void FileSaverTest::revealFailureStillReportsSavedPath()
{
    QFETCH(bool, throws);
    QTemporaryDir dir;
    auto revealer = std::make_shared<RecordingRevealer>();
    // Matters only in the row that does not throw, since the throw comes before the answer is
    // returned.
    revealer->answer = false;
    revealer->throws = throws;
    DesktopFileSaver saver(nullptr, dir.path(), revealer);
    const auto path = filestest::run(saver.saveBytes(QByteArray("bytes"), QStringLiteral("a.pdf")));
    QVERIFY(path.has_value());
    QCOMPARE(filestest::readAll(*path), QByteArray("bytes"));
    // Exactly one request: a refused or failed reveal is not retried, and it does not turn the
    // save into a failure.
    QCOMPARE(revealer->asked.size(), 1);
}

void FileSaverTest::explorerGetsSelectAndBackslashedPath()
{
    // The switch and the path stay two separate arguments, and the path carries no quotes of its
    // own despite its blanks and ampersand.
    const QStringList args = explorerSelectArguments(QStringLiteral("C:/Users/张 三/Downloads/a & b.xlsx"));
    QCOMPARE(args, (QStringList{QStringLiteral("/select,"),
                                QStringLiteral("C:\\Users\\张 三\\Downloads\\a & b.xlsx")}));
}

void FileSaverTest::shareWithoutShareSheetIsQuietlyFalse()
{
    QTemporaryDir dir;
    FakeShareSheet share;
    DesktopFileSaver withSheet(&share, dir.path(), std::make_shared<RecordingRevealer>());
    QVERIFY(!filestest::run(withSheet.shareFile(dir.filePath("a.xlsx"), QStringLiteral("a.xlsx"))));
    // The sheet was really asked, so false here is its own outcome; with a null sheet below, false
    // comes back without an exception.
    QCOMPARE(share.shared.size(), 1);
    DesktopFileSaver none(nullptr, dir.path(), std::make_shared<RecordingRevealer>());
    QVERIFY(!filestest::run(none.shareFile(dir.filePath("a.xlsx"), QStringLiteral("a.xlsx"))));
}

void FileSaverTest::unsetSaverFailsWithStartupText()
{
    FileSaver holder;
    QVERIFY(!holder.isSet());
    try {
        holder.instance();
        QFAIL("expected a failure");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), QStringLiteral("FileSaver not initialized. Call FileSaver.init() in main."));
    }
    // With a null saver the error arrives through the task, so it is read with filestest::failure
    // instead of a catch block.
    QVERIFY(filestest::failure(downloadTextFile(nullptr, QStringLiteral("x"), QStringLiteral("x.csv")))
                .startsWith(QStringLiteral("FileSaver not initialized")));
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// here, after the definition.
VARDELO_TEST_MAIN(FileSaverTest)
#include "file_saver_test.moc"
