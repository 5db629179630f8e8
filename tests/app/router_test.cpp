// The router: matching and parameters, the redirect, the stack of pages and dialogs.
#include "app/app_helpers.h"
#include "config/routes.h"
#include "core/crash_view.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/ui/dialogs.h"

#include <QLabel>
#include <QPointer>

using namespace apptest;

namespace {

// What a test page saw of its context, shown as its text.
QWidget* echoPage(const PageContext& ctx)
{
    QStringList parts{ctx.path};
    QStringList keys = ctx.params.keys();
    keys.sort();
    for (const QString& k : keys)
        parts << k + u'=' + ctx.params.value(k);
    return textPage(parts.join(u'|'));
}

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
                auto* frame = textPage(QStringLiteral("外框"));
                frame->layout()->addWidget(child);
                return frame;
            },
            {RouteDef::page(QStringLiteral("/camera"), [](const PageContext&) { return textPage(QStringLiteral("相机")); })}),
    };
}

struct Fixture {
    FakeSignIn signIn;
    RoleGuard guard;
    std::unique_ptr<Router> router;

    explicit Fixture(bool signedIn = false, const QString& role = QStringLiteral("driver"))
    {
        if (signedIn)
            signIn.signInAs(role);
        RouterOptions options;
        options.routes = testRoutes();
        options.signIn = signIn.access().read;
        options.roleGuard = [this](const User& user, const QString& path) -> std::optional<QString> {
            return guard ? guard(user, path) : std::nullopt;
        };
        router = std::make_unique<Router>(std::move(options));
        router->resize(800, 600);
        signIn.access().watch(router.get(), [this] { router->refresh(); });
    }
    QString pageText() const
    {
        QWidget* page = router->currentPage();
        auto* label = page ? page->findChild<QLabel*>(QStringLiteral("pageText")) : nullptr;
        return label ? label->text() : QString();
    }
    bool crashed() const { return qobject_cast<CrashView*>(router->currentPage()) != nullptr; }
};

QCoro::Task<std::optional<QVariant>> awaitPush(Router* router, QString location)
{
    co_return co_await router->pushForResult(location);
}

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
};

void RouterTest::safePathDecodeCases_data()
{
    QTest::addColumn<std::optional<QString>>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << std::optional<QString>() << QString();
    QTest::newRow("plain") << std::optional<QString>(QStringLiteral("东区")) << QStringLiteral("东区");
    QTest::newRow("encoded") << std::optional<QString>(QStringLiteral("%E4%B8%9C%E5%8C%BA")) << QStringLiteral("东区");
    QTest::newRow("slash and space") << std::optional<QString>(QStringLiteral("a%2Fb%20c")) << QStringLiteral("a/b c");
    QTest::newRow("plus stays") << std::optional<QString>(QStringLiteral("a+b")) << QStringLiteral("a+b");
    QTest::newRow("bad hex") << std::optional<QString>(QStringLiteral("100%ZZ")) << QStringLiteral("100%ZZ");
    QTest::newRow("percent at end") << std::optional<QString>(QStringLiteral("50%")) << QStringLiteral("50%");
    QTest::newRow("cut sequence") << std::optional<QString>(QStringLiteral("%E4%B8")) << QStringLiteral("%E4%B8");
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
    QTest::newRow("id") << "/repair/detail/5" << "order 5";
    QTest::newRow("encoded id") << "/repair/detail/%31%32" << "order 12";
    QTest::newRow("id with letters") << "/repair/detail/12abc" << "";
    QTest::newRow("word id") << "/repair/detail/abc" << "";
    QTest::newRow("hex id") << "/repair/detail/0x1F" << "";
    QTest::newRow("id with space") << "/repair/detail/%201" << "";
    QTest::newRow("id too large") << "/repair/detail/99999999999999999999" << "";
    QTest::newRow("complete=1") << "/repair/update-progress/12?complete=1" << "progress 12 complete";
    QTest::newRow("complete=true") << "/repair/update-progress/12?complete=true" << "progress 12 progress";
    QTest::newRow("complete absent") << "/repair/update-progress/12" << "progress 12 progress";
    QTest::newRow("complete=01") << "/repair/update-progress/12?complete=01" << "progress 12 progress";
    QTest::newRow("type default") << "/inspection/detail/3" << "record 3 morning";
    QTest::newRow("type given") << "/inspection/detail/3?type=evening" << "record 3 evening";
    QTest::newRow("query decoded") << "/inspection/detail/3?type=%E5%8D%88+%E6%A3%80" << "record 3 午 检";
    QTest::newRow("zone name bad percent") << "/weather/zone/1/A%ZZ" << "A%ZZ";
    QTest::newRow("zone name twice encoded") << "/weather/zone/1/%25E4%25B8%259C" << "东";
    QTest::newRow("plate decoded") << "/vehicle-archive/detail/%E8%92%99A%2012" << "/vehicle-archive/detail/%E8%92%99A%2012|plateNumber=蒙A 12";
    QTest::newRow("trailing slash") << "/repair/my-orders/" << "/repair/my-orders";
    QTest::newRow("shell wraps child") << "/camera" << "外框";
}

void RouterTest::parametersReachThePage()
{
    QFETCH(QString, location);
    QFETCH(QString, text);
    Fixture f(true);
    MessageCapture capture;
    f.router->go(location);
    QCOMPARE(f.router->location(), location);
    if (text.isEmpty()) {
        QVERIFY(f.crashed());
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
    QTest::newRow("out: query ignored") << false << "/machinery/apply?from=1" << "/machinery/apply?from=1";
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
    QCOMPARE(f.router->pageLocations(), QStringList{expected});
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
    QCOMPARE(f.router->location(), QStringLiteral("/home"));
    f.router->push(QStringLiteral("/repair/detail/5"));
    QCOMPARE(f.router->pageLocations(), QStringList({"/home", "/repair/detail/5"}));

    // Sign-out on a private page: the whole stack gives way to the sign-in page.
    f.signIn.signOut();
    QCOMPARE(f.router->pageLocations(), QStringList{"/login"});

    // Sign-out on a public form leaves the user there.
    f.router->go(QStringLiteral("/machinery/public-apply"));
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
    QCOMPARE(asked, QStringList({"applicant /repair/my-orders", "applicant /home"}));

    // A guard that sends the user round in circles ends on the error view.
    MessageCapture capture;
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
    QCOMPARE(hops, 6);
}

void RouterTest::unknownPathShowsNotFound()
{
    Fixture f(true);
    f.router->push(QStringLiteral("/repair/never-built"));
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
    QVERIFY(!f.router->canPop());
    QVERIFY(!f.router->pop());

    // A value handed back on pop.
    auto picked = awaitPush(f.router.get(), QStringLiteral("/repair/detail/3"));
    QCOMPARE(f.router->pageLocations(), QStringList({"/home", "/repair/detail/3"}));
    QPointer<QWidget> pickerPage = f.router->currentPage();
    QVERIFY(pickerPage->isVisibleTo(f.router.get()));
    QVERIFY(f.router->pop(QVariant(42)));
    auto value = QCoro::waitFor(std::move(picked));
    QVERIFY(value.has_value());
    QCOMPARE(value->toInt(), 42);
    QCOMPARE(f.router->location(), QStringLiteral("/home"));
    QCOMPARE(f.pageText(), QStringLiteral("首页"));

    // Back without a value, go, and a sign-out all give nothing.
    auto back = awaitPush(f.router.get(), QStringLiteral("/repair/detail/4"));
    QTest::keyClick(f.router->currentPage(), Qt::Key_Escape);
    QCOMPARE(f.router->location(), QStringLiteral("/home"));
    QVERIFY(!QCoro::waitFor(std::move(back)).has_value());

    auto replaced = awaitPush(f.router.get(), QStringLiteral("/repair/detail/5"));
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
    QCOMPARE(f.pageText(), QStringLiteral("无"));

    const QString plate = QStringLiteral("蒙A/12 3");
    QCOMPARE(f.router->namedLocation(QStringLiteral("vehicle-archive-detail"), {{"plateNumber", plate}}),
             QStringLiteral("/vehicle-archive/detail/%E8%92%99A%2F12%203"));
    f.router->pushNamed(QStringLiteral("vehicle-archive-detail"), {{"plateNumber", plate}});
    QVERIFY(f.pageText().endsWith(QStringLiteral("plateNumber=") + plate));
    QCOMPARE(f.router->pageLocations().size(), 4);
}

namespace routertest {
// Dismisses its entry from inside the entry's show event.
class CloseOnShow : public QObject {
public:
    explicit CloseOnShow(OverlayEntry* entry) : QObject(entry), m_entry(entry) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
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
    f.router->show();
    f.router->takeOverOverlays();
    auto answer = showOverlay(f.router->currentPage(), new ConfirmDialog(QStringLiteral("删除"), QStringLiteral("确定删除？"),
                                                                          QStringLiteral("确定"), QStringLiteral("取消"), false));
    QCOMPARE(f.router->entryCount(), 2);
    QCOMPARE(f.router->presentedEntries().size(), 1);
    QPointer<OverlayEntry> dialog = f.router->presentedEntries().first();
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
    QVERIFY(first.has_value());
    QVERIFY(first->isValid());
    QCOMPARE(first->toBool(), false);
    QCOMPARE(f.router->entryCount(), 1);

    // Removed by a navigation: nothing.
    auto removed = showOverlay(f.router->currentPage(), new ModalDialog(QStringLiteral("提示")));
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
    f.router->takeOverOverlays();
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
    QPointer<OverlayEntry> dialog = f.router->presentedEntries().first();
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
    QCOMPARE(f.router->location(), after);
    QCOMPARE(f.router->currentPage() == chat, kept);
    if (kept) {
        QCOMPARE(f.router->pageLocations(), QStringList{below});
        QVERIFY(f.router->pop(QVariant(1)));
        QCOMPARE(QCoro::waitFor(std::move(closed)).value_or(QVariant()).toInt(), 1);
    } else {
        QCOMPARE(f.router->pageLocations(), QStringList{after});
        QVERIFY(!QCoro::waitFor(std::move(closed)).has_value());
    }
}

VARDELO_TEST_MAIN(RouterTest)
#include "router_test.moc"
