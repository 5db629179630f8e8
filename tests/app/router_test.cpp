// The router: matching and parameters, the redirect, the stack of pages and dialogs.
#include "widgets/ui/overlay_host.h"
#include "app/app_helpers.h"
#include "program/routes.h"
#include "core/crash_view.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace apptest;

namespace {

// What a test page saw of its context, shown as its text.
QWidget* echoPage(const PageContext& ctx)
{
    // The path goes in as the page receives it, still percent-encoded, while the parameters arrive
    // decoded. The row "plate decoded" shows both forms side by side: "%E8%92%99A%2012" in the
    // path and "蒙A 12" in the parameter.
    QStringList parts{ctx.path};
    QStringList keys = ctx.params.keys();
    // Sorted so that the text does not depend on the order in which the parameter container hands
    // out its keys.
    keys.sort();
    for (const QString& k : keys)
        parts << k + u'=' + ctx.params.value(k);
    return textPage(parts.join(u'|'));
}

// "/login" and "/home" have to be in the list, since appRedirect sends users to them. The plain
// forms after them serve the redirect rows, and the routes with parameters each read them in
// another way.
QList<RouteDef> testRoutes()
{
    return {
        RouteDef::page(QStringLiteral("/login"), [](const PageContext&) { return textPage(QStringLiteral("登录")); }),
        RouteDef::page(QStringLiteral("/home"), [](const PageContext&) { return textPage(QStringLiteral("首页")); }),
        RouteDef::page(QStringLiteral("/repair/my-orders"), echoPage),
        RouteDef::page(QStringLiteral("/machinery/apply"), echoPage),
        RouteDef::page(QStringLiteral("/machinery/public-apply"), echoPage),
        RouteDef::page(QStringLiteral("/external-repair/report"), echoPage),
        RouteDef::page(QStringLiteral("/repair/detail/:orderId"),
                       [](const PageContext& ctx) {
                           // A parameter that is not a whole number makes intParam fail, and the
                           // router then shows the crash view in place of the page. The lambda
                           // needs no check of its own for that.
                           return textPage(QStringLiteral("order %1").arg(ctx.intParam(QStringLiteral("orderId"))));
                       }),
        RouteDef::page(QStringLiteral("/repair/update-progress/:orderId"),
                       [](const PageContext& ctx) {
                           const qint64 id = ctx.intParam(QStringLiteral("orderId"));
                           const bool complete = ctx.flag(QStringLiteral("complete"));
                           return textPage(QStringLiteral("progress %1 %2").arg(id).arg(complete ? "complete" : "progress"));
                       }),
        RouteDef::page(QStringLiteral("/inspection/detail/:recordId"),
                       [](const PageContext& ctx) {
                           return textPage(QStringLiteral("record %1 %2")
                                               .arg(ctx.intParam(QStringLiteral("recordId")))
                                               .arg(ctx.queryOr(QStringLiteral("type"), QStringLiteral("morning"))));
                       }),
        RouteDef::page(QStringLiteral("/weather/zone/:zoneId/:zoneName"),
                       [](const PageContext& ctx) {
                           // The router has decoded the segment once already, and this is a second
                           // decoding for names that were encoded twice. "%25E4%25B8%259C" arrives
                           // here as "%E4%B8%9C" and ends as "东"; "A%ZZ" cannot be decoded and
                           // passes through unchanged.
                           return textPage(safePathDecode(ctx.param(QStringLiteral("zoneName"))));
                       }),
        RouteDef::page(QStringLiteral("/vehicle-archive/detail/:plateNumber"), echoPage,
                       QStringLiteral("vehicle-archive-detail")),
        RouteDef::page(QStringLiteral("/ai-chat"),
                       [](const PageContext& ctx) {
                           return textPage(ctx.extra.isValid() ? ctx.extra.toStringList().join(u',')
                                                               : QStringLiteral("无"));
                       }),
        RouteDef::shellRoute(
            [](const PageContext&, QWidget* child) {
                // The frame carries a text label of its own, so for "/camera" the test reads "外框"
                // from the frame and not "相机" from the child laid out inside it.
                auto* frame = textPage(QStringLiteral("外框"));
                frame->layout()->addWidget(child);
                return frame;
            },
            {RouteDef::page(QStringLiteral("/camera"), [](const PageContext&) { return textPage(QStringLiteral("相机")); })}),
    };
}

struct Fixture {
    // Members are destroyed in reverse order, so the router goes first, while the sign-in state
    // and the guard that its callbacks use still exist. Those callbacks hold this, so a Fixture
    // has to stay where it was built.
    FakeSignIn signIn;
    RoleGuard guard;
    std::unique_ptr<Router> router;

    explicit Fixture(bool signedIn = false, const QString& role = QStringLiteral("driver"),
                     QList<RouteDef> routes = testRoutes())
    {
        // Done before the router exists, so a signed-in fixture starts on "/home". A signed-out
        // one starts on "/login".
        if (signedIn)
            signIn.signInAs(role);
        RouterOptions options;
        options.redirect = appRedirect;
        options.routes = std::move(routes);
        options.signIn = signIn.access().read;
        // Reads the guard member at each call instead of copying it, so a test can set f.guard
        // after the router is built. While no guard is set, this step lets the user through.
        options.roleGuard = [this](const User& user, const QString& path) -> std::optional<QString> {
            return guard ? guard(user, path) : std::nullopt;
        };
        router = std::make_unique<Router>(std::move(options));
        router->resize(800, 600);
        // Makes a sign-in or sign-out run the redirect again for the page on show. Tests check the
        // location right after signInAs or signOut, so the refresh has to happen within that call,
        // without a turn of the event loop.
        signIn.access().watch(router.get(), [this] { router->refresh(); });
    }
    QString pageText() const
    {
        QWidget* page = router->currentPage();
        // No page, or a page without such a label, reads as an empty text, so a comparison in a
        // test fails with both values printed instead of following a null pointer.
        auto* label = page ? page->findChild<QLabel*>(QStringLiteral("pageText")) : nullptr;
        return label ? label->text() : QString();
    }
    bool crashed() const { return qobject_cast<CrashView*>(router->currentPage()) != nullptr; }
};

// The location is taken by value because a coroutine copies such parameters into its own frame,
// while a reference could dangle after the first suspension. QCoro tasks start at the call, so the
// push is done when this returns and only the answer is outstanding. An empty optional means the
// page closed without a value.
QCoro::Task<std::optional<QVariant>> awaitPush(Router* router, QString location)
{
    co_return co_await router->pushForResult(location);
}

// The same for a page the test has built itself, with no location. Once pushed, the page belongs
// to the router, which also frees it when it leaves the stack.
QCoro::Task<std::optional<QVariant>> awaitPage(Router* router, QWidget* page)
{
    co_return co_await router->pushPageForResult(page);
}

} // namespace

class RouterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void safePathDecodeCases_data();
    void safePathDecodeCases();
    void parametersReachThePage_data();
    void parametersReachThePage();
    void redirect_data();
    void redirect();
    void signInChangesRedirectTheCurrentPage();
    void roleGuardSeesUserAndPathAndLoopsStop();
    void unknownPathShowsNotFound();
    void stackPushPopAndResults();
    void extraAndNamedRoutes();
    void dialogsAreEntriesAbovePages();
    void builtPageOnTopOfTheStack();
    void builtPageFollowsThePageBelow_data();
    void builtPageFollowsThePageBelow();
    void branchSwitchesInPlace();
    void branchPathFromElsewhere_data();
    void branchPathFromElsewhere();
    void fullScreenRouteOverTheShell();
    void builtPageOverTheShell();
    void backAsksTheShownHandlersDeepestFirst_data();
    void backAsksTheShownHandlersDeepestFirst();
    void backButtonsAndOverlays();
    void branchPathsPassTheRedirect();
    void branchRoutesMatchAndHaveNames();
};

void RouterTest::safePathDecodeCases_data()
{
    // The rows fall into three groups: no value gives an empty string, a text that decodes cleanly
    // gives the decoded form, and a faulty one comes back unchanged as a whole, not half decoded.
    QTest::addColumn<std::optional<QString>>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << std::optional<QString>() << QString();
    QTest::newRow("plain") << std::optional<QString>(QStringLiteral("东区")) << QStringLiteral("东区");
    QTest::newRow("encoded") << std::optional<QString>(QStringLiteral("%E4%B8%9C%E5%8C%BA")) << QStringLiteral("东区");
    QTest::newRow("slash and space") << std::optional<QString>(QStringLiteral("a%2Fb%20c")) << QStringLiteral("a/b c");
    // A plus sign stands for a space in a query but not in a path. The row "query decoded" among
    // the page parameters shows the other case.
    QTest::newRow("plus stays") << std::optional<QString>(QStringLiteral("a+b")) << QStringLiteral("a+b");
    QTest::newRow("bad hex") << std::optional<QString>(QStringLiteral("100%ZZ")) << QStringLiteral("100%ZZ");
    QTest::newRow("percent at end") << std::optional<QString>(QStringLiteral("50%")) << QStringLiteral("50%");
    // These are two bytes of a three-byte UTF-8 character. Each escape is well formed, but
    // together they make no complete text, so the input is returned as it was.
    QTest::newRow("cut sequence") << std::optional<QString>(QStringLiteral("%E4%B8")) << QStringLiteral("%E4%B8");
    // The bytes FF and FE do not occur in UTF-8, so valid hex digits alone are not enough for a
    // text to be decoded.
    QTest::newRow("not utf-8") << std::optional<QString>(QStringLiteral("%FF%FE")) << QStringLiteral("%FF%FE");
}

void RouterTest::safePathDecodeCases()
{
    QFETCH(std::optional<QString>, input);
    QFETCH(QString, expected);
    QCOMPARE(safePathDecode(input), expected);
}

void RouterTest::parametersReachThePage_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("text"); // empty: the crash view
    // QTest turns the plain literals into QString while the row is filled, which is what the two
    // columns and the QFETCH calls expect.
    QTest::newRow("id") << "/repair/detail/5" << "order 5";
    // Escapes are resolved before the number is read: "%31%32" is "12".
    QTest::newRow("encoded id") << "/repair/detail/%31%32" << "order 12";
    QTest::newRow("id with letters") << "/repair/detail/12abc" << "";
    QTest::newRow("word id") << "/repair/detail/abc" << "";
    QTest::newRow("hex id") << "/repair/detail/0x1F" << "";
    // Decodes to " 1". The leading space is refused and not trimmed, so one order has one spelling
    // of its number.
    QTest::newRow("id with space") << "/repair/detail/%201" << "";
    // Twenty digits. The largest qint64 is 9223372036854775807, with nineteen, so the value is
    // refused instead of being wrapped or cut to the limit.
    QTest::newRow("id too large") << "/repair/detail/99999999999999999999" << "";
    QTest::newRow("complete=1") << "/repair/update-progress/12?complete=1" << "progress 12 complete";
    // Only the exact text "1" sets the flag in these rows; "true" here and "01" below both read as
    // not set, the same as an absent parameter.
    QTest::newRow("complete=true") << "/repair/update-progress/12?complete=true" << "progress 12 progress";
    QTest::newRow("complete absent") << "/repair/update-progress/12" << "progress 12 progress";
    QTest::newRow("complete=01") << "/repair/update-progress/12?complete=01" << "progress 12 progress";
    QTest::newRow("type default") << "/inspection/detail/3" << "record 3 morning";
    QTest::newRow("type given") << "/inspection/detail/3?type=evening" << "record 3 evening";
    // In a query the plus becomes a space and the escapes are decoded: "%E5%8D%88+%E6%A3%80"
    // reaches the page as "午 检".
    QTest::newRow("query decoded") << "/inspection/detail/3?type=%E5%8D%88+%E6%A3%80" << "record 3 午 检";
    QTest::newRow("zone name bad percent") << "/weather/zone/1/A%ZZ" << "A%ZZ";
    QTest::newRow("zone name twice encoded") << "/weather/zone/1/%25E4%25B8%259C" << "东";
    QTest::newRow("plate decoded") << "/vehicle-archive/detail/%E8%92%99A%2012" << "/vehicle-archive/detail/%E8%92%99A%2012|plateNumber=蒙A 12";
    // The page sees its path without the last slash, while location() keeps the address exactly as
    // it was asked for; the test compares both.
    QTest::newRow("trailing slash") << "/repair/my-orders/" << "/repair/my-orders";
    QTest::newRow("shell wraps child") << "/camera" << "外框";
}

void RouterTest::parametersReachThePage()
{
    QFETCH(QString, location);
    QFETCH(QString, text);
    // Signed in, since a signed-out user would be sent from these private pages to "/login" before
    // a parameter is read.
    Fixture f(true);
    // Has to exist before go(), because the page is built, and its failure logged, during that
    // call.
    MessageCapture capture;
    f.router->go(location);
    // Holds for the failing rows too: a page that cannot be built still takes its place on the
    // stack under the location asked for.
    QCOMPARE(f.router->location(), location);
    if (text.isEmpty()) {
        QVERIFY(f.crashed());
        // The whole list is compared, so the view may show these two sentences and nothing of the
        // error itself. The failure goes to the log, under the "[UI]" mark looked for next.
        QCOMPARE(visibleTexts(f.router->currentPage()),
                 QStringList({QStringLiteral("这个页面出错了"), QStringLiteral("返回上一页再进来试试")}));
        QVERIFY(capture.contains(QStringLiteral("[UI]")));
    } else {
        QVERIFY(!f.crashed());
        QCOMPARE(f.pageText(), text);
    }
}

void RouterTest::redirect_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expected");
    QTest::newRow("out: private page") << false << "/repair/my-orders" << "/login";
    QTest::newRow("out: detail") << false << "/repair/detail/5" << "/login";
    QTest::newRow("out: unknown") << false << "/nowhere" << "/login";
    QTest::newRow("out: login") << false << "/login" << "/login";
    QTest::newRow("out: apply") << false << "/machinery/apply" << "/machinery/apply";
    QTest::newRow("out: public apply") << false << "/machinery/public-apply" << "/machinery/public-apply";
    QTest::newRow("out: external report") << false << "/external-repair/report" << "/external-repair/report";
    // The rule judges the path alone. A query neither closes a public form nor gets lost, so the
    // location keeps "?from=1".
    QTest::newRow("out: query ignored") << false << "/machinery/apply?from=1" << "/machinery/apply?from=1";
    // Public paths match as a whole and not as prefixes. "/machinery/apply/x" begins like a public
    // form but is private.
    QTest::newRow("out: near public") << false << "/machinery/apply/x" << "/login";
    QTest::newRow("in: login") << true << "/login" << "/home";
    QTest::newRow("in: login with query") << true << "/login?next=/x" << "/home";
    QTest::newRow("in: private page") << true << "/repair/my-orders" << "/repair/my-orders";
}

void RouterTest::redirect()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, location);
    QFETCH(QString, expected);
    Fixture f(signedIn);
    f.router->go(location);
    QCOMPARE(f.router->location(), expected);
    // go() replaces the stack, so a single entry remains, and it is the redirect's target and not
    // the address asked for.
    QCOMPARE(f.router->pageLocations(), QStringList{expected});
    // The second half takes the same row through push(). This call first sets a known start, which
    // is "/login" for the signed-out rows and "/home" for the signed-in ones.
    f.router->go(QStringLiteral("/login"));
    f.router->push(location);
    QCOMPARE(f.router->location(), expected);
}

void RouterTest::signInChangesRedirectTheCurrentPage()
{
    Fixture f;
    QCOMPARE(f.router->location(), QStringLiteral("/login")); // the first location
    QCOMPARE(f.pageText(), QStringLiteral("登录"));

    f.signIn.signInAs(QStringLiteral("driver"));
    // Nothing navigates here: the sign-in makes the router judge "/login" again, and for a
    // signed-in user that path leads to "/home".
    QCOMPARE(f.router->location(), QStringLiteral("/home"));
    f.router->push(QStringLiteral("/repair/detail/5"));
    QCOMPARE(f.router->pageLocations(), QStringList({"/home", "/repair/detail/5"}));

    // Sign-out on a private page: the whole stack gives way to the sign-in page.
    f.signIn.signOut();
    QCOMPARE(f.router->pageLocations(), QStringList{"/login"});

    // Sign-out on a public form leaves the user there.
    f.router->go(QStringLiteral("/machinery/public-apply"));
    // The jump to "/home" belongs to the sign-in page. Signing in on a public form must not take
    // the user away from what they were filling in.
    f.signIn.signInAs(QStringLiteral("driver"));
    QCOMPARE(f.router->location(), QStringLiteral("/machinery/public-apply"));
    f.signIn.signOut();
    QCOMPARE(f.router->location(), QStringLiteral("/machinery/public-apply"));
}

void RouterTest::roleGuardSeesUserAndPathAndLoopsStop()
{
    Fixture f(true, QStringLiteral("applicant"));
    QStringList asked;
    f.guard = [&asked](const User& user, const QString& path) -> std::optional<QString> {
        asked << user.role + u' ' + path;
        if (path == u"/repair/my-orders")
            return QStringLiteral("/home");
        return std::nullopt;
    };
    f.router->go(QStringLiteral("/repair/my-orders?tab=2"));
    QCOMPARE(f.router->location(), QStringLiteral("/home"));
    // The guard gets the path without "?tab=2", and it is asked a second time about the target of
    // its own redirect. A guard must therefore also let through the page it sends users to.
    QCOMPARE(asked, QStringList({"applicant /repair/my-orders", "applicant /home"}));

    // A guard that sends the user round in circles ends on the error view.
    MessageCapture capture;
    // "/repair/my-orders" leads to "/home" and "/home" leads back, so no path is ever accepted.
    f.guard = [](const User&, const QString& path) -> std::optional<QString> {
        return path == u"/home" ? QStringLiteral("/repair/my-orders") : QStringLiteral("/home");
    };
    f.router->go(QStringLiteral("/repair/my-orders"));
    QVERIFY(f.router->currentPage()->objectName() == u"routeErrorView");
    QVERIFY(capture.contains(QStringLiteral("[Router] too many redirects")));

    // So does a chain longer than five.
    int hops = 0;
    f.guard = [&hops](const User&, const QString&) -> std::optional<QString> {
        return QStringLiteral("/step/%1").arg(++hops);
    };
    f.router->go(QStringLiteral("/home"));
    QVERIFY(f.router->currentPage()->objectName() == u"routeErrorView");
    // "/home" leads to "/step/1", and the steps from 1 to 5 each lead one further. That makes six
    // answers: five redirects are followed, and the sixth, to "/step/6", goes over the limit.
    QCOMPARE(hops, 6);
}

void RouterTest::unknownPathShowsNotFound()
{
    Fixture f(true);
    f.router->push(QStringLiteral("/repair/never-built"));
    // The unknown path gets an entry of its own under the address asked for, so the error view can
    // be left by popping, like other pages.
    QCOMPARE(f.router->location(), QStringLiteral("/repair/never-built"));
    QWidget* page = f.router->currentPage();
    QCOMPARE(page->objectName(), QStringLiteral("routeErrorView"));
    QVERIFY(visibleTexts(page).contains(QStringLiteral("页面不存在")));
    QVERIFY(f.router->pop());
    QCOMPARE(f.router->location(), QStringLiteral("/home"));
    // The sign-in rule runs first: signed out, the same path leads to "/login".
    f.signIn.signOut();
    f.router->go(QStringLiteral("/repair/never-built"));
    QCOMPARE(f.router->location(), QStringLiteral("/login"));
}

void RouterTest::stackPushPopAndResults()
{
    Fixture f(true);
    // The last entry cannot be popped, which keeps the router from ending up with no page. A
    // refused pop() reports false and changes nothing.
    QVERIFY(!f.router->canPop());
    QVERIFY(!f.router->pop());

    // A value handed back on pop.
    auto picked = awaitPush(f.router.get(), QStringLiteral("/repair/detail/3"));
    QCOMPARE(f.router->pageLocations(), QStringList({"/home", "/repair/detail/3"}));
    QPointer<QWidget> pickerPage = f.router->currentPage();
    // The router is not shown in this test, so isVisible() would be false for each page.
    // isVisibleTo() asks instead whether the page would be seen if the router were.
    QVERIFY(pickerPage->isVisibleTo(f.router.get()));
    QVERIFY(f.router->pop(QVariant(42)));
    auto value = QCoro::waitFor(std::move(picked));
    QVERIFY(value.has_value());
    QCOMPARE(value->toInt(), 42);
    QCOMPARE(f.router->location(), QStringLiteral("/home"));
    QCOMPARE(f.pageText(), QStringLiteral("首页"));

    // Back without a value, go, and a sign-out all give nothing.
    auto back = awaitPush(f.router.get(), QStringLiteral("/repair/detail/4"));
    // The key press goes to the page and ends as a back in the router, which pops without a value.
    // The await then gives an empty optional, unlike the 42 handed over above.
    QTest::keyClick(f.router->currentPage(), Qt::Key_Escape);
    QCOMPARE(f.router->location(), QStringLiteral("/home"));
    QVERIFY(!QCoro::waitFor(std::move(back)).has_value());

    auto replaced = awaitPush(f.router.get(), QStringLiteral("/repair/detail/5"));
    // Leaving the stack by go() has to finish the await as well, or the caller's coroutine would
    // stay suspended for good.
    f.router->go(QStringLiteral("/repair/my-orders"));
    QVERIFY(!QCoro::waitFor(std::move(replaced)).has_value());

    auto signedOut = awaitPush(f.router.get(), QStringLiteral("/repair/detail/6"));
    f.signIn.signOut();
    QVERIFY(!QCoro::waitFor(std::move(signedOut)).has_value());
    QCOMPARE(f.router->location(), QStringLiteral("/login"));

    // Pages under the top one are kept (their state survives) but not shown.
    f.signIn.signInAs(QStringLiteral("driver"));
    QPointer<QWidget> home = f.router->currentPage();
    f.router->push(QStringLiteral("/repair/detail/7"));
    // Both halves matter: the QPointer shows that the covered page has not been deleted, the
    // visibility that it no longer shows.
    QVERIFY(home && !home->isVisibleTo(f.router.get()));
    f.router->pop();
    QVERIFY(home && home->isVisibleTo(f.router.get()));
}

void RouterTest::extraAndNamedRoutes()
{
    Fixture f(true);
    f.router->push(QStringLiteral("/ai-chat"), QStringList{"天气", "报修"});
    QCOMPARE(f.pageText(), QStringLiteral("天气,报修"));
    f.router->push(QStringLiteral("/ai-chat"));
    // The extra belongs to one push. The second page of the same path does not inherit the list
    // given to the first.
    QCOMPARE(f.pageText(), QStringLiteral("无"));

    const QString plate = QStringLiteral("蒙A/12 3");
    // The slash inside the plate is written as "%2F", otherwise it would split the value into two
    // segments and the pattern would no longer match. The space becomes "%20" and 蒙 its three
    // UTF-8 bytes.
    QCOMPARE(f.router->namedLocation(QStringLiteral("vehicle-archive-detail"), {{"plateNumber", plate}}),
             QStringLiteral("/vehicle-archive/detail/%E8%92%99A%2F12%203"));
    f.router->pushNamed(QStringLiteral("vehicle-archive-detail"), {{"plateNumber", plate}});
    // The round trip: what namedLocation encoded, the match decodes, and the page gets the plate
    // as it was given.
    QVERIFY(f.pageText().endsWith(QStringLiteral("plateNumber=") + plate));
    // "/home", "/ai-chat" twice and the archive page. Pushing a path that is already on the stack
    // adds another entry for these plain routes.
    QCOMPARE(f.router->pageLocations().size(), 4);
}

namespace routertest {
// Dismisses its entry from inside the entry's show event.
class CloseOnShow : public QObject {
public:
    // Made a child of the entry, so it is deleted together with it and m_entry does not outlive
    // what it points to.
    explicit CloseOnShow(OverlayEntry* entry) : QObject(entry), m_entry(entry) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter runs before the watched object handles the event, so the entry is dismissed
        // while it is still being shown. Returning false below lets the event go on to the entry.
        if (watched == m_entry && event->type() == QEvent::Show)
            m_entry->dismiss();
        return false;
    }

private:
    OverlayEntry* m_entry;
};
} // namespace routertest

using routertest::CloseOnShow;

void RouterTest::dialogsAreEntriesAbovePages()
{
    Fixture f(true);
    // The checks below use isVisible(), which needs a router that is really on screen.
    f.router->show();
    // From here on dialogs take places on the router's own stack. entryCount() then counts pages
    // and dialogs together, while the host's entries() lists the dialogs alone.
    f.router->takeOverOverlays(OverlayHost::of(f.router.get()));
    auto answer = showOverlay(f.router->currentPage(), new ConfirmDialog(QStringLiteral("删除"), QStringLiteral("确定删除？"),
                                                                          QStringLiteral("确定"), QStringLiteral("取消"), false));
    QCOMPARE(f.router->entryCount(), 2);
    QCOMPARE(OverlayHost::of(f.router.get())->entries().size(), 1);
    QPointer<OverlayEntry> dialog = OverlayHost::of(f.router.get())->entries().first();
    QVERIFY(dialog->isVisible());

    // A page pushed from the dialog covers it; back returns to the dialog.
    f.router->push(QStringLiteral("/repair/detail/9"));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(f.router->location(), QStringLiteral("/repair/detail/9"));
    QVERIFY(f.router->pop());
    QVERIFY(dialog->isVisible());
    QCOMPARE(f.router->location(), QStringLiteral("/home"));

    // An entry that closes as soon as it is shown (a video handed to the browser) leaves the
    // stack as it found it, the dialog on top with the keys.
    auto* brief = new ModalDialog(QStringLiteral("视频"));
    brief->installEventFilter(new CloseOnShow(brief));
    auto briefAnswer = showOverlay(f.router->currentPage(), brief);
    QVERIFY(!QCoro::waitFor(std::move(briefAnswer)).has_value());
    QCOMPARE(f.router->entryCount(), 2);
    QVERIFY(dialog->isVisible());

    // Back on the dialog dismisses it (the confirm dialog answers "no" on Esc).
    QTest::keyClick(dialog, Qt::Key_Escape);
    auto first = QCoro::waitFor(std::move(answer));
    // "No" is an answer: the optional holds a valid QVariant with false in it. A dialog that is
    // removed gives an empty optional, so a caller can tell a refusal from no answer at all.
    QVERIFY(first.has_value());
    QVERIFY(first->isValid());
    QCOMPARE(first->toBool(), false);
    QCOMPARE(f.router->entryCount(), 1);

    // Removed by a navigation: nothing.
    auto removed = showOverlay(f.router->currentPage(), new ModalDialog(QStringLiteral("提示")));
    // One page and the new dialog. The go() below takes both away and puts a single page in their
    // place.
    QCOMPARE(f.router->entryCount(), 2);
    f.router->go(QStringLiteral("/repair/my-orders"));
    QVERIFY(!QCoro::waitFor(std::move(removed)).has_value());
    QCOMPARE(f.router->entryCount(), 1);

    // The window closed with dialogs still open (the program ending): both answer nothing,
    // and deleting them does not touch the router's freed entries.
    auto open = showOverlay(f.router->currentPage(), new ModalDialog(QStringLiteral("提示")));
    auto above = showOverlay(f.router->currentPage(), new ModalDialog(QStringLiteral("确认")));
    QCOMPARE(f.router->entryCount(), 3);
    f.router.reset();
    QVERIFY(!QCoro::waitFor(std::move(open)).has_value());
    QVERIFY(!QCoro::waitFor(std::move(above)).has_value());
}

void RouterTest::builtPageOnTopOfTheStack()
{
    Fixture f(true);
    f.router->show();
    f.router->takeOverOverlays(OverlayHost::of(f.router.get()));
    f.router->push(QStringLiteral("/repair/detail/3"));
    QPointer<QWidget> below = f.router->currentPage();

    // On top, with no location of its own; its value comes back when it pops.
    QWidget* chat = textPage(QStringLiteral("聊天"));
    auto closed = awaitPage(f.router.get(), chat);
    QCOMPARE(f.router->currentPage(), chat);
    QVERIFY(chat->isVisibleTo(f.router.get()));
    QVERIFY(!below->isVisibleTo(f.router.get()));
    QCOMPARE(f.router->location(), QStringLiteral("/repair/detail/3"));
    QCOMPARE(f.router->pageLocations(), QStringList({"/home", "/repair/detail/3"}));
    // pageCount() includes the built page, pageLocations() does not, as it has no address: three
    // pages, two locations. Code that pairs the two by index would go wrong here.
    QCOMPARE(f.router->pageCount(), 3);
    QVERIFY(f.router->pop(QVariant(42)));
    auto value = QCoro::waitFor(std::move(closed));
    QVERIFY(value.has_value());
    QCOMPARE(value->toInt(), 42);
    QCOMPARE(f.router->currentPage(), below.data());
    QVERIFY(below->isVisibleTo(f.router.get()));
    QCOMPARE(f.router->pageCount(), 2);

    // Back (Esc) gives nothing.
    auto back = awaitPage(f.router.get(), textPage(QStringLiteral("聊天")));
    QTest::keyClick(f.router->currentPage(), Qt::Key_Escape);
    QVERIFY(!QCoro::waitFor(std::move(back)).has_value());
    QCOMPARE(f.router->currentPage(), below.data());

    // Above an open dialog: it covers the dialog, and the dialog is back when it closes.
    auto answer = showOverlay(f.router->currentPage(), new ModalDialog(QStringLiteral("提示")));
    QPointer<OverlayEntry> dialog = OverlayHost::of(f.router.get())->entries().first();
    QPointer<QWidget> over = textPage(QStringLiteral("聊天"));
    auto overClosed = awaitPage(f.router.get(), over);
    QVERIFY(over->isVisible());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(f.router->location(), QStringLiteral("/repair/detail/3"));
    QVERIFY(f.router->pop());
    QVERIFY(!QCoro::waitFor(std::move(overClosed)).has_value());
    QVERIFY(dialog->isVisible());

    // go replaces the stack: the page goes with it and its await gives nothing.
    over = textPage(QStringLiteral("聊天"));
    auto replaced = awaitPage(f.router.get(), over);
    f.router->go(QStringLiteral("/repair/my-orders"));
    QVERIFY(!QCoro::waitFor(std::move(replaced)).has_value());
    QVERIFY(!QCoro::waitFor(std::move(answer)).has_value());
    // The removed page is freed by a deferred delete, which waits for the event loop. Delivering
    // it by hand makes the QPointer check independent of timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!over);
    QCOMPARE(f.router->pageLocations(), QStringList{"/repair/my-orders"});

    // No page: nothing, at once.
    QVERIFY(!QCoro::waitFor(awaitPage(f.router.get(), nullptr)).has_value());
    QCOMPARE(f.router->entryCount(), 1);
}

void RouterTest::builtPageFollowsThePageBelow_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("below");
    QTest::addColumn<bool>("signIn"); // the change: a sign-in, else a sign-out
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("after");
    // A built page has no path that the redirect could judge, so the page below it decides. If
    // that page may stay, the built one stays as well; if it is replaced, the whole stack goes
    // with it.
    QTest::newRow("sign-in page: signing in replaces it") << false << "/login" << true << false << "/home";
    QTest::newRow("private page: signing out replaces it") << true << "/repair/my-orders" << false << false << "/login";
    QTest::newRow("public form: signing out keeps it") << true << "/machinery/public-apply" << false << true
                                                        << "/machinery/public-apply";
}

void RouterTest::builtPageFollowsThePageBelow()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, below);
    QFETCH(bool, signIn);
    QFETCH(bool, kept);
    QFETCH(QString, after);
    Fixture f(signedIn);
    f.router->go(below);
    QCOMPARE(f.router->location(), below);

    // No redirect at the push, signed in or not.
    QWidget* chat = textPage(QStringLiteral("聊天"));
    auto closed = awaitPage(f.router.get(), chat);
    QCOMPARE(f.router->currentPage(), chat);
    QCOMPARE(f.router->location(), below);

    if (signIn)
        f.signIn.signInAs(QStringLiteral("driver"));
    else
        f.signIn.signOut();
    // The change of sign-in has already been dealt with at this point, and location() tells where
    // the page below ended up, whether or not the built page still covers it.
    QCOMPARE(f.router->location(), after);
    QCOMPARE(f.router->currentPage() == chat, kept);
    if (kept) {
        QCOMPARE(f.router->pageLocations(), QStringList{below});
        QVERIFY(f.router->pop(QVariant(1)));
        // value_or turns a missing answer into 0, so the comparison with 1 fails cleanly instead
        // of reading an empty optional.
        QCOMPARE(QCoro::waitFor(std::move(closed)).value_or(QVariant()).toInt(), 1);
    } else {
        QCOMPARE(f.router->pageLocations(), QStringList{after});
        QVERIFY(!QCoro::waitFor(std::move(closed)).has_value());
    }
}

namespace routertest {

// Records each time the router asks it to handle back; handles it when told to.
class BackProbe : public QWidget, public BackHandler {
public:
    // The flag is passed by address and read at each back, so a test can change the answer after
    // the widget is built. Without one the probe records the question and declines.
    BackProbe(QString name, QStringList* asked, bool* handles = nullptr)
        : m_name(std::move(name)), m_asked(asked), m_handles(handles)
    {
        setObjectName(m_name);
        // A layout is needed from the start, since the section's builders add their children
        // through layout().
        new QVBoxLayout(this);
    }
    bool handleBack() override
    {
        // Noted before answering, so the list also holds the handlers that were asked and
        // declined, in the order they were asked.
        m_asked->append(m_name);
        return m_handles && *m_handles;
    }

private:
    QString m_name;
    QStringList* m_asked;
    bool* m_handles;
};

// A section with three kept-alive branches, a full-screen page outside it (a page inside a
// frame widget), counting what gets built and what back asks.
struct Section {
    // The probes keep pointers to this list and the two flags, and the route lambdas keep this. A
    // Section must therefore outlive its router, which the tests ensure by declaring it before the
    // Fixture.
    QStringList asked;
    bool frameHandles = false;
    // Shared by all the branch pages. Which one was asked is told by the name in the list, not by
    // the flag.
    bool pageHandles = false;
    int framesBuilt = 0;
    QHash<QString, int> pagesBuilt;
    QHash<QString, QStringList> locationsSeen;

    QWidget* branchPage(const PageContext& ctx, const QString& name)
    {
        ++pagesBuilt[name];
        // Keeps the location each page was built with, so a test can tell that a branch opened
        // directly was built for its own address.
        locationsSeen[name] << ctx.location;
        auto* page = new BackProbe(name, &asked, &pageHandles);
        auto* edit = new QLineEdit(page);
        // Text typed in here shows later whether a branch was kept alive: a page built anew would
        // have an empty field.
        edit->setObjectName(QStringLiteral("typed"));
        page->layout()->addWidget(edit);
        return page;
    }

    QList<RouteDef> routes()
    {
        auto branch = [this](const QString& pattern, const QString& name, const QString& routeName = {}) {
            // The builder runs long after routes() has returned, so it copies the name and does
            // not refer to the helper's parameter.
            return RouteDef::page(pattern, [this, name](const PageContext& ctx) { return branchPage(ctx, name); },
                                  routeName);
        };
        // The tests rely on positions: the shell is entry 2 of the list, and its branches count
        // from 0 as "/sec", "/sec/photos", "/sec/edit" and "/sec/broken". Moving one means
        // changing the indexes used with goBranch and branchPage.
        return {
            RouteDef::page(QStringLiteral("/login"), [](const PageContext&) { return textPage(QStringLiteral("登录")); }),
            RouteDef::page(QStringLiteral("/home"), [](const PageContext&) { return textPage(QStringLiteral("首页")); }),
            RouteDef::branchShell(
                [this](const PageContext&, BranchNavigation* navigation) {
                    // Counts shells, not branch switches; a second frame means that a second shell
                    // entry was created.
                    ++framesBuilt;
                    auto* frame = new BackProbe(QStringLiteral("frame"), &asked, &frameHandles);
                    // The frame has to place the stack itself, since the branch pages are shown
                    // inside it.
                    frame->layout()->addWidget(navigation->stack());
                    return frame;
                },
                {branch(QStringLiteral("/sec"), QStringLiteral("capture")),
                 branch(QStringLiteral("/sec/photos"), QStringLiteral("photos")),
                 branch(QStringLiteral("/sec/edit"), QStringLiteral("edit"), QStringLiteral("sec-edit")),
                 RouteDef::page(QStringLiteral("/sec/broken"),
                                [](const PageContext& ctx) -> QWidget* {
                                    // The pattern has no such parameter, so intParam fails and the
                                    // branch gets the crash view.
                                    return textPage(QString::number(ctx.intParam(QStringLiteral("missing"))));
                                })}),
            RouteDef::page(QStringLiteral("/sec/about"),
                           [this](const PageContext&) {
                               // Two probes, one inside the other and neither with a flag, so both
                               // decline. This tests the order of asking where the nesting is the
                               // page's own and not a shell's.
                               auto* frame = new BackProbe(QStringLiteral("aboutFrame"), &asked);
                               frame->layout()->addWidget(new BackProbe(QStringLiteral("about"), &asked));
                               return frame;
                           }),
        };
    }
};

QString typedText(QWidget* page)
{
    // A null page or one without the field reads as an empty text, so the comparisons with typed
    // text fail without a crash.
    auto* edit = page ? page->findChild<QLineEdit*>(QStringLiteral("typed")) : nullptr;
    return edit ? edit->text() : QString();
}

} // namespace routertest

using routertest::BackProbe;
using routertest::Section;
using routertest::typedText;

void RouterTest::branchSwitchesInPlace()
{
    Section s;
    Fixture f(true, QStringLiteral("driver"), s.routes());
    f.router->show();
    f.router->go(QStringLiteral("/sec"));
    QWidget* shell = f.router->currentPage();
    BranchNavigation* nav = f.router->branchNavigation();
    QVERIFY(nav);
    QCOMPARE(nav->branchCount(), 4);
    QCOMPARE(nav->currentIndex(), 0);
    QCOMPARE(shell->objectName(), QStringLiteral("frame"));
    QPointer<QWidget> capture = nav->branchPage(0);
    QVERIFY(capture && capture->isVisible());
    QVERIFY(!nav->branchPage(1)); // built when first shown
    QTest::keyClicks(capture->findChild<QLineEdit*>(QStringLiteral("typed")), QStringLiteral("IMG 1"));

    // Created after the first go(), so the spies count only the changes from here on.
    QSignalSpy locations(f.router.get(), &Router::locationChanged);
    QSignalSpy indexes(nav, &BranchNavigation::currentIndexChanged);
    nav->goBranch(1);
    QCOMPARE(f.router->location(), QStringLiteral("/sec/photos"));
    QCOMPARE(locations.takeFirst().first().toString(), QStringLiteral("/sec/photos"));
    QCOMPARE(indexes.takeFirst().first().toInt(), 1);
    QVERIFY(nav->branchPage(1)->isVisible());
    QVERIFY(capture && !capture->isVisible());

    // Going and pushing to branch paths switch the same entry; nothing is built twice.
    f.router->go(QStringLiteral("/sec"));
    f.router->push(QStringLiteral("/sec/edit"));
    auto pushed = awaitPush(f.router.get(), QStringLiteral("/sec/photos"));
    QVERIFY(!QCoro::waitFor(std::move(pushed)).has_value()); // no entry to answer
    // takeFirst() above removed the first signal, so these are the go() and the two pushes. They
    // lead to branches 0, 2 and 1, one signal each.
    QCOMPARE(locations.size(), 3);
    QCOMPARE(f.router->pageLocations(), QStringList{"/sec/photos"});
    QCOMPARE(f.router->entryCount(), 1);
    QCOMPARE(f.router->currentPage(), shell);
    QCOMPARE(f.router->branchNavigation(), nav);
    QCOMPARE(nav->currentIndex(), 1);
    QCOMPARE(s.framesBuilt, 1);
    QCOMPARE(s.pagesBuilt, (QHash<QString, int>{{"capture", 1}, {"photos", 1}, {"edit", 1}}));
    QCOMPARE(nav->branchPage(0), capture.data());
    QCOMPARE(typedText(capture), QStringLiteral("IMG 1"));
    // Four branches but three widgets: "/sec/broken" has not been shown yet and so has not been
    // built.
    QCOMPARE(nav->stack()->count(), 3);

    // The branch already shown: nothing happens.
    nav->goBranch(1);
    // Still the 0, 2 and 1 of the moves above. A switch to the branch on show must stay silent, or
    // listeners would react to a change that did not happen.
    QCOMPARE(indexes.size(), 3);
    QCOMPARE(locations.size(), 3);

    // A branch whose page fails shows the crash view in its place; the others stay.
    nav->goBranch(3);
    QCOMPARE(f.router->location(), QStringLiteral("/sec/broken"));
    QVERIFY(qobject_cast<CrashView*>(nav->branchPage(3)));
    QCOMPARE(f.router->currentPage(), shell);
    nav->goBranch(0);
    QCOMPARE(typedText(nav->branchPage(0)), QStringLiteral("IMG 1"));

    // A dialog over the branch shown so far closes when another branch is pushed.
    f.router->takeOverOverlays(OverlayHost::of(f.router.get()));
    auto answer = showOverlay(nav->branchPage(0), new ModalDialog(QStringLiteral("提示")));
    QCOMPARE(f.router->entryCount(), 2);
    // The push changes the branch inside the same entry, so nothing is left above it: the dialog
    // belonged to the branch being left, and its await ends without an answer.
    f.router->push(QStringLiteral("/sec/photos"));
    QVERIFY(!QCoro::waitFor(std::move(answer)).has_value());
    QCOMPARE(f.router->entryCount(), 1);
    QCOMPARE(nav->currentIndex(), 1);
}

void RouterTest::branchPathFromElsewhere_data()
{
    QTest::addColumn<bool>("push");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("go replaces the stack") << false << QStringList{"/sec/photos"};
    QTest::newRow("push stacks a shell entry") << true << QStringList{"/home", "/sec/photos"};
}

void RouterTest::branchPathFromElsewhere()
{
    QFETCH(bool, push);
    QFETCH(QStringList, pages);
    Section s;
    Fixture f(true, QStringLiteral("driver"), s.routes());
    QCOMPARE(f.router->location(), QStringLiteral("/home"));
    // There is a navigation only while a branch shell is the entry on top. On "/home" it is null,
    // so callers have to check.
    QVERIFY(!f.router->branchNavigation());
    if (push)
        f.router->push(QStringLiteral("/sec/photos"));
    else
        f.router->go(QStringLiteral("/sec/photos"));
    QCOMPARE(f.router->pageLocations(), pages);
    BranchNavigation* nav = f.router->branchNavigation();
    QVERIFY(nav);
    QCOMPARE(nav->currentIndex(), 1);
    // Opening the section at its second branch builds that branch alone; the first is left until
    // someone goes there.
    QVERIFY(!nav->branchPage(0));
    QCOMPARE(s.locationsSeen.value("photos"), QStringList{"/sec/photos"});
    QCOMPARE(nav->branchLocation(0), QStringLiteral("/sec")); // where an unshown branch starts

    // go() to another branch keeps the shell and drops the pages below it.
    f.router->go(QStringLiteral("/sec"));
    // In the push row the stack was "/home" and "/sec/photos". The shell on top is reused, "/home"
    // is dropped, and one entry remains in both rows.
    QCOMPARE(f.router->pageLocations(), QStringList{"/sec"});
    QCOMPARE(f.router->branchNavigation(), nav);
    QCOMPARE(s.framesBuilt, 1);
    // A branch out of sight remembers where it was, so switching back to it has an address to
    // report.
    QCOMPARE(nav->branchLocation(1), QStringLiteral("/sec/photos"));
}

void RouterTest::fullScreenRouteOverTheShell()
{
    Section s;
    Fixture f(true, QStringLiteral("driver"), s.routes());
    f.router->show();
    f.router->go(QStringLiteral("/sec"));
    QPointer<QWidget> shell = f.router->currentPage();
    QPointer<QWidget> capture = f.router->branchNavigation()->branchPage(0);
    QTest::keyClicks(capture->findChild<QLineEdit*>(QStringLiteral("typed")), QStringLiteral("note"));

    f.router->push(QStringLiteral("/sec/about"));
    QCOMPARE(f.router->pageLocations(), QStringList({"/sec", "/sec/about"}));
    // The shell is still on the stack, but the full-screen page is on top, and that is what counts
    // here.
    QVERIFY(!f.router->branchNavigation());
    QVERIFY(!shell->isVisible());

    // A branch path pushed from the full-screen page stacks a new shell above it.
    f.router->push(QStringLiteral("/sec/photos"));
    QCOMPARE(f.router->pageLocations(), QStringList({"/sec", "/sec/about", "/sec/photos"}));
    // Only a shell on top is switched in place. The one under the full-screen page is left alone,
    // so a second frame is built with pages of its own.
    QCOMPARE(s.framesBuilt, 2);
    QVERIFY(f.router->pop());

    // The first pop removed the second shell; this one removes the full-screen page and brings the
    // first shell back.
    QVERIFY(f.router->pop());
    QCOMPARE(f.router->location(), QStringLiteral("/sec"));
    QCOMPARE(f.router->currentPage(), shell.data());
    QVERIFY(shell->isVisible() && capture->isVisible());
    QCOMPARE(typedText(capture), QStringLiteral("note"));
    // The second shell opened at its photos branch and did not build a capture page, so the count
    // of 1 shows that the first shell's page was kept and not rebuilt.
    QCOMPARE(s.pagesBuilt.value("capture"), 1);
}

void RouterTest::builtPageOverTheShell()
{
    Section s;
    Fixture f(true, QStringLiteral("driver"), s.routes());
    f.router->go(QStringLiteral("/sec"));
    QPointer<QWidget> shell = f.router->currentPage();

    auto answered = awaitPage(f.router.get(), textPage(QStringLiteral("选择")));
    QCOMPARE(f.router->location(), QStringLiteral("/sec"));
    // The location still reads "/sec" because the built page has none, yet the shell is no longer
    // on top. The location alone does not tell whether a navigation is there.
    QVERIFY(!f.router->branchNavigation());
    QVERIFY(f.router->pop(QStringLiteral("照片")));
    QCOMPARE(QCoro::waitFor(std::move(answered)).value_or(QVariant()).toString(), QStringLiteral("照片"));
    QCOMPARE(f.router->currentPage(), shell.data());

    // go removes it (its await gives nothing); the shell below was not on top, so it goes too.
    QPointer<QWidget> picker = textPage(QStringLiteral("选择"));
    auto removed = awaitPage(f.router.get(), picker);
    f.router->go(QStringLiteral("/sec/photos"));
    QVERIFY(!QCoro::waitFor(std::move(removed)).has_value());
    // Runs the pending deferred deletes, so that the two QPointers below tell whether the pages
    // are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!picker && !shell);
    QCOMPARE(f.router->pageLocations(), QStringList{"/sec/photos"});
    QCOMPARE(f.router->branchNavigation()->currentIndex(), 1);
}

void RouterTest::backAsksTheShownHandlersDeepestFirst_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("pageHandles");
    QTest::addColumn<bool>("frameHandles");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("result");
    // One entry: nothing to pop, so back is true only when a handler takes it.
    QTest::newRow("branch page, then the frame") << "/sec/photos" << false << false << QStringList{"photos", "frame"}
                                                 << false;
    QTest::newRow("the frame handles it") << "/sec/photos" << false << true << QStringList{"photos", "frame"} << true;
    // The page comes first and takes the back, so the frame is not asked although its flag is set
    // as well.
    QTest::newRow("the page handles it") << "/sec" << true << true << QStringList{"capture"} << true;
    QTest::newRow("page inside a frame widget") << "/sec/about" << false << false
                                                << QStringList{"about", "aboutFrame"} << false;
}

void RouterTest::backAsksTheShownHandlersDeepestFirst()
{
    QFETCH(QString, location);
    QFETCH(bool, pageHandles);
    QFETCH(bool, frameHandles);
    QFETCH(QStringList, asked);
    QFETCH(bool, result);
    Section s;
    Fixture f(true, QStringLiteral("driver"), s.routes());
    // Every branch built, so the hidden ones could be asked by mistake.
    f.router->go(QStringLiteral("/sec/edit"));
    f.router->go(QStringLiteral("/sec"));
    f.router->go(location);
    // Set only after the navigation above. The probes read the flags when back is asked, so this
    // reaches pages that were built earlier.
    s.pageHandles = pageHandles;
    s.frameHandles = frameHandles;
    QCOMPARE(f.router->back(), result);
    QCOMPARE(s.asked, asked);
    // With a single entry, back changes neither the location nor the stack, whether a handler took
    // it or all of them declined.
    QCOMPARE(f.router->location(), location);
    QCOMPARE(f.router->entryCount(), 1);
}

void RouterTest::backButtonsAndOverlays()
{
    Section s;
    Fixture f(true, QStringLiteral("driver"), s.routes());
    f.router->show();
    f.router->takeOverOverlays(OverlayHost::of(f.router.get()));
    f.router->go(QStringLiteral("/home"));
    // Pushed above "/home", so there is something to pop. Otherwise a back that was handled could
    // not be told from one with nothing to do.
    f.router->push(QStringLiteral("/sec"));
    s.frameHandles = true;

    // Esc, the mouse back button and the AppBar arrow all ask; a handled back pops nothing.
    QTest::keyClick(f.router->currentPage(), Qt::Key_Escape);
    QTest::mouseClick(f.router->currentPage(), Qt::BackButton);
    auto* bar = new AppBar(QStringLiteral("相机"), f.router.get(), f.router->branchNavigation()->branchPage(0));
    bar->findChild<QToolButton*>(QStringLiteral("appBarBack"))->click();
    // Three ways back by two handlers each make six entries. The branch page declines each time
    // and the frame takes it.
    QCOMPARE(s.asked, QStringList({"capture", "frame", "capture", "frame", "capture", "frame"}));
    QCOMPARE(f.router->pageLocations(), QStringList({"/home", "/sec"}));

    // Overlays keep precedence: a dialog closes without asking the page; one that blocks back
    // stays, and the page is not asked either.
    s.asked.clear();
    auto answer = showOverlay(f.router->currentPage(), new ModalDialog(QStringLiteral("提示")));
    // True because the dialog was closed by it. For the blocking dialog below back() gives false,
    // as nothing closed and nothing else was tried.
    QVERIFY(f.router->back());
    QVERIFY(!QCoro::waitFor(std::move(answer)).has_value());
    auto* blocking = new ModalDialog(QStringLiteral("处理中"));
    blocking->setBlocksBack(true);
    auto blocked = showOverlay(f.router->currentPage(), blocking);
    QVERIFY(!f.router->back());
    QCOMPARE(OverlayHost::of(f.router.get())->entries().size(), 1);
    QVERIFY(s.asked.isEmpty());
    // Blocking back does not block dismiss(), so the code that opened such a dialog can still
    // close it.
    blocking->dismiss();
    QVERIFY(!QCoro::waitFor(std::move(blocked)).has_value());

    // The page's own pop asks nobody; unhandled, back pops.
    f.router->pop();
    // The frame's flag is still set here, so a pop() that asked the handlers would have stayed on
    // "/sec".
    QCOMPARE(f.router->location(), QStringLiteral("/home"));
    f.router->push(QStringLiteral("/sec"));
    s.frameHandles = false;
    QVERIFY(f.router->back());
    // The list was cleared before the dialogs. These two names come from the last back() alone,
    // which also shows that the dialogs and the plain pop() asked nobody.
    QCOMPARE(s.asked, QStringList({"capture", "frame"}));
    QCOMPARE(f.router->pageLocations(), QStringList{"/home"});
}

void RouterTest::branchPathsPassTheRedirect()
{
    Section s;
    Fixture f(false, QStringLiteral("driver"), s.routes());
    f.router->go(QStringLiteral("/sec/photos"));
    QCOMPARE(f.router->location(), QStringLiteral("/login"));
    // The redirect is settled before anything is built, so a signed-out user does not cause even
    // the frame to be made.
    QCOMPARE(s.framesBuilt, 0);

    // The role guard sees branch paths: at the push, and when the dock switches.
    f.guard = [](const User&, const QString& path) -> std::optional<QString> {
        return path == u"/sec/edit" ? std::optional<QString>(QStringLiteral("/home")) : std::nullopt;
    };
    f.signIn.signInAs(QStringLiteral("driver"));
    f.router->go(QStringLiteral("/sec"));
    f.router->push(QStringLiteral("/sec/edit"));
    // The redirected push leaves "/home" alone on the stack and not above "/sec".
    QCOMPARE(f.router->pageLocations(), QStringList{"/home"});
    f.router->go(QStringLiteral("/sec"));
    // Index 2 is "/sec/edit". A switch from inside the shell has to pass the same guard as a
    // navigation by path, or the dock would be a way around it.
    f.router->branchNavigation()->goBranch(2);
    QCOMPARE(f.router->pageLocations(), QStringList{"/home"});
    // Neither attempt got as far as building the refused page.
    QVERIFY(!s.pagesBuilt.contains("edit"));

    // Signed out while a branch shows: "/login", also from a switch the sign-out did not see.
    f.router->go(QStringLiteral("/sec"));
    f.signIn.signOut();
    QCOMPARE(f.router->pageLocations(), QStringList{"/login"});
    f.signIn.signInAs(QStringLiteral("driver"));
    f.router->go(QStringLiteral("/sec"));
    // Changes the state directly, without the notice that signOut() gives, so the router does not
    // refresh. The switch below has to run the redirect itself to find out.
    f.signIn.state = {};
    f.router->branchNavigation()->goBranch(1);
    QCOMPARE(f.router->pageLocations(), QStringList{"/login"});
    QVERIFY(!f.router->branchNavigation());
}

void RouterTest::branchRoutesMatchAndHaveNames()
{
    Section s;
    // Kept in a local list because the match holds pointers into it and each call of routes()
    // makes a new one. Being const, the list is not detached by the indexing below, so the
    // addresses compare equal.
    const QList<RouteDef> routes = s.routes();
    const RouteMatch match = matchRoute(routes, QStringLiteral("/sec/photos"));
    // The chain runs from the outside in: the shell first, then the branch. For a plain route
    // leaf() is the route itself.
    QCOMPARE(match.chain.size(), 2);
    QCOMPARE(match.chain.first(), &routes[2]);
    QCOMPARE(match.leaf(), &routes[2].children[1]);
    // The path begins like the shell's branches but is none of them, so the match goes on to the
    // full-screen route listed after the shell.
    QCOMPARE(matchRoute(routes, QStringLiteral("/sec/about")).leaf()->pattern, QStringLiteral("/sec/about"));
    QVERIFY(!matchRoute(routes, QStringLiteral("/sec/nothing")).found());

    Fixture f(true, QStringLiteral("driver"), s.routes());
    f.router->go(QStringLiteral("/sec"));
    QCOMPARE(f.router->namedLocation(QStringLiteral("sec-edit"), {}), QStringLiteral("/sec/edit"));
    f.router->pushNamed(QStringLiteral("sec-edit"), {});
    // A push by name to a branch follows the same rule as one by path: the shell on top switches
    // in place and no entry is added.
    QCOMPARE(f.router->pageLocations(), QStringList{"/sec/edit"});
    QCOMPARE(f.router->branchNavigation()->currentIndex(), 2);
}

VARDELO_TEST_MAIN(RouterTest)
#include "router_test.moc"
