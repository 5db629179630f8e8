// The sign-in page inside the real root: typing and pressing the button signs in against the
// fake server and the router moves on; each error shows once; the public forms, the filing
// footer and the accessibility tree; the fixed design under any palette.
#include "program/app.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "settings/filing_record.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "pages/login/login_page.h"
#include "providers/auth_provider.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include "support/tab_walk.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// The reply behind the tests that get in: a success envelope with a token and a user whose role is
// driver, which takes the router to "/home".
const QByteArray kDriverLogin = "{\"code\": 200, \"msg\": \"ok\", \"data\": {\"token\": \"tok-7\", \"user\": "
                                "{\"id\": 7, \"name\": \"张师傅\", \"phone\": \"13800000007\", \"role\": \"driver\"}}}";

// A signed-out app on screen: fake server, platform fakes, the real root with its routes.
struct World {
    // Members are destroyed in reverse order, so the two fakes stay alive longer than the context,
    // store and root, which hold pointers into the platform fake and talk to the server's address.
    FakeServer server;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;
    std::unique_ptr<VardeloApp> root;
    // Records each message as it comes up, with its text as the first argument. It is created last
    // because the queue it watches is reached through the root's overlay.
    std::unique_ptr<QSignalSpy> shown;

    // storedToken: what secure storage holds at start (none: nothing); userInfo: holds the
    // server's answer about it until the test opens it.
    explicit World(std::optional<QString> storedToken = std::nullopt, std::shared_ptr<FakeGate> userInfo = nullptr)
    {
        // The stored token and the answer about it have to be in place before the context and the
        // root are built, since the check of that token may start with them. Without a token
        // nothing is registered and the gate is not used.
        if (storedToken) {
            platform.secureStorage.values.insert(QStringLiteral("jwt_token"), *storedToken);
            server.on("GET", "/api/auth/userinfo",
                      FakeResponse::json("{\"code\": 401, \"msg\": \"token invalid\"}", 401)
                          .heldBy(std::move(userInfo)));
        }
        AppContext::Options options;
        options.apiHost = server.origin();
        options.secureStorage = &platform.secureStorage;
        options.urlLauncher = &platform.urlLauncher;
        // A unit of 1 ms keeps the waits between retries from slowing the tests.
        options.retryDelayUnitMs = 1;
        options.timeouts.connectMs = 2000;
        options.timeouts.receiveMs = 2000;
        options.timeouts.sendMs = 2000;
        app = std::make_unique<AppContext>(options);
        store = std::make_unique<Store>(app.get());
        // The handler below is kept by the context's HTTP client, which outlives both the store
        // and the root. It therefore captures a plain pointer to the store and a QPointer to the
        // router, which turns null should the router be destroyed first.
        Store* s = store.get();
        root = std::make_unique<VardeloApp>(*store);
        QPointer<Router> router(root->router());
        // As start-up does: a refused token ends the sign-in and returns to "/login".
        app->http().setOnUnauthorized([s, router] {
            // The provider is read when the 401 arrives, not when the handler is installed, so it
            // sees the sign-in state of that moment.
            spawn(s, handleExpiredSignIn(s->read(signInAccessProvider), router));
        });
        // The root is really shown because isVisible() is true only when a widget and all its
        // ancestors are shown, and filingFooter relies on it.
        root->resize(420, 760);
        root->show();
        shown = std::make_unique<QSignalSpy>(bars(), &SnackBarQueue::shown);
    }
    ~World()
    {
        // Open requests are ended first, while the store and the root they may report to still
        // exist. Then each object goes before the one it was built on: the root before the store,
        // the store before the context.
        testsupport::finishRequests(*app);
        root.reset();
        store.reset();
        app.reset();
    }

    Router* router() const { return root->router(); }
    // Null while another page is on top. child() and signIn() dereference the result, so a test
    // may use them only while the sign-in page is the current one.
    LoginPage* page() const { return qobject_cast<LoginPage*>(router()->currentPage()); }
    SnackBarQueue* bars() const { return OverlayHost::of(root.get())->snackBars(); }
    AuthNotifier& auth() { return store->read(authProvider); }
    template<class T> T* child(const char* name) const { return page()->findChild<T*>(QString::fromLatin1(name)); }
    QPushButton* signIn() const { return child<QPushButton>("signInButton"); }

    // Every message asked for so far: the one on screen and those queued behind it.
    QStringList messages() const
    {
        // The spy holds the texts already shown; a waiting message is only counted, as "<queued>".
        // One message on screen with a duplicate behind it gives two entries, so a comparison with
        // a one-entry list fails without waiting for the duplicate's turn.
        QStringList out;
        for (const QList<QVariant>& args : *shown)
            out << args.at(0).toString();
        for (int i = 0; i < bars()->pendingCount(); ++i)
            out << QStringLiteral("<queued>");
        return out;
    }
    // Lets queued work (message clearing, coalesced watchers) run out.
    bool settle(std::source_location where = std::source_location::current())
    {
        // The default argument is evaluated where settle() is called, so the helper is handed the
        // test's own position instead of this one. Callers that ignore the result go on to check
        // the state themselves.
        return testsupport::settle(server, *app, 10000, where);
    }
    void type(const QString& phone, const QString& password)
    {
        auto* p = child<QLineEdit>("phoneField");
        auto* w = child<QLineEdit>("passwordField");
        // Cleared first, because keyClicks adds to what is there: the second attempt in
        // errorsShowOnce would otherwise send its phone number twice over. An empty string leaves
        // its field empty.
        p->clear();
        w->clear();
        QTest::keyClicks(p, phone);
        QTest::keyClicks(w, password);
    }
};

// Depth-first search of the accessibility tree for an object with this name.
QAccessibleInterface* findAccessible(QAccessibleInterface* node, const QString& name)
{
    // Ends the search on a null start node as well as on a null child, so callers need to check
    // only the final result.
    if (!node)
        return nullptr;
    // The name must match exactly, and a node is tested before its children, so the outermost and
    // first match in tree order wins.
    if (node->text(QAccessible::Name) == name)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* hit = findAccessible(node->child(i), name))
            return hit;
    return nullptr;
}

// The bounding box of the pixels that differ between two images of the same size.
QRect differingArea(const QImage& a, const QImage& b)
{
    // Both images are brought to one pixel format, so a difference in storage format alone does
    // not count as a change.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    // Images of different size count as changed all over: 420x760 against 420x700 gives the
    // rectangle 0,0 420x760.
    if (x.size() != y.size())
        return QRect(QPoint(0, 0), x.size().expandedTo(y.size()));
    // Starts empty and grows with every differing pixel, so an empty result means equal images.
    // Differences at (3,5) and (10,7) alone give 3,5 8x3.
    QRect box;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row))
                box |= QRect(col, row, 1, 1);
    return box;
}

// The path is taken by value because a coroutine keeps copies of its value parameters across
// co_await, while a reference to the caller's temporary could dangle. A failed request comes back
// as its text, so a caller that expects a 401 can wait for it without an exception.
QCoro::Task<QString> getOutcome(HttpClient* http, QString path)
{
    try {
        co_await http->get(path);
        co_return QStringLiteral("ok");
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and around every row of its data,
// so each run starts with the same palette and filing record. A slot ending in _data fills the
// table for the function named before the suffix.
class LoginPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void signInLandsHome();
    void errorsShowOnce_data();
    void errorsShowOnce();
    void expiredSignInShowsItsMessageOnce();
    void publicFormsOpenSignedOut();
    void filingFooter();
    void filingSettings_data();
    void filingSettings();
    void accessibilityTree_data();
    void accessibilityTree();
    void designIgnoresPalette();
    void startsInThePhoneField();
};

void LoginPageTest::init()
{
    // The palette is chosen before the theme is applied, since a previous test may have left
    // another one active.
    AppColors::setActive(AppPalette::darkGold());
    applyAppTheme();
    // An explicitly empty record: the footer shows only in tests that set one before their page is
    // built or visited again.
    FilingRecord::setCurrent({});
}

// Also runs after a failed test, so a record set there does not reach the next one.
void LoginPageTest::cleanup() { FilingRecord::reset(); }

// Two gates hold the server's answers, which lets the test look at the page while each request is
// under way: first the check of the stored token, then the sign-in itself.
void LoginPageTest::signInLandsHome()
{
    // A stored token the server no longer takes: the button waits for that answer.
    const auto userInfo = FakeGate::create();
    World w(QStringLiteral("old-token"), userInfo);
    const auto login = FakeGate::create();
    // Held back so that the second click and the Enter below surely fall within the running
    // sign-in. With an immediate answer they could come too late to prove anything.
    w.server.on("POST", "/api/auth/login", FakeResponse::json(kDriverLogin).heldBy(login));
    QCOMPARE(w.router()->location(), QStringLiteral("/login"));
    QVERIFY(w.page());
    QVERIFY(!w.signIn()->isEnabled());
    // Opening the gate delivers the 401. It frees the button but signs nobody in.
    userInfo->open();
    QTRY_VERIFY(w.signIn()->isEnabled());
    QVERIFY(!w.auth().state().isLoggedIn);

    // The blanks around both values have to be gone from the request: the body checked below holds
    // 13800000007 and secret.
    w.type(QStringLiteral("  13800000007 "), QStringLiteral(" secret  "));
    QTest::mouseClick(w.signIn(), Qt::LeftButton);
    QTRY_VERIFY(!w.signIn()->isEnabled());
    // Neither the button nor Enter starts a second sign-in while one runs.
    QTest::mouseClick(w.signIn(), Qt::LeftButton);
    QTest::keyClick(w.child<QLineEdit>("passwordField"), Qt::Key_Return);
    login->open();

    QTRY_COMPARE(w.router()->location(), QStringLiteral("/home"));
    QVERIFY(w.auth().state().isLoggedIn);
    const QList<FakeRequest> sent = w.server.requests("POST", "/api/auth/login");
    // Exactly one request, although the button was clicked twice and Enter pressed once.
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent[0].body.contains("\"phone\":\"13800000007\",\"password\":\"secret\""));
    // Everything pending runs out before the check that no message was shown; a late one would
    // otherwise slip past it.
    w.settle();
    QCOMPARE(w.messages(), QStringList());
}

void LoginPageTest::errorsShowOnce_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("action"); // "button", "enter", "change"
    QTest::addColumn<QString>("message");
    // Whether the attempt reaches the server. Where it is false the page answers by itself and the
    // request count has to stay at 0.
    QTest::addColumn<bool>("sends");
    QTest::newRow("refused") << "13800000007" << "wrong" << "button" << "手机号或密码错误" << true;
    QTest::newRow("refused, enter in the password") << "13800000007" << "wrong" << "enter" << "手机号或密码错误"
                                                    << true;
    QTest::newRow("empty password goes to the server") << "13800000007" << "" << "button" << "手机号或密码错误"
                                                       << true;
    // Three blanks are as good as no phone number, so the page asks for one without sending the
    // password.
    QTest::newRow("blank phone") << "   " << "secret" << "button" << "请输入手机号" << false;
    QTest::newRow("empty phone by enter") << "" << "" << "enter" << "请输入手机号" << false;
    QTest::newRow("change password") << "13800000007" << "secret" << "change" << "请在登录后通过个人中心修改密码"
                                     << false;
}

void LoginPageTest::errorsShowOnce()
{
    QFETCH(QString, phone);
    QFETCH(QString, password);
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(bool, sends);
    World w;
    // The refusal comes as a code in the envelope, and its msg is the text the bar has to show.
    w.server.on("POST", "/api/auth/login",
                FakeResponse::json("{\"code\": 400, \"msg\": \"手机号或密码错误\"}"));
    QTRY_VERIFY(w.signIn()->isEnabled());

    const int attempts = 2; // the same refusal again shows again
    for (int i = 1; i <= attempts; ++i) {
        w.type(phone, password);
        if (action == u"button")
            QTest::mouseClick(w.signIn(), Qt::LeftButton);
        else if (action == u"enter")
            QTest::keyClick(w.child<QLineEdit>("passwordField"), Qt::Key_Return);
        else
            QTest::mouseClick(w.child<QPushButton>("changePasswordButton"), Qt::LeftButton);
        // The spy is never emptied, so after attempt i it must hold i entries: 1, then 2.
        QTRY_COMPARE(w.shown->size(), i);
        // The error has to be gone from the state before the next attempt, which must raise the
        // same text afresh.
        QTRY_VERIFY(!w.auth().state().error);
        QTRY_VERIFY(w.signIn()->isEnabled());
        w.settle();
        // This count includes queued messages, so a duplicate waiting behind the first makes it i
        // + 1 and fails.
        QCOMPARE(w.messages().size(), i);
        QCOMPARE(w.messages().last(), message);
        QCOMPARE(w.router()->location(), QStringLiteral("/login"));
        // Takes the bar away so the next attempt's message can come up at once instead of waiting
        // its turn. What the spy has recorded stays.
        w.bars()->clear();
    }
    QCOMPARE(w.server.count("POST", "/api/auth/login"), sends ? attempts : 0);

    // Leaving the page and coming back does not bring the message back.
    w.router()->push(QStringLiteral("/machinery/public-apply"));
    // The sign-in page is covered, uncovered and then navigated to again; neither way back may add
    // to the two messages counted so far.
    w.router()->pop();
    w.router()->go(QStringLiteral("/login"));
    w.settle();
    QCOMPARE(w.messages().size(), attempts);
}

void LoginPageTest::expiredSignInShowsItsMessageOnce()
{
    World w;
    w.server.on("POST", "/api/auth/login", FakeResponse::json(kDriverLogin));
    QTRY_VERIFY(w.signIn()->isEnabled());
    w.type(QStringLiteral("13800000007"), QStringLiteral("secret"));
    QTest::mouseClick(w.signIn(), Qt::LeftButton);
    QTRY_COMPARE(w.router()->location(), QStringLiteral("/home"));
    // The token expires once the driver is in (the dashboard reads the orders too).
    w.server.on("GET", "/api/repair/my-orders", FakeResponse::json("{\"code\": 401, \"msg\": \"token expired\"}", 401));

    // The 401 reaches the handler installed by World, which ends the sign-in. The returned text is
    // not needed; waiting only makes sure the request has been answered.
    QCoro::waitFor(getOutcome(&w.app->http(), QStringLiteral("/repair/my-orders")));
    QTRY_COMPARE(w.router()->location(), QStringLiteral("/login"));
    QVERIFY(w.page());
    // More than one request may be refused, as the dashboard asks for the orders too, yet a single
    // message may appear.
    QTRY_COMPARE(w.shown->size(), 1);
    QTRY_VERIFY(!w.auth().state().error);
    w.settle();
    QCOMPARE(w.messages(), QStringList{QStringLiteral("登录已过期，请重新登录")});
    QVERIFY(!w.auth().state().isLoggedIn);
    // The sign-in page is alone on the stack, so there is no way back to "/home" without signing
    // in.
    QCOMPARE(w.router()->pageLocations(), QStringList{QStringLiteral("/login")});
}

void LoginPageTest::publicFormsOpenSignedOut()
{
    World w;
    QTRY_VERIFY(w.signIn()->isEnabled());
    QTest::mouseClick(w.child<QPushButton>("publicApplyButton"), Qt::LeftButton);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces. The form lies on top of the sign-in page, which stays below it.
    QCOMPARE(w.router()->pageLocations(), (QStringList{"/login", "/machinery/public-apply"}));
    // Needed before the next click: child() finds the buttons only while the sign-in page is
    // current again.
    QVERIFY(w.router()->pop());
    QTest::mouseClick(w.child<QPushButton>("externalReportButton"), Qt::LeftButton);
    QCOMPARE(w.router()->pageLocations(), (QStringList{"/login", "/external-repair/report"}));
    QVERIFY(!w.auth().state().isLoggedIn);
    // Signed out, the forms read only what the server publishes to anyone, and send no token
    // (nor does the root's one request, the assistant's hot questions).
    const auto formPaths = [&w] {
        QStringList paths;
        for (const FakeRequest& request : w.server.requests())
            if (request.path != u"/api/kb/hot-questions")
                paths << request.path;
        // The two forms' requests may arrive in either order, so the paths are sorted before they
        // are compared.
        paths.sort();
        return paths;
    };
    QTRY_COMPARE(formPaths().size(), 2);
    QCOMPARE(formPaths(), (QStringList{"/api/external-repair/shops", "/api/machinery/public-vehicle-types"}));
    // Looks at all requests, including the hot questions left out of the list above.
    for (const FakeRequest& request : w.server.requests())
        QVERIFY(!request.hasHeader("Authorization"));
}

void LoginPageTest::filingFooter()
{
    World w;
    QTRY_VERIFY(w.signIn()->isEnabled());
    QVERIFY(!w.child<QPushButton>("filingLink")->isVisible()); // unset: no footer

    const QUrl lookup(QStringLiteral("https://beian.example.gov.cn/"));
    FilingRecord::setCurrent(FilingRecord::fromValues(QStringLiteral("晋ICP备00000000号-1"), lookup.toString()));
    w.router()->go(QStringLiteral("/login"));
    // Looked up after the navigation, since go() may have put a new page in place and an earlier
    // pointer could then dangle.
    auto* link = w.child<QPushButton>("filingLink");
    QVERIFY(link->isVisible());
    QCOMPARE(link->text(), QStringLiteral("晋ICP备00000000号-1"));
    QTest::mouseClick(link, Qt::LeftButton);
    QTRY_COMPARE(w.platform.urlLauncher.launched, QList<QUrl>{lookup});
    w.settle();
    QCOMPARE(w.messages(), QStringList());

    // From here the fake launcher reports failure, which must lead to a message and leave the
    // router where it is.
    w.platform.urlLauncher.fails = true;
    QTest::mouseClick(link, Qt::LeftButton);
    QTRY_COMPARE(w.messages(), QStringList{QStringLiteral("打不开浏览器")});
    QCOMPARE(w.router()->location(), QStringLiteral("/login"));
}

void LoginPageTest::filingSettings_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isSet");
    QTest::addColumn<QString>("lookup");
    // Blanks around both settings are dropped. Note that the expected address has no slash added
    // at its end.
    QTest::newRow("both") << " 晋ICP备1号 " << " https://beian.example.gov.cn " << true
                          << "https://beian.example.gov.cn";
    QTest::newRow("http") << "晋ICP备1号" << "http://beian.example.gov.cn/q?x=1" << true
                          << "http://beian.example.gov.cn/q?x=1";
    // The address alone is kept but does not make the record count as set; number and address are
    // both needed.
    QTest::newRow("no number") << "" << "https://beian.example.gov.cn" << false << "https://beian.example.gov.cn";
    QTest::newRow("no address") << "晋ICP备1号" << "" << false << "";
    // In this row and the next three the address is dropped and the record stays unset although
    // the number is there: only http and https addresses with a host are taken.
    QTest::newRow("local file") << "晋ICP备1号" << "file:///etc/passwd" << false << "";
    QTest::newRow("script") << "晋ICP备1号" << "javascript:alert(1)" << false << "";
    QTest::newRow("no host") << "晋ICP备1号" << "https://" << false << "";
    QTest::newRow("not a url") << "晋ICP备1号" << "beian.example.gov.cn" << false << "";
}

void LoginPageTest::filingSettings()
{
    QFETCH(QString, number);
    QFETCH(QString, url);
    QFETCH(bool, isSet);
    QFETCH(QString, lookup);
    // The deployment names them through the environment (or api.ini).
    qputenv(FilingRecord::numberVariable, number.toUtf8());
    qputenv(FilingRecord::urlVariable, url.toUtf8());
    const FilingRecord record = FilingRecord::resolve();
    // Removed before the first comparison, because a failing QCOMPARE returns at once and would
    // leave the variables to later tests.
    qunsetenv(FilingRecord::numberVariable);
    qunsetenv(FilingRecord::urlVariable);
    QCOMPARE(record.isSet(), isSet);
    // The number is kept, trimmed, even when the address was rejected.
    QCOMPARE(record.number, number.trimmed());
    QCOMPARE(record.lookupUrl.toString(), lookup);
}

void LoginPageTest::accessibilityTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("password");
    QTest::newRow("phone") << "手机号" << int(QAccessible::EditableText) << false;
    QTest::newRow("password") << "密码" << int(QAccessible::EditableText) << true;
    // The name is compared exactly, so the two blanks between the characters belong to it.
    QTest::newRow("sign in") << "登  录" << int(QAccessible::Button) << false;
    QTest::newRow("apply") << "用车申请" << int(QAccessible::Button) << false;
    QTest::newRow("report") << "外部报修" << int(QAccessible::Button) << false;
    QTest::newRow("change password") << "修改密码" << int(QAccessible::Button) << false;
    QTest::newRow("filing") << "晋ICP备00000000号-1" << int(QAccessible::Button) << false;
}

void LoginPageTest::accessibilityTree()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(bool, password);
    // Set before the world is built, so the footer exists for the row that looks for it.
    FilingRecord::setCurrent(FilingRecord::fromValues(QStringLiteral("晋ICP备00000000号-1"),
                                                      QStringLiteral("https://beian.example.gov.cn/")));
    World w;
    QTRY_VERIFY(w.signIn()->isEnabled());
    QAccessibleInterface* node = findAccessible(QAccessible::queryAccessibleInterface(w.root.get()), name);
    QVERIFY2(node, qPrintable(name));
    QCOMPARE(int(node->role()), role);
    // True for the password row only; in the other rows the flag must be off.
    QCOMPARE(bool(node->state().passwordEdit), password);
    QVERIFY(!node->state().invisible);
    if (role == QAccessible::Button) {
        QAccessibleActionInterface* actions = node->actionInterface();
        // The pointer is checked first, as an element without actions has no action interface.
        QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    if (password) {
        // Typed characters are not given away.
        QTest::keyClicks(w.child<QLineEdit>("passwordField"), QStringLiteral("secret"));
        QVERIFY(!node->text(QAccessible::Value).contains(QStringLiteral("secret")));
    }
}

void LoginPageTest::designIgnoresPalette()
{
    FilingRecord::setCurrent(FilingRecord::fromValues(QStringLiteral("晋ICP备00000000号-1"),
                                                      QStringLiteral("https://beian.example.gov.cn/")));
    World w;
    QTRY_VERIFY(w.signIn()->isEnabled());
    w.child<QLineEdit>("phoneField")->setText(QStringLiteral("13800000007"));
    // With the focus away from the text field no blinking cursor can make two shots of the same
    // design differ.
    w.root->setFocus();
    // A phone-sized window, a desktop one, and a small one where the column scrolls.
    const QList<QSize> sizes{{420, 760}, {1280, 720}, {360, 480}};
    const QStringList names{"login_page", "login_page_wide", "login_page_small"};
    auto shots = [&w, &sizes] {
        QList<QImage> out;
        for (const QSize& size : sizes) {
            w.root->resize(size);
            // The new size has to pass through the layouts before the page is drawn, or the shot
            // could show the previous arrangement.
            w.settle();
            out << w.page()->grab().toImage();
        }
        return out;
    };
    const QList<QImage> dark = shots();
    for (int i = 0; i < sizes.size(); ++i)
        dark[i].save(testsupport::outputDir() + "/" + names[i] + ".png");

    AppColors::setActive(AppPalette::byId(QStringLiteral("light_teal")));
    applyAppTheme();
    // The same world is drawn again after the switch, so the palette is the only thing changed
    // between the two series.
    const QList<QImage> light = shots();
    // Put back before the comparison, since a failing check leaves the function; the shots further
    // down are then also in the usual palette.
    AppColors::setActive(AppPalette::darkGold());
    applyAppTheme();
    for (int i = 0; i < sizes.size(); ++i) {
        const QRect changed = differingArea(dark[i], light[i]);
        // The second image is written only on a difference, next to the first under the same base
        // name, so the two can be compared by eye.
        if (!changed.isEmpty())
            light[i].save(testsupport::outputDir() + "/" + names[i] + "_light_palette.png");
        QVERIFY2(changed.isEmpty(), qPrintable(QStringLiteral("%1 changed with the palette: %2,%3 %4x%5")
                                                   .arg(names[i]).arg(changed.x()).arg(changed.y())
                                                   .arg(changed.width()).arg(changed.height())));
    }

    // The red message bar, then a sign-in under way.
    w.root->resize(420, 760);
    QTest::mouseClick(w.child<QPushButton>("changePasswordButton"), Qt::LeftButton);
    QTRY_VERIFY(w.bars()->current());
    w.settle();
    // The whole root is drawn here, because the message bar belongs to its overlay and not to the
    // page.
    w.root->grab().save(testsupport::outputDir() + QStringLiteral("/login_page_error.png"));
    // No answer comes, so the page stays in its busy state until the shot is taken. The world's
    // destructor ends the request.
    w.server.on("POST", "/api/auth/login", FakeResponse::hang());
    w.child<QLineEdit>("passwordField")->setText(QStringLiteral("secret"));
    QTest::mouseClick(w.signIn(), Qt::LeftButton);
    QTRY_VERIFY(!w.signIn()->isEnabled());
    w.page()->grab().save(testsupport::outputDir() + QStringLiteral("/login_page_loading.png"));
}

// As soon as the window has the keys they are in 手机号: typed digits land there, and Tab never
// stops on the page's frame.
void LoginPageTest::startsInThePhoneField()
{
    World w;
    // A widget has the keyboard focus only in the active window, so the check below depends on
    // this.
    QApplication::setActiveWindow(w.root.get());
    QVERIFY(QTest::qWaitForWindowActive(w.root.get()));
    auto* phone = w.child<QLineEdit>("phoneField");
    QTRY_VERIFY2(phone->hasFocus(), qPrintable(testsupport::describeWidget(QApplication::focusWidget())));
    // Typed into whatever holds the focus, not into the phone field by name, so the text check
    // proves where the keys really go.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("13800000010"));
    QCOMPARE(phone->text(), QStringLiteral("13800000010"));
    const QList<QWidget*> stops = testsupport::tabWalk(w.root.get());
    // Makes sure the walk found something; with an empty list the loop below would pass without
    // checking anything.
    QVERIFY(stops.size() > 3);
    for (QWidget* stop : stops)
        QVERIFY2(!testsupport::isFrameStop(stop), qPrintable(testsupport::describeWidget(stop)));
}

// The include after it brings in the generated meta-object code, needed here because the Q_OBJECT
// class is declared in a source file.
VARDELO_TEST_MAIN(LoginPageTest)
#include "login_page_test.moc"
