/*
 * Checks that parked vehicles are grouped by shift and that the page shows those groups in order,
 * side by side or stacked, with its empty and error states. The grouping cases pass JSON straight
 * to the grouping function and need no server. The page cases build a fixture that registers a
 * canned answer, opens the page over a store and waits until the provider, the list area and the
 * requests are at rest. A case then swaps the answer for the same path and refreshes or retries,
 * and the count of reads tells a new read from data already held.
 */
#include "support/wait.h"
#include "support/test_main.h"

#include "pages/inspection/parking_overview_page.h"
#include "providers/inspection_provider.h"
#include "repair/repair_helpers.h"
#include "state/store.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"

#include <QLabel>
#include <QPushButton>

using namespace repairtest;

namespace {

const QString kParkingPath = QStringLiteral("/api/inspection/parking-overview");
// Successful but without rows, so the page has to show its empty text and not an error.
const QByteArray kNoParking = R"({"code":200,"data":[]})";
// Three shifts; the night crew first, a driver left empty, one without a shift at all.
const QByteArray kParked = R"({"code":200,"data":[
    {"vehicle_id":5,"plate_number":"蒙K5005","vehicle_type":"挖掘机","driver_name":"李师傅","inspection_date":"2026-03-08","parking_location":"北采场一号平台","shift":"夜班"},
    {"vehicle_id":1,"plate_number":"蒙K1001","vehicle_type":"矿用卡车","driver_name":"","inspection_date":"2026-03-08","parking_location":"一号停车场","shift":"重机一班"},
    {"vehicle_id":2,"plate_number":"蒙K2002","vehicle_type":"装载机","driver_name":"王师傅","inspection_date":"2026-03-07","parking_location":"二号停车场"},
    {"vehicle_id":3,"plate_number":"蒙K3003","vehicle_type":"随车吊","driver_name":"赵师傅","inspection_date":"2026-03-08","parking_location":"南排土场","shift":"重机一班"}
]})";

// A list of items read from the server's JSON, so a missing "shift" takes the record's default.
QList<ParkingOverviewItem> parkingItemsFrom(const QByteArray& json)
{
    QList<ParkingOverviewItem> items;
    for (const Json& j : jr::parse(json))
        items << ParkingOverviewItem::fromJson(j);
    return items;
}

// "shift:plate,plate" per group.
QStringList parkingGroupsText(const QList<ParkingGroup>& groups)
{
    QStringList out;
    for (const ParkingGroup& g : groups) {
        QStringList plates;
        for (const ParkingOverviewItem& item : g.items)
            plates << item.plateNumber;
        out << g.shift + QLatin1Char(':') + plates.join(QLatin1Char(','));
    }
    return out;
}

// The page over a store talking to the fake server.
struct ParkingPageFixture {
    FakeServer server;
    Env env{server.origin()};
    Store store{env.ctx.get()};
    std::unique_ptr<ParkingOverviewPage> page;

    explicit ParkingPageFixture(const QByteArray& firstAnswer)
    {
        // The answer has to be in place before the page opens, because opening it starts the first
        // read.
        server.on("GET", kParkingPath, FakeResponse::json(firstAnswer));
        registerInspectionFeature(store);
    }
    ~ParkingPageFixture()
    {
        // The page goes first, while the store it points to still exists. The requests are
        // finished next, with env and server still alive; the other members are then destroyed in
        // reverse order.
        page.reset();
        testsupport::finishRequests(*env.ctx);
    }

    bool open(int width)
    {
        PageContext ctx;
        ctx.store = &store;
        page = std::make_unique<ParkingOverviewPage>(ctx);
        // The width is set before show(), so the first layout is already made for it.
        page->resize(width, 700);
        page->show();
        return settled();
    }
    bool settled()
    {
        // The order matters: the provider must have neither a first load nor a refetch running,
        // then the list area must have left its loading state, then the remaining work settles.
        // The chain stops at the first wait that fails.
        return server.waitFor([this] {
            const auto& q = store.read(parkingOverviewProvider);
            return !q.isLoading() && !q.isFetching();
        }) && server.waitFor([this] { return page->listArea()->state() != AsyncView::State::Loading; })
               && testsupport::settle(server, *env.ctx);
    }
    int reads() const { return server.count("GET", kParkingPath); }
    QList<QWidget*> blocks() const
    {
        // The tests take the order in which findChildren returns the blocks as the order of the
        // groups.
        return page->findChildren<QWidget*>(QStringLiteral("parkingGroup"));
    }
    QStringList shifts() const
    {
        QStringList out;
        // Every block needs a label with this name, since the pointer is used without a null
        // check.
        for (QWidget* b : blocks())
            out << b->findChild<QLabel*>(QStringLiteral("parkingShift"))->text();
        return out;
    }
};

} // namespace

class ParkingOverviewPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void grouping_data();
    void grouping();
    void layoutFollowsWidth();
    void rowsAndHeaders();
    void emptyListCanBeRefreshed();
    void failureShowsMessageAndRetryReadsAgain();
};

void ParkingOverviewPageTest::grouping_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QStringList>("groups");
    // D's crew comes last in the input and still leads; the night shift comes first and still ends
    // up behind the ungrouped part.
    QTest::newRow("crews and ungrouped lead")
        << QByteArray(R"([{"plate_number":"A","shift":"夜班"},{"plate_number":"B","shift":"重机二班"},)"
                      R"({"plate_number":"C","shift":"未分组"},{"plate_number":"D","shift":"重机一班"}])")
        << QStringList{"重机一班:D", "重机二班:B", "未分组:C", "夜班:A"};
    // A names no shift and C names the ungrouped one outright. Both must meet in one group, in
    // list order: A, then C.
    QTest::newRow("no shift joins ungrouped")
        << QByteArray(R"([{"plate_number":"A"},{"plate_number":"B","shift":"夜班"},{"plate_number":"C","shift":"未分组"}])")
        << QStringList{"未分组:A,C", "夜班:B"};
    // Neither 白班 nor 夜班 gets a fixed place, so A puts the first ahead of B's. The crew of D and E
    // moves to the front although it occurs last.
    QTest::newRow("others by first occurrence, items in list order")
        << QByteArray(R"([{"plate_number":"A","shift":"白班"},{"plate_number":"B","shift":"夜班"},)"
                      R"({"plate_number":"C","shift":"白班"},{"plate_number":"D","shift":"重机二班"},)"
                      R"({"plate_number":"E","shift":"重机二班"}])")
        << QStringList{"重机二班:D,E", "白班:A,C", "夜班:B"};
    // No items give no groups at all, not an ungrouped one with nothing in it.
    QTest::newRow("empty list") << QByteArray("[]") << QStringList{};
}

void ParkingOverviewPageTest::grouping()
{
    QFETCH(QByteArray, items);
    QFETCH(QStringList, groups);
    // One list of strings carries the group order, the shift names and the row order, so a single
    // comparison covers all three.
    QCOMPARE(parkingGroupsText(groupParkingByShift(parkingItemsFrom(items))), groups);
}

void ParkingOverviewPageTest::layoutFollowsWidth()
{
    ParkingPageFixture f(kParked);
    QVERIFY(f.open(899));
    QCOMPARE(f.shifts(), (QStringList{"重机一班", "未分组", "夜班"}));

    // Each width in turn; only the first opening reads the list.
    for (const int width : {899, 900, 1280, 899}) {
        f.page->resize(width, 700);
        // The layout has to take in the new width before any geometry is read, or the rectangles
        // could still be those of the previous round.
        QCoreApplication::processEvents();
        // Looked up afresh for each width, so the check holds even if a change of layout builds
        // new blocks.
        const QList<QWidget*> blocks = f.blocks();
        QCOMPARE(blocks.size(), 3);
        // 899 is the last stacked width and 900 the first with columns. Ending on 899 again checks
        // the way back.
        const bool wide = width >= 900;
        QCOMPARE(f.page->sideBySide(), wide);
        for (int i = 1; i < blocks.size(); ++i) {
            const QRect prev = blocks[i - 1]->geometry();
            const QRect cur = blocks[i]->geometry();
            if (wide) {
                QCOMPARE(cur.top(), prev.top());
                QVERIFY2(cur.left() > prev.right(), qPrintable(QString::number(width)));
                // A width that does not divide evenly by three leaves a pixel over, so neighbours
                // may differ by one.
                QVERIFY(qAbs(cur.width() - prev.width()) <= 1); // equal shares
            } else {
                QCOMPARE(cur.left(), prev.left());
                QVERIFY2(cur.top() > prev.bottom(), qPrintable(QString::number(width)));
                QCOMPARE(cur.width(), prev.width());
            }
        }
    }
    QCOMPARE(f.reads(), 1);
}

void ParkingOverviewPageTest::rowsAndHeaders()
{
    ParkingPageFixture f(kParked);
    QVERIFY(f.open(1280));

    QStringList headers;
    for (QWidget* b : f.blocks())
        headers << b->findChild<QWidget*>(QStringLiteral("parkingGroupHeader"))->accessibleName();
    // Vehicles 1 and 3 share the first crew, vehicle 2 has no shift, and vehicle 5 is on nights:
    // 2, 1 and 1.
    QCOMPARE(headers, (QStringList{"重机一班 2 辆", "未分组 1 辆", "夜班 1 辆"}));

    // Rows in the server's order inside their group; no "晚检: " line for an empty driver.
    const QList<QWidget*> crew = f.blocks()[0]->findChildren<QWidget*>(QStringLiteral("parkingRow"));
    QCOMPARE(crew.size(), 2);
    QCOMPARE(crew[0]->accessibleName(), QString("蒙K1001 矿用卡车 一号停车场 2026-03-08"));
    QVERIFY(!crew[0]->findChild<QLabel*>(QStringLiteral("parkingDriver")));
    // The driver stands between the place and the date. In the row above, the missing driver
    // leaves no gap in the name.
    QCOMPARE(crew[1]->accessibleName(), QString("蒙K3003 随车吊 南排土场 晚检: 赵师傅 2026-03-08"));
    QCOMPARE(crew[1]->findChild<QLabel*>(QStringLiteral("parkingDriver"))->text(), QString("晚检: 赵师傅"));
    QCOMPARE(crew[1]->findChild<QLabel*>(QStringLiteral("parkingDate"))->text(), QString("2026-03-08"));
    QCOMPARE(crew[1]->findChild<ElidedLabel*>(QStringLiteral("parkingLocation"))->shownLines().size(), 1);
}

void ParkingOverviewPageTest::emptyListCanBeRefreshed()
{
    ParkingPageFixture f(kNoParking);
    QVERIFY(f.open(1280));
    // The same widget is checked again after the refresh, so it has to be hidden there and not
    // deleted.
    auto* empty = f.page->findChild<EmptyState*>(QStringLiteral("parkingEmpty"));
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), QString("暂无车辆停放记录"));
    QVERIFY(f.blocks().isEmpty());

    f.server.on("GET", kParkingPath, FakeResponse::json(kParked));
    QCoro::waitFor(f.page->refresh());
    // The count is read as soon as the refresh has ended: one read for opening and one for the
    // refresh.
    QCOMPARE(f.reads(), 2);
    QVERIFY(f.settled());
    QVERIFY(!empty->isVisible());
    QCOMPARE(f.shifts(), (QStringList{"重机一班", "未分组", "夜班"}));
}

void ParkingOverviewPageTest::failureShowsMessageAndRetryReadsAgain()
{
    ParkingPageFixture f(kParked);
    QVERIFY(f.open(1280));
    QCOMPARE(f.blocks().size(), 3);

    // A failed refresh puts the message alone in place of the list.
    f.server.on("GET", kParkingPath, FakeResponse::json(R"({"code":500,"msg":"停放数据维护中"})", 500));
    QCoro::waitFor(f.page->refresh());
    QVERIFY(f.settled());
    QCOMPARE(f.page->listArea()->state(), AsyncView::State::Error);
    // The text is the message from the server's answer, without any prefix.
    QCOMPARE(f.page->listArea()->errorText(), QString("停放数据维护中"));
    QVERIFY(!f.page->findChild<QWidget*>(QStringLiteral("parkingScroll"))->isVisible());

    const int failedReads = f.reads(); // the client retries a server error on its own
    f.server.on("GET", kParkingPath, FakeResponse::json(R"({"code":200,"data":[{"plate_number":"蒙K9009","shift":"白班"}]})"));
    QTest::mouseClick(f.page->listArea()->retryButton(), Qt::LeftButton);
    // The click only starts the read, so the test waits for the data state before it counts.
    QVERIFY(f.server.waitFor([&] { return f.page->listArea()->state() == AsyncView::State::Data; }));
    // The failed reads are the baseline because their number depends on the client's retries. A
    // retry that succeeds adds exactly one.
    QCOMPARE(f.reads(), failedReads + 1);
    QCOMPARE(f.shifts(), QStringList{"白班"});
}

VARDELO_TEST_MAIN(ParkingOverviewPageTest)
#include "parking_overview_page_test.moc"
