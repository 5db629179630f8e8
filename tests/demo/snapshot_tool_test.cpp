// The snapshot tool as it is run from the command line: a page rendered as a demo role, and
// the refusals that must not leave a picture behind.
#include "support/test_main.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

// One data-driven test: QtTest calls rendersPage once for each row, and each call runs the tool as
// a process of its own.
class SnapshotToolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersPage_data();
    void rendersPage();
};

void SnapshotToolTest::rendersPage_data()
{
    // Rows expect exit code 0 with a picture, 1 when a role, palette, control or server is
    // refused, or 2 when the route is missing. Rows with code 0 must ask for 800x600, the size
    // checked afterwards.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorPart"); // in stderr; empty: none expected
    QTest::newRow("dispatcher queue")
        << QStringList{"--role", "dispatcher", "--route", "/repair/dispatcher-pending", "--size", "800x600"} << 0
        << QString();
    QTest::newRow("signed out") << QStringList{"--role", "none", "--route", "/login", "--size", "800x600"} << 0
                                << QString();
    QTest::newRow("dialog opened by a click")
        << QStringList{"--role", "leader", "--route", "/repair/pending-approval", "--click", "approvalReject",
                       "--palette", "light", "--size", "800x600"}
        << 0 << QString();
    QTest::newRow("nothing to click") << QStringList{"--role", "leader", "--route", "/repair/pending-approval",
                                                      "--click", "noSuchControl"}
                                      << 1 << QStringLiteral("no visible control named noSuchControl");
    // The names after --click are separated by commas and pressed in turn: the bulletin button,
    // its duty tab, then row 0 of the list.
    QTest::newRow("a list's row opens its sheet")
        << QStringList{"--role", "dispatcher", "--route", "/home", "--click",
                       "homeBulletinButton,bulletinTabDuty,dutyRows#0", "--size", "800x600"}
        << 0 << QString();
    // The message names only the last control, so the two before it were found.
    QTest::newRow("no such row") << QStringList{"--role", "dispatcher", "--route", "/home", "--click",
                                                 "homeBulletinButton,bulletinTabDuty,dutyRows#99"}
                                 << 1 << QStringLiteral("no visible control named dutyRows#99");
    QTest::newRow("unknown palette") << QStringList{"--role", "driver", "--route", "/home", "--palette", "sepia"} << 1
                                     << QStringLiteral("no palette sepia");
    QTest::newRow("unknown role") << QStringList{"--role", "nobody", "--route", "/repair/my-orders"} << 1
                                  << QStringLiteral("no account of role nobody");
    QTest::newRow("no route") << QStringList{"--role", "driver"} << 2 << QStringLiteral("--route");
    QTest::newRow("role against another server")
        << QStringList{"--api", "http://127.0.0.1:1", "--role", "driver", "--route", "/repair/my-orders"} << 1
        << QStringLiteral("demo backend");
}

void SnapshotToolTest::rendersPage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, errorPart);
    const QString exe = qEnvironmentVariable("VARDELO_SNAPSHOT_EXE");
    if (exe.isEmpty())
        QSKIP("VARDELO_SNAPSHOT_EXE not set (run under CTest)");
    QTemporaryDir dir;
    // The directory is new for each row, so a picture found at this path can only come from this
    // run.
    const QString out = dir.filePath(QStringLiteral("page.png"));
    QProcess tool;
    // Output path and data directory are the same for every row and are appended to the row's own
    // arguments here.
    tool.start(exe, arguments << QStringLiteral("--out") << out
                              << QStringLiteral("--data") << testsupport::fixturePath(QStringLiteral("demo")));
    // This is also false if the tool could not be started; the exit code below means something
    // only after a finished run.
    QVERIFY(tool.waitForFinished(60000));
    // Read once into a variable, because reading empties the channel and both checks below need
    // the text.
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    // Its error output shown with a wrong exit code: a sanitizer report of the tool lands there.
    QVERIFY2(tool.exitCode() == exitCode,
             qPrintable(QStringLiteral("exit code %1, errors:\n%2").arg(tool.exitCode()).arg(errors)));
    if (!errorPart.isEmpty())
        QVERIFY2(errors.contains(errorPart), qPrintable(errors));
    // QImage is null when the file is missing or unreadable, which is what a refused run must
    // leave.
    const QImage image(out);
    if (exitCode != 0) {
        QVERIFY(image.isNull());
        return;
    }
    QCOMPARE(image.size(), QSize(800, 600));
    QImage copy = image.copy();
    // The row's name goes into the file name with underscores for spaces: "signed out" gives
    // snapshot_tool_signed_out.png.
    copy.save(testsupport::outputDir() + QStringLiteral("/snapshot_tool_%1.png")
                                             .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')));
    // The page is drawn, not an empty window: more than its two or three colours.
    QSet<QRgb> colours;
    // Every fourth pixel in both directions is enough: 200 by 150, or 30000 samples of an 800x600
    // picture.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
    QVERIFY2(QString::fromUtf8(tool.readAllStandardOutput()).contains(out), "the written file is named on stdout");
}

VARDELO_TEST_MAIN(SnapshotToolTest)
#include "snapshot_tool_test.moc"
