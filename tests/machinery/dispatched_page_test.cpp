/*
 * Opens the dispatched list on a router backed by a fake server and checks both what the page asks
 * for and what it shows. Tests get a page from DispatchedWorld, which answers the list route with
 * two rows unless a test registers another answer before open(). open() returns once the first
 * load has ended, in data or in an error, so assertions can follow at once. Later actions follow
 * one pattern: note the request count, act, wait with settle(), then compare the count and the
 * last query. The store is shared with the page, so a test can also look at a load the page no
 * longer shows.
 */
#include "support/test_main.h"
#include "support/wait.h"

#include <QTest>

#include "machinery/machinery_helpers.h"
#include "pages/machinery/dispatched_page.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/refresh_control.h"

#include <QLabel>
#include <QPushButton>

using namespace machinerytest;

namespace {

// Two dispatched applications: one complete, one without driver, plate, cost or hours.
const QByteArray kDispatchedReply = R"({"list":[
  {"id":11,"application_no":"PC11","applicant_dept":"运输队","applicant_name":"张三","assigned_plate":"A12",
   "assigned_vehicle_type":"挖掘机","driver_name":"李师傅","total_cost":1234.5,"working_hours":3.25,"status":"completed"},
  {"id":12,"application_no":"PC12","applicant_dept":"机电科","applicant_name":"李四","status":"assigned"}],
 "stats":{"totalCount":2,"totalRevenue":12345.6,"totalHours":7.5}})";

struct DispatchedWorld : RoutedMachineryWorld {
    DispatchedWorld()
        : RoutedMachineryWorld(QStringLiteral("tok"),
                               {RouteDef::page(QStringLiteral("/machinery/dispatched"),
                                               [](const PageContext& ctx) -> QWidget* { return new DispatchedPage(ctx); }),
                                RouteDef::page(QStringLiteral("/machinery/detail/:id"), [](const PageContext&) { return new QWidget; })},
                               QSize(800, 800), QStringLiteral("dispatcher"))
    {
        answer(kDispatchedReply);
    }

    // Wraps `data` in the success envelope. A later call replaces the earlier answer, which
    // failuresAreTheBodysError needs: it starts with a failure and then lets the same route return
    // rows.
    void answer(const QByteArray& data)
    {
        server.on("GET", route("/machinery/dispatched-list"), FakeResponse::json(okEnvelope(data)));
    }

    // Gives null when the route did not produce a DispatchedPage or the load did not settle, so
    // callers check the result before using it.
    DispatchedPage* open()
    {
        router->push(QStringLiteral("/machinery/dispatched"));
        auto* page = qobject_cast<DispatchedPage*>(router->currentPage());
        return page && settle(page) ? page : nullptr;
    }
    // Waits on the view and on the store, because the view alone can look finished too early:
    // during a refresh over rows it stays in Data while the provider is still fetching. The key is
    // read again at each check, since a period tap gives the page a new one.
    bool settle(DispatchedPage* page)
    {
        const bool ok = waitUntil([&] {
            return page->body()->state() != AsyncView::State::Loading
                   && !store->read(dispatchedListProvider(page->queryKey())).isFetching();
        });
        return ok && PageWorld::settle();
    }
    int lists() const { return count("/machinery/dispatched-list"); }
    QString lastQuery() const
    {
        const QList<FakeRequest> sent = server.requests("GET", route("/machinery/dispatched-list"));
        return sent.isEmpty() ? QStringLiteral("<none>") : sent.last().query.toString(QUrl::FullyDecoded);
    }
    static QStringList stats(DispatchedPage* page)
    {
        return {page->countLabel()->text(), page->revenueLabel()->text(), page->hoursLabel()->text()};
    }
    static QStringList rowLines(DispatchedPage* page, int row)
    {
        const DispatchedRowModel* model = page->rowList()->rowModel();
        return model->data(model->index(row), Qt::AccessibleTextRole).toString().split('\n');
    }
};

} // namespace

class DispatchedPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periodButtonsSendOnlyTheirPeriod_data();
    void periodButtonsSendOnlyTheirPeriod();
    void everyTapIsANewLoadAndTheMonthIsKept();
    void statsAndRows_data();
    void statsAndRows();
    void failuresAreTheBodysError_data();
    void failuresAreTheBodysError();
    void refreshReloadsEveryPeriodKeepingTheRows();
    void rowOpensTheDetail();
};

// The query column holds the whole query string, so an extra parameter, such as a date, fails the
// comparison too.
void DispatchedPageTest::periodButtonsSendOnlyTheirPeriod_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("query");
    QTest::newRow("今日") << "今日" << "period=today";
    QTest::newRow("本月") << "本月" << "period=month";
    QTest::newRow("本年") << "本年" << "period=year";
}

void DispatchedPageTest::periodButtonsSendOnlyTheirPeriod()
{
    QFETCH(QString, button);
    QFETCH(QString, query);
    DispatchedWorld w;
    DispatchedPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->findChild<AppBar*>()->title(), QString("已派车列表"));
    QCOMPARE(page->periodButtons()->labels(), (QStringList{"今日", "本月", "本年"}));
    QCOMPARE(page->periodButtons()->currentLabel(), QString("本月"));
    QCOMPARE(w.lastQuery(), QString("period=month"));
    // Opening has already loaded the month, so the count is taken after it and the tap alone must
    // add exactly one.
    const int before = w.lists();
    const int index = int(page->periodButtons()->labels().indexOf(button));
    QTest::mouseClick(page->periodButtons()->chip(index), Qt::LeftButton);
    QVERIFY(w.settle(page));
    QCOMPARE(w.lists(), before + 1);
    QCOMPARE(w.lastQuery(), query);
    QCOMPARE(page->periodButtons()->currentLabel(), button);
    QVERIFY(!page->queryKey().dateFrom && !page->queryKey().dateTo);
}

void DispatchedPageTest::everyTapIsANewLoadAndTheMonthIsKept()
{
    // No answer comes while the test looks right after a tap: it needs the event loop to run.
    DispatchedWorld w;
    DispatchedPage* page = w.open();
    QVERIFY(page);
    // The selected button tapped again: a new key, the indicator, one more request.
    for (int i = 0; i < 2; ++i) {
        const int before = w.lists();
        QTest::mouseClick(page->periodButtons()->chip(1), Qt::LeftButton);
        QCOMPARE(page->body()->state(), AsyncView::State::Loading);
        QVERIFY(w.settle(page));
        QCOMPARE(w.lists(), before + 1);
        QCOMPARE(page->body()->state(), AsyncView::State::Data);
    }
    // The month button was tapped both times, yet the key is no longer monthKey(): a tap makes a
    // key of its own even when the period stays the same.
    QVERIFY(!(page->queryKey() == DispatchedPage::monthKey()));
    w.router->pop();
    // A second visit opens on the month it loaded first, at once and without asking.
    const int before = w.lists();
    w.router->push(QStringLiteral("/machinery/dispatched"));
    page = qobject_cast<DispatchedPage*>(w.router->currentPage());
    QVERIFY(page);
    QVERIFY(page->queryKey() == DispatchedPage::monthKey());
    QCOMPARE(page->period(), QString("month"));
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    // Gives a request queued by the push the chance to go out before the count is compared.
    QCoreApplication::processEvents();
    QCOMPARE(w.lists(), before);
}

void DispatchedPageTest::statsAndRows_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("stats");
    QTest::addColumn<QList<QStringList>>("rows"); // empty: the empty text
    QTest::newRow("nothing dispatched") << QByteArray(R"({"list":[],"stats":{"totalCount":0}})")
                                        << QStringList{"共 0 单", "营收 ¥0.00", "工时 0.00h"} << QList<QStringList>{};
    QTest::newRow("no list, no stats") << QByteArray("{}") << QStringList{"共 0 单", "营收 ¥0.00", "工时 0.00h"}
                                       << QList<QStringList>{};
    // 12345.6 becomes ¥12345.60, with two decimals and no thousands comma. The second application
    // lacks the optional fields: no plate reads 未指派, no driver a dash, and cost and hours read
    // 0.00.
    QTest::newRow("rows, no separators")
        << kDispatchedReply << QStringList{"共 2 单", "营收 ¥12345.60", "工时 7.50h"}
        << QList<QStringList>{{"PC11", "运输队 · 张三", "A12 挖掘机", "李师傅", "¥1234.50", "3.25h"},
                              {"PC12", "机电科 · 李四", "未指派", "-", "¥0.00", "0.00h"}};
}

void DispatchedPageTest::statsAndRows()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, stats);
    QFETCH(QList<QStringList>, rows);
    DispatchedWorld w;
    w.answer(reply);
    DispatchedPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(DispatchedWorld::stats(page), stats);
    // isVisibleTo(page) tells whether the label would show with the page, so the result does not
    // depend on the window being on screen.
    QCOMPARE(page->emptyLabel()->isVisibleTo(page), rows.isEmpty());
    QCOMPARE(page->emptyLabel()->text(), QString("暂无已派车记录"));
    QCOMPARE(page->rowList()->isVisibleTo(page), !rows.isEmpty());
    QCOMPARE(page->rowList()->rowModel()->rowCount(), rows.size());
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(DispatchedWorld::rowLines(page, i), rows[i]);
    // Refreshing is offered only over rows.
    QCOMPARE(page->refreshButton()->isVisibleTo(page), !rows.isEmpty());
}

void DispatchedPageTest::failuresAreTheBodysError_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown"); // empty: any text
    // HTTP status is 200 in every row; the failure is in the body. The first two carry an error
    // code, the other three a success envelope around data of the wrong shape. A totalCount of 1.5
    // is refused, not rounded.
    QTest::newRow("server message") << 200 << QByteArray(R"({"code":500,"msg":"统计服务不可用"})") << "统计服务不可用";
    QTest::newRow("no message") << 200 << QByteArray(R"({"code":400})") << "获取失败";
    QTest::newRow("a list of numbers") << 200 << okEnvelope(R"({"list":[1,2],"stats":{}})") << "";
    QTest::newRow("stats not an object") << 200 << okEnvelope(R"({"list":[],"stats":[]})") << "";
    QTest::newRow("a real count") << 200 << okEnvelope(R"({"list":[],"stats":{"totalCount":1.5}})") << "";
}

void DispatchedPageTest::failuresAreTheBodysError()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    DispatchedWorld w;
    // Registered on the server directly, because answer() would put a success envelope around
    // these complete bodies.
    w.server.on("GET", DispatchedWorld::route("/machinery/dispatched-list"), FakeResponse::json(body, status));
    DispatchedPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->body()->state(), AsyncView::State::Error);
    QVERIFY(!page->body()->errorText().isEmpty());
    if (!shown.isEmpty())
        QCOMPARE(page->body()->errorText(), shown);
    // The error state offers neither retry nor refresh; the period buttons stay usable and are the
    // way to load again.
    QVERIFY(!page->body()->retryButton()->isVisibleTo(page));
    QVERIFY(!page->refreshButton()->isVisibleTo(page));
    // A period tap loads again.
    w.answer(kDispatchedReply);
    QTest::mouseClick(page->periodButtons()->chip(0), Qt::LeftButton);
    QVERIFY(w.settle(page));
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    QCOMPARE(page->rowList()->rowModel()->rowCount(), 2);
}

void DispatchedPageTest::refreshReloadsEveryPeriodKeepingTheRows()
{
    DispatchedWorld w;
    DispatchedPage* page = w.open();
    QVERIFY(page);
    // Kept before the period changes, to reach the month's entry in the store once the page has
    // moved on to the year.
    const DispatchedListKey monthKey = page->queryKey();
    QTest::mouseClick(page->periodButtons()->chip(2), Qt::LeftButton);
    QVERIFY(w.settle(page));
    // The month's member, no longer watched, is invalidated too: it fetches on its next read.
    const int before = w.lists();
    QVERIFY(page->refreshButton()->isVisibleTo(page));
    QTest::keyClick(page, Qt::Key_F5);
    // Checked before the event loop runs, while the request is still open. Unlike a period tap,
    // which goes to Loading, a refresh keeps Data and its two rows.
    QVERIFY(w.store->read(dispatchedListProvider(page->queryKey())).isReloading());
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    QCOMPARE(page->rowList()->rowModel()->rowCount(), 2);
    QVERIFY(w.settle(page));
    testsupport::finishRequests(*w.app);
    QCOMPARE(w.lists(), before + 1);
    QCOMPARE(w.lastQuery(), QString("period=year"));
    // This read is what starts the month's fetch, so it has to come after the count above.
    const auto& month = w.store->read(dispatchedListProvider(monthKey));
    QVERIFY(w.settled(month));
    QCOMPARE(w.lists(), before + 2);
    QCOMPARE(w.lastQuery(), QString("period=month"));
}

void DispatchedPageTest::rowOpensTheDetail()
{
    DispatchedWorld w;
    DispatchedPage* page = w.open();
    QVERIFY(page);
    DispatchedRowView* list = page->rowList();
    // An item view takes its mouse events on the viewport, and visualRect() is in viewport
    // coordinates. Row 1 is id 12.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->rowModel()->index(1)).center());
    QVERIFY(w.waitUntil([&] { return w.router->location() == "/machinery/detail/12"; }));
    w.router->pop();
    // The detail only covered the page: the same object comes back, so `list` is still valid.
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() == page; }));
    list->setFocus();
    // Return acts on the current index. Row 0 is id 11, so the earlier visit to 12 cannot satisfy
    // the last check.
    list->setCurrentIndex(list->rowModel()->index(0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(w.waitUntil([&] { return w.router->location() == "/machinery/detail/11"; }));
}

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
VARDELO_TEST_MAIN(DispatchedPageTest)
#include "dispatched_page_test.moc"
