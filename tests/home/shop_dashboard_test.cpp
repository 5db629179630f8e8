// The repair shop's dashboard on the home page, against the fake server's two lists: the
// merge, the band and progress counts, the chips, the table and its row actions, the accept
// flow and the realtime refresh.
#include "widgets/ui/overlay_host.h"
#include "home/home_helpers.h"
#include "pages/home/shop_dashboard.h"
#include "providers/realtime_provider.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "support/snacks.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

using namespace hometest;

namespace {

// Both paths serve to script answers and to look up or count the requests made. Answers for one
// chip are registered on the shop path with an extra match on the "status" query.
const QString kShopPath = QStringLiteral("/api/repair/shop-orders");
const QString kPendingPath = QStringLiteral("/api/repair/pending-accept");

// Filled by position, as in {7, status, false, QString()}, so a new field belongs at the end or
// every list below shifts.
struct ShopOrderSpec {
    qint64 id;
    QString status;
    bool urgent = false;
    QString driver = QStringLiteral("王师傅"); // empty: no driver's name
};

// Derives the texts from the id, so a test can find an order by number: id 7 gives "WX7", "蒙K7"
// and "发动机异响7". Nothing is escaped, so a status or driver holding a quote or backslash would break
// the JSON. The urgent flag is written as the number 1 or 0.
QByteArray shopOrderJson(const ShopOrderSpec& o)
{
    QByteArray j = "{\"id\":" + QByteArray::number(o.id) + ",\"order_no\":\"WX" + QByteArray::number(o.id)
                   + "\",\"status\":\"" + o.status.toUtf8() + "\",\"is_urgent\":" + (o.urgent ? "1" : "0")
                   + ",\"plate_number\":\"蒙K" + QByteArray::number(o.id) + "\",\"fault_description\":\"发动机异响"
                   + QByteArray::number(o.id) + "\"";
    // An empty driver leaves the key out altogether instead of sending an empty string.
    if (!o.driver.isEmpty())
        j += ",\"driver_name\":\"" + o.driver.toUtf8() + "\"";
    return j + "}";
}

// Wraps the orders in the code/data envelope that both lists use. No orders gives "data":[], a
// successful but empty answer.
QByteArray shopListAnswer(const QList<ShopOrderSpec>& orders)
{
    QByteArrayList items;
    for (const ShopOrderSpec& o : orders)
        items << shopOrderJson(o);
    return "{\"code\":200,\"data\":[" + items.join(',') + "]}";
}

// Ids run upwards from firstId: n = 3 and firstId = 200 give 200, 201, 202. Callers start at 100,
// 200 and 300 so that lists overlap only where a test wants it. With n = 0 the list is empty.
QList<ShopOrderSpec> manyShopOrders(int n, const QString& status, qint64 firstId)
{
    QList<ShopOrderSpec> out;
    for (int i = 0; i < n; ++i)
        out << ShopOrderSpec{firstId + i, status};
    return out;
}

// Keeps the order of the list, so a comparison of ids checks the sorting as well as the content.
QList<qint64> idsOf(const QList<RepairOrder>& orders)
{
    QList<qint64> ids;
    for (const RepairOrder& o : orders)
        ids << o.id;
    return ids;
}

// Sets just the id and the status, the two fields mergeRule() compares; the others keep their
// defaults.
RepairOrder plainOrder(qint64 id, const QString& status)
{
    RepairOrder o;
    o.id = id;
    o.status = status;
    return o;
}

// A shop signed in on the home page, the two lists scripted.
struct ShopWorld : World {
    // Texts of the snack bars in the order they were shown. snackOptions runs parallel to it:
    // entry i of both belongs to the same snack.
    QStringList snacks;
    QList<SnackBarOptions> snackOptions;

    ShopWorld(const QByteArray& shop, const QByteArray& pending)
    {
        // Both answers are registered before start() signs in, so the first loads already find
        // them. A test may register another answer for the same path later to change what the next
        // load gets.
        server.on("GET", kShopPath, FakeResponse::json(shop));
        server.on("GET", kPendingPath, FakeResponse::json(pending));
        SnackBarQueue* queue = OverlayHost::of(root.get())->snackBars();
        QObject::connect(queue, &SnackBarQueue::shown, queue, [this, queue](const QString& text) {
            snacks << text;
            // The options are read from the queue's current snack at the moment it is shown.
            // Without a current one, defaults are stored, which keeps both lists the same length.
            snackOptions << (queue->current() ? queue->current()->options() : SnackBarOptions());
        });
    }
    // A derived destructor runs before the base's members go, so requests still under way end
    // while the app they belong to is alive.
    ~ShopWorld() { testsupport::finishRequests(*app); }

    // False when the sign-in fails or the lists don't settle in time. Tests wrap it in QVERIFY,
    // because the helpers below use dash() without a null check.
    bool start()
    {
        if (!signInAs(QStringLiteral("repair_shop")))
            return false;
        return settled();
    }
    // Looked up on each call because a refresh replaces the dashboard: a pointer kept across one
    // would dangle. Null while there is no home page or when it shows another dashboard.
    ShopDashboard* dash() const { return home() ? qobject_cast<ShopDashboard*>(home()->dashboard()) : nullptr; }
    // Both lists answered and the dashboard shows them.
    bool settled()
    {
        // A failed list counts as answered too: the wait is for loading to end, not for success.
        // That lets start() succeed in the tests where one or both lists fail.
        const bool ok = waitUntil([&] {
            ShopDashboard* d = dash();
            if (!d || !store)
                return false;
            // The filter "all" stands for the list without a status, which has its own key. The
            // shop list has to be read under the key the dashboard uses now, or the wait would
            // watch a list that isn't shown.
            const StatusFilter key = d->filter() == u"all" ? StatusFilter() : StatusFilter(d->filter());
            const auto& shop = store->read(shopOrdersProvider(key));
            const auto& pending = store->read(pendingAcceptProvider);
            // The spinner is searched without regard to visibility, so the wait goes on until a
            // replaced one is really deleted.
            return !shop.isFetching() && !shop.isLoading() && !pending.isFetching() && !pending.isLoading()
                && !d->findChild<QWidget*>(QStringLiteral("shopTableBusy"));
        });
        // The watchers hear of the last answer at the end of this turn.
        QCoreApplication::processEvents();
        return ok;
    }
    // Finds the cell by its accessible name and returns the number as shown. An unknown label
    // gives "?", which fails the comparison with a readable value instead of crashing.
    QString stat(const QString& label) const
    {
        for (QWidget* cell : dash()->findChildren<QWidget*>(QStringLiteral("shopStatCell")))
            if (cell->accessibleName() == label)
                return cell->findChild<QLabel*>(QStringLiteral("shopStatValue"))->text();
        return QStringLiteral("?");
    }
    // Visibility is asked relative to the dashboard, so rows of a replaced table that still await
    // deletion are left out, whether or not the window itself is on screen.
    QList<QWidget*> rows() const
    {
        QList<QWidget*> out;
        for (QWidget* row : dash()->findChildren<QWidget*>(QStringLiteral("shopOrderRow")))
            if (row->isVisibleTo(dash()))
                out << row;
        return out;
    }
    // Reads the "orderId" property of each visible row. A row without it would show up as 0. Tests
    // compare the result as a sequence, so it also pins the order of the rows.
    QList<qint64> rowIds() const
    {
        QList<qint64> ids;
        for (QWidget* row : rows())
            ids << row->property("orderId").toLongLong();
        return ids;
    }
    // Null when no visible column has the label. progressSection() uses that to check that the
    // columns are gone when nothing is in progress.
    QAbstractButton* progressColumn(const QString& label) const
    {
        for (auto* b : dash()->findChildren<QAbstractButton*>(QStringLiteral("shopProgressColumn")))
            if (b->accessibleName() == label && b->isVisibleTo(dash()))
                return b;
        return nullptr;
    }
    // Each name joins count and label, such as "2 待维修". Statuses without orders have no segment,
    // so the list may be shorter than the row of columns.
    QStringList segments() const
    {
        QStringList out;
        for (auto* b : dash()->findChildren<QAbstractButton*>(QStringLiteral("shopProgressSegment")))
            if (b->isVisibleTo(dash()))
                out << b->accessibleName();
        return out;
    }
    // The order number is matched as a part of the description, so "WX7" would also find a button
    // of "WX70". Ids within one test must not be the start of one another.
    QPushButton* rowButton(const QString& label, const QString& orderNo) const
    {
        for (auto* b : dash()->findChildren<QPushButton*>(QStringLiteral("shopRowButton")))
            if (b->accessibleName() == label && b->accessibleDescription().contains(orderNo) && b->isVisibleTo(dash()))
                return b;
        return nullptr;
    }
    // Compares the whole description, "工单 WX7" for order 7, and returns the labels in sequence, so
    // both the set and the order of a row's buttons are checked.
    QStringList rowButtons(const QString& orderNo) const
    {
        QStringList out;
        for (auto* b : dash()->findChildren<QPushButton*>(QStringLiteral("shopRowButton")))
            if (b->accessibleDescription() == QStringLiteral("工单 ") + orderNo && b->isVisibleTo(dash()))
                out << b->accessibleName();
        return out;
    }
    bool shows(const char* objectName) const
    {
        // Replaced sections linger hidden until deleted.
        for (QWidget* w : dash()->findChildren<QWidget*>(QString::fromLatin1(objectName)))
            if (w->isVisibleTo(dash()))
                return true;
        return false;
    }
    // Searched from the root, not from the dashboard, and limited to visible dialogs: one that was
    // just closed but not yet deleted must not be taken for the next one.
    ConfirmDialog* confirm() const
    {
        for (ConfirmDialog* d : root->findChildren<ConfirmDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
};

} // namespace

class ShopDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mergeRule_data();
    void mergeRule();
    void countsRowsAndLinkOfTheMergedList_data();
    void countsRowsAndLinkOfTheMergedList();
    void statusPillAndButtons_data();
    void statusPillAndButtons();
    void chipsAskTheServerAndCountTheFilteredList_data();
    void chipsAskTheServerAndCountTheFilteredList();
    void progressSection();
    void failuresAndLoading();
    void narrowWindowScrollsFixedColumns_data();
    void narrowWindowScrollsFixedColumns();
    void accept_data();
    void accept();
    void acceptAnswerIsToldAfterARefreshReplacedTheDashboard();
    void realtimeEventBringsNewPendingOrder();
    void refreshReloadsBothListsAndResetsTheFilter();
    void snapshots();
};

void ShopDashboardTest::mergeRule_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<qint64>>("expected");
    // Shop: 1 (repairing), 2 (pending_accept); pending: 3, 2 (pending_accept), 4.
    QTest::newRow("all") << "all" << QList<qint64>{3, 4, 1, 2};
    // With these two filters the orders found only in the pending list come first, in their own
    // order: 3 and 4. Order 2 is in both lists, so it is dropped from the pending part and stays
    // in the shop's place, giving 3, 4, 1, 2.
    QTest::newRow("pending_accept") << "pending_accept" << QList<qint64>{3, 4, 1, 2};
    // With another filter the pending list is ignored and the shop's list comes back as it is.
    QTest::newRow("repairing") << "repairing" << QList<qint64>{1, 2};
    QTest::newRow("approved") << "approved" << QList<qint64>{1, 2};
}

void ShopDashboardTest::mergeRule()
{
    QFETCH(QString, filter);
    QFETCH(QList<qint64>, expected);
    // Order 2 has a different status in each list, which is how the check below tells whose copy
    // survived the merge.
    const QList<RepairOrder> shop{plainOrder(1, "repairing"), plainOrder(2, "quoted_by_shop")};
    const QList<RepairOrder> pending{plainOrder(3, "pending_accept"), plainOrder(2, "pending_accept"),
                                     plainOrder(4, "pending_accept")};
    const QList<RepairOrder> merged = ShopDashboard::mergeIfNeeded(shop, pending, filter);
    QCOMPARE(idsOf(merged), expected);
    // An order in both lists is listed as the shop's list has it.
    for (const RepairOrder& o : merged)
        if (o.id == 2)
            QCOMPARE(o.status, QStringLiteral("quoted_by_shop"));
    // Two empty lists give an empty result under every filter tried.
    QVERIFY(ShopDashboard::mergeIfNeeded({}, {}, filter).isEmpty());
}

void ShopDashboardTest::countsRowsAndLinkOfTheMergedList_data()
{
    // The number in a row's name is the size of the merged list. At most 5 rows are shown, and the
    // link appears only above 10, so 10 and 11 stand on both sides of that limit.
    QTest::addColumn<int>("shopOrders");
    QTest::addColumn<int>("pendingOrders");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("link");
    QTest::newRow("none") << 0 << 0 << 0 << false;
    QTest::newRow("5") << 3 << 2 << 5 << false;
    QTest::newRow("6") << 4 << 2 << 5 << false;
    QTest::newRow("10") << 5 << 5 << 5 << false;
    QTest::newRow("11") << 6 << 5 << 5 << true;
    QTest::newRow("only pending, 11") << 0 << 11 << 5 << true;
}

void ShopDashboardTest::countsRowsAndLinkOfTheMergedList()
{
    QFETCH(int, shopOrders);
    QFETCH(int, pendingOrders);
    QFETCH(int, rows);
    QFETCH(bool, link);
    // The shop's list also holds the first pending order: it is counted once.
    QList<ShopOrderSpec> shop = manyShopOrders(shopOrders, QStringLiteral("pending_quote"), 100);
    QList<ShopOrderSpec> pending = manyShopOrders(pendingOrders, QStringLiteral("pending_accept"), 200);
    if (!pending.isEmpty()) {
        // The copy goes to the end of the shop's list, and shopOrders grows with it so that it
        // still equals the length of that list.
        shop << pending.first();
        ++shopOrders;
    }
    ShopWorld w(shopListAnswer(shop), shopListAnswer(pending));
    QVERIFY(w.start());
    // The shared order is in both counts, so one is taken off. Row "11": the shop has 6 + 1 = 7,
    // pending has 5, and 7 + 5 - 1 = 11.
    const int merged = shopOrders + pendingOrders - (pendingOrders > 0 ? 1 : 0);
    QCOMPARE(w.stat("全部工单"), QString::number(merged));
    QCOMPARE(w.stat("待接单"), QString::number(pendingOrders));
    // The shared order is pending_accept, so it is taken off again to leave the pending_quote
    // orders: 7 - 1 = 6 in row "11".
    QCOMPARE(w.stat("待报价"), QString::number(shopOrders - (pendingOrders > 0 ? 1 : 0)));
    QCOMPARE(w.rows().size(), merged == 0 ? 0 : std::min(rows, merged));
    QCOMPARE(w.shows("shopTableEmpty"), merged == 0);
    QCOMPARE(w.shows("shopTableHeader"), merged > 0);
    // Order 200 is the shared one and keeps its place in the shop's part, so the first row is 201,
    // the first order only the pending list has.
    if (pendingOrders > 1) // pending orders the shop lacks come first
        QCOMPARE(w.rowIds().first(), qint64(201));
    QCOMPARE(w.shows("shopViewAll"), link);
    if (link) {
        // The link leads to the full list of the shop's orders, which has its own page.
        QTest::mouseClick(w.dash()->findChild<QPushButton*>(QStringLiteral("shopViewAll")), Qt::LeftButton);
        QCOMPARE(w.router()->location(), QStringLiteral("/repair/shop-orders"));
    }
}

void ShopDashboardTest::statusPillAndButtons_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    // Held as an int in the table and turned back into a ColorRole for the check.
    QTest::addColumn<int>("color"); // ColorRole
    QTest::addColumn<QStringList>("buttons");
    // "接单" has no entry here because it opens a dialog instead of a page, which is why the routes
    // of pending_accept are empty.
    QTest::addColumn<QStringList>("routes"); // of the buttons after "详情"
    QTest::newRow("pending_dispatcher") << "pending_dispatcher" << repairStatusLabel("pending_dispatcher") << int(ColorRole::Text2) << QStringList{"详情"} << QStringList{};
    QTest::newRow("pending_dispatcher_review") << "pending_dispatcher_review" << repairStatusLabel("pending_dispatcher_review") << int(ColorRole::Text2) << QStringList{"详情"} << QStringList{};
    // Labels written out pin the text itself. Those taken from repairStatusLabel() only pin that
    // the pill agrees with that function.
    QTest::newRow("pending_accept") << "pending_accept" << "待接单" << int(ColorRole::Warning) << QStringList{"详情", "接单"} << QStringList{};
    QTest::newRow("pending_quote") << "pending_quote" << "待报价" << int(ColorRole::Warning) << QStringList{"详情", "报价"} << QStringList{"/repair/submit-quote/7"};
    QTest::newRow("pending_approval") << "pending_approval" << repairStatusLabel("pending_approval") << int(ColorRole::Warning) << QStringList{"详情"} << QStringList{};
    QTest::newRow("pending_dept_approval") << "pending_dept_approval" << repairStatusLabel("pending_dept_approval") << int(ColorRole::Text2) << QStringList{"详情"} << QStringList{};
    // "进度" and "完工" open the same page; only the query complete=1 tells them apart. In the same
    // way "重新报价" is the quote page with reQuote=1.
    QTest::newRow("approved") << "approved" << repairStatusLabel("approved") << int(ColorRole::Info) << QStringList{"详情", "进度", "完工"} << QStringList{"/repair/update-progress/7", "/repair/update-progress/7?complete=1"};
    QTest::newRow("repairing") << "repairing" << "维修中" << int(ColorRole::Info) << QStringList{"详情", "进度", "完工"} << QStringList{"/repair/update-progress/7", "/repair/update-progress/7?complete=1"};
    QTest::newRow("rejected") << "rejected" << repairStatusLabel("rejected") << int(ColorRole::Danger) << QStringList{"详情", "重新报价"} << QStringList{"/repair/submit-quote/7?reQuote=1"};
    // No acceptance notice: nothing would reach the driver.
    QTest::newRow("completed") << "completed" << repairStatusLabel("completed") << int(ColorRole::Success) << QStringList{"详情"} << QStringList{};
    QTest::newRow("accepted") << "accepted" << repairStatusLabel("accepted") << int(ColorRole::Success) << QStringList{"详情"} << QStringList{};
    QTest::newRow("cancelled") << "cancelled" << repairStatusLabel("cancelled") << int(ColorRole::Danger) << QStringList{"详情"} << QStringList{};
    // A status without a label of its own is shown as it came, in the neutral colour and with
    // nothing but "详情".
    QTest::newRow("unknown") << "on_hold" << "on_hold" << int(ColorRole::Text2) << QStringList{"详情"} << QStringList{};
}

void ShopDashboardTest::statusPillAndButtons()
{
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(int, color);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, routes);
    // Id 7 is the one the expected routes end in. The driver is left empty to cover the missing
    // name in the same run.
    ShopWorld w(shopListAnswer({{7, status, false, QString()}}), shopListAnswer({}));
    QVERIFY(w.start());
    QCOMPARE(w.rows().size(), 1);
    auto* pill = w.rows().first()->findChild<Pill*>(QStringLiteral("shopStatusPill"));
    QCOMPARE(pill->text(), label);
    QVERIFY(pill->color().isRole(ColorRole(color)));
    QCOMPARE(w.rowButtons("WX7"), buttons);
    // Without a driver's name the cell reads "-"; the description is one elided line.
    QCOMPARE(w.rows().first()->findChild<ElidedLabel*>(QStringLiteral("shopDriverCell"))->accessibleName(), QStringLiteral("-"));
    QVERIFY(!w.rows().first()->findChild<Pill*>(QStringLiteral("shopUrgentTag")));

    QStringList expected{QStringLiteral("/repair/detail/7")};
    expected << routes;
    QStringList routed = buttons;
    // With the dialog button removed, buttons and routes match by index. For approved these are
    // "详情", "进度", "完工" against detail/7, update-progress/7 and update-progress/7?complete=1. The
    // size check guards the indexing in the loop.
    routed.removeAll(QStringLiteral("接单"));
    QCOMPARE(routed.size(), expected.size());
    for (int i = 0; i < routed.size(); ++i) {
        // The button is looked up again on every pass, and the loop waits to be back on the home
        // page before the next click, since each click leaves it.
        QTest::mouseClick(w.rowButton(routed[i], "WX7"), Qt::LeftButton);
        QCOMPARE(w.router()->location(), expected[i]);
        QVERIFY(w.router()->pop());
        QVERIFY(w.waitUntil([&] { return w.router()->location() == u"/home"; }));
    }
}

void ShopDashboardTest::chipsAskTheServerAndCountTheFilteredList_data()
{
    QTest::addColumn<int>("chip");
    QTest::addColumn<QString>("query"); // empty: no status query
    QTest::addColumn<bool>("merges");
    // The rows come from the dashboard's own chips, so a chip added there is tested without a
    // change here. The first chip has to stay "all", the one without a status query.
    for (int i = 0; i < ShopDashboard::filterChips().size(); ++i) {
        const auto& chip = ShopDashboard::filterChips()[i];
        QTest::newRow(qPrintable(chip.second)) << i << (i == 0 ? QString() : chip.second)
                                               << (chip.second == u"all" || chip.second == u"pending_accept");
    }
}

void ShopDashboardTest::chipsAskTheServerAndCountTheFilteredList()
{
    QFETCH(int, chip);
    QFETCH(QString, query);
    QFETCH(bool, merges);
    // The unfiltered list holds five orders; every filtered one answers two repairing orders.
    ShopWorld w(shopListAnswer(manyShopOrders(5, QStringLiteral("pending_quote"), 100)),
                shopListAnswer(manyShopOrders(3, QStringLiteral("pending_accept"), 200)));
    // These answers apply to requests with the matching status query; the request without one
    // still gets the five orders.
    for (const auto& c : ShopDashboard::filterChips())
        if (c.second != u"all")
            w.server.on("GET", kShopPath,
                        FakeResponse::json(shopListAnswer(manyShopOrders(2, QStringLiteral("repairing"), 300))),
                        FakeQueryMatch{{QStringLiteral("status"), c.second}});
    QVERIFY(w.start());
    QCOMPARE(w.dash()->chips()->currentIndex(), 0);
    // Forgets the requests made at start, so the count below covers only what the click caused.
    w.server.clearRequests();

    QTest::mouseClick(w.dash()->chips()->chip(chip), Qt::LeftButton);
    QVERIFY(w.settled());
    QCOMPARE(w.dash()->chips()->currentIndex(), chip);
    QVERIFY(w.dash()->chips()->chip(chip)->isChecked());
    // Chip 0 is already selected at the start, so no new request is demanded for it.
    if (chip != 0) {
        const QList<FakeRequest> asked = w.server.requests("GET", kShopPath);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().queryValue(QStringLiteral("status")), query);
    }
    // Worked through: "all" gives 5 + 3 = 8 orders and shows 5 rows, "pending_accept" gives 2 + 3
    // = 5, and the other chips stay at 2 because they don't merge the pending list.
    const int shopCount = chip == 0 ? 5 : 2;
    QCOMPARE(w.stat("全部工单"), QString::number(shopCount + (merges ? 3 : 0)));
    QCOMPARE(w.stat("待接单"), QStringLiteral("3")); // whatever the filter
    QCOMPARE(w.stat("维修中"), chip == 0 ? QStringLiteral("0") : QStringLiteral("2"));
    QCOMPARE(w.rows().size(), std::min(5, shopCount + (merges ? 3 : 0)));
    // The unfiltered list holds only orders waiting for a quote or for acceptance, and neither
    // kind belongs to the progress section.
    if (chip == 0)
        QVERIFY(w.shows("shopProgressNone"));
    else
        QCOMPARE(w.progressColumn("维修中")->accessibleDescription(), QStringLiteral("2"));
}

void ShopDashboardTest::progressSection()
{
    // Two approved, none repairing, one completed, one repairing that only the filtered list has.
    ShopWorld w(shopListAnswer({{1, "approved"}, {2, "approved"}, {3, "completed"}, {4, "pending_quote"}}),
                shopListAnswer({}));
    // The answer for "repairing" holds just a pending_quote order, which the progress section
    // doesn't count. Choosing that filter therefore empties the section.
    w.server.on("GET", kShopPath, FakeResponse::json(shopListAnswer({{9, "pending_quote"}})),
                FakeQueryMatch{{QStringLiteral("status"), QStringLiteral("repairing")}});
    w.server.on("GET", kShopPath, FakeResponse::json(shopListAnswer({{1, "approved"}, {2, "approved"}})),
                FakeQueryMatch{{QStringLiteral("status"), QStringLiteral("approved")}});
    QVERIFY(w.start());
    // Nothing is repairing, so the bar has no segment for it, while its column stays and reads 0.
    QCOMPARE(w.segments(), (QStringList{"2 待维修", "1 待验收"}));
    QCOMPARE(w.progressColumn("待维修")->accessibleDescription(), QStringLiteral("2"));
    QCOMPARE(w.progressColumn("维修中")->accessibleDescription(), QStringLiteral("0"));
    QCOMPARE(w.progressColumn("待验收")->accessibleDescription(), QStringLiteral("1"));
    // The band counts approved under "维修中", the progress section does not.
    QCOMPARE(w.stat("维修中"), QStringLiteral("2"));
    auto* bar = w.dash()->findChild<QWidget*>(QStringLiteral("shopProgressBar"));
    QCOMPARE(bar->height(), 24);
    auto segs = bar->findChildren<QAbstractButton*>();
    QCOMPARE(segs.size(), 2);
    // Two approved orders to one completed make the first segment twice as wide. Rounding to whole
    // pixels is allowed for: 200 and 101 differ by 2 and still pass.
    QVERIFY(qAbs(segs[0]->width() - 2 * segs[1]->width()) <= 2); // widths by count
    QVERIFY(!w.shows("shopProgressNone"));

    // A segment sets the filter; "approved" has no chip, so none is highlighted.
    QTest::mouseClick(segs[0], Qt::LeftButton);
    // The filter has its own list on the server, so the rows can be checked only after that list
    // has arrived.
    QVERIFY(w.settled());
    QCOMPARE(w.dash()->filter(), QStringLiteral("approved"));
    QCOMPARE(w.dash()->chips()->currentIndex(), -1);
    QCOMPARE(w.rowIds(), (QList<qint64>{1, 2}));

    // A column with 0 still sets its filter; there nothing is in progress.
    QTest::mouseClick(w.progressColumn("维修中"), Qt::LeftButton);
    QVERIFY(w.settled());
    QCOMPARE(w.dash()->filter(), QStringLiteral("repairing"));
    QCOMPARE(w.dash()->chips()->currentIndex(), 4);
    QVERIFY(w.shows("shopProgressNone"));
    QVERIFY(w.segments().isEmpty());
    // With nothing in progress the columns disappear along with the bar, leaving only the note.
    QVERIFY(!w.progressColumn("待维修"));
}

void ShopDashboardTest::failuresAndLoading()
{
    const QByteArray failed = R"({"code":500,"msg":"服务器内部错误"})";
    {
        // The shop's list failed, the pending list loaded.
        ShopWorld w(failed, shopListAnswer(manyShopOrders(2, QStringLiteral("pending_accept"), 200)));
        // The filtered list needs its own failing answer, because it is a separate request from
        // the unfiltered one.
        w.server.on("GET", kShopPath, FakeResponse::json(failed), FakeQueryMatch{{QStringLiteral("status"), QStringLiteral("repairing")}});
        QVERIFY(w.start());
        // One list that loaded is enough to fill the table, so the pending orders are shown alone.
        QCOMPARE(w.rowIds(), (QList<qint64>{200, 201}));
        QCOMPARE(w.stat("全部工单"), QStringLiteral("2"));
        QTest::mouseClick(w.dash()->chips()->chip(4), Qt::LeftButton);
        QVERIFY(w.settled());
        // This filter doesn't merge the pending list, so no row is left. The table counts as
        // empty, not as failed, because the pending list did load.
        QVERIFY(w.shows("shopTableEmpty"));
        QCOMPARE(w.stat("待接单"), QStringLiteral("2"));
        // The table never shows an error text.
        for (QLabel* l : w.dash()->findChildren<QLabel*>())
            QVERIFY(!l->text().contains(QStringLiteral("服务器内部错误")));
    }
    {
        // Both failed.
        ShopWorld w(failed, failed);
        QVERIFY(w.start());
        // Only when both lists fail does the table show its failed state. The counts then read 0,
        // since no earlier list exists to fall back on.
        QVERIFY(w.shows("shopTableFailed"));
        QCOMPARE(w.stat("全部工单"), QStringLiteral("0"));
        QVERIFY(w.shows("shopProgressNone"));
    }
    {
        // A reload keeps the lists in use, and so does a failed one; both reloading shows the
        // spinner.
        ShopWorld w(shopListAnswer({{1, "repairing"}}), shopListAnswer({{2, "pending_accept"}}));
        QVERIFY(w.start());
        QCOMPARE(w.rowIds(), (QList<qint64>{2, 1}));
        // The hanging answers are set before the reload, so both requests stay open and the
        // loading state can be looked at. settled() can't be used here, as it waits for exactly
        // these requests to end.
        w.server.on("GET", kShopPath, FakeResponse::hang());
        w.server.on("GET", kPendingPath, FakeResponse::hang());
        w.dash()->refreshOwn();
        QVERIFY(w.waitUntil([&] { return w.shows("shopTableBusy"); }));
        QCOMPARE(w.stat("全部工单"), QStringLiteral("2"));
        QCOMPARE(w.progressColumn("维修中")->accessibleDescription(), QStringLiteral("1"));
        testsupport::finishRequests(*w.app, 100); // the hanging reloads are cut: both fail
        // The table gives way to the failed state while the counts keep the last lists that
        // loaded: 2 orders, 1 of them in repair.
        QVERIFY(w.waitUntil([&] { return w.shows("shopTableFailed"); }));
        QCOMPARE(w.stat("全部工单"), QStringLiteral("2"));
        QCOMPARE(w.stat("维修中"), QStringLiteral("1"));
    }
}

void ShopDashboardTest::narrowWindowScrollsFixedColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    // The layout changes between these two widths: 599 is still compact, 600 is not.
    QTest::newRow("599") << 599 << true;
    QTest::newRow("600") << 600 << false;
}

void ShopDashboardTest::narrowWindowScrollsFixedColumns()
{
    QFETCH(int, width);
    QFETCH(bool, compact);
    ShopWorld w(shopListAnswer({{1, "repairing", true}, {2, "pending_quote"}}), shopListAnswer({}));
    QVERIFY(w.start());
    w.root->resize(width, 640);
    // The new layout and the sizes of its rows come some time after the resize, so both are
    // awaited. Widths measured earlier would be those of the old layout.
    QVERIFY(w.waitUntil([&] { return w.dash()->isCompactTable() == compact; }));
    QVERIFY(w.waitUntil([&] { return w.rows().size() == 2 && w.rows().first()->width() > 0; }));
    auto* header = w.dash()->findChild<QWidget*>(QStringLiteral("shopTableHeader"));
    QList<int> widths;
    for (QLabel* l : header->findChildren<QLabel*>())
        widths << l->width();
    auto* scroll = w.dash()->findChild<QScrollArea*>(QStringLiteral("shopTableScroll"));
    if (compact) {
        // In the compact layout the six columns have fixed widths, 514 pixels together, and scroll
        // sideways when the window is narrower.
        QCOMPARE(widths, (QList<int>{100, 56, 64, 130, 64, 100}));
        QVERIFY(scroll && scroll->isVisibleTo(w.dash()));
        // Header and rows share the scrolled area.
        QVERIFY(scroll->widget()->isAncestorOf(header) && scroll->widget()->isAncestorOf(w.rows().first()));
    } else {
        // The scroll area must be gone, not merely hidden, since findChild() would find a hidden
        // one as well.
        QVERIFY(!scroll);
        // The shares 3, 2, 2, 3, 2, 3 add up to 15. A header of 560 pixels gives a unit of 37, so
        // a column of 3 shares is expected near 111 while its exact part is 112. The tolerance of
        // 3 pixels absorbs this rounding.
        const int unit = header->width() / 15;
        const QList<int> shares{3, 2, 2, 3, 2, 3};
        for (int i = 0; i < 6; ++i)
            QVERIFY2(qAbs(widths[i] - shares[i] * unit) <= 3, qPrintable(QString::number(i)));
    }
    // The urgent order's number carries the "急" tag.
    auto* tag = w.rows().first()->findChild<Pill*>(QStringLiteral("shopUrgentTag"));
    QVERIFY(tag && tag->text() == u"急" && tag->color().isRole(ColorRole::Danger));
}

void ShopDashboardTest::accept_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("snack"); // empty: none
    QTest::addColumn<bool>("success");
    // Success is decided by the code in the answer: the refusals also come with status 200. A
    // refusal shows the server's msg if there is one and "接单失败" if not.
    QTest::newRow("accepted") << true << QByteArray(R"({"code":200,"msg":"ok"})") << 200 << "接单成功" << true;
    QTest::newRow("refused with msg") << true << QByteArray(R"({"code":400,"msg":"工单已被其他修理厂接单"})") << 200
                                      << "工单已被其他修理厂接单" << false;
    QTest::newRow("refused without msg") << true << QByteArray(R"({"code":400})") << 200 << "接单失败" << false;
    QTest::newRow("cancelled") << false << QByteArray(R"({"code":200})") << 200 << "" << false;
}

void ShopDashboardTest::accept()
{
    QFETCH(bool, confirm);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, snack);
    QFETCH(bool, success);
    ShopWorld w(shopListAnswer({}), shopListAnswer({{31, "pending_accept"}}));
    const QString acceptPath = QStringLiteral("/api/repair/accept-order/31");
    w.server.on("POST", acceptPath, FakeResponse::json(answer, status));
    QVERIFY(w.start());
    // Counts from before the accept, compared later to show that it causes no reload.
    const int shopLoads = w.server.count("GET", kShopPath);
    const int pendingLoads = w.server.count("GET", kPendingPath);

    QTest::mouseClick(w.rowButton(QStringLiteral("接单"), QStringLiteral("WX31")), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.confirm() != nullptr; }));
    ConfirmDialog* dialog = w.confirm();
    QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("接单"));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("取消"));
    // Title and question are compared as whole texts: the title is also the beginning of the
    // question, so a search for a part would find both in one label.
    bool titled = false;
    bool asked = false;
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
        titled = titled || l->text() == u"确认接单";
        asked = asked || l->text() == u"确认接单吗？";
    }
    QVERIFY(titled && asked);
    QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
    if (!confirm) {
        QVERIFY(w.waitUntil([&] { return w.confirm() == nullptr; }));
        // Lets requests that may still be on their way finish first, so that a post sent in spite
        // of the cancel would be counted.
        testsupport::finishRequests(*w.app);
        QCOMPARE(w.server.count("POST", acceptPath), 0);
        QVERIFY(w.snacks.isEmpty());
        return;
    }
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    // Exactly one snack is expected, so a doubled message fails as well.
    QCOMPARE(w.snacks, QStringList{snack});
    QVERIFY(w.snackOptions.first().background->isRole(success ? ColorRole::Success : ColorRole::Danger));
    QCOMPARE(w.snackOptions.first().durationMs, 4000);
    const QList<FakeRequest> posts = w.server.requests("POST", acceptPath);
    QCOMPARE(posts.size(), 1);
    // The accept carries no data besides the id in the path; an absent body, {} and null are all
    // taken as that.
    QVERIFY(posts.first().body.isEmpty() || posts.first().body == "{}" || posts.first().body == "null");
    // Nothing is reloaded by the accept itself; the row keeps its button, and a second accept
    // asks the server again.
    testsupport::finishRequests(*w.app);
    QCOMPARE(w.server.count("GET", kShopPath), shopLoads);
    QCOMPARE(w.server.count("GET", kPendingPath), pendingLoads);
    QTest::mouseClick(w.rowButton(QStringLiteral("接单"), QStringLiteral("WX31")), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.confirm() != nullptr; }));
    QTest::mouseClick(w.confirm()->confirmButton(), Qt::LeftButton);
    // The first snack may still be on display with the second waiting behind it. Each pass asks
    // for the queued one at once, and it has to be asked repeatedly because the second answer
    // arrives only after the click.
    QVERIFY(w.waitUntil([&] {
        testsupport::showQueuedSnackNow(w.root.get());
        return w.snacks.size() == 2;
    }));
    QCOMPARE(w.server.count("POST", acceptPath), 2);
}

void ShopDashboardTest::acceptAnswerIsToldAfterARefreshReplacedTheDashboard()
{
    ShopWorld w(shopListAnswer({}), shopListAnswer({{31, "pending_accept"}}));
    const QString acceptPath = QStringLiteral("/api/repair/accept-order/31");
    // Holds back the answer to the accept until open() is called, which gives the test time to
    // replace the dashboard in between.
    const auto answer = FakeGate::create();
    w.server.on("POST", acceptPath, FakeResponse::json(R"({"code":200})").heldBy(answer));
    QVERIFY(w.start());
    QTest::mouseClick(w.rowButton(QStringLiteral("接单"), QStringLiteral("WX31")), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.confirm() != nullptr; }));
    QTest::mouseClick(w.confirm()->confirmButton(), Qt::LeftButton);
    // The request must have reached the server before the refresh, otherwise the test wouldn't
    // cover an answer still outstanding.
    QVERIFY(w.waitUntil([&] { return w.server.count("POST", acceptPath) == 1; }));
    QPointer<ShopDashboard> before = w.dash();
    w.home()->refreshButton()->click();
    // QPointer turns null when its object is deleted, which proves that the dashboard that sent
    // the accept is gone before the answer is let through.
    QVERIFY(w.waitUntil([&] { return before.isNull(); }));
    answer->open();
    // The snack is heard through the queue of the root's overlay, which outlives the dashboard, so
    // the message can still appear.
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks, QStringList{QStringLiteral("接单成功")});
}

void ShopDashboardTest::realtimeEventBringsNewPendingOrder()
{
    ShopWorld w(shopListAnswer({{1, "repairing"}}), shopListAnswer({}));
    QVERIFY(w.start());
    // The channel the app's realtime bridge opens after sign-in.
    w.store->read(realtimeControllerProvider).syncAuth(true, w.store->read(authProvider).state().session);
    // The event is sent only to channels that are open, so the test waits for the connection
    // first.
    QVERIFY(w.server.waitForWebSockets(1));
    QCOMPARE(w.rowIds(), QList<qint64>{1});
    // The new answer has to be in place before the event, because the event only causes a reload
    // and the order's data comes from the list.
    w.server.on("GET", kPendingPath, FakeResponse::json(shopListAnswer({{55, "pending_accept"}})));
    w.server.sendText(QStringLiteral(R"({"event":"order_updated","data":{"orderId":55}})"));
    // Order 55 is only in the pending list and so goes ahead of the shop's order 1.
    QVERIFY(w.waitUntil([&] { return w.rowIds() == QList<qint64>{55, 1}; }));
    QVERIFY(w.rowButton(QStringLiteral("接单"), QStringLiteral("WX55")));
    QCOMPARE(w.stat("待接单"), QStringLiteral("1"));
}

void ShopDashboardTest::refreshReloadsBothListsAndResetsTheFilter()
{
    ShopWorld w(shopListAnswer({{1, "repairing"}}), shopListAnswer({}));
    QVERIFY(w.start());
    // Loads a second shop list beside the unfiltered one, so the refresh has two of them to fetch
    // again. No separate answer is scripted for it, so it gets the same order.
    QTest::mouseClick(w.dash()->chips()->chip(2), Qt::LeftButton);
    QVERIFY(w.settled());
    QCOMPARE(w.dash()->filter(), QStringLiteral("pending_quote"));
    const int all = w.server.count("GET", kShopPath);
    const int pending = w.server.count("GET", kPendingPath);
    QPointer<ShopDashboard> before = w.dash();
    QTest::keyClick(before.data(), Qt::Key_F5);
    // Waits for the old dashboard to go and a new one to stand in its place; settled() and the
    // checks after it then look at the new one.
    QVERIFY(w.waitUntil([&] { return before.isNull() && w.dash(); }));
    QVERIFY(w.settled());
    QCOMPARE(w.dash()->filter(), QStringLiteral("all"));
    QCOMPARE(w.dash()->chips()->currentIndex(), 0);
    // Both shop members (unfiltered and pending_quote) and the pending list were fetched again.
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", kShopPath) >= all + 2; }));
    QVERIFY(w.server.count("GET", kPendingPath) > pending);
}

// Saves one picture of each layout to look at. Nothing is compared with a stored image; the test
// fails only if a picture can't be saved or the layout doesn't switch.
void ShopDashboardTest::snapshots()
{
    // The orders are chosen to put much on one picture: several pill colours, the urgent tag, a
    // row without a driver, a merged pending order and all three progress groups. The six orders
    // also exceed the five rows shown.
    ShopWorld w(shopListAnswer({{1, "approved"}, {2, "repairing", true}, {3, "completed"}, {4, "pending_quote"},
                                {5, "rejected", false, QString()}}),
                shopListAnswer({{6, "pending_accept"}}));
    QVERIFY(w.start());
    QVERIFY(w.root->grab().save(testsupport::outputDir() + QStringLiteral("/home_shop_wide.png")));
    // 500 is below the limit of 600, so the table changes to its compact layout before the second
    // picture.
    w.root->resize(500, 800);
    QVERIFY(w.waitUntil([&] { return w.dash()->isCompactTable(); }));
    QVERIFY(w.root->grab().save(testsupport::outputDir() + QStringLiteral("/home_shop_narrow.png")));
}

VARDELO_TEST_MAIN(ShopDashboardTest)
#include "shop_dashboard_test.moc"
