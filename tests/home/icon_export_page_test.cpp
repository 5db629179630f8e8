// The icon export page in a working folder of its own: the 1024 px PNG lands in
// "assets/icon" (made when missing), a later save replaces it, the button is dead while it
// saves, a folder that cannot be made is reported and the button works again, and a page
// closed while saving shows nothing.
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/wait.h"

#include "core/app_error.h"
#include "pages/dev/icon_export_page.h"
#include "utils/app_icon_painter.h"
#include "utils/save_icon_io.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// Used both to register the page and to open it, so the two can't drift apart.
const QString kExportRoute = QStringLiteral("/dev/export-icon");
// The full text of the toast, compared as a whole. It names the path relative to the working
// folder, which is why the tests change that folder.
const QString kSavedToast = QStringLiteral("Saved assets/icon/app_icon_1024.png: use it as the source image of the platform icons");
const QString kDownloadLabel = QStringLiteral("Download 1024×1024 PNG");

// A world whose route table holds just this page, opened as an admin.
testsupport::WorldOptions iconExportWorld()
{
    return {.role = QStringLiteral("admin"),
            .routes = {testsupport::pageRoute<IconExportPage>(kExportRoute)},
            .size = {1200, 900}};
}

// Gives an empty array for a file that can't be opened as well as for an empty one, so it suits
// only comparisons with content that isn't empty.
QByteArray savedFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Saves the app icon through the page's button, or through saveIconBytes directly, and looks at
// the file, the toasts and the state of the button. The code under test writes relative to the
// current folder, so init moves the process into a new temporary folder and cleanup moves it back.
// A save runs on a pool thread and reports afterwards through the event loop; a test must
// therefore wait for both before it may claim that nothing more happened.
class IconExportPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void savesTheIconIntoAMissingFolder();
    void aSaveReplacesTheFileBeforeIt();
    void buttonIsDeadWhileSaving();
    void folderThatCannotBeMadeIsReported();
    void pageClosedWhileSavingShowsNothing();

private:
    // Goes through the temporary folder and not the current one, so it shows that the relative
    // path of the save ended up in the right place.
    QString iconPath() const { return m_cwd->filePath(QStringLiteral("assets/icon/app_icon_1024.png")); }
    // Every save leaves its worker and then its toast: both are through.
    void finishSaves(testsupport::PageWorld& w)
    {
        // The order matters: the workers must be done first, because only then are their results
        // queued for settle to deliver.
        QThreadPool::globalInstance()->waitForDone();
        w.settle();
    }

    // Held by pointer so that each test gets a new, empty folder.
    std::unique_ptr<QTemporaryDir> m_cwd;
    QString m_previousCwd;
};

// Runs before each test. The old folder is remembered before the switch, as it can't be asked for
// afterwards.
void IconExportPageTest::init()
{
    m_cwd = std::make_unique<QTemporaryDir>();
    QVERIFY(m_cwd->isValid());
    m_previousCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_cwd->path()));
}

// Runs after a failed test too. The process leaves the folder before it is deleted, because some
// platforms refuse to remove the current folder of a running process.
void IconExportPageTest::cleanup()
{
    QDir::setCurrent(m_previousCwd);
    m_cwd.reset();
}

// The whole way of a first save: from the page's captions to the pixels of the file, in a folder
// where "assets" doesn't exist yet.
void IconExportPageTest::savesTheIconIntoAMissingFolder()
{
    testsupport::PageWorld w(iconExportWorld());
    auto* page = w.open<IconExportPage>(kExportRoute);
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QString("Export App Icon"));
    QStringList captions;
    for (QLabel* l : page->findChildren<QLabel*>(QStringLiteral("iconCaption")))
        captions << l->accessibleName();
    QCOMPARE(captions, QStringList({"1024×1024  source", "256×256", "64×64"}));
    QCOMPARE(page->saveButton()->accessibleName(), kDownloadLabel);
    // Makes sure the folder is really missing; otherwise the save wouldn't have to create it.
    QVERIFY(!QDir(m_cwd->filePath("assets")).exists());

    const QString shownPath = QDir::toNativeSeparators(QDir(m_cwd->path()).absoluteFilePath("assets/icon/app_icon_1024.png"));
    // Has to be set up before the click. Qt Test also fails the test if the message never comes,
    // so this checks the log line as well as silencing it.
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Icon saved to ") + shownPath));
    page->saveButton()->click();
    QVERIFY(w.snackReads(kSavedToast));
    QCOMPARE(w.currentSnack()->durationMs(), 3000);

    // Exactly 1024 px, the drawing itself rather than a grab of the screen.
    const QImage saved(iconPath());
    QCOMPARE(saved.size(), QSize(1024, 1024));
    // Both images are brought to one format first, because a PNG may load in another format than
    // the painter uses, and QImage would then call equal pixels different.
    QCOMPARE(saved.convertToFormat(QImage::Format_ARGB32),
             AppIconPainter::image(1024).convertToFormat(QImage::Format_ARGB32));
    // Just the one file: no partly written file may stay beside it under another name.
    QCOMPARE(QDir(m_cwd->filePath("assets/icon")).entryList(QDir::Files), QStringList{"app_icon_1024.png"});
    QVERIFY(page->saveButton()->isEnabled());
}

// Calls saveIconBytes without the page, so that short texts can stand in for the picture and be
// compared byte by byte.
void IconExportPageTest::aSaveReplacesTheFileBeforeIt()
{
    QVERIFY(QDir().mkpath(m_cwd->filePath("assets/icon")));
    {
        // Longer than what is saved over it, so leftovers at the end would show if the file were
        // overwritten without being cut. The block closes it before the saves begin.
        QFile old(iconPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older icon, longer than the new one");
    }
    QString first;
    QString second;
    // Turns the error into a test failure with its message; an AppError leaving the test function
    // would end the run.
    try {
        first = saveIconBytes("first");
        second = saveIconBytes("second");
    } catch (const AppError& e) {
        QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(first, second);
    QCOMPARE(QFileInfo(second).absoluteFilePath(), QFileInfo(iconPath()).absoluteFilePath());
    QCOMPARE(savedFileBytes(iconPath()), QByteArray("second"));
    // Hidden files are listed too, so a temporary file with a leading dot would be found.
    QCOMPARE(QDir(m_cwd->filePath("assets/icon")).entryList(QDir::Files | QDir::Hidden), QStringList{"app_icon_1024.png"});
}

// Checks the button right after the click, before the event loop can deliver the result, and again
// once the save is over.
void IconExportPageTest::buttonIsDeadWhileSaving()
{
    testsupport::PageWorld w(iconExportWorld());
    auto* page = w.open<IconExportPage>(kExportRoute);
    FilledActionButton* button = page->saveButton();
    button->click();
    QVERIFY(page->isSaving());
    QVERIFY(button->isSpinning());
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->accessibleName(), QString("Saving..."));

    // Neither the mouse nor the keyboard starts another save.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(w.snackReads(kSavedToast));
    // A second save would bring its toast later than the first, so the count below is only
    // meaningful after the workers are done.
    finishSaves(w);
    // Exactly one toast for three attempts: the click, the mouse and the space key.
    QCOMPARE(w.snacks, QStringList{kSavedToast});
    QVERIFY(!page->isSaving());
    QVERIFY(!button->isSpinning());
    QVERIFY(button->isEnabled());
    QCOMPARE(button->accessibleName(), kDownloadLabel);
}

// Puts a plain file named "assets" in the way, which makes creating the folder fail on any
// platform.
void IconExportPageTest::folderThatCannotBeMadeIsReported()
{
    {
        QFile blocker(m_cwd->filePath("assets")); // a file where the folder should go
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    testsupport::PageWorld w(iconExportWorld());
    auto* page = w.open<IconExportPage>(kExportRoute);
    page->saveButton()->click();
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    // The message must name the path that failed; the rest of its wording is left open.
    QVERIFY2(w.snacks.first().startsWith("Error: ") && w.snacks.first().contains("assets"), qPrintable(w.snacks.first()));
    QCOMPARE(w.currentSnack()->durationMs(), 3000);
    QVERIFY(page->saveButton()->isEnabled());
    QVERIFY(!page->saveButton()->isSpinning());

    // Once the way is clear, the same button saves.
    QVERIFY(QFile::remove(m_cwd->filePath("assets")));
    // The failed save must not have left the page in its saving state, or this click would be
    // lost.
    page->saveButton()->click();
    QVERIFY(w.snackReads(kSavedToast));
    QCOMPARE(QImage(iconPath()).size(), QSize(1024, 1024));
}

// The page goes away while its save may still be running. The worker has to finish without
// touching the page or showing a toast.
void IconExportPageTest::pageClosedWhileSavingShowsNothing()
{
    testsupport::PageWorld w(iconExportWorld());
    QPointer<IconExportPage> page = w.open<IconExportPage>(kExportRoute);
    page->saveButton()->click();
    QVERIFY(w.router->pop());
    // Carries out the pending deleteLater at once, so that the page is truly destroyed and not
    // just off the stack when the save reports.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(page.isNull());

    // Only after this does an empty toast list mean something; checked earlier, it might just be
    // too soon.
    finishSaves(w);
    QVERIFY(w.snacks.isEmpty());
    QCOMPARE(QImage(iconPath()).size(), QSize(1024, 1024)); // the save itself went through
}

VARDELO_TEST_MAIN(IconExportPageTest)
#include "icon_export_page_test.moc"
