/*
 * Runs the update check and its dialog against a local fake server and fake openers. init() gives
 * each test and data row a new UpdateService that reports 1.4.1 build 41 as installed, so a served
 * build or name above that counts as an update. The check tests serve a JSON envelope and look at
 * the optional that comes back, where an empty one means both "nothing newer" and "no usable
 * answer". The dialog tests push an UpdateDialog onto the OverlayHost of a shown window, click its
 * buttons and then read which addresses reached the launcher or the shell opener.
 */
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"
#include "support/wait.h"

#include "settings/api_config.h"
#include "theme/app_theme.h"
#include "core/app_version.h"
#include "services/update_info.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/update_dialog.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Wraps raw JSON text as the server does. `data` is pasted in without escaping, so it must already
// be valid JSON; that also lets a row send a wrong type such as [42]. `code` is the envelope's own
// code and is independent of the HTTP status.
QByteArray envelope(const QByteArray& data, int code = 200)
{
    return "{\"code\":" + QByteArray::number(code) + ",\"msg\":\"ok\",\"data\":" + data + "}";
}

// Build 42 is one above the installed 41, so the build alone makes it an update. Some rows patch
// this text by search and replace: "42," occurs once, right after versionCode, and a second
// occurrence would be changed along with it. The doubled backslash leaves a JSON escape that
// parsing turns into a line break.
const QByteArray kVersion42 =
    "{\"versionCode\":42,\"versionName\":\"1.4.2\",\"downloadUrl\":\"https://dl.example.com/a.apk\","
    "\"downloadUrlWin\":\"https://dl.example.com/setup.exe\",\"changelog\":\"修复若干问题\\n优化体验\","
    "\"forceUpdate\":false}";

// Fills in the Windows address only and leaves downloadUrl unset, so an address that gets opened
// has to come from downloadUrlWin. The changelog carries bold tags on purpose for dialogButtons(),
// and it doesn't depend on `forced`.
UpdateInfo sampleInfo(bool forced, QString windowsUrl = QStringLiteral("https://dl.example.com/setup.exe"))
{
    UpdateInfo info;
    info.versionCode = 90;
    info.versionName = QStringLiteral("1.1.0");
    info.downloadUrlWin = windowsUrl;
    info.changelog = QStringLiteral("1. 新增设备巡检离线提交\n2. 修复工单列表偶发空白\n3. 优化<b>签名</b>速度");
    info.forceUpdate = forced;
    return info;
}

// Spins the event loop until the coroutine is done, so a test can read the result like that of a
// plain call.
std::optional<UpdateInfo> check(UpdateService& service)
{
    return QCoro::waitFor(service.checkUpdate());
}

} // namespace

class UpdateTest : public QObject {
    Q_OBJECT

    FakeServer m_server;
    FakePlatform m_platform;
    // Declared after m_platform and therefore destroyed before it, because the service is given a
    // pointer to the launcher that lives in there.
    std::unique_ptr<UpdateService> m_service;
    // Addresses handed to the system instead of the launcher. Kept apart from urlLauncher.launched
    // so a test can tell which of the two ways was taken.
    QList<QUrl> m_shellOpened;

    // The reader captures both texts by value, so it stays usable after this call has returned.
    void installed(QString version, QString build)
    {
        m_service->setInstalledVersionReader([version, build] { return InstalledVersion{version, build}; });
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    // Runs before each test function and before each data row. The host is set again because
    // checkWithoutAnswerGivesNone() points it elsewhere, and the new service drops timeouts,
    // launchers and a running check left from the test before.
    void init()
    {
        ApiConfig::setHost(m_server.origin());
        m_server.clearRoutes();
        m_server.clearRequests();
        m_platform.urlLauncher.launched.clear();
        m_shellOpened.clear();
        m_service = std::make_unique<UpdateService>();
        m_service->setUrlLauncher(&m_platform.urlLauncher);
        // Reports success, so an address that lands here counts as opened for openDownloadUrl().
        m_service->setShellOpener([this](const QUrl& url) {
            m_shellOpened << url;
            return true;
        });
        installed(QStringLiteral("1.4.1"), QStringLiteral("41"));
    }

    // Pins the version the app is built with; raising the version or the build number means
    // changing these two texts as well.
    void buildConstants()
    {
        QCOMPARE(appVersionName(), QStringLiteral("1.0.77"));
        QCOMPARE(appBuildNumber(), QStringLiteral("88"));
    }

    // The comparison is strict and goes piece by piece from the left, so equal versions give false
    // in both directions. As plain text "1.4.10" would sort before "1.4.9"; as numbers 10 beats 9.
    void versionGreater_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("greater");
        QTest::newRow("pieces compare as numbers") << "1.4.10" << "1.4.9" << true;
        QTest::newRow("and not the other way") << "1.4.9" << "1.4.10" << false;
        QTest::newRow("equal") << "1.0.77" << "1.0.77" << false;
        // The shorter text is filled up with zeros: 1.4 becomes 1.4.0, which is equal and so not
        // greater.
        QTest::newRow("missing piece is 0") << "1.4" << "1.4.0" << false;
        QTest::newRow("extra piece wins") << "1.4.1" << "1.4" << true;
        QTest::newRow("first difference decides") << "2.0" << "1.99.99" << true;
        QTest::newRow("letters count as 0") << "1.4.beta" << "1.4.0" << false;
        // rc1 counts as 0 in spite of its digit, so the last pieces compare as 1 against 0.
        QTest::newRow("letters against a number") << "1.4.1" << "1.4.rc1" << true;
        // An empty piece keeps its place as 0: 1, 0, 2 against 1, 0, 1, decided by the third
        // piece.
        QTest::newRow("empty pieces") << "1..2" << "1.0.1" << true;
        QTest::newRow("empty text") << "" << "0.0.1" << false;
    }
    void versionGreater()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, greater);
        // The leading :: is needed because the test slot has the same name and would hide the free
        // function.
        QCOMPARE(::versionGreater(a, b), greater);
    }

    // An update is offered when the remote build is higher or the remote name is higher; either
    // one is enough. Only when neither is higher, as with build 42 on both sides and 1.4 against
    // 1.4.0, is there none.
    void updateAvailable_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("remoteCode");
        QTest::addColumn<QString>("remoteName");
        QTest::addColumn<bool>("available");
        QTest::newRow("newer build, whatever the names") << "41" << "9.9.9" << 42 << "1.0.0" << true;
        QTest::newRow("same build, higher name") << "42" << "1.4.9" << 42 << "1.4.10" << true;
        QTest::newRow("same build, same name") << "42" << "1.4.0" << 42 << "1.4" << false;
        // Build 42 is below 50, yet the name 1.4.1 is above 1.4, and that decides.
        QTest::newRow("older remote build, higher name") << "50" << "1.4" << 42 << "1.4.1" << true;
        // If the leading digits were used, 88 would beat remote build 1, and 9.9 beats 0.1, so the
        // answer would be false. Read as 0, the installed build loses to 1.
        QTest::newRow("build not a number counts as 0") << "88a" << "9.9" << 1 << "0.1" << true;
    }
    void updateAvailable()
    {
        QFETCH(QString, build);
        QFETCH(QString, version);
        QFETCH(int, remoteCode);
        QFETCH(QString, remoteName);
        QFETCH(bool, available);
        QCOMPARE(isAppUpdateAvailable(build, version, remoteCode, remoteName), available);
    }

    // `status` is the HTTP status and the envelope carries a code of its own; both have to be 200.
    // Wrongly typed fields reject the whole answer, while absent ones do not.
    void checkReadsTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("found");
        QTest::newRow("update by build number") << envelope(kVersion42) << 200 << true;
        QTest::newRow("envelope code 202") << envelope(kVersion42, 202) << 200 << false;
        QTest::newRow("envelope code 500") << envelope(kVersion42, 500) << 200 << false;
        QTest::newRow("code as text") << QByteArray(envelope(kVersion42)).replace("\"code\":200", "\"code\":\"200\"")
                                      << 200 << false;
        QTest::newRow("HTTP error status") << envelope(kVersion42) << 500 << false;
        // A number written with a fraction is not taken as an integer, even when its value is
        // whole.
        QTest::newRow("versionCode 42.0") << envelope(QByteArray(kVersion42).replace("42,", "42.0,")) << 200 << false;
        QTest::newRow("name as a number") << envelope("{\"versionCode\":42,\"versionName\":142}") << 200 << false;
        QTest::newRow("forceUpdate as 1") << envelope("{\"versionCode\":42,\"forceUpdate\":1}") << 200 << false;
        // The type is checked for this field too, although the dialog tests open the Windows
        // address. The next row differs only in sending text and is accepted.
        QTest::newRow("iOS address as a number") << envelope("{\"versionCode\":42,\"downloadUrlIos\":7}") << 200 << false;
        QTest::newRow("iOS address as text") << envelope("{\"versionCode\":42,\"downloadUrlIos\":\"x\"}") << 200 << true;
        QTest::newRow("data not an object") << envelope("[42]") << 200 << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << false;
        QTest::newRow("same build, same name") << envelope("{\"versionCode\":41,\"versionName\":\"1.4.1\"}") << 200 << false;
        // Build 41 equals the installed one, so the name decides: 1.4.10 is above 1.4.1.
        QTest::newRow("same build, higher name") << envelope("{\"versionCode\":41,\"versionName\":\"1.4.10\"}") << 200 << true;
        // With no versionCode to go by, 2.0 against the installed 1.4.1 is enough. A null
        // changelog is treated like an absent one and does not reject the answer.
        QTest::newRow("absent fields give defaults") << envelope("{\"versionName\":\"2.0\",\"changelog\":null}") << 200 << true;
    }
    void checkReadsTheAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, found);
        m_server.on("GET", QStringLiteral("/api/app-version"), FakeResponse::json(body, status));
        const std::optional<UpdateInfo> info = check(*m_service);
        QCOMPARE(info.has_value(), found);
        // Exactly one request in every row: a rejected answer or an HTTP error is not asked for
        // again.
        QCOMPARE(m_server.count("GET", QStringLiteral("/api/app-version")), 1);
    }

    void checkKeepsEveryField()
    {
        m_server.on("GET", QStringLiteral("/api/app-version"), FakeResponse::json(envelope(kVersion42)));
        const std::optional<UpdateInfo> info = check(*m_service);
        QVERIFY(info);
        QCOMPARE(info->versionCode, 42);
        QCOMPARE(info->versionName, QStringLiteral("1.4.2"));
        QCOMPARE(info->downloadUrl, QStringLiteral("https://dl.example.com/a.apk"));
        QCOMPARE(info->downloadUrlWin, QStringLiteral("https://dl.example.com/setup.exe"));
        // The escape from kVersion42 has become a real line break here.
        QCOMPARE(info->changelog, QStringLiteral("修复若干问题\n优化体验"));
        QCOMPARE(info->forceUpdate, false);
        // Its own connection: no sign-in token goes with it.
        QVERIFY(!m_server.requests().first().hasHeader("Authorization"));
    }

    void checkWithoutAnswerGivesNone()
    {
        // Nothing listens on this port, so the connection itself fails.
        ApiConfig::setHost(QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort()));
        QVERIFY(!check(*m_service));

        ApiConfig::setHost(m_server.origin());
        m_server.on("GET", QStringLiteral("/api/app-version"), FakeResponse::hang());
        // The route accepts the request and never answers, so only a timeout can end this check;
        // the limits are lowered to keep the wait short.
        m_service->setTimeouts(2000, 200);
        QVERIFY(!check(*m_service));
    }

    // Holds the first check open at the server and starts a second one meanwhile. The second must
    // return at once with nothing, rather than send a request or wait for the first.
    void overlappingCheckAnswersNoneAtOnce()
    {
        const auto held = FakeGate::create();
        m_server.on("GET", QStringLiteral("/api/app-version"), FakeResponse::json(envelope(kVersion42)).heldBy(held));
        // A QCoro task starts running when it is called, so the check is under way before anyone
        // waits for it.
        QCoro::Task<std::optional<UpdateInfo>> first = m_service->checkOnce();
        QVERIFY(m_service->isChecking());
        // The gate is still closed here. If this call waited for the first check, neither would
        // ever finish, since held->open() comes later.
        const std::optional<UpdateInfo> second = QCoro::waitFor(m_service->checkOnce());
        QVERIFY(!second);
        QVERIFY(m_service->isChecking());
        held->open();
        // A task can't be copied, so it is moved into waitFor().
        QVERIFY(QCoro::waitFor(std::move(first)));
        QVERIFY(!m_service->isChecking());
        QCOMPARE(m_server.count("GET", QStringLiteral("/api/app-version")), 1);
    }

    void dialogButtons_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("optional") << false;
        QTest::newRow("forced") << true;
    }
    // Checks both kinds of dialog: an optional one has a later button and closes on a click beside
    // the panel, a forced one has neither way out and also ignores Esc and a started download.
    void dialogButtons()
    {
        QFETCH(bool, forced);
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* dialog = new UpdateDialog(sampleInfo(forced), *m_service);
        // Turns null when the dialog is deleted, so the forced case can tell "still there" from
        // "closed and gone".
        QPointer<UpdateDialog> guard(dialog);
        OverlayResult result = OverlayHost::of(&window)->push(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("updateTitle"))->text(),
                 QStringLiteral("发现新版本 1.1.0"));
        auto* changelog = dialog->findChild<QLabel*>(QStringLiteral("updateChangelog"));
        QCOMPARE(changelog->text(), sampleInfo(false).changelog);
        // With plain text the bold tags in the sample stay visible as characters instead of being
        // rendered.
        QCOMPARE(changelog->textFormat(), Qt::PlainText);
        QCOMPARE(dialog->downloadButton()->text(), QStringLiteral("下载更新"));
        // In a forced dialog the button is not merely hidden: laterButton() is null, so callers
        // have to check it.
        QCOMPARE(dialog->laterButton() != nullptr, !forced);
        QList<QString> texts;
        for (auto* b : dialog->findChildren<QPushButton*>())
            texts << b->text();
        QCOMPARE(texts.contains(QStringLiteral("稍后更新")), !forced);

        // The panel has its final geometry only after the layout has run. The check below makes
        // sure (3, 3) lies outside it, otherwise the click would prove nothing.
        QCoreApplication::processEvents();
        QVERIFY(!dialog->panel()->geometry().contains(QPoint(3, 3)));
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3)); // beside the panel
        if (!forced) {
            QVERIFY(dialog->isClosed());
            return;
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // The guard comes first, so isClosed() is not called on a deleted dialog.
        QVERIFY(guard && !dialog->isClosed());
        {
            // Downloading leaves it open too.
            QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
            QVERIFY(!dialog->isClosed());
            QCOMPARE(m_platform.urlLauncher.launched,
                     QList<QUrl>{QUrl(QStringLiteral("https://dl.example.com/setup.exe"))});
        }
    }

    // Later only closes the dialog; nothing must be opened on the way.
    void laterCloses()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* dialog = new UpdateDialog(sampleInfo(false), *m_service);
        OverlayResult result = OverlayHost::of(&window)->push(dialog);
        QTest::mouseClick(dialog->laterButton(), Qt::LeftButton);
        QVERIFY(dialog->isClosed());
        QVERIFY(m_platform.urlLauncher.launched.isEmpty());
    }

    // Accepted are http and https in either case, and only with a host. Everything else has to end
    // in the dialog's error line without reaching an opener.
    void downloadOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://dl.example.com/Vardelo-1.1.0.exe" << true;
        QTest::newRow("http") << "http://10.0.0.5:8080/setup.exe" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://dl.example.com/setup.exe" << true;
        // A drive letter followed by a colon can be parsed as a one-letter scheme, so having some
        // scheme is not enough for an address to pass.
        QTest::newRow("local path") << "C:\\Windows\\System32\\calc.exe" << false;
        QTest::newRow("file URL") << "file:///C:/Windows/System32/calc.exe" << false;
        QTest::newRow("UNC path") << "\\\\evil-host\\share\\setup.exe" << false;
        QTest::newRow("other scheme") << "ms-settings:windowsupdate" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://dl.example.com/setup.exe" << false;
        QTest::newRow("no host") << "https:///setup.exe" << false;
        QTest::newRow("empty") << "" << false;
    }
    void downloadOpensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* dialog = new UpdateDialog(sampleInfo(true, address), *m_service);
        OverlayResult result = OverlayHost::of(&window)->push(dialog);
        QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
        // Opening is asynchronous, so wait for one of the two outcomes: one launched address or a
        // visible error, which adds 1 as a bool. Waiting for the launch alone would leave the
        // refused rows with nothing to wait for.
        QTRY_COMPARE(m_platform.urlLauncher.launched.size() + dialog->addressError()->isVisible(), 1);
        QCOMPARE(m_platform.urlLauncher.launched.size(), opened ? 1 : 0);
        QCOMPARE(dialog->addressError()->isVisible(), !opened);
        // The shell opener is a fallback for a launcher that fails. Here the launcher takes the
        // address or the address is refused earlier, so it stays unused.
        QVERIFY(m_shellOpened.isEmpty());
        QVERIFY(!dialog->isClosed());
    }

    void launcherThatCannotOpenHandsOverToTheSystem()
    {
        // A launcher that first says it can't open the address and later throws when asked. Both
        // have to lead to the shell opener.
        struct Refusing : UrlLauncher {
            bool throws = false;
            QCoro::Task<bool> canLaunch(QUrl) override
            {
                // Because of the co_return below, the exception is kept in the task and comes out
                // where the service awaits it, not at the call.
                if (throws)
                    throw std::runtime_error("no browser");
                co_return false;
            }
            QCoro::Task<bool> launch(QUrl) override { co_return false; }
        } refusing;
        m_service->setUrlLauncher(&refusing);
        const QString url = QStringLiteral("https://dl.example.com/setup.exe");
        QVERIFY(QCoro::waitFor(m_service->openDownloadUrl(url)));
        refusing.throws = true;
        QVERIFY(QCoro::waitFor(m_service->openDownloadUrl(url)));
        // One entry for the launcher that said no and one for the one that threw.
        QCOMPARE(m_shellOpened, (QList<QUrl>{QUrl(url), QUrl(url)}));
        // A refused address reaches neither.
        QVERIFY(!QCoro::waitFor(m_service->openDownloadUrl(QStringLiteral("calc.exe"))));
        QCOMPARE(m_shellOpened.size(), 2);
    }

    void checkRunsOncePerRunAndShowsTheDialog()
    {
        m_server.on("GET", QStringLiteral("/api/app-version"), FakeResponse::json(envelope(kVersion42)));
        QWidget window;
        window.resize(1280, 720);
        window.show();
        auto* home = new QWidget(&window);
        // No other test here calls this function, so the first call can still start the check; a
        // call added to another test could use it up.
        QVERIFY(startUpdateCheckOncePerRun(home, *m_service));
        QVERIFY(!startUpdateCheckOncePerRun(home, *m_service));
        // The first call returns before the server has answered, so the dialog turns up only after
        // some event loop turns.
        QTRY_VERIFY(OverlayHost::of(&window)->top() != nullptr);
        auto* dialog = qobject_cast<UpdateDialog*>(OverlayHost::of(&window)->top());
        QVERIFY(dialog);
        QCOMPARE(dialog->info().versionName, QStringLiteral("1.4.2"));
        QCOMPARE(m_server.count("GET", QStringLiteral("/api/app-version")), 1);
    }

    // The page goes away while its check is waiting for the server. The check has to finish
    // without touching the deleted page and without leaving a dialog on the window.
    void noDialogWhenThePageIsGone()
    {
        const auto held = FakeGate::create();
        m_server.on("GET", QStringLiteral("/api/app-version"), FakeResponse::json(envelope(kVersion42)).heldBy(held));
        QWidget window;
        window.show();
        auto* home = new QWidget(&window);
        QCoro::Task<void> task = UpdateDialog::checkAndShow(home, m_service.get());
        // Must come before the gate opens; afterwards the answer could arrive while the page still
        // exists.
        delete home;
        held->open();
        QCoro::waitFor(std::move(task));
        QVERIFY(OverlayHost::of(&window)->entries().isEmpty());
    }

    void renderDialog_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("address");
        QTest::newRow("optional") << false << "https://dl.example.com/setup.exe";
        QTest::newRow("forced-invalid-address") << true << "C:\\setup.exe";
    }
    // Saves a picture of each dialog for viewing. Only the saving is verified, not the pixels. The
    // row's tag becomes part of the file name, so it has to be usable as one.
    void renderDialog()
    {
        QFETCH(bool, forced);
        QFETCH(QString, address);
        QWidget window;
        window.resize(1280, 720);
        window.show();
        auto* dialog = new UpdateDialog(sampleInfo(forced, address), *m_service);
        OverlayResult result = OverlayHost::of(&window)->push(dialog);
        // The forced row carries a drive path, so this click makes the address error part of the
        // picture.
        if (forced)
            QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QString name = QStringLiteral("update_dialog_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(window.grab().save(testsupport::outputDir() + QLatin1Char('/') + name));
    }
};

VARDELO_TEST_MAIN(UpdateTest)
#include "update_test.moc"
