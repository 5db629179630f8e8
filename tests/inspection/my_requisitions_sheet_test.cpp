/*
 * Runs the sheet that lists the signed-in user's part requisitions against a fake server, and
 * checks what it asks for, shows and reloads. Before each test the server gets its default
 * replies; the test may replace some, then starts the app and opens the sheet through the shared
 * router and store. Results are read from two sides: the sheet's own widgets and model, and the
 * requests the server recorded. Since a query lives on while something watches it, tests that open
 * the sheet twice first wait for the closed one to be gone.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "inspection_page_fixture.h"
#include "pages/inspection/my_requisitions_sheet.h"
#include "pages/inspection/requisition_list.h"
#include "providers/realtime_provider.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/refresh_control.h"

#include <QListView>
#include <QToolButton>

namespace {

const QString kMineListPath = QStringLiteral("/api/inspection/parts/requisitions");
// One without a unit and a plate, one with both whose time has a zone, one in a status the
// client does not know, one without a time.
const QByteArray kMineList = R"({"code":200,"data":[
 {"id":51,"quantity":2,"status":"pending","part_name":"机油滤芯","created_at":"2026-03-14 01:20:00"},
 {"id":52,"quantity":1,"status":"completed","part_name":"液压油","unit":"桶","plate_number":"蒙K1001","created_at":"2026-03-13T16:30:00Z"},
 {"id":53,"quantity":4,"status":"on_hold","part_name":"刹车片","unit":"套","plate_number":""},
 {"id":54,"quantity":1,"status":"rejected","unit":"个"}
]})";
// Row 51 of the list above moved from pending to completed, so a reload shows up both as a new
// status and as three rows fewer.
const QByteArray kMineIssued = R"({"code":200,"data":[
 {"id":51,"quantity":2,"status":"completed","part_name":"机油滤芯","created_at":"2026-03-14 01:20:00"}
]})";

} // namespace

class MyRequisitionsSheetTest : public InspectionPageFixture {
    Q_OBJECT

    OverlayHost* host() { return OverlayHost::of(window.get()); }

    // Kept apart from init() so that a test can replace a reply before the app runs, as
    // emptyAndFailed() does.
    void start() { startApp({}); }

    // Gives nullptr both when no sheet was opened and when the app did not settle, so callers
    // check the result before using it.
    MyRequisitionsSheet* open()
    {
        MyRequisitionsSheet* sheet = showMyHistory(router, *store);
        return settle() ? sheet : nullptr;
    }
    // Counts reads whose whole query string equals the given one: "user_id=7" finds the sheet's
    // reads, and an empty QString finds those of the unfiltered list, which share the same path.
    int reads(const QString& query) const
    {
        int n = 0;
        for (const FakeRequest& r : server.requests("GET", kMineListPath))
            n += r.query.toString() == query ? 1 : 0;
        return n;
    }
    // Lets a closed sheet go, and the query it alone watched with it.
    void letGo()
    {
        QTRY_VERIFY(host()->entries().isEmpty());
        QVERIFY(settle());
    }
    // One string per row, in model order, taken from the accessible text; this lets a single
    // comparison cover content, order and row count.
    static QStringList spoken(MyRequisitionsSheet* sheet)
    {
        QStringList out;
        for (int row = 0; row < sheet->listModel()->rowCount(); ++row)
            out << sheet->listModel()->index(row).data(Qt::AccessibleTextRole).toString();
        return out;
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    void init()
    {
        resetServer();
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(signedInDriver()));
        // Logout is answered for GET and POST alike, so the tests do not depend on which one the
        // client sends.
        server.on("GET", QStringLiteral("/api/auth/logout"), FakeResponse::json(R"({"code":200})"));
        server.on("POST", QStringLiteral("/api/auth/logout"), FakeResponse::json(R"({"code":200})"));
        server.on("GET", kMineListPath, FakeResponse::json(kMineList));
    }

    void cleanup() { stopApp(); }

    void nothingOpensWithoutAUser()
    {
        start();
        // A user is still signed in here, so the missing router alone is what stops the sheet.
        QVERIFY(!showMyHistory(nullptr, *store));
        auto out = store->read(authProvider).logout();
        QVERIFY(server.waitFor([&] { return !store->read(authProvider).state().isLoggedIn; }));
        // The signed-out state may show before the logout task ends; the task is finished here
        // before the test goes on.
        QCoro::waitFor(out);
        QVERIFY(!showMyHistory(router, *store));
        QVERIFY(host()->entries().isEmpty());
        QCOMPARE(server.count("GET", kMineListPath), 0);
    }

    // The user's own rows, asked for by "user_id" alone, as the cards read them.
    void showsTheUsersRequisitions()
    {
        start();
        MyRequisitionsSheet* sheet = open();
        QVERIFY(sheet);
        QCOMPARE(host()->top(), sheet);
        QCOMPARE(sheet->key(), (RequisitionParams{std::nullopt, std::nullopt, 7}));
        // QCOMPARE leaves the test on a mismatch, which keeps the [0] on the next line within
        // range.
        QCOMPARE(server.requests("GET", kMineListPath).size(), 1);
        QCOMPARE(server.requests("GET", kMineListPath)[0].query.toString(), QStringLiteral("user_id=7"));
        QCOMPARE(sheet->title(), QStringLiteral("我的领用记录"));
        QCOMPARE(sheet->listArea()->state(), AsyncView::State::Data);
        // Both times come out eight hours later, with or without a zone in the reply: 01:20
        // becomes 09:20, and 16:30Z on the 13th becomes 00:30 on the 14th. A missing unit falls
        // back to 个, while an empty plate, a missing time or a missing part name drops out along
        // with its separator.
        QCOMPARE(spoken(sheet), (QStringList{
                                    "机油滤芯，×2个，2026-03-14 09:20，待确认",
                                    "液压油，×1桶，2026-03-14 00:30 · 蒙K1001，已出库",
                                    "刹车片，×4套，未知",
                                    "×1个，已驳回",
                                }));
        QCOMPARE(sheet->list()->accessibleName(), QStringLiteral("我的领用记录"));
        QCOMPARE(sheet->closeButton()->accessibleName(), QStringLiteral("关闭"));
        QVERIFY(sheet->refreshButton()->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(testsupport::outputDir() + QStringLiteral("/my_requisitions_sheet.png")));

        // The cross closes it; the query goes with it, so the next opening reads again.
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        letGo();
        QVERIFY(open());
        QCOMPARE(reads(QStringLiteral("user_id=7")), 2);
    }

    // Starts at 65 % of the window's height; the handle drags it up to 90 %, never below the start.
    void dragsBetweenItsStartAndNinetyPercent()
    {
        start();
        MyRequisitionsSheet* sheet = open();
        QVERIFY(sheet);
        QWidget* panel = sheet->panel();
        const int windowHeight = sheet->height();
        QCOMPARE(panel->height(), int(windowHeight * 0.65));
        QWidget* handle = sheet->dragHandle();
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip - QPoint(0, 100));
        // Written as a share of the height so that int() cuts both sides alike. At a height of 800
        // the panel goes from 520 to 620, under the limit of 720; a window lower than 400 would
        // reach the limit before 100 pixels.
        QCOMPARE(panel->height(), int(windowHeight * (0.65 + 100.0 / windowHeight)));
        // 2000 pixels overshoots on purpose, here and in the move back down, so that the panel
        // stops at its limits and not at the pointer.
        QTest::mouseMove(handle, grip - QPoint(0, 2000));
        QCOMPARE(panel->height(), int(windowHeight * 0.9));
        QTest::mouseMove(handle, grip + QPoint(0, 2000));
        QCOMPARE(panel->height(), int(windowHeight * 0.65));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
    }

    void emptyAndFailed()
    {
        server.on("GET", kMineListPath, FakeResponse::json(R"({"code":200,"data":[]})"));
        start();
        MyRequisitionsSheet* sheet = open();
        QVERIFY(sheet);
        QVERIFY(sheet->emptyState()->isVisible());
        QCOMPARE(sheet->emptyState()->text(), QStringLiteral("暂无领用记录"));
        // The empty result has to be released before the reply changes, or the next opening could
        // show it again without a read.
        sheet->dismiss();
        letGo();

        server.on("GET", kMineListPath, FakeResponse::json(R"({"code":500,"msg":"数据库繁忙"})"));
        sheet = open();
        QVERIFY(sheet);
        QCOMPARE(sheet->listArea()->state(), AsyncView::State::Error);
        QCOMPARE(sheet->listArea()->errorText(), QStringLiteral("加载失败: 数据库繁忙"));
        // No refresh on the failure, by the button or F5.
        QVERIFY(!sheet->refreshButton()->isVisible());
        QVERIFY(!sheet->listArea()->retryButton()->isVisible());
        const int before = server.count("GET", kMineListPath);
        // Triggered directly because the button is hidden; the request count must stay as it was.
        sheet->refreshButton()->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(server.count("GET", kMineListPath), before);
    }

    // Refresh reloads this user's key only; a realtime change turns the chip while it is open.
    void refreshAndRealtimeReloadTheSheet()
    {
        start();
        QObject listPage; // the store's whole list watched elsewhere
        store->watch(partRequisitionsProvider(std::nullopt), &listPage, [] {});
        MyRequisitionsSheet* sheet = open();
        QVERIFY(sheet);
        // Waits for the unfiltered read as well, so that the later check for exactly one starts
        // from a known count.
        QVERIFY(server.waitFor([&] { return reads(QString()) == 1; }));
        sheet->refreshButton()->trigger();
        QVERIFY(server.waitFor([&] { return reads(QStringLiteral("user_id=7")) == 2; }));
        // Settling first gives a stray reload of the unfiltered list time to arrive before it is
        // counted.
        QVERIFY(settle());
        QCOMPARE(reads(QString()), 1);
        QCOMPARE(sheet->listModel()->requisition(0).statusLabel(PartRequisition::UnknownStatus::Unknown),
                 QStringLiteral("待确认"));

        // The reply is swapped before the event, since the event itself sets off the third read.
        server.on("GET", kMineListPath, FakeResponse::json(kMineIssued));
        store->read(realtimeControllerProvider).handleEvent("parts_updated", Json::object());
        QVERIFY(server.waitFor([&] { return reads(QStringLiteral("user_id=7")) == 3; }));
        QVERIFY(settle());
        QCOMPARE(spoken(sheet), QStringList{"机油滤芯，×2个，2026-03-14 09:20，已出库"});
    }
};

// The class declares Q_OBJECT inside a .cpp, so its moc output is included after the class is
// complete.
VARDELO_TEST_MAIN(MyRequisitionsSheetTest)
#include "my_requisitions_sheet_test.moc"
