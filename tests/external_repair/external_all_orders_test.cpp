// The all-orders page: the key of status, keyword and page picks the page read; the chips and
// the search start again at page 1; the pager, its count (also when the server answers a page
// size of 0) and its buttons; cached pages at once; the cards and failures.
#include "external_repair/external_page_helpers.h"
#include "pages/external_repair/external_order_cards.h"
#include "support/test_main.h"
#include "widgets/status_badge.h"
#include "widgets/status_chips.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"

#include <QLineEdit>

using namespace exttest;

namespace {

// Handlers are registered and requests counted under this one path, so the totals below hold the
// list reads of this page and nothing else.
const QString kAllApi = QStringLiteral("/api/external-repair/all-orders");

// A server of `total` orders, `pageSize` a page (as asked when 0 is not to be answered), each
// page holding what falls on it.
FakeHandler pagedServer(qint64 total, qint64 answeredSize = -1)
{
    // The totals are captured by value because the handler runs after pagedServer has returned.
    return [total, answeredSize](const FakeRequest& r) {
        const qint64 page = r.queryValue(QStringLiteral("page")).toLongLong();
        const qint64 asked = r.queryValue(QStringLiteral("pageSize")).toLongLong();
        Json list = Json::array();
        // Pages are 1-based and cut by the size asked, whatever size is reported back. With 21
        // orders at 20 a page, page 2 starts at i = 20 and holds only order 21; a page past the
        // end starts at or above total and gives an empty list.
        for (qint64 i = (page - 1) * asked; i < total && i < page * asked; ++i)
            list.push_back(order(i + 1, "repairing"));
        // A negative answeredSize echoes the size asked. Any other value, 0 included, goes into
        // pageSize only and leaves the list as it is.
        const Json data{{"list", list}, {"total", total}, {"page", page},
                        {"pageSize", answeredSize >= 0 ? answeredSize : asked}};
        return FakeResponse::json(QByteArray::fromStdString(Json{{"code", 200}, {"data", data}}.dump()));
    };
}

// The query of one list read. The optionals keep a parameter that was left out apart from one sent
// with an empty value.
struct Sent {
    std::optional<QString> status;
    std::optional<QString> keyword;
    QString page;
};

Sent sentOf(const FakeRequest& r)
{
    const auto value = [&r](const char* key) {
        // The presence check comes first so that a missing parameter becomes nullopt, which the
        // tests read as "no filter sent".
        return r.query.hasQueryItem(QLatin1String(key)) ? std::optional<QString>(r.queryValue(QLatin1String(key)))
                                                        : std::nullopt;
    };
    return {value("status"), value("keyword"), r.queryValue(QStringLiteral("page"))};
}

} // namespace

// QObject has to stay the first base, as moc requires. The world base supplies the server, router
// and store, which init() and cleanup() start and stop around each test and each data row.
class ExternalAllOrdersTest : public QObject, exttest::ExternalPagesWorld {
    Q_OBJECT

    ExternalAllOrdersPage* openPage()
    {
        router->push(QStringLiteral("/external-repair/all-orders"));
        auto* page = qobject_cast<ExternalAllOrdersPage*>(router->currentPage());
        // The page is handed out only after its first read has ended, with data or with an error.
        // Null means another page type is current or the wait ran out, so callers check it before
        // use.
        if (!page || !settled(page))
            return nullptr;
        return page;
    }

    bool settled(ExternalAllOrdersPage* page)
    {
        // Any state but Loading ends the wait, so a failed read counts as settled too. If the wait
        // runs out, settle() is skipped and the result is false.
        return waitUntil([page] { return page->view()->state() != AsyncView::State::Loading; }) && settle();
    }

    // Needs at least one list read to have reached the server, because last() must not be called
    // on an empty list.
    Sent lastSent() const { return sentOf(server.requests("GET", kAllApi).last()); }

private Q_SLOTS:
    void init()
    {
        // The tests compare absolute request counts such as 2, 3 and 4, so leftovers from the test
        // before would break them.
        clearServer();
        startAs(QStringLiteral("admin"));
    }
    // Qt Test runs this after a failed test as well, so the next init() does not start on top of a
    // running world.
    void cleanup() { stop(); }

    void pageCount_data();
    void pageCount();
    void pager_data();
    void pager();
    void aChipOnPage3ReadsPage1();
    void keywordAsTyped();
    void pageBeyondTheLast();
    void aKeyReadBeforeShowsAtOnce();
    void cardAndFailure();
};

void ExternalAllOrdersTest::pageCount_data()
{
    // The cell types must match the column types exactly, hence the qint64(...) casts in the rows:
    // a plain int would trip Qt Test's type check.
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("pageSize");
    QTest::addColumn<qint64>("pages");
    QTest::newRow("one full page") << qint64(20) << qint64(20) << qint64(1);
    QTest::newRow("one over") << qint64(21) << qint64(20) << qint64(2);
    // The division rounds up: 21 orders at 20 a page need a second page for the last one. With no
    // orders the count is 0, not 1.
    QTest::newRow("none") << qint64(0) << qint64(20) << qint64(0);
    QTest::newRow("answered size 0: the size asked") << qint64(21) << qint64(0) << qint64(2);
    // A size of 0 or below cannot divide the total, so the 20 asked for is used instead: 41 / 20
    // rounds up to 3.
    QTest::newRow("answered size negative") << qint64(41) << qint64(-5) << qint64(3);
    // A positive answered size is used even though it differs from the 20 asked for: 21 / 10
    // rounds up to 3.
    QTest::newRow("answered size 10") << qint64(21) << qint64(10) << qint64(3);
}

void ExternalAllOrdersTest::pageCount()
{
    QFETCH(qint64, total);
    QFETCH(qint64, pageSize);
    QFETCH(qint64, pages);
    QCOMPARE(ExternalAllOrdersPage::pageCount(total, pageSize), pages);
}

void ExternalAllOrdersTest::pager_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("answeredSize"); // -1: the size asked
    QTest::addColumn<int>("nextTaps");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("cards");

    // With shown false the text and the two button columns are never compared, so their values
    // here are only fillers.
    QTest::newRow("20 of 20: no pager") << qint64(20) << qint64(-1) << 0 << false << "" << false << false << 20;
    QTest::newRow("21: page 1 of 2") << qint64(21) << qint64(-1) << 0 << true << "1 / 2" << false << true << 20;
    QTest::newRow("21: page 2 of 2") << qint64(21) << qint64(-1) << 1 << true << "2 / 2" << true << false << 1;
    // The list is still cut at 20, so 20 cards show, and the pager must work out 2 pages although
    // the size answered is 0.
    QTest::newRow("answered size 0") << qint64(21) << qint64(0) << 0 << true << "1 / 2" << false << true << 20;
}

void ExternalAllOrdersTest::pager()
{
    QFETCH(qint64, total);
    QFETCH(qint64, answeredSize);
    QFETCH(int, nextTaps);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    QFETCH(int, cards);
    // Registered before the page opens, since opening it already sends the first read.
    server.onHandler("GET", kAllApi, pagedServer(total, answeredSize));
    ExternalAllOrdersPage* page = openPage();
    QVERIFY(page);
    for (int i = 0; i < nextTaps; ++i) {
        QTest::mouseClick(page->nextButton(), Qt::LeftButton);
        // Each tap waits for its page to load, so that the next tap, and the checks after the
        // loop, meet the pager of the new page.
        QVERIFY(settled(page));
    }
    QCOMPARE(page->cardList()->cards().size(), cards);
    QCOMPARE(page->pager()->isVisibleTo(page), shown);
    if (shown) {
        QCOMPARE(page->pageText()->text(), text);
        QCOMPARE(page->previousButton()->isEnabled(), previous);
        QCOMPARE(page->nextButton()->isEnabled(), next);
        QCOMPARE(page->nextButton()->accessibleName(), QStringLiteral("下一页"));
    }
    // The opening read is page 1 and each tap adds one, so one tap must have sent page 2.
    QCOMPARE(lastSent().page, QString::number(nextTaps + 1));
    // The size asked for stays 20, also in the row where the server answers 0.
    QCOMPARE(server.requests("GET", kAllApi).last().queryValue(QStringLiteral("pageSize")), QStringLiteral("20"));
}

void ExternalAllOrdersTest::aChipOnPage3ReadsPage1()
{
    // 61 orders make four pages (20, 20, 20 and 1), so page 3 can be reached with two taps.
    server.onHandler("GET", kAllApi, pagedServer(61));
    ExternalAllOrdersPage* page = openPage();
    QVERIFY(page);
    QStringList labels;
    for (const StatusChip& c : page->chips()->chips())
        labels << c.label;
    QCOMPARE(labels, (QStringList{"全部", "待接单", "待审批", "已通过", "维修中", "待验收", "已完成", "已驳回"}));
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(page->nextButton(), Qt::LeftButton);
        QVERIFY(settled(page));
    }
    // Makes sure the page really is on 3 first; otherwise the reset to page 1 below would prove
    // nothing.
    QCOMPARE(page->key().page, qint64(3));
    QTest::mouseClick(page->chips()->chip(QStringLiteral("待审批")), Qt::LeftButton);
    QVERIFY(settled(page));
    const Sent sent = lastSent();
    QCOMPARE(sent.status, std::optional<QString>(QStringLiteral("pending_approval")));
    QCOMPARE(sent.page, QStringLiteral("1"));
    // With nothing searched the keyword must be missing from the query, not sent empty.
    QVERIFY(!sent.keyword);
}

void ExternalAllOrdersTest::keywordAsTyped()
{
    server.onHandler("GET", kAllApi, pagedServer(45));
    ExternalAllOrdersPage* page = openPage();
    QVERIFY(page);
    // Moving to page 2 first is what gives the later checks for page 1 their meaning.
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    QVERIFY(settled(page));
    // Typing alone reads nothing.
    QTest::keyClicks(page->searchField(), QStringLiteral("   "));
    settle();
    // Two reads so far: the opening one and page 2.
    QCOMPARE(server.count("GET", kAllApi), 2);
    // Enter: the blanks as typed, from page 1.
    QTest::keyClick(page->searchField(), Qt::Key_Return);
    QVERIFY(settled(page));
    QCOMPARE(server.count("GET", kAllApi), 3);
    // Three blanks count as a keyword and are sent untrimmed.
    QCOMPARE(lastSent().keyword, std::optional<QString>(QStringLiteral("   ")));
    QCOMPARE(lastSent().page, QStringLiteral("1"));
    // The search button does the same with the field's text.
    page->searchField()->setText(QStringLiteral("日立 "));
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    QVERIFY(settled(page));
    QCOMPARE(lastSent().keyword, std::optional<QString>(QStringLiteral("日立 ")));
    QCOMPARE(page->searchButton()->accessibleName(), QStringLiteral("搜索"));
    // A cleared field and Enter: no keyword (全部 page 1 again, read before).
    page->searchField()->clear();
    QTest::keyClick(page->searchField(), Qt::Key_Return);
    QVERIFY(settled(page));
    QVERIFY(!page->key().keyword);
    QCOMPARE(page->key().page, qint64(1));
    // The four reads are the opening, page 2, the blanks and "日立 ". The cleared search has the
    // same key as the opening read and adds no request.
    QCOMPARE(server.count("GET", kAllApi), 4);
}

void ExternalAllOrdersTest::pageBeyondTheLast()
{
    // Orders were removed while the user paged: page 2 of what was 21 holds none now.
    server.onHandler("GET", kAllApi, pagedServer(21));
    ExternalAllOrdersPage* page = openPage();
    QVERIFY(page);
    // Swapped only after page 1 was read with a total of 21, so the next button is still enabled.
    // Page 2 then starts at i = 20 of 20 orders and comes back empty.
    server.onHandler("GET", kAllApi, pagedServer(20));
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    QVERIFY(settled(page));
    QCOMPARE(page->cardList()->currentWidget(), page->cardList()->emptyView());
    QCOMPARE(page->cardList()->emptyView()->text(), QStringLiteral("暂无外修工单"));
    // A total of 20 makes a single page, so the pager is hidden and cannot lead back.
    QVERIFY(!page->pager()->isVisibleTo(page));
    // A chip brings the user back to page 1.
    QTest::mouseClick(page->chips()->chip(QStringLiteral("维修中")), Qt::LeftButton);
    QVERIFY(settled(page));
    QCOMPARE(lastSent().page, QStringLiteral("1"));
    // The handler ignores the status, so page 1 under the new chip holds all 20 orders.
    QCOMPARE(page->cardList()->cards().size(), 20);
}

void ExternalAllOrdersTest::aKeyReadBeforeShowsAtOnce()
{
    server.onHandler("GET", kAllApi, pagedServer(30));
    ExternalAllOrdersPage* page = openPage();
    QVERIFY(page);
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    QVERIFY(settled(page));
    QCOMPARE(page->cardList()->cards().size(), 10);
    QTest::mouseClick(page->previousButton(), Qt::LeftButton);
    // No wait, no new read.
    QCOMPARE(page->view()->state(), AsyncView::State::Data);
    // Checked straight after the click with no wait between, so the 20 cards must come from what
    // was already read.
    QCOMPARE(page->cardList()->cards().size(), 20);
    QCOMPARE(page->pageText()->text(), QStringLiteral("1 / 2"));
    settle();
    QCOMPARE(server.count("GET", kAllApi), 2);
    // Until an order event refreshes every page read.
    store->invalidate(externalAllOrdersProvider);
    // The count stood at 2, so the third request can only come from the invalidation.
    QVERIFY(waitUntil([&] { return server.count("GET", kAllApi) == 3; }));
}

void ExternalAllOrdersTest::cardAndFailure()
{
    // The answers are used up in order: the opening read gets the refusal, the read after the chip
    // tap gets the order.
    server.onSequence(
        "GET", kAllApi,
        {FakeResponse::json(refusal(500, "服务器繁忙")),
         FakeResponse::json(QByteArray::fromStdString(
             Json{{"code", 200},
                  {"data",
                   {{"list",
                     Json::array({order(9, "completed",
                                        {{"is_urgent", 1}, {"quote_amount", 3200}, {"repair_shop_name", "演示修理厂一"},
                                         {"dept_name", "选矿车间"}, {"user_name", "李工"}})})},
                    {"total", 1}}}}
                 .dump()))});
    ExternalAllOrdersPage* page = openPage();
    QVERIFY(page);
    QCOMPARE(page->view()->state(), AsyncView::State::Error);
    QCOMPARE(page->view()->errorText(), QStringLiteral("服务器繁忙"));
    // The chips stay usable and read another key.
    QTest::mouseClick(page->chips()->chip(QStringLiteral("待验收")), Qt::LeftButton);
    QVERIFY(settled(page));
    QCOMPARE(page->view()->state(), AsyncView::State::Data);
    // This answer carries a total of 1 and no pageSize, and that must not bring up a pager.
    QVERIFY(!page->pager()->isVisibleTo(page));
    auto* card = qobject_cast<ExternalOrderCard*>(page->cardList()->cards().first());
    QVERIFY(card);
    QVERIFY(card->findChild<QWidget*>(QStringLiteral("urgentTag")));
    // The code "completed" is shown as 待验收, since the work still waits for the user's acceptance.
    QCOMPARE(card->findChild<StatusBadge*>()->label(), QStringLiteral("待验收"));
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("quoteAmount"))->text(), QStringLiteral("¥3,200.00"));
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("shopName"))->text(), QStringLiteral("演示修理厂一"));
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("whoLine"))->text(), QStringLiteral("选矿车间  李工"));
    QTest::mouseClick(card, Qt::LeftButton);
    // The 9 is the id of the served order, so the tap must open the card's own order.
    QTRY_COMPARE(router->location(), QStringLiteral("/external-repair/detail/9"));
}

VARDELO_TEST_MAIN(ExternalAllOrdersTest)
#include "external_all_orders_test.moc"
