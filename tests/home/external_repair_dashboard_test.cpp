// The external requester's dashboard on the home page against the fake server: the overview's
// counts, buttons and latest orders for the cases that matter, every tap's route, and a failed
// read that leaves the message alone until F5 or the refresh button reads again.
#include "home/home_helpers.h"
#include "pages/home/external_repair_dashboard.h"
#include "providers/external_repair_provider.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/external_repair_overview.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/dashboard/stat_strip.h"

#include <QAbstractButton>
#include <QPointer>

using namespace hometest;

namespace {

// The path every test here turns on: the world puts its answer on it, the failure test swaps that
// answer, and the refresh test counts the requests made to it.
const QString kExtMine = QStringLiteral("/api/external-repair/my-requests");

// Orders with these statuses, numbered from 1; `extra` is added to every order.
QByteArray extOrdersOf(const QStringList& statuses, const QByteArray& extra = {})
{
    // An empty status list joins to nothing and gives "data":[], a valid answer without orders.
    // Otherwise ids, order numbers and vehicle names run together: the third status becomes id 3,
    // EX3 and 外车3. `extra` is spliced in raw after the status, so it has to bring its own leading
    // comma.
    QByteArrayList items;
    for (int i = 0; i < statuses.size(); ++i)
        items << "{\"id\":" + QByteArray::number(i + 1) + ",\"order_no\":\"EX" + QByteArray::number(i + 1)
                     + "\",\"vehicle_name\":\"外车" + QByteArray::number(i + 1) + "\",\"status\":\""
                     + statuses[i].toUtf8() + "\"" + extra + "}";
    return "{\"code\":200,\"data\":[" + items.join(',') + "]}";
}

// The shared world plus the external repair feature and one answer for its list. The base is built
// first, so store and server exist when the constructor body uses them; nothing signs in until
// start(), so both are in place before a dashboard can read.
struct ExtDashWorld : World {
    explicit ExtDashWorld(const QByteArray& answer, int status = 200)
    {
        registerExternalRepairFeature(*store);
        server.on("GET", kExtMine, FakeResponse::json(answer, status));
    }
    // Runs ahead of ~World, while root, store and app are all still alive; the base destructor
    // finishes requests once more and then releases the three in that order.
    ~ExtDashWorld() { testsupport::finishRequests(*app); }

    bool start() { return signInAs(QStringLiteral("external_repair")) && settled(); }
    ExternalRepairDashboard* dash() const
    {
        // Looked up afresh on every call, because a refresh replaces the dashboard and a kept
        // pointer would dangle. Null before the home page exists or when it shows another kind of
        // dashboard.
        return home() ? qobject_cast<ExternalRepairDashboard*>(home()->dashboard()) : nullptr;
    }
    bool settled()
    {
        const bool ok = waitUntil([&] {
            if (!dash())
                return false;
            // Reads the same unfiltered list as the dashboard. A failed read passes too, since
            // just the loading and fetching flags are looked at; that is why start() succeeds in
            // the failure test.
            const auto& q = store->read(externalMyRequestsProvider(std::nullopt));
            return !q.isLoading() && !q.isFetching();
        });
        // Lets events still queued when the condition came true run before a test looks at the
        // widgets.
        QCoreApplication::processEvents();
        return ok;
    }
    template<class T>
    QList<T*> shown(const QString& name = {}) const
    {
        // isVisibleTo() asks about visibility up to the dashboard alone, so the state of the
        // window above it plays no part. dash() is not checked here: call this after start() has
        // succeeded.
        QList<T*> out;
        for (T* w : dash()->findChildren<T*>(name))
            if (w->isVisibleTo(dash()))
                out << w;
        return out;
    }
    QStringList statValues() const
    {
        QStringList out;
        // Follows the order of the child objects, which the expected lists rely on: in progress,
        // to approve, to accept, all.
        for (StatValueItem* s : shown<StatValueItem>())
            out << s->value();
        return out;
    }
    // value(0) gives null when no visible figure has that name.
    StatValueItem* stat(const char* name) const { return shown<StatValueItem>(QString::fromLatin1(name)).value(0); }
    QStringList quickTitles() const
    {
        QStringList out;
        // Other buttons live on the dashboard too, such as the order byName() finds as 外车3, so the
        // object name prefix picks out the quick buttons and the banners.
        for (QAbstractButton* b : shown<QAbstractButton>())
            if (b->objectName().startsWith(u"extQuick") || b->objectName().startsWith(u"extBanner"))
                out << b->accessibleName();
        return out;
    }
    QAbstractButton* byName(const QString& accessibleName) const
    {
        for (QAbstractButton* b : shown<QAbstractButton>())
            if (b->accessibleName() == accessibleName)
                return b;
        return nullptr;
    }
};

} // namespace

// Qt Test runs overview() once for each row of overview_data(). Every test builds its own world,
// so no answer, request count or sign-in carries over.
class ExternalRepairDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overview_data();
    void overview();
    void everyTapPushesItsRoute();
    void failureLeavesTheMessageUntilReadAgain();
    void refreshReadsTheListOnce();
    void snapshots();
};

void ExternalRepairDashboardTest::overview_data()
{
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QStringList>("values"); // 进行中, 待审批, 待验收, 全部
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("recentRows");
    QTest::addColumn<QStringList>("amounts"); // of the rows that show one

    // Expected in every row, even with no orders; the banners with a count come after these two.
    const QStringList always{"发起报修", "我的外修单"};
    QTest::newRow("empty") << QStringList{} << QByteArray() << QStringList{"0", "0", "0", "0"} << always << 0
                           << QStringList{};
    QTest::newRow("awaiting a quote counts only in all")
        << QStringList{"pending_quote"} << QByteArray() << QStringList{"0", "0", "0", "1"} << always << 1
        << QStringList{};
    // One order counts in two figures and in the total, hence 1, 1, 0, 1, and adds a banner with
    // its count. The amount 3200 is shown with grouping and two decimals.
    QTest::newRow("awaiting approval: in progress and to approve")
        << QStringList{"pending_approval"} << QByteArray(",\"quote_amount\":3200") << QStringList{"1", "1", "0", "1"}
        << always + QStringList{"待审批报价 (1)"} << 1 << QStringList{"¥3,200.00"};
    // Thirteen statuses make a total of 13, though five rows at most are listed. A quote of 0
    // shows no amount, so the last column stays empty despite `extra`.
    QTest::newRow("each code once")
        << QStringList{"pending_dispatcher", "pending_dispatcher_review", "pending_dept_approval", "pending_accept",
                       "pending_quote", "pending_approval", "approved", "repairing", "completed", "accepted",
                       "rejected", "cancelled", "on_hold"}
        << QByteArray(",\"quote_amount\":0") << QStringList{"4", "1", "1", "13"}
        << always + QStringList{"待审批报价 (1)", "待验收 (1)"} << 5 << QStringList{};
    QTest::newRow("seven: five rows") << QStringList(7, QStringLiteral("completed")) << QByteArray()
                                      << QStringList{"0", "0", "7", "7"} << always + QStringList{"待验收 (7)"} << 5
                                      << QStringList{};
}

void ExternalRepairDashboardTest::overview()
{
    QFETCH(QStringList, statuses);
    QFETCH(QByteArray, extra);
    QFETCH(QStringList, values);
    QFETCH(QStringList, buttons);
    QFETCH(int, recentRows);
    QFETCH(QStringList, amounts);
    ExtDashWorld w(extOrdersOf(statuses, extra));
    QVERIFY(w.start());
    QVERIFY(w.dash()->overview());
    QCOMPARE(w.statValues(), values);
    QCOMPARE(w.quickTitles(), buttons);
    QCOMPARE(w.shown<QWidget>(QStringLiteral("extRecentRow")).size(), recentRows);
    // The heading and the rows come and go together: a heading over an empty list fails here, and
    // so does a list without one.
    QCOMPARE(!w.shown<QWidget>(QStringLiteral("extRecentHeading")).isEmpty(), recentRows > 0);
    QStringList shownAmounts;
    for (QLabel* a : w.shown<QLabel>(QStringLiteral("recentAmount")))
        shownAmounts << a->text();
    QCOMPARE(shownAmounts, amounts);
    // "待审批" reacts and takes the warning colour only above 0.
    StatValueItem* toApprove = w.stat("extStatToApprove");
    QCOMPARE(toApprove->label(), QStringLiteral("待审批"));
    // Index 1 is the to-approve figure in the column order given above; the colour and focus
    // checks both hang on it.
    const bool any = values[1] != u"0";
    QVERIFY(toApprove->color().isRole(any ? ColorRole::Warning : ColorRole::Text2));
    QCOMPARE(toApprove->focusPolicy() != Qt::NoFocus, any);
    // The pills: approved and repairing in the secondary text colour.
    for (Pill* pill : w.shown<Pill>(QStringLiteral("recentStatus")))
        if (pill->text() == repairStatusLabel(QStringLiteral("approved"))
            || pill->text() == repairStatusLabel(QStringLiteral("repairing")))
            QVERIFY(pill->color().isRole(ColorRole::Text2));
}

void ExternalRepairDashboardTest::everyTapPushesItsRoute()
{
    // One order for each thing to tap: the first feeds the approval banner, the second the
    // acceptance banner, and the third, with id 3, is the row 外车3 that leads to detail/3.
    ExtDashWorld w(extOrdersOf({"pending_approval", "completed", "repairing"}));
    QVERIFY(w.start());
    const QList<std::pair<QString, QString>> taps{
        {"发起报修", "/external-repair/report"},
        {"我的外修单", "/external-repair/my-requests"},
        {"待审批报价 (1)", "/external-repair/pending-approval"},
        {"待验收 (1)", "/external-repair/my-requests?status=completed"},
        {"外车3", "/external-repair/detail/3"},
    };
    // A failed check returns from the lambda alone, so the remaining taps are still tried. A null
    // target stops at the first check, before its rect() is used.
    const auto tapAndBack = [&](QAbstractButton* target, const QString& route, const QString& what) {
        QVERIFY2(target, qPrintable(what));
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QVERIFY2(w.waitUntil([&] { return w.router()->pageLocations().last() == route; }),
                 qPrintable(what + " → " + w.router()->pageLocations().last()));
        QVERIFY(w.router()->pop());
        QVERIFY(w.waitUntil([&] { return w.router()->location() == u"/home"; }));
        // Settled before the next round, whose target is looked up just before its tap, so no
        // pointer is kept from before the page change.
        QVERIFY(w.settled());
    };
    for (const auto& [name, route] : taps)
        tapAndBack(w.byName(name), route, name);
    tapAndBack(w.stat("extStatToApprove"), "/external-repair/pending-approval", "待审批");
    // The other figures take no tap.
    for (const char* name : {"extStatInProgress", "extStatToAccept", "extStatAll"})
        QCOMPARE(w.stat(name)->focusPolicy(), Qt::NoFocus);
}

void ExternalRepairDashboardTest::failureLeavesTheMessageUntilReadAgain()
{
    // The HTTP status stays 200 and the failure is in the body's code, whose msg is the text
    // expected below. The HTTP 500 case is in snapshots().
    ExtDashWorld w(R"({"code":500,"msg":"外修服务维护中"})");
    QVERIFY(w.start());
    // The message alone, in the danger colour: no figures, no buttons.
    QVERIFY(w.statValues().isEmpty());
    QVERIFY(w.quickTitles().isEmpty());
    auto* view = w.dash()->overview()->view();
    QVERIFY(view->state() == AsyncView::State::Error);
    QCOMPARE(view->errorText(), QStringLiteral("外修服务维护中"));

    // Changes the answer without causing a read; the dashboard goes on showing the error until the
    // key press.
    w.server.on("GET", kExtMine, FakeResponse::json(extOrdersOf({"pending_accept"})));
    QPointer<ExternalRepairDashboard> before = w.dash();
    QTest::keyClick(before.data(), Qt::Key_F5);
    // The QPointer turns null when the old dashboard is destroyed, so this waits for a real
    // replacement and not for the one still on screen.
    QVERIFY(w.waitUntil([&] { return before.isNull() && w.dash(); }));
    QVERIFY(w.settled());
    QCOMPARE(w.statValues(), (QStringList{"1", "0", "0", "1"}));
}

void ExternalRepairDashboardTest::refreshReadsTheListOnce()
{
    ExtDashWorld w(extOrdersOf({"completed"}));
    QVERIFY(w.start());
    // Taken after start() so that reads during sign-in don't count; the refresh must then add
    // exactly one.
    const int before = w.server.count("GET", kExtMine);
    QPointer<ExternalRepairDashboard> old = w.dash();
    QTest::mouseClick(w.home()->refreshButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return old.isNull() && w.dash(); }));
    QVERIFY(w.settled());
    QCOMPARE(w.server.count("GET", kExtMine), before + 1);
    QVERIFY(w.server.requests("GET", kExtMine).last().query.isEmpty());
}

void ExternalRepairDashboardTest::snapshots()
{
    // The pictures are saved for people to look at and compared with nothing; the test fails if a
    // start or a save fails.
    const QString dir = testsupport::outputDir();
    {
        ExtDashWorld w(extOrdersOf({"pending_approval", "completed", "repairing", "rejected", "accepted", "pending_quote"},
                            ",\"quote_amount\":1650.5"));
        // Resized before signing in, so the home page is built at this size.
        w.root->resize(900, 1000);
        QVERIFY(w.start());
        QVERIFY(w.root->grab().save(dir + "/external_dashboard_data.png"));
    }
    {
        ExtDashWorld w(extOrdersOf({}));
        w.root->resize(420, 800);
        QVERIFY(w.start());
        QVERIFY(w.root->grab().save(dir + "/external_dashboard_empty.png"));
    }
    {
        // Fails in two ways at once, by HTTP status and by a body that isn't JSON.
        ExtDashWorld w("oops", 500);
        QVERIFY(w.start());
        QVERIFY(w.root->grab().save(dir + "/external_dashboard_failed.png"));
    }
}

VARDELO_TEST_MAIN(ExternalRepairDashboardTest)
#include "external_repair_dashboard_test.moc"
