// The all-orders page against a fake server that pages 45 orders twenty at a time: pages in
// order, the count and end lines, search and chips, superseded answers, refresh reaching the
// server for every page again, failures and the empty list.
#include "support/test_main.h"

#include "pages/repair/all_orders_page.h"
#include "repair/list_page_helpers.h"
#include "widgets/repair/order_status_chips.h"
#include "widgets/repair/order_table.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <atomic>
#include <memory>

using namespace repairtest;

namespace {

const QString kAll = QStringLiteral("/api/repair/all-orders");

// Pages the fixture's orders as the server does: filtered by status codes and keyword,
// "pageSize" a page. While `hold` is set, unfiltered requests (only page `slowPage` when set)
// wait for the gate `held`; page `failPageOnce` fails once.
struct PagedServer {
    Json orders = jr::parse(fixtureBytes(QStringLiteral("all_orders_45.json"))).at("data");
    std::shared_ptr<std::atomic<bool>> hold = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<FakeGate> held = FakeGate::create();
    std::shared_ptr<std::atomic<int>> slowPage = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> failPageOnce = std::make_shared<std::atomic<int>>(0);

    FakeHandler handler() const
    {
        return [orders = orders, hold = hold, held = held, slowPage = slowPage,
                failPageOnce = failPageOnce](const FakeRequest& r) {
            const int page = r.queryValue(QStringLiteral("page")).toInt();
            const int size = r.queryValue(QStringLiteral("pageSize")).toInt();
            const bool hasStatus = r.query.hasQueryItem(QStringLiteral("status"));
            const QStringList statuses = r.queryValue(QStringLiteral("status")).split(u',');
            const QString keyword = r.queryValue(QStringLiteral("keyword"));
            int fail = page;
            if (failPageOnce->compare_exchange_strong(fail, 0))
                return FakeResponse::json(R"({"code":500,"msg":"服务器繁忙"})");
            Json matching = Json::array();
            for (const Json& o : orders) {
                const QString status = QString::fromStdString(o.at("status").get<std::string>());
                const QString text = QString::fromStdString(o.at("order_no").get<std::string>() + " "
                                                            + o.at("plate_number").get<std::string>());
                if ((!hasStatus || statuses.contains(status)) && (keyword.isEmpty() || text.contains(keyword)))
                    matching.push_back(o);
            }
            Json list = Json::array();
            for (int i = (page - 1) * size; i < page * size && i < int(matching.size()); ++i)
                list.push_back(matching[i]);
            Json body;
            body["code"] = 200;
            body["data"]["list"] = list;
            body["data"]["total"] = matching.size();
            body["data"]["page"] = page;
            body["data"]["pageSize"] = size;
            FakeResponse answer = FakeResponse::json(jr::dump(body));
            const bool slow = !hasStatus && *hold && (*slowPage == 0 || *slowPage == page);
            return slow ? answer.heldBy(held) : answer;
        };
    }
};

QList<RouteDef> allOrdersRoute()
{
    return {RouteDef::page(QStringLiteral("/repair/all-orders"),
                           [](const PageContext& ctx) -> QWidget* { return new AllOrdersPage(ctx); })};
}

// "page" of every request, with its status ("-" for none): "1", "2:rejected" ...
QStringList sentPages(const FakeServer& server)
{
    QStringList out;
    for (const FakeRequest& r : server.requests("GET", kAll)) {
        QString entry = r.queryValue(QStringLiteral("page"));
        if (r.query.hasQueryItem(QStringLiteral("status")))
            entry += u':' + r.queryValue(QStringLiteral("status"));
        if (r.query.hasQueryItem(QStringLiteral("keyword")))
            entry += QStringLiteral(" kw=") + r.queryValue(QStringLiteral("keyword"));
        out << entry;
    }
    return out;
}

QList<qint64> shownIds(AllOrdersPage* page)
{
    QList<qint64> ids;
    for (int r = 0; r < page->table()->model()->rowCount(); ++r)
        ids << page->table()->model()->order(r).id;
    return ids;
}

QList<qint64> idRange(qint64 first, int n)
{
    QList<qint64> ids;
    for (int i = 0; i < n; ++i)
        ids << first + i;
    return ids;
}

struct Fixture {
    PagedServer paged;
    ListPageEnv env{allOrdersRoute()};
    AllOrdersPage* page = nullptr;

    // holdUnfiltered: the unfiltered answers wait for `paged.held` from the first request on.
    explicit Fixture(bool holdUnfiltered = false)
    {
        *paged.hold = holdUnfiltered;
        env.server.onHandler("GET", kAll, paged.handler());
        page = env.open<AllOrdersPage>(QStringLiteral("/repair/all-orders"));
    }
    bool idle() const { return !page->isLoading(); }
    QString snack() const { return OverlayHost::of(page)->snackBars()->currentText(); }
};

} // namespace

class AllOrdersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void threePagesInOrder();
    void refreshFetchesEveryPageFromTheServer();
    void lateAnswerOfAnOlderFilterIsDiscarded();
    void olderPageArrivingAfterRefreshIsDiscarded();
    void searchAndReadingWithoutWatching();
    void failedPageKeepsTheListAndCanBeAskedAgain();
    void emptyResultAndNarrowWindow();
    void renderPage();
};

void AllOrdersTest::threePagesInOrder()
{
    Fixture f(true);
    QVERIFY(f.page);
    // Nothing loaded yet (the first page held): no count line, the empty text.
    QVERIFY(f.page->table()->isEmptyShown());
    f.paged.held->open();
    QTRY_COMPARE(f.page->loadedCount(), 20);
    QCOMPARE(shownIds(f.page), idRange(2001, 20));
    QVERIFY(f.page->countLine()->isVisible());
    QCOMPARE(f.page->countLine()->text(), QStringLiteral("共 45 条 · 已加载 20 条"));
    QCOMPARE(f.page->loadMoreButton()->text(), QStringLiteral("加载更多（共 45 条）"));
    QVERIFY(f.page->hasMore());

    QTest::mouseClick(f.page->loadMoreButton(), Qt::LeftButton);
    // While it loads: disabled "加载中...", and another load is ignored.
    QCOMPARE(f.page->loadMoreButton()->text(), QStringLiteral("加载中..."));
    QVERIFY(!f.page->loadMoreButton()->isEnabled());
    f.page->loadMore();
    QTRY_COMPARE(f.page->loadedCount(), 40);
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.page->countLine()->text(), QStringLiteral("共 45 条 · 已加载 40 条"));

    QTest::mouseClick(f.page->loadMoreButton(), Qt::LeftButton);
    QTRY_COMPARE(f.page->loadedCount(), 45);
    QTRY_VERIFY(f.idle());
    QCOMPARE(shownIds(f.page), idRange(2001, 45));
    QVERIFY(!f.page->hasMore());
    QVERIFY(!f.page->loadMoreButton()->isVisible());
    QVERIFY(f.page->endLine()->isVisible());
    QCOMPARE(f.page->endLine()->text(), QStringLiteral("已显示全部 45 条"));
    // The last page reached: a further load asks nothing.
    f.page->loadMore();
    QCoreApplication::processEvents();
    QCOMPARE(sentPages(f.env.server), QStringList({"1", "2", "3"}));
    for (const FakeRequest& r : f.env.server.requests("GET", kAll))
        QCOMPARE(r.queryValue(QStringLiteral("pageSize")), QStringLiteral("20"));
}

void AllOrdersTest::refreshFetchesEveryPageFromTheServer()
{
    Fixture f;
    QTRY_COMPARE(f.page->loadedCount(), 20);
    f.page->loadMore();
    QTRY_COMPARE(f.page->loadedCount(), 40);
    QTRY_VERIFY(f.idle());

    // The refresh button: emptied at once, then page 1 from the server.
    QTest::mouseClick(f.page->refreshButton(), Qt::LeftButton);
    QCOMPARE(f.page->loadedCount(), 0);
    QVERIFY(!f.page->countLine()->isVisible());
    QVERIFY(f.page->table()->isEmptyShown());
    QTRY_COMPARE(f.page->loadedCount(), 20);
    QTRY_VERIFY(f.idle());
    // The second page is asked for again, not taken from before the refresh.
    QTest::mouseClick(f.page->loadMoreButton(), Qt::LeftButton);
    QTRY_COMPARE(f.page->loadedCount(), 40);
    QTRY_VERIFY(f.idle());
    QCOMPARE(sentPages(f.env.server), QStringList({"1", "2", "1", "2"}));

    // A filter visited before a refresh is not served from before it either; F5 refreshes too.
    QTest::mouseClick(f.page->chips()->chip(QStringLiteral("已驳回")), Qt::LeftButton);
    QTRY_VERIFY(f.idle());
    QTest::mouseClick(f.page->chips()->chip(QStringLiteral("全部")), Qt::LeftButton);
    QTRY_VERIFY(f.idle());
    f.page->loadMore();
    QTRY_VERIFY(f.idle());
    f.page->refreshButton()->setFocus();
    QTest::keyClick(f.page->refreshButton(), Qt::Key_F5);
    QTRY_VERIFY(f.idle());
    QTest::mouseClick(f.page->chips()->chip(QStringLiteral("已驳回")), Qt::LeftButton);
    QTRY_VERIFY(f.idle());
    QCOMPARE(sentPages(f.env.server),
             QStringList({"1", "2", "1", "2", "1:rejected", "1", "2", "1", "1:rejected"}));
    QCOMPARE(f.page->loadedCount(), 3);
    QCOMPARE(f.page->endLine()->text(), QStringLiteral("已显示全部 3 条"));
}

void AllOrdersTest::lateAnswerOfAnOlderFilterIsDiscarded()
{
    Fixture f(true); // the unfiltered first page comes late
    // Opened and filtered at once: the unfiltered page is still on its way.
    QTRY_COMPARE(f.env.server.count("GET", kAll), 1);
    QTest::mouseClick(f.page->chips()->chip(QStringLiteral("已驳回")), Qt::LeftButton);
    QTRY_COMPARE(f.page->loadedCount(), 3);
    QTRY_VERIFY(f.idle());
    f.paged.held->open();

    // Wait until the unfiltered answer has reached the client too.
    const AllOrdersParams unfiltered{std::nullopt, std::nullopt, 1};
    QTRY_VERIFY(f.env.store.read(allOrdersProvider(unfiltered)).hasValue());
    QVERIFY(f.env.settle());
    QCOMPARE(f.page->loadedCount(), 3);
    for (int r = 0; r < f.page->loadedCount(); ++r)
        QCOMPARE(f.page->table()->model()->order(r).status, QStringLiteral("rejected"));
    QCOMPARE(f.page->countLine()->text(), QStringLiteral("共 3 条 · 已加载 3 条"));
    QCOMPARE(f.page->endLine()->text(), QStringLiteral("已显示全部 3 条"));
    QVERIFY(f.idle());
}

void AllOrdersTest::olderPageArrivingAfterRefreshIsDiscarded()
{
    Fixture f;
    QTRY_COMPARE(f.page->loadedCount(), 20);
    QTRY_VERIFY(f.idle());
    *f.paged.slowPage = 2; // page 2 comes after the refreshed page 1
    *f.paged.hold = true;
    f.page->loadMore();
    QTRY_COMPARE(f.env.server.count("GET", kAll), 2);
    f.page->reload();
    QTRY_COMPARE(f.page->loadedCount(), 20);
    QTRY_VERIFY(f.idle());
    f.paged.held->open();

    const AllOrdersParams second{std::nullopt, std::nullopt, 2};
    QTRY_VERIFY(f.env.store.read(allOrdersProvider(second)).hasValue());
    QVERIFY(f.env.settle());
    // Page 2 of before the refresh is not appended; the list is page 1 once.
    QCOMPARE(shownIds(f.page), idRange(2001, 20));
    QCOMPARE(f.page->countLine()->text(), QStringLiteral("共 45 条 · 已加载 20 条"));
}

void AllOrdersTest::searchAndReadingWithoutWatching()
{
    Fixture f;
    QTRY_COMPARE(f.page->loadedCount(), 20);
    QTRY_VERIFY(f.idle());

    // Typing alone does nothing; Enter searches with the trimmed text.
    f.page->searchField()->setText(QStringLiteral("  蒙K3000"));
    QTest::keyClicks(f.page->searchField(), " ");
    QCoreApplication::processEvents();
    QCOMPARE(f.env.server.count("GET", kAll), 1);
    QTest::keyClick(f.page->searchField(), Qt::Key_Return);
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.page->keyword(), std::optional<QString>(QStringLiteral("蒙K3000")));
    QCOMPARE(f.page->loadedCount(), 2); // 蒙K30000, 蒙K30007
    QVERIFY(!f.page->hasMore());

    // Blanks only: the keyword is cleared.
    f.page->searchField()->setText(QStringLiteral("   "));
    QTest::keyClick(f.page->searchField(), Qt::Key_Return);
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.page->keyword(), std::nullopt);
    QCOMPARE(sentPages(f.env.server), QStringList({"1", "1 kw=蒙K3000", "1"}));
    QCOMPARE(f.page->loadedCount(), 20);

    // An order event elsewhere invalidates the cache, not the orders on screen.
    f.env.store.invalidate(allOrdersProvider);
    QVERIFY(f.env.settle());
    QCOMPARE(f.page->loadedCount(), 20);
    QCOMPARE(f.env.server.count("GET", kAll), 3);
}

void AllOrdersTest::failedPageKeepsTheListAndCanBeAskedAgain()
{
    Fixture f;
    QTRY_COMPARE(f.page->loadedCount(), 20);
    QTRY_VERIFY(f.idle());
    *f.paged.failPageOnce = 2;
    QTest::mouseClick(f.page->loadMoreButton(), Qt::LeftButton);
    QTRY_COMPARE(f.snack(), QStringLiteral("加载失败: 服务器繁忙"));
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.page->loadedCount(), 20);
    QVERIFY(f.page->loadMoreButton()->isEnabled());
    QCOMPARE(f.page->loadMoreButton()->text(), QStringLiteral("加载更多（共 45 条）"));

    QTest::mouseClick(f.page->loadMoreButton(), Qt::LeftButton);
    QTRY_COMPARE(f.page->loadedCount(), 40);
    QCOMPARE(sentPages(f.env.server), QStringList({"1", "2", "2"}));
}

void AllOrdersTest::emptyResultAndNarrowWindow()
{
    Fixture f;
    QTRY_COMPARE(f.page->loadedCount(), 20);
    QTRY_VERIFY(f.idle());

    // Narrower than 970: the table scrolls sideways; wider: it fills the width.
    f.env.router->resize(800, 600);
    QHeaderView* header = f.page->table()->view()->horizontalHeader();
    QCOMPARE(header->length(), 970);
    QVERIFY(f.page->table()->view()->horizontalScrollBar()->maximum() > 0);
    f.env.router->resize(1280, 720);
    QCOMPARE(header->length(), f.page->table()->view()->viewport()->width());

    f.page->searchField()->setText(QStringLiteral("无此车"));
    QTest::keyClick(f.page->searchField(), Qt::Key_Return);
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.page->total(), 0);
    QVERIFY(f.page->table()->isEmptyShown());
    QVERIFY(!f.page->countLine()->isVisible());
    QVERIFY(!f.page->loadMoreButton()->isVisible());
    QVERIFY(!f.page->endLine()->isVisible());
    // The refresh button still reloads.
    QTest::mouseClick(f.page->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(f.idle());
    QCOMPARE(sentPages(f.env.server), QStringList({"1", "1 kw=无此车", "1 kw=无此车"}));
}

void AllOrdersTest::renderPage()
{
    Fixture f;
    QTRY_COMPARE(f.page->loadedCount(), 20);
    QTRY_VERIFY(f.idle());
    QVERIFY(QFile::exists(f.env.snapshot(QStringLiteral("repair_all_orders"))));
    f.page->loadMore();
    QTRY_COMPARE(f.page->loadedCount(), 40);
    f.page->loadMore();
    QTRY_COMPARE(f.page->loadedCount(), 45);
    QTRY_VERIFY(f.idle());
    f.page->table()->view()->verticalScrollBar()->setValue(f.page->table()->view()->verticalScrollBar()->maximum());
    QVERIFY(QFile::exists(f.env.snapshot(QStringLiteral("repair_all_orders_end"))));
    f.env.router->resize(800, 600);
    QVERIFY(QFile::exists(f.env.snapshot(QStringLiteral("repair_all_orders_narrow"))));
}

VARDELO_TEST_MAIN(AllOrdersTest)
#include "all_orders_test.moc"
