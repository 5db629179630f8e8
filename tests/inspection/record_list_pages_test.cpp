/*
 * These tests drive three record list pages through a real route table against a fake HTTP server
 * and a fixed clock. Before each test the server gets default answers, which a test may replace
 * before the app starts to shape the first load, or later to shape a reload. A test then opens a
 * page by its route, clicks or publishes an update event, and checks both what the widgets show
 * and which requests the server recorded. Because loading is asynchronous, the checks either poll
 * until a state appears or let outstanding requests finish first.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "inspection_page_fixture.h"
#include "pages/inspection/all_records_page.h"
#include "pages/inspection/my_records_page.h"
#include "pages/inspection/record_list_parts.h"
#include "pages/inspection/vehicle_records_page.h"
#include "providers/admin_provider.h"
#include "providers/realtime_provider.h"
#include "widgets/month_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"

#include <QLabel>
#include <QPushButton>

namespace {

// These paths serve both to register answers and to count requests, so they must match what the
// pages ask for.
const QString kListMyRecordsPath = QStringLiteral("/api/inspection/my-records");
const QString kListVehiclesPath = QStringLiteral("/api/inspection/vehicles-with-records");
const QString kListTypesPath = QStringLiteral("/api/inspection/vehicle-types");
const QString kListDepartmentsPath = QStringLiteral("/api/admin/departments");
// The 5 is the id of the first row in kListVehicles, so opening that row's card leads to this
// path.
const QString kListVehicle5Path = QStringLiteral("/api/inspection/vehicle/5/records");

// Three cards: the toolkit complete, missing, and "normal" (this page reads that as 正常).
const QByteArray kListMyRecords = R"({"code":200,"data":[
    {"id":1,"inspection_date":"2026-03-14","plate_number":"蒙K1001","vehicle_type":"矿用卡车","oil_level":"high",
     "coolant_level":"mid","appearance":"dirty","tire_condition":"worn","toolkit_check":"ok","overall_status":"abnormal",
     "abnormal_desc":"左前轮胎纹磨损","created_at":"2026-03-14 07:32:10"},
    {"id":2,"inspection_date":"2026-03-13","plate_number":"蒙K1001","toolkit_check":"missing","oil_level":"odd"},
    {"id":3,"inspection_date":"2026-03-12","toolkit_check":"normal","created_at":""}]})";
// The first plate holds a slash and a middle dot, so it survives a route only when
// percent-encoded. The second row has just an id and a plate, which shows what the card puts in
// place of missing fields.
const QByteArray kListVehicles = R"({"code":200,"data":[
    {"id":5,"plate_number":"蒙K·A/5","vehicle_type":"挖掘机","record_count":12,"day_count":9,"driver_name":"李师傅"},
    {"id":6,"plate_number":"蒙K6006"}]})";
// Its one plate appears in no other list, so a test can tell from the plates shown which answer
// the page took.
const QByteArray kListLoader = R"({"code":200,"data":[{"id":7,"plate_number":"蒙K7007","vehicle_type":"装载机"}]})";
const QByteArray kListDepartments = R"({"code":200,"data":[{"id":1,"name":"运输队"},{"id":2,"name":"采矿二队"}]})";
// Deliberately unsorted: the menu puts 挖掘机 first, so button 0 is 挖掘机 and button 1 is 装载机.
const QByteArray kListTypes = R"({"code":200,"data":["装载机","挖掘机"]})";
// Each record yields two entries, timed by created_at and updated_at. Record 31 has no end_hours
// and record 30 has one, and the second entry of each differs accordingly.
const QByteArray kListVehicle5 = R"({"code":200,"data":[
    {"id":31,"inspection_date":"2026-03-14","inspection_type":"morning","start_hours":120,"risk_identify":"是",
     "created_at":"2026-03-14 07:30:00","updated_at":"2026-03-14 11:05:00","driver_name":"李师傅","vehicle_type":"挖掘机",
     "overall_status":"abnormal"},
    {"id":30,"inspection_date":"2026-03-13","start_hours":110,"end_hours":118,"created_at":"2026-03-13 07:20:00",
     "updated_at":"2026-03-13 18:00:00"}]})";

} // namespace

// Each test runs between init() and cleanup() with its own app. The server, store, router, window
// and collected snacks come from the fixture.
class RecordListPagesTest : public InspectionPageFixture {
    Q_OBJECT

    void startApp()
    {
        // This startApp() hides the fixture's, so the call has to be qualified or it would
        // recurse. The detail route gets an empty widget because the tests look only at the
        // location it is opened with.
        InspectionPageFixture::startApp({
            RouteDef::page(QStringLiteral("/inspection/my-records"),
                           [](const PageContext& ctx) -> QWidget* { return new MyRecordsPage(ctx); }),
            RouteDef::page(QStringLiteral("/inspection/all-records"),
                           [](const PageContext& ctx) -> QWidget* { return new AllRecordsPage(ctx); }),
            RouteDef::page(QStringLiteral("/inspection/vehicle-records/:vehicleId/:plate"),
                           [](const PageContext& ctx) -> QWidget* { return new VehicleRecordsPage(ctx); }),
            RouteDef::page(QStringLiteral("/inspection/detail/:recordId"),
                           [](const PageContext&) -> QWidget* { return new QWidget; }),
        });
    }

    // Opens the page and waits until the vehicle list has loaded and the types have been requested
    // exactly once, so it suits only the first opening in a test. Departments are not waited for.
    // It returns null when the page does not open or the wait fails, so callers check the result
    // before using it.
    AllRecordsPage* openAllRecords()
    {
        auto* page = open<AllRecordsPage>(QStringLiteral("/inspection/all-records"));
        if (!page || !server.waitFor([&] { return !page->isLoading() && server.count("GET", kListTypesPath) == 1; }))
            return nullptr;
        return page;
    }

    // Null when no overlay is open. A qobject_cast of null is null too, so tests can poll the cast
    // until the expected dialog or menu is on top.
    OverlayEntry* top() { return OverlayHost::of(window.get())->top(); }

    // The query of each request to the vehicle list, in order ("" without one).
    QStringList vehicleQueries() const
    {
        // Fully decoded, so that Chinese filter values compare as plain text instead of percent
        // codes.
        QStringList out;
        for (const FakeRequest& r : server.requests("GET", kListVehiclesPath))
            out << r.query.toString(QUrl::FullyDecoded);
        return out;
    }

    static QStringList plates(QWidget* page)
    {
        QStringList out;
        for (QLabel* l : page->findChildren<QLabel*>(QStringLiteral("vehiclePlate")))
            out << l->text();
        return out;
    }

    // Publishes an inspection event for one vehicle, as if it had come in over the realtime
    // channel. The clock moves on afterwards, so two events for the same vehicle carry different
    // times.
    void announce(qint64 vehicleId)
    {
        store->set(lastInspectionUpdateProvider,
                   std::optional<InspectionUpdateEvent>(InspectionUpdateEvent{vehicleId, Clock::now()}));
        Clock::advance(1000);
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    void init()
    {
        // The month picker's start and its upper limit are both checked against this date, so
        // changing it means changing those expectations.
        Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 30)));
        resetServer();
        // Registering a path again replaces its answer for later requests, which is how single
        // tests bring in empty, failed or held answers.
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(signedInDriver()));
        server.on("GET", kListMyRecordsPath, FakeResponse::json(kListMyRecords));
        server.on("GET", kListVehiclesPath, FakeResponse::json(kListVehicles));
        server.on("GET", kListTypesPath, FakeResponse::json(kListTypes));
        server.on("GET", kListDepartmentsPath, FakeResponse::json(kListDepartments));
        server.on("GET", kListVehicle5Path, FakeResponse::json(kListVehicle5));
    }

    // Qt Test calls this even after a failed check has returned early from the test, so the app is
    // stopped either way.
    void cleanup() { stopApp(); }

    // The list opens on every month; the picker always starts at the current month, and the
    // chosen month becomes the request's key.
    void myRecordsMonthRekeysTheRequest()
    {
        startApp();
        auto* page = open<MyRecordsPage>(QStringLiteral("/inspection/my-records"));
        QVERIFY(page);
        QTRY_COMPARE(page->findChildren<Card*>(QStringLiteral("recordCard")).size(), 3);
        // With no month chosen the request carries no query at all, rather than an empty month.
        QCOMPARE(server.requests("GET", kListMyRecordsPath).first().query.isEmpty(), true);
        QCOMPARE(page->month(), std::optional<QString>());

        // Two rounds are needed: in the second, January is already chosen, yet the picker must
        // still open at March. The day is dropped from the key, so 2 November 2025 becomes
        // 2025-11.
        for (const QDate pick : {QDate(2026, 1, 20), QDate(2025, 11, 2)}) {
            page->monthButton()->click();
            QTRY_VERIFY(qobject_cast<DatePickerDialog*>(top()));
            auto* picker = qobject_cast<DatePickerDialog*>(top());
            QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 3, 1));
            // The limit is the fixed clock's today, not the end of the month.
            QCOMPARE(picker->calendar()->maximumDate(), QDate(2026, 3, 15));
            picker->calendar()->setSelectedDate(pick);
            picker->confirmButton()->click();
            QTRY_COMPARE(page->month(), std::optional<QString>(monthText(pick)));
            QTRY_COMPARE(server.requests("GET", kListMyRecordsPath).last().query.queryItemValue("month"), monthText(pick));
        }
        // Cancelling keeps the month.
        page->monthButton()->click();
        QTRY_VERIFY(qobject_cast<DatePickerDialog*>(top()));
        qobject_cast<DatePickerDialog*>(top())->cancelButton()->click();
        QTRY_VERIFY(!top());
        QCOMPARE(page->month(), std::optional<QString>("2025-11"));
        // One request for the first load and one for each of the two picks; cancelling adds none.
        QCOMPARE(server.count("GET", kListMyRecordsPath), 3);
    }

    // This page's own labels; the cells that call for attention are marked.
    void myRecordsCardsLabelAndMark()
    {
        startApp();
        auto* page = open<MyRecordsPage>(QStringLiteral("/inspection/my-records"));
        QVERIFY(page);
        QTRY_COMPARE(page->findChildren<Card*>(QStringLiteral("recordCard")).size(), 3);
        const QList<Card*> cards = page->findChildren<Card*>(QStringLiteral("recordCard"));
        // Turns a card into its cells' accessible names, with " !" added to those whose "marked"
        // property is true. A cell without the property counts as unmarked.
        auto cells = [](Card* card) {
            QStringList out;
            for (QWidget* c : card->findChildren<QWidget*>(QStringLiteral("recordCell")))
                out << c->accessibleName() + (c->property("marked").toBool() ? QStringLiteral(" !") : QString());
            return out;
        };
        QCOMPARE(cells(cards[0]), (QStringList{"机油油位：高位", "冷却液位：中位", "外观情况：需清洁 !", "轮胎状况：磨损 !",
                                               "随车九样：齐全", "总体状态：异常 !"}));
        // An unknown code such as "odd" is shown as it came, and an absent field becomes "-"
        // without a mark. A missing toolkit is a real finding, so it is marked.
        QCOMPARE(cells(cards[1]), (QStringList{"机油油位：odd", "冷却液位：-", "外观情况：-", "轮胎状况：-",
                                               "随车九样：缺失 !", "总体状态：-"}));
        QCOMPARE(cells(cards[2])[4], QStringLiteral("随车九样：正常"));
        QCOMPARE(cards[0]->findChild<QLabel*>(QStringLiteral("recordDate"))->text(), QStringLiteral("2026-03-14 07:32"));
        // This record's created_at is empty, so the card falls back to the inspection date; the
        // first card shows created_at cut to the minute.
        QCOMPARE(cards[2]->findChild<QLabel*>(QStringLiteral("recordDate"))->text(), QStringLiteral("2026-03-12"));
        QVERIFY(cards[0]->findChild<QWidget*>(QStringLiteral("recordAbnormal")));
        QVERIFY(!cards[1]->findChild<QWidget*>(QStringLiteral("recordAbnormal")));
        QCOMPARE(cards[0]->accessibleName(), QStringLiteral("蒙K1001 矿用卡车 2026-03-14 07:32"));
    }

    // An empty list shows its own label, while a failure turns the list area into an error state
    // carrying the server's message and no visible retry button.
    void myRecordsEmptyAndFailed()
    {
        server.on("GET", kListMyRecordsPath, FakeResponse::json(R"({"code":200,"data":[]})"));
        startApp();
        auto* page = open<MyRecordsPage>(QStringLiteral("/inspection/my-records"));
        QVERIFY(page);
        QTRY_VERIFY(page->findChild<QLabel*>(QStringLiteral("recordsEmpty"))->isVisible());

        server.on("GET", kListMyRecordsPath, FakeResponse::json(R"({"code":500,"msg":"数据库忙"})"));
        // The failing answer has to be registered before this, since invalidating makes the open
        // page load again.
        store->invalidate(myRecordsProvider);
        QTRY_COMPARE(page->listArea()->state(), AsyncView::State::Error);
        QCOMPARE(page->listArea()->errorText(), QStringLiteral("数据库忙"));
        QVERIFY(!page->listArea()->retryButton()->isVisible());
    }

    // A chip without a choice opens its menu and sends its key; a chosen chip clears at a tap
    // without a menu.
    void chipsSendTheirKeysAndClear()
    {
        startApp();
        AllRecordsPage* page = openAllRecords();
        QVERIFY(page);
        QCOMPARE(plates(page), (QStringList{"蒙K·A/5", "蒙K6006"}));
        RecordFilterChip* dept = page->departmentChip();
        RecordFilterChip* type = page->typeChip();
        QVERIFY(dept->isEnabled() && !dept->isActive());
        QCOMPARE(dept->accessibleName(), QStringLiteral("部门"));

        dept->click();
        QTRY_VERIFY(qobject_cast<RecordFilterMenu*>(top()));
        auto* menu = qobject_cast<RecordFilterMenu*>(top());
        // The menu offers only the two departments and no "all" entry, so clearing a choice is
        // left to a tap on the chip itself.
        QCOMPARE(menu->choiceButtons().size(), 2);
        QCOMPARE(menu->choiceButtons()[1]->text(), QStringLiteral("采矿二队"));
        // The second choice has id 2, so the chip shows the name while the request sends
        // department_id=2.
        menu->choiceButtons()[1]->click();
        QTRY_COMPARE(vehicleQueries().size(), 2);
        QCOMPARE(vehicleQueries().last(), QStringLiteral("department_id=2"));
        QCOMPARE(dept->text(), QStringLiteral("采矿二队"));
        QVERIFY(dept->isActive());

        type->click();
        QTRY_VERIFY(qobject_cast<RecordFilterMenu*>(top()));
        menu = qobject_cast<RecordFilterMenu*>(top());
        QCOMPARE(menu->choiceButtons()[0]->text(), QStringLiteral("挖掘机")); // sorted
        menu->choiceButtons()[0]->click();
        QTRY_COMPARE(vehicleQueries().size(), 3);
        // The filters add up: choosing a type keeps the department in the query.
        QCOMPARE(vehicleQueries().last(), QStringLiteral("department_id=2&vehicle_type=挖掘机"));
        QVERIFY(type->isActive());

        dept->click();
        QTRY_COMPARE(vehicleQueries().size(), 4);
        QVERIFY(!top());
        // Clearing one chip removes only its own key; the type stays until its chip is tapped as
        // well.
        QCOMPARE(vehicleQueries().last(), QStringLiteral("vehicle_type=挖掘机"));
        QCOMPARE(dept->text(), QStringLiteral("部门"));
        QVERIFY(!dept->isActive());
        type->click();
        QTRY_COMPARE(vehicleQueries().size(), 5);
        QVERIFY(!top());
        QCOMPARE(vehicleQueries().last(), QString());
        QCOMPARE(type->text(), QStringLiteral("车型"));

        // Dismissing the menu changes nothing.
        dept->click();
        QTRY_VERIFY(qobject_cast<RecordFilterMenu*>(top()));
        OverlayHost::of(window.get())->pop();
        QTRY_VERIFY(!top());
        testsupport::finishRequests(*app);
        // Outstanding requests were finished first, so a reload caused by dismissing the menu
        // would be counted here. The five are the first load, two choices and two clearings.
        QCOMPARE(vehicleQueries().size(), 5);
        QCOMPARE(page->departmentId(), std::optional<qint64>());
    }

    // Departments that failed leave a plain chip; failed types and rows say so in snacks and
    // the rows shown stay.
    void failuresLeaveWhatWasShown()
    {
        // Both failures are set before the app starts, so the page's first requests meet them.
        server.on("GET", kListDepartmentsPath, FakeResponse::json(R"({"code":500})"));
        server.on("GET", kListTypesPath, FakeResponse::json(R"({"code":500,"msg":"车型服务不可用"})"));
        startApp();
        AllRecordsPage* page = openAllRecords();
        QVERIFY(page);
        // openAllRecords() does not wait for departments, so their failure is awaited in the store
        // before the chip is checked.
        QTRY_VERIFY(store->read(departmentsProvider).hasError());
        QVERIFY(!page->departmentChip()->isEnabled());
        QVERIFY(!page->departmentChip()->isActive());
        QCOMPARE(page->departmentChip()->text(), QStringLiteral("部门"));
        // This text is fixed and leaves out the server's message, unlike the vehicle list's snack
        // further down, which appends it.
        QTRY_VERIFY(snacks.contains(QStringLiteral("车型筛选加载失败，筛选项可能不完整")));
        page->typeChip()->click();
        QCoreApplication::processEvents();
        // With no types loaded, a tap on the type chip opens no menu. The events are processed
        // first so that a menu would have had its chance to appear.
        QVERIFY(!top());

        server.on("GET", kListVehiclesPath, FakeResponse::json(R"({"code":500,"msg":"数据库忙"})"));
        // The bar on screen goes, so that the next one shows at once.
        OverlayHost::of(window.get())->snackBars()->clear();
        page->refreshButton()->trigger();
        QTRY_VERIFY(snacks.contains(QStringLiteral("记录列表加载失败：数据库忙")));
        QVERIFY(!page->isLoading());
        // A failed refresh ends the loading state but keeps the earlier rows instead of replacing
        // them with an error.
        QCOMPARE(plates(page), (QStringList{"蒙K·A/5", "蒙K6006"}));
    }

    // An event reloads without the progress indicator; an answer that a later load overtook
    // is dropped, so the list ends as the answer for the filters shown.
    void eventsReloadQuietlyAndLateAnswersAreDropped()
    {
        startApp();
        AllRecordsPage* page = openAllRecords();
        QVERIFY(page);
        auto* view = page->findChild<AsyncView*>(QStringLiteral("recordsArea"));

        // The gate holds the answer back, so the page can be examined while its reload is still
        // under way.
        const auto reload = FakeGate::create();
        server.on("GET", kListVehiclesPath, FakeResponse::json(kListLoader).heldBy(reload));
        // Vehicle 99 is not in the list, yet the page reloads: here an event for any vehicle
        // counts, unlike on the page of a single vehicle.
        announce(99);
        QTRY_COMPARE(vehicleQueries().size(), 2);
        QVERIFY(!page->isLoading());
        QCOMPARE(view->state(), AsyncView::State::Data);
        QCOMPARE(plates(page), (QStringList{"蒙K·A/5", "蒙K6006"}));
        reload->open();
        QTRY_COMPARE(plates(page), QStringList{"蒙K7007"});

        // The unfiltered answer comes late, after the filtered one.
        const auto late = FakeGate::create();
        server.on("GET", kListVehiclesPath, FakeResponse::json(kListVehicles).heldBy(late));
        // This answer applies only to requests with this vehicle_type, so the filtered request is
        // answered at once while the unfiltered one stays behind the gate.
        server.on("GET", kListVehiclesPath, FakeResponse::json(kListLoader), {{QStringLiteral("vehicle_type"), QStringLiteral("装载机")}});
        announce(5);
        // The held request must have reached the server before the filter is chosen; otherwise
        // there would be no older request to overtake.
        QTRY_COMPARE(vehicleQueries().size(), 3);
        page->typeChip()->click();
        QTRY_VERIFY(qobject_cast<RecordFilterMenu*>(top()));
        // Button 1 is 装载机 after sorting, the type the ungated answer is registered for.
        qobject_cast<RecordFilterMenu*>(top())->choiceButtons()[1]->click();
        QTRY_COMPARE(vehicleQueries().size(), 4);
        QTRY_VERIFY(!page->isLoading());
        // Opened only once the filtered load is done. Finishing requests and processing events
        // then lets the old answer arrive; if the page took it, the two plates of kListVehicles
        // would replace 蒙K7007.
        late->open();
        testsupport::finishRequests(*app);
        QCoreApplication::processEvents();
        QCOMPARE(plates(page), QStringList{"蒙K7007"});
        QCOMPARE(page->vehicleType(), QStringLiteral("装载机"));
    }

    // The plate travels as one encoded path component and arrives whole.
    void vehicleCardOpensItsRecords()
    {
        startApp();
        AllRecordsPage* page = openAllRecords();
        QVERIFY(page);
        auto* card = page->findChildren<RecordListCard*>(QStringLiteral("vehicleCard")).first();
        QCOMPARE(card->accessibleName(), QStringLiteral("蒙K·A/5 挖掘机 · 9天  12条记录 驾驶员：李师傅"));
        // The second vehicle has no type or counts: the type is left blank before the dot and both
        // numbers read 0.
        QCOMPARE(page->findChildren<QLabel*>(QStringLiteral("vehicleSummary"))[1]->text(), QStringLiteral(" · 0天  0条记录"));
        QTest::mouseClick(card, Qt::LeftButton);
        auto* records = qobject_cast<VehicleRecordsPage*>(router->currentPage());
        QVERIFY(records);
        // The slash in the plate must travel as %2F. A bare one would add a path segment, and the
        // address would no longer fit the :vehicleId/:plate route.
        QVERIFY(router->location().contains(QStringLiteral("/inspection/vehicle-records/5/%E8%92%99K%C2%B7A%2F5")));
        QCOMPARE(records->plate(), QStringLiteral("蒙K·A/5"));
        QCOMPARE(records->vehicleId(), qint64(5));
        QCOMPARE(records->findChild<AppBar*>()->title(), QStringLiteral("蒙K·A/5 点检记录"));
        QTRY_VERIFY(!records->isLoading());
        testsupport::finishRequests(*app);
    }

    // Entries by day with their tags and times; an entry opens its check; only events of this
    // vehicle reload.
    void vehicleRecordsListAndEvents()
    {
        startApp();
        // The server's data holds no such plate: the page takes it from the route, and the 5 alone
        // picks the request path.
        auto* page = open<VehicleRecordsPage>(QStringLiteral("/inspection/vehicle-records/5/%E8%92%99K5005"));
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        QStringList shown;
        // Day labels and entries are gathered in one walk over the widgets, so the list also
        // proves that each day stands before its own entries.
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (w->objectName() == u"recordDay")
                shown << qobject_cast<QLabel*>(w)->text();
            else if (w->objectName() == u"recordEntry")
                shown << w->accessibleName();
        }
        // Record 31 gives a morning entry at its created_at, 07:30, and a mid-shift one at its
        // updated_at, 11:05. Record 30, with end_hours 118, gives an evening entry at 18:00
        // instead. It has no driver or vehicle type, so only the dot remains.
        QCOMPARE(shown, (QStringList{"2026-03-14", "早检 03-14 07:30 李师傅 · 挖掘机", "中检 03-14 11:05 李师傅 · 挖掘机",
                                     "2026-03-13", "早检 03-13 07:20  · ", "晚检 03-13 18:00  · "}));
        // Tags follow the order of the entries: index 1 is the mid-shift check and index 3 the
        // evening one, each with its own colour.
        QCOMPARE(page->findChildren<Pill*>(QStringLiteral("recordTag"))[1]->color().resolve(), QColor(0x7E, 0x57, 0xC2));
        QCOMPARE(page->findChildren<Pill*>(QStringLiteral("recordTag"))[3]->color().resolve(), QColor(0x5B, 0x9B, 0xD5));

        announce(6);
        QCoreApplication::processEvents();
        testsupport::finishRequests(*app);
        // A request that should not happen cannot be waited for, so events and requests are run
        // out first; the count then still stands at the first load.
        QCOMPARE(server.count("GET", kListVehicle5Path), 1);
        announce(5);
        QTRY_COMPARE(server.count("GET", kListVehicle5Path), 2);
        QTRY_VERIFY(!page->isLoading());

        // Looked up after the reload, so that the clicks go to the cards now on the page.
        const QList<RecordListCard*> entries = page->findChildren<RecordListCard*>(QStringLiteral("recordEntry"));
        QTest::mouseClick(entries[1], Qt::LeftButton);
        // Both entries of a record share its id, so the type in the query tells the detail page
        // which check was tapped.
        QCOMPARE(router->location(), QStringLiteral("/inspection/detail/31?type=mid"));
        router->pop();
        // The card is still valid after the pop because the list page stays alive beneath the
        // detail page.
        QTest::mouseClick(entries[3], Qt::LeftButton);
        QCOMPARE(router->location(), QStringLiteral("/inspection/detail/30?type=evening"));
    }

    // A successful answer without a data field counts as an empty list. The later failure has no
    // message of its own, so the snack ends in the page's fallback text.
    void vehicleRecordsEmptyAndFailed()
    {
        server.on("GET", kListVehicle5Path, FakeResponse::json(R"({"code":200})"));
        startApp();
        auto* page = open<VehicleRecordsPage>(QStringLiteral("/inspection/vehicle-records/5/x"));
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("recordsEmpty"))->isVisible());
        server.on("GET", kListVehicle5Path, FakeResponse::json(R"({"code":403})"));
        page->refreshButton()->trigger();
        QTRY_VERIFY(snacks.contains(QStringLiteral("车辆记录加载失败：获取车辆记录失败")));
    }
};

// Since the Q_OBJECT class is defined in a .cpp file, the .moc include below has to stay, after
// the class, for its meta-object code to be built in.
VARDELO_TEST_MAIN(RecordListPagesTest)
#include "record_list_pages_test.moc"
