/*
 * Drives the parts management page inside a running app against a fake server and checks its list,
 * date filter, approval buttons and exports. Before each test the clock is fixed and default
 * answers are set; a test replaces those it needs, signs in under a role with startAs and then
 * opens the page. The answers for the first read must therefore be in place before the page opens.
 * Most checks compare what the page shows with the requests the server recorded, so tests let the
 * traffic settle before they count reads. Exports end in a temporary directory and a fake share
 * sheet.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "inspection_page_fixture.h"
#include "pages/inspection/parts_management_page.h"
#include "pages/inspection/requisition_list.h"
#include "providers/realtime_provider.h"
#include "services/file_saver_io.h"
#include "utils/json_read.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/refresh_control.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <nlohmann/json.hpp>

namespace {

const QString kMgmtListPath = QStringLiteral("/api/inspection/parts/requisitions");
// Server order kept: a pending request with everything, a settled one with nothing optional
// (no user, unit, plate, time; an empty reason), a status the client does not know, and a
// pending one without a plate.
const QByteArray kMgmtList = R"({"code":200,"data":[
 {"id":41,"quantity":2,"reason":"滤芯堵塞","status":"pending","part_name":"机油滤芯","unit":"个","user_name":"张师傅","plate_number":"蒙K1001","created_at":"2026-03-14 01:20:00","user_id":7},
 {"id":42,"quantity":1,"reason":"","status":"completed","part_name":"液压油"},
 {"id":43,"quantity":3,"status":"returned","part_name":"刹车片","unit":"套","user_name":"李师傅"},
 {"id":44,"quantity":5,"status":"pending","part_name":"空气滤芯","unit":"个","user_name":"王师傅","created_at":"2026-03-13T23:05:00"}
]})";

// Answers success at once without opening anything, so an export in a test brings up no window on
// the desktop.
class MgmtNoRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString) override { co_return true; }
};

// The role is the one thing that varies between users here; id and name stay the same, so
// differences between test rows come from the rights alone.
QByteArray mgmtUser(const QString& role)
{
    return QStringLiteral(R"({"code":200,"data":{"id":3,"name":"调度","phone":"13800000003","role":"%1"}})")
        .arg(role)
        .toUtf8();
}

// Joins the pairs in the order they were sent, so an expected text such as
// date_from=2026-03-10&date_to=2026-03-01 fixes the order as well. A request without a query gives
// an empty string.
QString mgmtQuery(const FakeRequest& r)
{
    QStringList items;
    for (const auto& [key, value] : r.query.queryItems())
        items << key + QLatin1Char('=') + value;
    return items.join(QLatin1Char('&'));
}

} // namespace

// The download directory belongs to the test object and lasts through all its tests, so files
// saved by one data row are still there for the next. The app, by contrast, is started by each
// test and stopped in cleanup.
class PartsManagementPageTest : public InspectionPageFixture {
    Q_OBJECT

    QTemporaryDir downloads;
    QObject partsWatcher; // the parts list page beneath, as it watches the stock

    void startAs(const QString& role)
    {
        // The user's answer has to be registered before the app starts, because the role it
        // carries decides what the page offers.
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(mgmtUser(role)));
        startApp({RouteDef::page(QStringLiteral("/inspection/parts/management"),
                                 [](const PageContext& ctx) -> QWidget* { return new PartsManagementPage(ctx); })});
        // Points the exports at the temporary directory and the fake share sheet. It needs the
        // started app and has to be done before a test clicks an export.
        app->fileSaver().init(std::make_unique<DesktopFileSaver>(&platform.shareSheet, downloads.path(),
                                                                 std::make_shared<MgmtNoRevealer>()));
    }

    // Pushes the route and waits for the page's requests to finish. The result is null if another
    // page is on top or the traffic did not settle, so callers check it before use.
    PartsManagementPage* openPage()
    {
        router->push(QStringLiteral("/inspection/parts/management"));
        auto* page = qobject_cast<PartsManagementPage*>(router->currentPage());
        return settle() ? page : nullptr;
    }
    int listReads() const { return server.count("GET", kMgmtListPath); }
    // Holds one entry per read of the list, oldest first: last() is the latest query, and an empty
    // entry is a read without dates, not a missing read.
    QStringList queries() const
    {
        QStringList out;
        for (const FakeRequest& r : server.requests("GET", kMgmtListPath))
            out << mgmtQuery(r);
        return out;
    }

    // Null when no overlay is open, which is how the tests wait for a dialog to be gone.
    OverlayEntry* top() { return OverlayHost::of(window.get())->top(); }

    // Clicks a date button and answers the picker with `day`; checks how the picker opened.
    void pickDate(QPushButton* button, QDate day)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        // The dialog may open only after the event loop has run, so this waits for it; the cast on
        // the next line is then known to succeed.
        QTRY_VERIFY(qobject_cast<DatePickerDialog*>(top()));
        auto* dialog = qobject_cast<DatePickerDialog*>(top());
        QCOMPARE(dialog->calendar()->selectedDate(), Clock::now().date()); // always today
        QCOMPARE(dialog->calendar()->minimumDate(), QDate(2024, 1, 1));
        QCOMPARE(dialog->calendar()->maximumDate(), Clock::now().date());
        dialog->calendar()->setSelectedDate(day);
        dialog->confirmButton()->click();
        // The closed dialog must have left the overlay, or a second pick could find the old dialog
        // instead of its own.
        QTRY_VERIFY(!top());
    }

    // Reads the texts from the model, not from painted cards, so a row's wording is checked
    // whether or not it is scrolled into view.
    QStringList spoken(PartsManagementPage* page)
    {
        QStringList out;
        RequisitionListModel* model = page->cards()->cardModel();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row).data(Qt::AccessibleTextRole).toString();
        return out;
    }

    // Saves a picture for people to look at. The check covers the saving alone; the picture is not
    // compared with anything.
    void render(const QString& name)
    {
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(testsupport::outputDir() + QStringLiteral("/parts_management_%1.png").arg(name)));
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    void init()
    {
        // Today is fixed because it is the pickers' upper bound and part of the export file names,
        // such as 配件领用记录_2026-03-15.xlsx.
        Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 30)));
        resetServer(QStringLiteral("tok-3"));
        // The list of shared files has to start empty, since the export test looks at its first
        // entry.
        platform.shareSheet.shared.clear();
        server.on("GET", kMgmtListPath, FakeResponse::json(kMgmtList));
        // The stock list and its figures need answers too, as issuing a part makes the app read
        // them again.
        server.on("GET", QStringLiteral("/api/inspection/parts-list"), FakeResponse::json(R"({"code":200,"data":[]})"));
        server.on("GET", QStringLiteral("/api/inspection/parts/stats"), FakeResponse::json(R"({"code":200,"data":{}})"));
    }

    void cleanup() { stopApp(); }

    // The key follows the two dates: none without any, and the request carries only what is set.
    void datesMakeTheKey_data()
    {
        QTest::addColumn<QStringList>("picks"); // "start:<day>" or "end:<day>", in order
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("endText");
        QTest::newRow("only the end date") << QStringList{"end:2026-02-28"} << "date_to=2026-02-28" << "开始日期"
                                           << "2026-02-28";
        QTest::newRow("only the start date") << QStringList{"start:2025-01-05"} << "date_from=2025-01-05"
                                             << "2025-01-05" << "结束日期";
        // The dates are neither swapped nor refused: the later start goes out as date_from and the
        // earlier end as date_to.
        QTest::newRow("start after end, sent as chosen")
            << QStringList{"start:2026-03-10", "end:2026-03-01"} << "date_from=2026-03-10&date_to=2026-03-01"
            << "2026-03-10" << "2026-03-01";
    }
    void datesMakeTheKey()
    {
        QFETCH(QStringList, picks);
        QFETCH(QString, query);
        QFETCH(QString, startText);
        QFETCH(QString, endText);
        startAs(QStringLiteral("dispatcher"));
        PartsManagementPage* page = openPage();
        QVERIFY(page);
        // No dates: the key none, no query at all, the hint and no clear button.
        QCOMPARE(page->currentKey(), std::optional<RequisitionParams>());
        // A list with one empty text means exactly one read and no query on it; an empty list
        // would mean no read at all.
        QCOMPARE(queries(), QStringList{QString()});
        QVERIFY(page->hint()->isVisible());
        QCOMPARE(page->hint()->text(), QStringLiteral("默认显示最近 90 天（最多 200 条），更早记录请选日期"));
        QVERIFY(!page->clearButton()->isVisible());
        QCOMPARE(page->startButton()->accessibleName(), QStringLiteral("开始日期"));

        for (const QString& pick : picks) {
            // For "end:2026-02-28" the text before the colon picks the button and section 1 after
            // it gives the day.
            const bool start = pick.startsWith(u"start");
            pickDate(start ? page->startButton() : page->endButton(),
                     QDate::fromString(pick.section(QLatin1Char(':'), 1), Qt::ISODate));
            // Each pick changes the key and may start a read, so it has to settle before the next
            // pick. With two picks there is a read in between, which is why the check below looks
            // at the last query.
            QVERIFY(settle());
        }
        QCOMPARE(queries().last(), query);
        // The key could also name a user; this page leaves that open, so the list is not narrowed
        // to one person's requests.
        QCOMPARE(page->currentKey()->userId, std::optional<qint64>());
        QCOMPARE(page->startButton()->text(), startText);
        QCOMPARE(page->endButton()->text(), endText);
        QVERIFY(!page->hint()->isVisible());
        QVERIFY(page->clearButton()->isVisible());
        QCOMPARE(page->clearButton()->accessibleName(), QStringLiteral("清除日期"));

        // The cross clears both; the old member went with its page's watch, so none reads again.
        const int before = listReads();
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        QVERIFY(settle());
        QCOMPARE(page->currentKey(), std::optional<RequisitionParams>());
        // Both dates have to go in one step. Clearing them one after the other would pass through
        // a key with a single date and read the list twice.
        QCOMPARE(listReads(), before + 1);
        QCOMPARE(queries().last(), QString());
        QVERIFY(page->hint()->isVisible());
        QVERIFY(!page->clearButton()->isVisible());
        QCOMPARE(page->startButton()->text(), QStringLiteral("开始日期"));
    }

    void cancellingThePickerChangesNothing()
    {
        startAs(QStringLiteral("leader"));
        PartsManagementPage* page = openPage();
        QVERIFY(page);
        QTest::mouseClick(page->endButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<DatePickerDialog*>(top()));
        qobject_cast<DatePickerDialog*>(top())->cancelButton()->click();
        QTRY_VERIFY(!top());
        // Gives a read that was wrongly started by the cancelled dialog the chance to show up
        // before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(page->currentKey(), std::optional<RequisitionParams>());
        QCOMPARE(listReads(), 1);
    }

    // What each card says, in the server's order; the status code itself where it is unknown.
    void cardsShowWhatIsKnown()
    {
        startAs(QStringLiteral("dispatcher"));
        PartsManagementPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(page->listArea()->state(), AsyncView::State::Data);
        // Times arrive in UTC and are shown eight hours later: 01:20 becomes 09:20, and 23:05 on
        // the 13th becomes 07:05 on the 14th, whether blank or T separates day and time. A missing
        // user shows as "-" and a missing unit as 个, while a missing plate, time or reason, or an
        // empty reason, drops out together with its comma.
        QCOMPARE(spoken(page), (QStringList{
                                   "机油滤芯，待确认，张师傅，2个，蒙K1001，2026-03-14 09:20，原因：滤芯堵塞",
                                   "液压油，已出库，-，1个",
                                   "刹车片，returned，李师傅，3套",
                                   "空气滤芯，待确认，王师傅，5个，2026-03-14 07:05",
                               }));
        // Only pending cards carry the buttons, named for screen readers with their part.
        QCOMPARE(page->cards()->offersActions(0), true);
        QCOMPARE(page->cards()->offersActions(1), false);
        QCOMPARE(page->cards()->offersActions(2), false);
        QCOMPARE(page->cards()->offersActions(3), true);
        // Buttons exist per row and are null where the card offers no action, as checked for row 2
        // below.
        QPushButton* issue = page->cards()->issueButton(0);
        QPushButton* reject = page->cards()->rejectButton(0);
        QVERIFY(issue && reject);
        QCOMPARE(issue->text(), QStringLiteral("确认出库"));
        QCOMPARE(reject->text(), QStringLiteral("驳回"));
        QCOMPARE(issue->accessibleDescription(), QStringLiteral("机油滤芯"));
        QCOMPARE(issue->width(), reject->width());
        QVERIFY(!page->cards()->issueButton(2));
        render(QStringLiteral("dispatcher"));
    }

    // Who may act: approvers get the exports and the buttons, a driver only the list.
    void onlyApproversAct_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("canAct");
        QTest::newRow("driver") << "driver" << false;
        QTest::newRow("dispatcher") << "dispatcher" << true;
        QTest::newRow("leader") << "leader" << true;
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("ops") << "ops" << true;
        QTest::newRow("dept_leader") << "dept_leader" << true;
    }
    void onlyApproversAct()
    {
        QFETCH(QString, role);
        QFETCH(bool, canAct);
        startAs(role);
        PartsManagementPage* page = openPage();
        QVERIFY(page);
        // The role must not shorten the list: a driver sees the same four cards as an approver.
        QCOMPARE(page->cards()->cardModel()->rowCount(), 4);
        for (IconButton* b : {page->historyExport(), page->restockExport(), page->inventoryExport()})
            QCOMPARE(b->isVisible(), canAct);
        // The names are checked for the driver as well, so the export buttons exist for every role
        // and are merely hidden.
        QCOMPARE(page->historyExport()->accessibleName(), QStringLiteral("导出领用历史"));
        QCOMPARE(page->restockExport()->accessibleName(), QStringLiteral("导出入库记录"));
        QCOMPARE(page->inventoryExport()->accessibleName(), QStringLiteral("导出库存明细"));
        QCOMPARE(page->cards()->offersActions(0), canAct);
        // The card of row 0 is pending, so for a driver it is the role alone that removes the
        // button.
        QCOMPARE(page->cards()->issueButton(0) != nullptr, canAct);
        if (role == u"driver")
            render(QStringLiteral("driver"));
    }

    // Issuing refreshes the list and the stock, rejecting the list only; no message either way.
    void issueAndReject_data()
    {
        QTest::addColumn<bool>("issue");
        QTest::addColumn<QString>("path");
        QTest::newRow("确认出库") << true << "/api/inspection/parts/confirm/44";
        QTest::newRow("驳回") << false << "/api/inspection/parts/reject/44";
    }
    void issueAndReject()
    {
        QFETCH(bool, issue);
        QFETCH(QString, path);
        startAs(QStringLiteral("dispatcher"));
        server.on("POST", path, FakeResponse::json(R"({"code":200,"msg":"ok"})"));
        // The callbacks are empty because being watched is what matters: it keeps both providers
        // live, so that a refresh shows as a new request the counts below can see.
        store->watch(partsListProvider, &partsWatcher, [] {});
        store->watch(partStatsProvider, &partsWatcher, [] {});
        PartsManagementPage* page = openPage();
        QVERIFY(page);
        // Within a chosen range, so the member refreshed is the page's own.
        pickDate(page->endButton(), QDate(2026, 3, 14));
        QVERIFY(settle());
        // The first reads of the two watched providers must be over before the counts are taken,
        // or a late one would pass for the refresh.
        QVERIFY(server.waitFor([&] { return !store->read(partStatsProvider).isFetching()
                                            && !store->read(partsListProvider).isFetching(); }));
        const int lists = listReads(), parts = server.count("GET", "/api/inspection/parts-list"),
                  stats = server.count("GET", "/api/inspection/parts/stats");

        // Row 3 is requisition 44, the id in the expected path. The fake server sends the same
        // four records for any date range, so the row holds after the pick.
        QPushButton* button = issue ? page->cards()->issueButton(3) : page->cards()->rejectButton(3);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(server.waitFor([&] { return listReads() == lists + 1; }));
        // The wait above ends with the first new read. Settling and finishing the requests lets a
        // surplus one arrive too, so that the exact counts below mean something.
        QVERIFY(settle());
        testsupport::finishRequests(*app);
        const auto posts = server.requests("POST", path);
        QCOMPARE(posts.size(), 1);
        // The id travels in the path alone; nothing else is sent along.
        QVERIFY(posts[0].body.isEmpty());
        // The refresh repeats the chosen range instead of falling back to the list without dates.
        QCOMPARE(queries().last(), QStringLiteral("date_to=2026-03-14"));
        // Issuing takes parts out of stock, so list and figures are each read once more; a
        // rejection leaves the stock as it was and must not cost a read.
        QCOMPARE(server.count("GET", "/api/inspection/parts-list"), parts + (issue ? 1 : 0));
        QCOMPARE(server.count("GET", "/api/inspection/parts/stats"), stats + (issue ? 1 : 0));
        QCOMPARE(listReads(), lists + 1);
        QVERIFY(snacks.isEmpty());
    }

    // A refusal shows the server's text alone and leaves the card as it was.
    void refusalLeavesTheCard()
    {
        startAs(QStringLiteral("admin"));
        server.on("POST", QStringLiteral("/api/inspection/parts/reject/41"),
                  FakeResponse::json(R"({"code":400,"msg":"该申请已处理"})"));
        // This answer has no msg, so the page has to fall back on its own 操作失败.
        server.on("POST", QStringLiteral("/api/inspection/parts/confirm/41"), FakeResponse::json(R"({"code":500})"));
        PartsManagementPage* page = openPage();
        QVERIFY(page);
        QTest::mouseClick(page->cards()->rejectButton(0), Qt::LeftButton);
        QTRY_COMPARE(snacks, QStringList{QStringLiteral("该申请已处理")});
        // Messages are shown one at a time, so the first has to go before the second can appear
        // and be recorded.
        OverlayHost::of(window.get())->snackBars()->hideCurrent();
        QTest::mouseClick(page->cards()->issueButton(0), Qt::LeftButton);
        QTRY_COMPARE(snacks.size(), 2);
        QCOMPARE(snacks[1], QStringLiteral("操作失败"));
        QCOMPARE(listReads(), 1);
        // Looks at the model as well as the button: the card must not be marked as settled before
        // the server agrees.
        QVERIFY(page->cards()->cardModel()->requisition(0).isPending());
        QVERIFY(page->cards()->issueButton(0));
    }

    // Failure and empty list; a realtime change reads the page's key again.
    void listStates()
    {
        // Replaces the default answer before the app starts, so the very first read fails.
        server.on("GET", kMgmtListPath, FakeResponse::json(R"({"code":500,"msg":"数据库繁忙"})"));
        startAs(QStringLiteral("dispatcher"));
        PartsManagementPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(page->listArea()->state(), AsyncView::State::Error);
        QCOMPARE(page->listArea()->errorText(), QStringLiteral("数据库繁忙"));
        QVERIFY(!page->listArea()->retryButton()->isVisible());
        QVERIFY(!page->refreshButton()->isVisible()); // no pulling on the failure
        page->refreshButton()->trigger();             // F5 neither
        QCoreApplication::processEvents();
        QCOMPARE(listReads(), 1);

        server.on("GET", kMgmtListPath, FakeResponse::json(R"({"code":200,"data":[]})"));
        // The event's name is enough, since its payload is empty. With no retry button and no
        // refresh on the failure, this is the way the test gets the page to read again.
        store->read(realtimeControllerProvider).handleEvent("parts_updated", Json::object());
        QVERIFY(server.waitFor([&] { return listReads() == 2; }));
        QVERIFY(settle());
        // An empty list counts as data with a label of its own, not as an error, which is also why
        // the refresh button comes back below.
        QCOMPARE(page->listArea()->state(), AsyncView::State::Data);
        auto* empty = page->findChild<QLabel*>(QStringLiteral("requisitionsEmpty"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("暂无领用记录"));
        QVERIFY(page->refreshButton()->isVisible());
        page->refreshButton()->trigger();
        QVERIFY(server.waitFor([&] { return listReads() == 3; }));
        QVERIFY(settle());
    }

    // The three exports: path, body and file name; "正在导出..." comes first.
    void exports_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("endDate");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("history, no dates") << int(PartsManagementPage::Export::History) << "" << "/api/inspection/export-parts-xlsx"
                                           << QByteArray("{}") << "配件领用记录_2026-03-15.xlsx";
        // A bound that is not chosen is left out of the body altogether, neither null nor empty;
        // with no dates the body is {}.
        QTest::newRow("history, an end date")
            << int(PartsManagementPage::Export::History) << "2026-03-01" << "/api/inspection/export-parts-xlsx"
            << QByteArray(R"({"date_to":"2026-03-01"})") << "配件领用记录_2026-03-15.xlsx";
        // The year goes out as text, and the file is named after it instead of after today.
        QTest::newRow("restock of 2024") << int(PartsManagementPage::Export::Restock) << ""
                                         << "/api/inspection/export-parts-restock-xlsx" << QByteArray(R"({"year":"2024"})")
                                         << "配件入库记录_2024.xlsx";
        // An end date is chosen here on purpose: the stock export ignores the page's dates, so its
        // body stays {}.
        QTest::newRow("inventory") << int(PartsManagementPage::Export::Inventory) << "2026-03-01"
                                   << "/api/inspection/export-parts-inventory-xlsx" << QByteArray("{}")
                                   << "配件库存明细_2026-03-15.xlsx";
    }
    void exports()
    {
        QFETCH(int, which);
        QFETCH(QString, endDate);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, fileName);
        startAs(QStringLiteral("leader"));
        const QByteArray bytes("PK\x03\x04" "parts");
        server.on("POST", path, FakeResponse::bytes(bytes, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        PartsManagementPage* page = openPage();
        QVERIFY(page);
        if (!endDate.isEmpty()) {
            pickDate(page->endButton(), QDate::fromString(endDate, Qt::ISODate));
            QVERIFY(settle());
        }
        // The order must match the values of the Export enum, because the row's number is used as
        // the index.
        IconButton* buttons[] = {page->historyExport(), page->restockExport(), page->inventoryExport()};
        QTest::mouseClick(buttons[which], Qt::LeftButton);
        if (which == int(PartsManagementPage::Export::Restock)) {
            QTRY_VERIFY(qobject_cast<DatePickerDialog*>(top()));
            auto* dialog = qobject_cast<DatePickerDialog*>(top());
            QCOMPARE(dialog->title(), QStringLiteral("选择入库年份"));
            QCOMPARE(dialog->view(), DatePickerView::Years);
            // This picker starts in 2020, while the list's date buttons start in 2024, so the two
            // ranges are separate settings.
            QCOMPARE(dialog->calendar()->minimumDate(), QDate(2020, 1, 1));
            QCOMPARE(dialog->calendar()->maximumDate(), QDate(2026, 3, 15));
            QCOMPARE(dialog->calendar()->selectedDate(), QDate(2026, 3, 15));
            QVERIFY(snacks.isEmpty()); // the picker comes before "正在导出..."
            // Choosing the year and confirming is enough; no day has to be picked, and the body
            // carries 2024 alone.
            dialog->yearButton(2024)->click();
            dialog->confirmButton()->click();
        }
        QTRY_COMPARE(snacks, QStringList{QStringLiteral("正在导出...")});
        QCOMPARE(OverlayHost::of(window.get())->snackBars()->current()->durationMs(), 1000);
        // The share sheet is the last step, so once it has a file the request has been answered
        // and the file written.
        QVERIFY(server.waitFor([&] { return !platform.shareSheet.shared.isEmpty(); }));
        const auto sent = server.requests("POST", path);
        QCOMPARE(sent.size(), 1);
        // Both sides are parsed first, so blanks in the body do not matter here.
        QCOMPARE(Json::parse(sent[0].body.toStdString()), Json::parse(body.toStdString()));
        const QString saved = QDir(downloads.path()).filePath(fileName);
        // Both history rows save under the same name in the same directory, so an existing file
        // must not lead to a changed name.
        QCOMPARE(platform.shareSheet.shared[0], QStringList{saved});
        QVERIFY(QFile::exists(saved));
        QCOMPARE(snacks, QStringList{QStringLiteral("正在导出...")}); // no word of success
    }

    void restockCancelledEndsSilently()
    {
        startAs(QStringLiteral("admin"));
        PartsManagementPage* page = openPage();
        QVERIFY(page);
        QTest::mouseClick(page->restockExport(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<DatePickerDialog*>(top()));
        // Sends Escape to whatever has the focus, as a keyboard user would, so the open dialog has
        // to hold the focus for this to work.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!top());
        QCoreApplication::processEvents();
        QCOMPARE(server.count("POST", "/api/inspection/export-parts-restock-xlsx"), 0);
        QVERIFY(snacks.isEmpty());
    }

    // "导出失败: " stands once before the failure's text, whichever colon the text uses.
    void failedExportShowsThePrefixOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("snack");
        // A success status with an empty body still fails, because there is nothing to save.
        QTest::newRow("no bytes") << 200 << QByteArray() << "导出失败：服务器无数据返回";
        QTest::newRow("server's text") << 400 << QByteArray(R"({"code":400,"msg":"无库存数据"})") << "导出失败：无库存数据";
        // The status alone does not tell: a JSON refusal inside a 200 must be recognised and must
        // not be saved as if it were the workbook.
        QTest::newRow("server's text in a 200") << 200 << QByteArray(R"({"code":404,"msg":"无库存数据"})")
                                                << "导出失败：无库存数据";
    }
    void failedExportShowsThePrefixOnce()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, snack);
        startAs(QStringLiteral("admin"));
        server.on("POST", QStringLiteral("/api/inspection/export-parts-inventory-xlsx"),
                  FakeResponse::bytes(answer, "application/json", status));
        PartsManagementPage* page = openPage();
        QVERIFY(page);
        QTest::mouseClick(page->inventoryExport(), Qt::LeftButton);
        QTRY_COMPARE(snacks.size(), 1);
        // The progress message is still up when the export fails; hiding it lets the failure's
        // message take its turn.
        OverlayHost::of(window.get())->snackBars()->hideCurrent();
        QTRY_COMPARE(snacks.size(), 2);
        QCOMPARE(snacks[0], QStringLiteral("正在导出..."));
        QCOMPARE(snacks[1], snack);
        // A failed export must not hand a file to the share sheet.
        QVERIFY(platform.shareSheet.shared.isEmpty());
    }
};

VARDELO_TEST_MAIN(PartsManagementPageTest)
#include "parts_management_page_test.moc"
