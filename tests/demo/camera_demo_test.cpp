// Every camera path in the whole program against the demo backend, on this desktop (no camera)
// with the demo's camera library: each opens its page without the crash view and is rendered;
// the capture pages stop in their error view, and back leaves "/capture" answering nothing.
// Signed out, every camera path lands on "/login"; every demo role opens every one.
#include "demo_server/demo_backend.h"
#include "session_helpers.h"
#include "support/fake_platform.h"
#include "support/test_main.h"

#include "navigation/router.h"
#include "core/spawn.h"
#include "features/camera/pages/capture/camera_capture_page.h"
#include "features/camera/pages/capture/capture_views.h"
#include "features/camera/shell/camera_shell_host.h"

#include <QDir>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every camera path, the query-carrying forms the capture page and callers use included.
const QStringList kPaths{u"/camera"_s,
                         u"/camera/photos"_s,
                         u"/camera/collage"_s,
                         u"/camera/edit"_s,
                         u"/camera/appearance"_s,
                         u"/camera/storage"_s,
                         u"/camera/scan/review"_s,
                         u"/camera/scan/table"_s,
                         u"/camera/scan/table?focus=last&ocr=1"_s,
                         u"/camera/about"_s,
                         u"/capture"_s,
                         u"/capture?allowVideo=1&maxSeconds=15&title=%E5%B7%A1%E6%A3%80"_s};

// The page a camera route built: the shown branch inside the shell, or the page in a
// full-screen route's frame.
QWidget* cameraPage(DemoSession& session)
{
    QWidget* top = session.router().currentPage();
    if (qobject_cast<CameraShellHost*>(top)) {
        BranchNavigation* branches = session.router().branchNavigation();
        // Both a shell without branch navigation and a top page of neither kind give nullptr, so a
        // path that ended up elsewhere fails the caller's null check instead of being taken for a
        // camera page.
        return branches ? branches->branchPage(branches->currentIndex()) : nullptr;
    }
    if (auto* frame = qobject_cast<CameraPageFrame*>(top))
        return frame->child();
    return nullptr;
}

// Searches the whole window, not just the current page, and counts only widgets that are visible,
// so a crash view that exists but is hidden does not fail a test.
bool crashShown(DemoSession& session)
{
    for (QWidget* w : session.window().findChildren<QWidget*>(u"crashView"_s))
        if (w->isVisible())
            return true;
    return false;
}

// The file name of a location's picture: "/capture?x=1" → "capture_x_1".
QString pictureName(const QString& role, const QString& location)
{
    // Drops the leading slash; then every character that is not a letter or digit becomes "_",
    // percent signs included: "/camera/scan/table?focus=last&ocr=1" gives
    // "camera_scan_table_focus_last_ocr_1". Two locations that differ only in punctuation would
    // share a name and overwrite each other's picture.
    QString name = location.mid(1);
    for (QChar& c : name)
        if (!c.isLetterOrNumber())
            c = u'_';
    return u"camera_smoke__"_s + role + u"__"_s + name;
}

} // namespace

// All tests share one session, started once and seeded with the camera library before any page
// opens. Each test therefore sets its own sign-in state first and relies on nothing the previous
// one left behind.
class CameraDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_session = startDemoSession(m_home, m_platform);
        QVERIFY(m_session);
        m_session->seedCameraLibrary();
    }
    void cleanupTestCase() { m_session.reset(); }

    void everyPathOpens_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("page"); // the page's class
        // Matched to kPaths by index, so a path added there needs its class at the same position
        // here; "/camera/about", the tenth path, pairs with the tenth entry, PlaceholderPage.
        const QStringList pages{u"CameraCapturePage"_s, u"PhotoGalleryPage"_s, u"CollagePage"_s,
                                u"PhotoEditPage"_s,     u"AppearancePage"_s,   u"StoragePage"_s,
                                u"ScanReviewPage"_s,    u"TableExtractPage"_s, u"TableExtractPage"_s,
                                u"PlaceholderPage"_s,   u"CameraCapturePage"_s, u"CameraCapturePage"_s};
        for (int i = 0; i < kPaths.size(); ++i)
            QTest::newRow(qPrintable(kPaths[i])) << kPaths[i] << pages[i];
    }
    void everyPathOpens()
    {
        QFETCH(QString, location);
        QFETCH(QString, page);
        m_session->signInAs(u"driver"_s);
        QVERIFY(m_session->open(location));
        QWidget* shown = cameraPage(*m_session);
        QVERIFY(shown);
        // Compares the exact class name from the meta-object, where qobject_cast would also accept
        // a subclass.
        QCOMPARE(QString::fromLatin1(shown->metaObject()->className()), page);
        QVERIFY(shown->isVisible());
        QVERIFY(!crashShown(*m_session));
        // Only the two "/capture" rows and "/camera" enter this block. The error phase is waited
        // for because it need not be reached when open() returns; without the wait the picture
        // below could show an earlier phase.
        if (auto* capture = qobject_cast<CameraCapturePage*>(shown)) {
            QVERIFY(DemoSession::waitUntil([&] { return capture->phase() == CameraCapturePage::Phase::error; }));
            QCOMPARE(capture->errorText(), std::optional<QString>(u"相机启动失败：当前环境没有相机"_s));
            QVERIFY(capture->errorView()->isVisible());
            QCOMPARE(capture->errorView()->retryButton()->text(), u"重试"_s);
            m_session->waitSettled();
        }
        const QString file = QDir(testsupport::outputDir()).filePath(pictureName(u"driver"_s, location) + u".png"_s);
        QVERIFY(m_session->grab().save(file));
    }

    void backLeavesCaptureWithNothing()
    {
        m_session->signInAs(u"driver"_s);
        // Gives back() a known page to return to, which the last check of this test compares
        // against.
        QVERIFY(m_session->open(u"/home"_s));
        // Starts with a value on purpose: "/capture" must answer with an empty optional, and an
        // optional that began empty would pass the final check even if the callback never stored
        // anything.
        std::optional<QVariant> result{QVariant(u"unset"_s)};
        bool done = false;
        spawn(nullptr, m_session->router().pushForResult(u"/capture"_s), [&](std::optional<QVariant> r) {
            result = std::move(r);
            done = true;
        });
        // Read straight after spawn() with no wait, so the test also requires that the push has
        // made the capture page current by then.
        auto* capture = qobject_cast<CameraCapturePage*>(cameraPage(*m_session));
        QVERIFY(capture);
        QVERIFY(DemoSession::waitUntil([&] { return capture->phase() == CameraCapturePage::Phase::error; }));
        QVERIFY(m_session->router().back());
        // The answer may arrive after back() returns. Waiting for it also keeps result and done,
        // which the callback holds by reference, in scope until it has run.
        QVERIFY(DemoSession::waitUntil([&] { return done; }));
        QVERIFY(!result);
        QCOMPARE(m_session->router().location(), u"/home"_s);
    }

    void signedOutLandsOnLogin()
    {
        m_session->signOut();
        for (const QString& location : kPaths) {
            // A false return alone would not tell where the program went, so the location is
            // checked as well, for each path in turn.
            QVERIFY2(!m_session->open(location), qPrintable(location));
            QCOMPARE(m_session->router().location(), u"/login"_s);
        }
    }

    void everyRoleOpensEveryPath()
    {
        for (const DemoBackend::Account& account : m_session->backend()->accounts()) {
            m_session->signInAs(account.role);
            for (const QString& location : kPaths) {
                // The failure message ends with the location actually reached, which shows at once
                // whether a role was redirected. Page classes are left to everyPathOpens; here
                // only arrival and the absence of a crash view count.
                QVERIFY2(m_session->open(location), qPrintable(account.role + u' ' + location + u" → "_s
                                                               + m_session->router().location()));
                QVERIFY2(!crashShown(*m_session), qPrintable(account.role + u' ' + location));
            }
        }
    }

private:
    QTemporaryDir m_home;
    FakePlatform m_platform;
    // Declared last so that it is destroyed first, while the platform and the home directory it
    // was started with still exist; cleanupTestCase normally ends it even earlier.
    std::unique_ptr<DemoSession> m_session;
};

VARDELO_TEST_MAIN(CameraDemoTest)
#include "camera_demo_test.moc"
