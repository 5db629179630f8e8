/*
 * Runs the video preview page against a fake launcher and a temporary folder, checking the HTML it
 * writes, the file it hands over and the closing that must follow. Showing a page starts the work:
 * it writes a file, asks the launcher to open it and emits closeRequested. The tests read the
 * outcome from the launcher's list of launched addresses and from a signal spy, which has to be
 * attached before show(). Failure cases expect the same closing signal with nothing launched.
 */
#include "support/fake_platform.h"
#include "support/test_main.h"

#include "widgets/video_preview_page.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Says no to every address but keeps the inherited recording, so an empty launched list shows that
// the page respected the refusal.
class RefusingLauncher : public FakeUrlLauncher {
public:
    QCoro::Task<bool> canLaunch(QUrl) override { co_return false; }
};

// A file that cannot be opened reads as empty text, so the caller's comparison fails instead of
// the helper.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class VideoPreviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageTextEscapesAddress_data();
    void pageTextEscapesAddress();
    void opensInBrowserAndCloses();
    void eachPreviewGetsItsOwnFile();
    void nothingToOpenWithStillClosesSilently();
    void unwritableFolderStillCloses();
    void earlierPreviewsRemovedAtStart();
};

void VideoPreviewTest::pageTextEscapesAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("src");
    QTest::newRow("plain") << "https://h.example/uploads/v.mp4" << "https://h.example/uploads/v.mp4";
    QTest::newRow("ampersand") << "https://h/v.mp4?a=1&b=2" << "https://h/v.mp4?a=1&amp;b=2";
    // All three quotes must become &quot;. A single raw one would end the src attribute and let
    // onerror become an attribute of its own.
    QTest::newRow("quote ends no attribute") << "https://h/v\".mp4\" onerror=\"x"
                                             << "https://h/v&quot;.mp4&quot; onerror=&quot;x";
    // Text that already looks escaped is escaped again: &amp; becomes &amp;amp;. The ampersand has
    // to be replaced before the angle brackets, or the & of a fresh &lt; would be escaped too.
    QTest::newRow("tags") << "https://h/<script>&amp;" << "https://h/&lt;script&gt;&amp;amp;";
}

void VideoPreviewTest::pageTextEscapesAddress()
{
    QFETCH(QString, url);
    QFETCH(QString, src);
    // The whole page is compared, so a change to its markup or style has to be repeated here.
    const QString expected =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width\"><style>body{margin:0;background:#000;display:flex;"
        "align-items:center;justify-content:center;height:100vh}video{max-width:100%;"
        "max-height:100vh;outline:none}</style></head><body><video src=\""
        + src + "\" controls autoplay playsinline></video></body></html>";
    QCOMPARE(VideoPreviewPage::html(url), expected);
}

void VideoPreviewTest::opensInBrowserAndCloses()
{
    QTemporaryDir dir;
    FakeUrlLauncher launcher;
    VideoPreviewPage page(QStringLiteral("https://h/v.mp4?a=1&b=2"), &launcher, nullptr, dir.path());
    QSignalSpy closed(&page, &VideoPreviewPage::closeRequested);
    page.show();
    // The signal may already have come during show(). wait() only returns true for a further
    // emission, so the count is looked at first.
    QVERIFY(closed.count() == 1 || closed.wait(2000));
    QCOMPARE(launcher.launched.size(), 1);
    const QString path = launcher.launched.first().toLocalFile();
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
    QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("video_preview_")));
    QCOMPARE(readText(path), VideoPreviewPage::html(QStringLiteral("https://h/v.mp4?a=1&b=2")));
    page.hide();
    page.show(); // shown again: no second preview
    QCOMPARE(launcher.launched.size(), 1);
    QCOMPARE(closed.count(), 1);
}

void VideoPreviewTest::eachPreviewGetsItsOwnFile()
{
    QTemporaryDir dir;
    FakeUrlLauncher launcher;
    VideoPreviewPage first(QStringLiteral("https://h/1.mp4"), &launcher, nullptr, dir.path());
    VideoPreviewPage second(QStringLiteral("https://h/2.mp4"), &launcher, nullptr, dir.path());
    first.show();
    second.show();
    // Both pages are under way at once in one folder, which is when a shared file name would let
    // one overwrite the other.
    QTRY_COMPARE_WITH_TIMEOUT(launcher.launched.size(), 2, 2000);
    const QString a = launcher.launched[0].toLocalFile();
    const QString b = launcher.launched[1].toLocalFile();
    QVERIFY(a != b);
    QVERIFY(readText(a).contains(QStringLiteral("1.mp4")));
    QVERIFY(readText(b).contains(QStringLiteral("2.mp4")));
}

void VideoPreviewTest::nothingToOpenWithStillClosesSilently()
{
    QTemporaryDir dir;
    RefusingLauncher launcher;
    VideoPreviewPage page(QStringLiteral("https://h/v.mp4"), &launcher, nullptr, dir.path());
    QSignalSpy closed(&page, &VideoPreviewPage::closeRequested);
    page.show();
    QVERIFY(closed.count() == 1 || closed.wait(2000));
    QVERIFY(launcher.launched.isEmpty());

    // A page given no launcher at all must close just as one whose launcher refuses.
    VideoPreviewPage noLauncher(QStringLiteral("https://h/v.mp4"), nullptr, nullptr, dir.path());
    QSignalSpy closed2(&noLauncher, &VideoPreviewPage::closeRequested);
    noLauncher.show();
    QVERIFY(closed2.count() == 1 || closed2.wait(2000));
}

void VideoPreviewTest::unwritableFolderStillCloses()
{
    QTemporaryDir dir;
    // A plain file stands where the folder should be. Nothing can be created beneath it even by
    // root, which permission bits would not stop.
    const QString blocked = dir.filePath(QStringLiteral("file"));
    QFile f(blocked);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    FakeUrlLauncher launcher;
    VideoPreviewPage page(QStringLiteral("https://h/v.mp4"), &launcher, nullptr, blocked);
    QSignalSpy closed(&page, &VideoPreviewPage::closeRequested);
    page.show();
    QVERIFY(closed.count() == 1 || closed.wait(2000));
    QVERIFY(launcher.launched.isEmpty());
}

void VideoPreviewTest::earlierPreviewsRemovedAtStart()
{
    QTemporaryDir dir;
    // Declared outside the block, since the address it recorded is needed after the page is
    // destroyed.
    FakeUrlLauncher launcher;
    {
        VideoPreviewPage page(QStringLiteral("https://h/v.mp4"), &launcher, nullptr, dir.path());
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(launcher.launched.size(), 1, 2000);
    }
    // A bystander in the same folder: a clean-up that emptied the folder would delete it and fail
    // the last check.
    QFile other(dir.filePath(QStringLiteral("notes.html")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    VideoPreviewPage::removeOldPreviews(dir.path());
    QVERIFY(!QFile::exists(launcher.launched.first().toLocalFile()));
    QVERIFY(QFile::exists(other.fileName())); // only our own preview pages go
}

VARDELO_TEST_MAIN(VideoPreviewTest)
#include "video_preview_test.moc"
