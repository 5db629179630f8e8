/*
 * Runs the inspection queries, their realtime refresh, their reset on a change of user and the
 * inspection actions against a fake server, and judges them mainly by the requests that server
 * received. Apart from the comparison of keys, each test builds its own InspectionFixture, so no
 * store or route carries over. A query test watches providers for a page object, waits with
 * settled() and then compares values, request counts or the addresses of states. An action test
 * runs a coroutine and then reads the state and text of the shared InspectionActions. Counts add
 * up within a test, so a step put in the middle shifts the numbers expected after it.
 */
#include "support/test_main.h"

#include "core/clock.h"
#include "providers/inspection_provider.h"
#include "providers/realtime_provider.h"
#include "repair/repair_helpers.h"
#include "state/realtime_family_registry.h"
#include "state/store.h"
#include "support/service_world.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

#include <functional>

using namespace repairtest;

namespace {

// A successful answer with no rows: the default for the list routes, and later the answer for the
// next driver in the sign-in test.
const QByteArray kEmptyList = R"({"code":200,"data":[]})";

// A fake server answering every inspection read, and a store over it with the feature
// registered.
struct InspectionFixture : testsupport::StoreWorld {
    // The owner handed to watch(). Entries watched for it stay watched for the whole test, and as
    // a member of the derived struct it is destroyed before the store and server of the base.
    QObject page;

    // The routes only need to exist before the first watch. A test may call server.on() again for
    // the same path, and the later answer then takes over, as the sign-in test does with
    // my-vehicles.
    InspectionFixture()
    {
        // The attendance report route serves two queries: the report by department or driver, and
        // the driver's own history.
        for (const char* path :
             {"/api/inspection/my-vehicles", "/api/inspection/my-records", "/api/inspection/parking-overview",
              "/api/inspection/attendance/report", "/api/inspection/machine-telemetry/positions",
              "/api/inspection/vehicle-work-stats", "/api/inspection/parts-list", "/api/inspection/parts/requisitions"})
            server.on("GET", path, FakeResponse::json(kEmptyList));
        server.on("GET", "/api/inspection/today-summary",
                  FakeResponse::json(R"({"code":200,"data":{"total_vehicles":4,"inspected_count":1}})"));
        // Null data is a success without a record: the query ends with a value, and that value is
        // an empty optional.
        server.on("GET", "/api/inspection/attendance/today", FakeResponse::json(R"({"code":200,"data":null})"));
        // The star stands for the vehicle id, as in machine-telemetry/12. The positions have a
        // route of their own above because they answer with a list.
        server.on("GET", "/api/inspection/machine-telemetry/*", FakeResponse::json(R"({"code":200,"data":null})"));
        server.on("GET", "/api/inspection/work-hours-report",
                  FakeResponse::json(R"({"code":200,"data":{"summary":[]}})"));
        server.on("GET", "/api/inspection/parts/stats", FakeResponse::json(R"({"code":200,"data":{}})"));
        // Must come before the first watch or a look at the hooks: the sign-in test reads the
        // registered names straight after construction.
        registerInspectionFeature(store);
    }

    // Takes the path without "/api" and counts GET requests only, so the actions, which POST, PUT
    // or DELETE, are counted on the server directly.
    int count(const QString& path) const { return server.count("GET", "/api" + path); }

    // Waits until none of the given states is fetching, then lets the remaining work run out. The
    // states are held by reference and read again at each check, so they must still be alive in
    // the store. A false result means that one of the two waits failed.
    template<class... Q>
    bool settled(const Q&... states)
    {
        return server.waitFor([&] { return (!states.isFetching() && ...); }) && settle();
    }
};


} // namespace

// Qt Test runs the private slots in the order of their declaration and uses a slot ending in _data
// only to fill the rows of its namesake. The class has no members, so whatever a test needs is
// local to it.
class InspectionProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paramsEquality_data();
    void paramsEquality();
    void equalKeysShareOneMember();
    void queriesSendTheirKeys();
    void requisitionsWithoutKeyAskForAll();
    void unwatchedEntriesDropOrStay();
    void inspectionUpdatedRefreshesTheDriversViews();
    void partsUpdatedRefreshesPartsViews();
    void signInOrOutResetsEveryQuery();
    void actionTexts_data();
    void actionTexts();
    void failureKeepsErrorUntilNextSuccess();
    void queuedSubmissionsSaySo();
    void actionStatesWhileRunning();
};

// ---- keys -----------------------------------------------------------------------------------

void InspectionProviderTest::paramsEquality_data()
{
    // The rows compare four different key types, so they carry closures of one common type instead
    // of the keys themselves.
    QTest::addColumn<std::function<bool()>>("equal");
    QTest::addColumn<std::function<bool()>>("sameHash");
    QTest::addColumn<bool>("expected");
    // Copies both keys into the closures, because the temporaries of the call are gone by the time
    // paramsEquality() runs them. The key type needs both operator== and qHash.
    auto row = [](const char* name, auto a, auto b, bool expected) {
        QTest::newRow(name) << std::function<bool()>([=] { return a == b; })
                            << std::function<bool()>([=] { return qHash(a) == qHash(b); }) << expected;
    };
    // The two keys are built separately from the same text, so they can only match by content.
    row("stats: same month and department", VehicleWorkStatsParams{"2026-03", QString("一车间")},
        VehicleWorkStatsParams{QString("2026-03"), QString("一车间")}, true);
    row("stats: another department", VehicleWorkStatsParams{"2026-03", QString("一车间")},
        VehicleWorkStatsParams{"2026-03", QString("二车间")}, false);
    // An optional holding a null QString is still a set field, so it must differ from nullopt,
    // which stands for all departments.
    row("stats: all departments vs an empty name", VehicleWorkStatsParams{"2026-03", std::nullopt},
        VehicleWorkStatsParams{"2026-03", QString()}, false);
    row("work hours: driver 3 vs no driver", WorkHoursParams{"2026-03", 3, std::nullopt},
        WorkHoursParams{"2026-03", std::nullopt, std::nullopt}, false);
    // Zero is a value of its own. A comparison through value_or(0) would take these two keys for
    // the same one.
    row("work hours: driver 0 vs no driver", WorkHoursParams{"2026-03", 0, std::nullopt},
        WorkHoursParams{"2026-03", std::nullopt, std::nullopt}, false);
    // The same number 3 in two different fields: the position counts, not just the set of values.
    row("work hours: driver vs department", WorkHoursParams{"2026-03", 3, std::nullopt},
        WorkHoursParams{"2026-03", std::nullopt, 3}, false);
    row("work hours: same fields", WorkHoursParams{"2026-03", 3, 8}, WorkHoursParams{"2026-03", 3, 8}, true);
    row("attendance: another month", AttendanceReportParams{"2026-03", 3, 8}, AttendanceReportParams{"2026-04", 3, 8},
        false);
    row("attendance: none equals none", AttendanceReportParams{"2026-03", std::nullopt, std::nullopt},
        AttendanceReportParams{"2026-03", std::nullopt, std::nullopt}, true);
    row("requisitions: none equals none", RequisitionParams{}, RequisitionParams{}, true);
    // Both keys hold the same two dates, so a comparison or lookup that ignored their order would
    // mix up the two ranges.
    row("requisitions: dates swapped", RequisitionParams{QString("2026-03-01"), QString("2026-03-31"), std::nullopt},
        RequisitionParams{QString("2026-03-31"), QString("2026-03-01"), std::nullopt}, false);
    row("requisitions: equal dates, no user",
        RequisitionParams{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"), std::nullopt},
        RequisitionParams{QString("2026-03-01"), QString("2026-03-31"), std::nullopt}, true);
    row("requisitions: only an end date", RequisitionParams{std::nullopt, QString("2026-03-31"), std::nullopt},
        RequisitionParams{std::nullopt, QString("2026-03-31"), std::nullopt}, true);
    // One date only, once as the end and once as the start: an unset field has to keep its place
    // in the comparison.
    row("requisitions: end date vs start date", RequisitionParams{std::nullopt, QString("2026-03-31"), std::nullopt},
        RequisitionParams{QString("2026-03-31"), std::nullopt, std::nullopt}, false);
    row("requisitions: another user", RequisitionParams{std::nullopt, std::nullopt, 7},
        RequisitionParams{std::nullopt, std::nullopt, 8}, false);
    row("requisitions: user 0 vs no user", RequisitionParams{std::nullopt, std::nullopt, 0},
        RequisitionParams{}, false);
    // The same rule as for the department: a null date that was set is not a missing date.
    row("requisitions: an empty date vs none", RequisitionParams{QString(), std::nullopt, std::nullopt},
        RequisitionParams{}, false);
}

void InspectionProviderTest::paramsEquality()
{
    QFETCH(std::function<bool()>, equal);
    QFETCH(std::function<bool()>, sameHash);
    QFETCH(bool, expected);
    QCOMPARE(equal(), expected);
    // Equal keys must have equal hashes, or a lookup would miss the existing entry. Unequal keys
    // may collide, so their hashes are not compared.
    if (expected)
        QVERIFY(sameHash());
}

// The addresses returned by watch() tell whether two keys lead to the same entry, and the request
// counts tell whether a fetch was shared.
void InspectionProviderTest::equalKeysShareOneMember()
{
    InspectionFixture f;
    // A page that builds its key anew on every render.
    const auto& first = f.store.watch(vehicleWorkStatsProvider(VehicleWorkStatsParams{"2026-03", QString("一车间")}),
                                      &f.page, [] {});
    QVERIFY(f.settled(first));
    // The key is a new object with strings of its own, yet equal to the first, so the store has to
    // find the entry that exists.
    const auto& again = f.store.watch(
        vehicleWorkStatsProvider(VehicleWorkStatsParams{QStringLiteral("2026-03"), QStringLiteral("一车间")}), &f.page,
        [] {});
    // The same address means the same state object, and the count still at 1 shows that the second
    // watch sent no request.
    QCOMPARE(&again, &first);
    QCOMPARE(f.count("/inspection/vehicle-work-stats"), 1);

    // Only the department differs, which is enough for a second entry and a second request.
    const auto& other = f.store.watch(vehicleWorkStatsProvider(VehicleWorkStatsParams{"2026-03", QString("二车间")}),
                                      &f.page, [] {});
    QVERIFY(f.settled(other));
    QVERIFY(&other != &first);
    QCOMPARE(f.count("/inspection/vehicle-work-stats"), 2);

    // One key names driver 3 and the other leaves the driver open; they must not share hours.
    const auto& mine = f.store.watch(workHoursProvider(WorkHoursParams{"2026-03", 3, std::nullopt}), &f.page, [] {});
    const auto& all = f.store.watch(workHoursProvider(WorkHoursParams{"2026-03", std::nullopt, std::nullopt}), &f.page,
                                    [] {});
    QVERIFY(f.settled(mine, all));
    QVERIFY(&mine != &all);
    const auto hours = f.server.requests("GET", "/api/inspection/work-hours-report");
    // The requests run side by side, so they may reach the server in either order.
    QCOMPARE(hours.size(), 2);
    // Finds the driver's request by its parameter. If the one without driver_id arrived first,
    // hours[0] lacks it, mineAt becomes 1 and 1 - mineAt is 0.
    const int mineAt = hours[0].query.hasQueryItem("driver_id") ? 0 : 1;
    QCOMPARE(hours[mineAt].queryValue("driver_id"), QString("3"));
    QVERIFY(!hours[1 - mineAt].query.hasQueryItem("driver_id"));
}

// Watches several families at once and checks that each field of a key reaches the server as a
// query item or part of the path, and that an unset field is left out altogether.
void InspectionProviderTest::queriesSendTheirKeys()
{
    InspectionFixture f;
    // No month means the records of all months, so this request must carry no month item.
    const auto& all = f.store.watch(myRecordsProvider(std::nullopt), &f.page, [] {});
    const auto& march = f.store.watch(myRecordsProvider(QString("2026-03")), &f.page, [] {});
    // The history goes to the same route as the report below, so that route is expected to see two
    // requests.
    const auto& history = f.store.watch(myAttendanceHistoryProvider(QString("2026-02")), &f.page, [] {});
    const auto& report =
        f.store.watch(attendanceReportProvider(AttendanceReportParams{"2026-01", std::nullopt, 4}), &f.page, [] {});
    const auto& telemetry = f.store.watch(machineTelemetryProvider(12), &f.page, [] {});
    const auto& today = f.store.watch(todayAttendanceProvider, &f.page, [] {});
    QVERIFY(f.settled(all, march, history, report, telemetry, today));
    QVERIFY(all.hasValue() && march.hasValue() && history.hasValue() && report.hasValue());
    // Two levels: hasValue() says the query succeeded, and the empty optional inside says the
    // server had no record.
    QVERIFY(telemetry.hasValue() && !telemetry.value().has_value());
    QVERIFY(today.hasValue() && !today.value().has_value());

    const auto records = f.server.requests("GET", "/api/inspection/my-records");
    QCOMPARE(records.size(), 2);
    // Same trick as with the driver's hours: the request with a month is found first, and the
    // other index follows from it.
    const int monthly = records[0].query.hasQueryItem("month") ? 0 : 1;
    QVERIFY(!records[1 - monthly].query.hasQueryItem("month"));
    QCOMPARE(records[monthly].queryValue("month"), QString("2026-03"));
    const auto attendance = f.server.requests("GET", "/api/inspection/attendance/report");
    QCOMPARE(attendance.size(), 2);
    // Both requests send a month, so the department tells them apart: only the report was given
    // one, department 4.
    const int reportAt = attendance[0].query.hasQueryItem("department_id") ? 0 : 1;
    QCOMPARE(attendance[1 - reportAt].queryValue("month"), QString("2026-02"));
    QCOMPARE(attendance[reportAt].queryValue("month"), QString("2026-01"));
    QCOMPARE(attendance[reportAt].queryValue("department_id"), QString("4"));
    // The report's key has no driver, and the item is missing rather than sent empty.
    QVERIFY(!attendance[reportAt].query.hasQueryItem("driver_id"));
    // The vehicle id is part of the path here, not a query item.
    QCOMPARE(f.count("/inspection/machine-telemetry/12"), 1);
}

// Separates the family's own "no key" from a key with empty fields, and checks that the registry
// lists each key once, in the order in which it was first watched.
void InspectionProviderTest::requisitionsWithoutKeyAskForAll()
{
    InspectionFixture f;
    const auto& all = f.store.watch(partRequisitionsProvider(std::nullopt), &f.page, [] {});
    const auto& march = f.store.watch(
        partRequisitionsProvider(RequisitionParams{QString("2026-03-01"), QString("2026-03-31"), 7}), &f.page, [] {});
    QVERIFY(f.settled(all, march));
    QVERIFY(all.hasValue() && march.hasValue());

    const auto sent = f.server.requests("GET", "/api/inspection/parts/requisitions");
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent[0].query.isEmpty());
    QCOMPARE(sent[1].queryValue("date_from"), QString("2026-03-01"));
    QCOMPARE(sent[1].queryValue("date_to"), QString("2026-03-31"));
    QCOMPARE(sent[1].queryValue("user_id"), QString("7"));

    // The family's own "none" is not a key whose fields are all empty.
    const auto& empty = f.store.watch(partRequisitionsProvider(RequisitionParams{}), &f.page, [] {});
    QVERIFY(f.settled(empty));
    // Both send a request without parameters, but they are separate entries, so the server is
    // asked a third time.
    QVERIFY(&empty != &all);
    QCOMPARE(f.count("/inspection/parts/requisitions"), 3);
    QVERIFY(f.server.requests("GET", "/api/inspection/parts/requisitions")[2].query.isEmpty());

    // Every key is registered, none included; a reload registers nothing twice.
    const auto& registry = f.store.read(realtimeFamilyRegistryProvider);
    // QList compares element by element, so the order counts as well: none, the March range for
    // user 7, then the empty key.
    const QList<std::optional<RequisitionParams>> keys{
        std::nullopt, RequisitionParams{QString("2026-03-01"), QString("2026-03-31"), 7}, RequisitionParams{}};
    QCOMPARE(registry.keys(partRequisitionsProvider), keys);
    // Invalidating the family without a key reloads all of its entries. Each one is built again,
    // and that is where a second registration could slip in.
    f.store.invalidate(partRequisitionsProvider);
    QVERIFY(f.settled(all, march, empty));
    QCOMPARE(registry.keys(partRequisitionsProvider), keys);
}

void InspectionProviderTest::unwatchedEntriesDropOrStay()
{
    InspectionFixture f;
    {
        // The page lives only in this block, and its watches end with it. The references stay
        // inside too, because the entries behind them may be dropped afterwards.
        QObject gonePage;
        const auto& parking = f.store.watch(parkingOverviewProvider, &gonePage, [] {});
        const auto& requisitions = f.store.watch(partRequisitionsProvider(std::nullopt), &gonePage, [] {});
        const auto& summary = f.store.watch(todaySummaryProvider, &gonePage, [] {});
        QVERIFY(f.settled(parking, requisitions, summary));
        QVERIFY(parking.hasValue() && requisitions.hasValue() && summary.hasValue());
    }
    // Lets the store drop what is no longer watched before the next page asks. Without this pause
    // an entry could still be there and be taken up again.
    QVERIFY(f.settle());

    // The parking overview and the requisitions are fetched again by the next page; the
    // summary is still there.
    const auto& parking = f.store.watch(parkingOverviewProvider, &f.page, [] {});
    const auto& requisitions = f.store.watch(partRequisitionsProvider(std::nullopt), &f.page, [] {});
    const auto& summary = f.store.watch(todaySummaryProvider, &f.page, [] {});
    // Has to be checked before settled(): right after the watch the summary already has its value
    // and no request under way, so it was kept rather than quickly fetched again.
    QVERIFY(summary.hasValue() && !summary.isFetching());
    QVERIFY(f.settled(parking, requisitions, summary));
    // Two requests where the entry was dropped, one where it stayed.
    QCOMPARE(f.count("/inspection/parking-overview"), 2);
    QCOMPARE(f.count("/inspection/parts/requisitions"), 2);
    QCOMPARE(f.count("/inspection/today-summary"), 1);
}

// ---- realtime -------------------------------------------------------------------------------

void InspectionProviderTest::inspectionUpdatedRefreshesTheDriversViews()
{
    InspectionFixture f;
    // Pins the clock so that the times of receipt depend only on the test. It is put back at the
    // end.
    Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
    const auto& vehicles = f.store.watch(myVehiclesProvider, &f.page, [] {});
    const auto& all = f.store.watch(myRecordsProvider(std::nullopt), &f.page, [] {});
    const auto& march = f.store.watch(myRecordsProvider(QString("2026-03")), &f.page, [] {});
    const auto& summary = f.store.watch(todaySummaryProvider, &f.page, [] {});
    // The parts list and the positions are watched as a control: an inspection event must leave
    // both alone.
    const auto& parts = f.store.watch(partsListProvider, &f.page, [] {});
    const auto& positions = f.store.watch(vehiclePositionsProvider, &f.page, [] {});
    QList<std::optional<InspectionUpdateEvent>> heard;
    // Collects each change of the last event. The watch itself does not call back, which is why
    // exactly one entry is expected after the first event.
    f.store.watch(lastInspectionUpdateProvider, &f.page,
                  [&] { heard << f.store.read(lastInspectionUpdateProvider); });
    QVERIFY(f.settled(vehicles, all, march, summary, parts, positions));

    // Counts anew at each call, in the order vehicles, records, summary, parts, positions.
    auto counts = [&] {
        return QList<int>{f.count("/inspection/my-vehicles"), f.count("/inspection/my-records"),
                          f.count("/inspection/today-summary"), f.count("/inspection/parts-list"),
                          f.count("/inspection/machine-telemetry/positions")};
    };
    // The records start at 2 because two keys are watched, all months and March.
    QCOMPARE(counts(), (QList<int>{1, 2, 1, 1, 1}));

    RealtimeController& realtime = f.store.read(realtimeControllerProvider);
    realtime.handleEvent("inspection_updated", jr::parse(R"({"vehicle_id": 5})"));
    QVERIFY(f.settled(vehicles, all, march, summary, parts, positions));
    // One more request for each watched view of the driver: 1 to 2 for the vehicles and the
    // summary, 2 to 4 for the two record keys. Parts and positions stay at 1.
    QCOMPARE(counts(), (QList<int>{2, 4, 2, 1, 1}));
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard.last()->vehicleId, 5);

    // The same vehicle again, a moment later: pages hear of it again.
    Clock::advance(1000);
    // The payload is the same as before, so only the time of receipt tells the two events apart.
    // An event that compared equal to the last one would not notify the pages.
    realtime.handleEvent("inspection_updated", jr::parse(R"({"vehicle_id": 5})"));
    QVERIFY(f.settled(vehicles, all, march, summary, parts, positions));
    QCOMPARE(counts(), (QList<int>{3, 6, 3, 1, 1}));
    QCOMPARE(heard.size(), 2);
    QCOMPARE(heard.last()->vehicleId, 5);
    // Strictly earlier, which holds only because the clock was moved on between the two events.
    QVERIFY(heard[0]->receivedAt < heard[1]->receivedAt);

    // Without a usable vehicle id nothing happens.
    realtime.handleEvent("inspection_updated", jr::parse(R"({"vehicle_id": "5"})"));
    // The first payload had the id as text, which is not converted to a number; this one has no id
    // at all. Neither may refresh a view or reach the pages.
    realtime.handleEvent("inspection_updated", jr::parse("{}"));
    QVERIFY(f.settle());
    QCOMPARE(counts(), (QList<int>{3, 6, 3, 1, 1}));
    QCOMPARE(heard.size(), 2);
    // The clock is shared by the whole process, so the later tests need the real time back.
    Clock::reset();
}

void InspectionProviderTest::partsUpdatedRefreshesPartsViews()
{
    InspectionFixture f;
    const auto& list = f.store.watch(partsListProvider, &f.page, [] {});
    const auto& stats = f.store.watch(partStatsProvider, &f.page, [] {});
    const auto& all = f.store.watch(partRequisitionsProvider(std::nullopt), &f.page, [] {});
    const auto& mine = f.store.watch(partRequisitionsProvider(RequisitionParams{std::nullopt, std::nullopt, 7}),
                                     &f.page, [] {});
    // The control for this test: the summary does not depend on parts, so its count must stay at 1
    // throughout.
    const auto& summary = f.store.watch(todaySummaryProvider, &f.page, [] {});
    QVERIFY(f.settled(list, stats, all, mine, summary));

    // Splits the requisition requests by whether they carry a filter. With a plain total, three
    // unfiltered requests and one filtered would also give 4 and hide a key that was not
    // refreshed.
    auto counts = [&] {
        const auto sent = f.server.requests("GET", "/api/inspection/parts/requisitions");
        const int unfiltered = int(std::count_if(sent.begin(), sent.end(), [](const FakeRequest& r) {
            return r.query.isEmpty();
        }));
        return QList<int>{f.count("/inspection/parts-list"), f.count("/inspection/parts/stats"), unfiltered,
                          int(sent.size()) - unfiltered, f.count("/inspection/today-summary")};
    };
    QCOMPARE(counts(), (QList<int>{1, 1, 1, 1, 1}));

    RealtimeController& realtime = f.store.read(realtimeControllerProvider);
    // This event needs no id: an empty object is enough to refresh all the parts views.
    realtime.handleEvent("parts_updated", Json::object());
    QVERIFY(f.settled(list, stats, all, mine, summary));
    QCOMPARE(counts(), (QList<int>{2, 2, 2, 2, 1}));

    // Back in the foreground: the same refresh.
    realtime.onResume();
    QVERIFY(f.settled(list, stats, all, mine, summary));
    // Coming back refreshes the parts views once more without an event, and the summary again
    // stays as it was.
    QCOMPARE(counts(), (QList<int>{3, 3, 3, 3, 1}));
}

// ---- sign-in change -------------------------------------------------------------------------

void InspectionProviderTest::signInOrOutResetsEveryQuery()
{
    InspectionFixture f;
    // Part of the sign-in's list; allRecordsProvider, which no page watches, is not built.
    QCOMPARE(f.store.hooks().userScopedNames(),
             (QStringList{"myVehiclesProvider", "myRecordsProvider", "todaySummaryProvider", "workHoursProvider",
                          "vehicleWorkStatsProvider", "machineTelemetryProvider", "vehiclePositionsProvider",
                          "todayAttendanceProvider", "attendanceReportProvider", "myAttendanceHistoryProvider",
                          "partsListProvider", "partStatsProvider", "partRequisitionsProvider",
                          "parkingOverviewProvider"}));
    // Both lists are compared in order, so registering another provider or event, or moving one,
    // changes what is expected here.
    QCOMPARE(f.store.hooks().realtimeEvents(), (QStringList{"inspection_updated", "parts_updated"}));

    // Replaces the empty default, so that the first driver has a vehicle whose disappearance can
    // be seen.
    f.server.on("GET", "/api/inspection/my-vehicles",
                FakeResponse::json(R"({"code":200,"data":[{"id":3,"plate_number":"蒙K1"}]})"));
    const auto& vehicles = f.store.watch(myVehiclesProvider, &f.page, [] {});
    const auto& all = f.store.watch(myRecordsProvider(std::nullopt), &f.page, [] {});
    const auto& march = f.store.watch(myRecordsProvider(QString("2026-03")), &f.page, [] {});
    const auto& stats =
        f.store.watch(vehicleWorkStatsProvider(VehicleWorkStatsParams{"2026-03", std::nullopt}), &f.page, [] {});
    // Kept as addresses, to show later that the reset did not build these two anew.
    InspectionService* service = &f.store.read(inspectionServiceProvider);
    InspectionActions* actions = &f.store.read(inspectionActionsProvider);
    QVERIFY(f.settled(vehicles, all, march, stats));
    QCOMPARE(vehicles.value().size(), 1);

    // The next driver has other vehicles: nothing of the previous driver's stays on screen.
    const auto next = FakeGate::create();
    // The new answer must be in place before the reset, because the reset starts the fetch. The
    // gate holds it back, so that the state in between can be looked at.
    f.server.on("GET", "/api/inspection/my-vehicles", FakeResponse::json(kEmptyList).heldBy(next));
    f.store.hooks().resetUserScoped(f.store);
    // Loading without a value: a plain refresh that kept the old list would still show vehicle 3
    // here while the answer is held.
    QVERIFY(vehicles.isLoading() && !vehicles.hasValue());
    QVERIFY(march.isLoading());
    // Has to open before settled(), which would otherwise wait for an answer that cannot come.
    next->open();
    QVERIFY(f.settled(vehicles, all, march, stats));
    QVERIFY(vehicles.value().isEmpty());
    QCOMPARE(f.count("/inspection/my-vehicles"), 2);
    // Two keys, fetched once for each driver, make four requests.
    QCOMPARE(f.count("/inspection/my-records"), 4);
    QCOMPARE(f.count("/inspection/vehicle-work-stats"), 2);
    // The service and the actions hold nothing that belongs to one user, so both objects survive
    // the reset.
    QCOMPARE(&f.store.read(inspectionServiceProvider), service);
    QCOMPARE(&f.store.read(inspectionActionsProvider), actions);
}

// ---- actions --------------------------------------------------------------------------------

using ActionCall = std::function<QCoro::Task<std::optional<QString>>(InspectionActions&)>;

namespace {

// Runs an operation and hands back what it returned as a text (none for nothing). `show` is a
// std::function: the caller's lambda itself in the coroutine frame would draw GCC's
// -Wsubobject-linkage in a batch.
template<class T>
QCoro::Task<std::optional<QString>> returnedText(QCoro::Task<T> task,
                                                 std::type_identity_t<std::function<QString(const T&)>> show)
{
    // T is deduced from the task alone, since type_identity_t keeps `show` out of the deduction
    // and lets a lambda convert to it. If the task throws, the error passes on to the caller and
    // `show` is not called.
    T value = co_await task;
    co_return show(value);
}

// A void task has no value to show, so finishing without an error gives nullopt, the `none` of the
// rows.
QCoro::Task<std::optional<QString>> returnedText(QCoro::Task<void> task)
{
    co_await task;
    co_return std::nullopt;
}

// For operations whose result already is the text.
QString asItself(const QString& text)
{
    return text;
}

// Adapts an operation that returns nothing to the common ActionCall. The callable is copied into
// the lambda, since the row is run long after this function has returned.
ActionCall withoutResult(std::function<QCoro::Task<void>(InspectionActions&)> call)
{
    return [call](InspectionActions& a) { return returnedText(call(a)); };
}

// The same for operations returning their message, so that a row can check the returned text as
// well as the one kept by the actions.
ActionCall withText(std::function<QCoro::Task<QString>(InspectionActions&)> call)
{
    return [call](InspectionActions& a) { return returnedText(call(a), asItself); };
}

} // namespace

// Each row gives the request an operation must send, the server's answer, the text the actions
// must show and what the caller gets back. The path comes without "/api", which actionTexts()
// adds.
void InspectionProviderTest::actionTexts_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<ActionCall>("call");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("returned");
    // With no msg the operation has to fall back on its own text; with one, the row shows whether
    // the operation uses it or keeps its own.
    const QByteArray plain = R"({"code":200})";
    const QByteArray said = R"({"code":200,"msg":"服务器说好"})";
    const std::optional<QString> none;
    const std::optional<QString> saidText = QString("服务器说好");

    // The server sends a msg, yet the fixed text is expected: for a check that was really sent,
    // the msg is ignored.
    QTest::newRow("morning check") << QByteArray("POST") << "/inspection/morning-check" << said
                                   << ActionCall([](InspectionActions& a) {
                                          MorningCheckInput check;
                                          check.vehicleId = 3;
                                          // Turns the result into a word that fits the text
                                          // column. An answer without a queued flag counts as
                                          // sent.
                                          return returnedText(a.submitMorningCheck(check), [](const CheckSubmitResult& r) {
                                              return r.queued ? QString("queued") : QString("sent");
                                          });
                                      })
                                   << "早检提交成功" << std::optional<QString>("sent");
    QTest::newRow("mid check") << QByteArray("POST") << "/inspection/mid-check" << said
                               << ActionCall([](InspectionActions& a) {
                                      MidCheckInput check;
                                      check.vehicleId = 3;
                                      return returnedText(a.submitMidCheck(check), [](const CheckSubmitResult& r) {
                                          return r.queued ? QString("queued") : QString("sent");
                                      });
                                  })
                               << "中检提交成功" << std::optional<QString>("sent");
    // This operation does pass on the server's msg, both to the caller and as the shown text. The
    // next row sends none and gets the default.
    QTest::newRow("evening check, server text")
        << QByteArray("POST") << "/inspection/evening-check" << said
        << withText([](InspectionActions& a) { return a.submitEveningCheck(EveningCheckInput()); }) << "服务器说好"
        << saidText;
    QTest::newRow("evening check, default")
        << QByteArray("POST") << "/inspection/evening-check" << plain
        << withText([](InspectionActions& a) { return a.submitEveningCheck(EveningCheckInput()); }) << "晚检提交成功"
        << std::optional<QString>("晚检提交成功");
    QTest::newRow("attendance") << QByteArray("POST") << "/inspection/attendance/submit"
                                << QByteArray(R"({"code":200,"data":{"overtime_hours":2.5}})")
                                << ActionCall([](InspectionActions& a) {
                                       // The caller gets the overtime from the answer:
                                       // overtime_hours 2.5 comes back as the number and is
                                       // printed as "2.5".
                                       return returnedText(a.submitAttendance(QString("X"), QString("18:00"),
                                                                              QString("20:30"), QString("北采场"),
                                                                              QString("挖掘机"), QString("蒙K1")),
                                                           [](const AttendanceSubmitResult& r) {
                                                               return QString::number(r.overtimeHours);
                                                           });
                                   })
                                << "考勤提交成功" << std::optional<QString>("2.5");
    // Uses the same route as the attendance row but shows a text of its own, so the text depends
    // on the operation and not on the path.
    QTest::newRow("check-in") << QByteArray("POST") << "/inspection/attendance/submit" << said
                              << ActionCall([](InspectionActions& a) {
                                     AttendanceDetails details;
                                     details.bloodOxygen = 98;
                                     return returnedText(a.submitCheckin(QString("X"), details),
                                                         [](const AttendanceSubmitResult& r) {
                                                             return r.queued ? QString("queued") : QString("sent");
                                                         });
                                 })
                              << "打卡成功" << std::optional<QString>("sent");
    QTest::newRow("add part, server text") << QByteArray("POST") << "/inspection/parts/add" << said
                                           << withText([](InspectionActions& a) {
                                                  return a.addPart("P-1", "滤芯", 5, "", "个", 12.5);
                                              })
                                           << "服务器说好" << saidText;
    QTest::newRow("add part, default") << QByteArray("POST") << "/inspection/parts/add" << plain
                                       << withText([](InspectionActions& a) {
                                              return a.addPart("P-1", "滤芯", 5, "", "个", 12.5);
                                          })
                                       << "添加成功" << std::optional<QString>("添加成功");
    // Returns nothing and keeps its fixed text although the server sent a msg. The rows for
    // deleting, restocking, confirming and rejecting follow the same rule.
    QTest::newRow("edit part") << QByteArray("PUT") << "/inspection/parts/4" << said
                               << withoutResult([](InspectionActions& a) {
                                      return a.editPart(4, "P-1", "滤芯", "", "个", 12.5);
                                  })
                               << "保存成功" << none;
    QTest::newRow("delete part") << QByteArray("DELETE") << "/inspection/parts/4" << said
                                 << withoutResult([](InspectionActions& a) { return a.deletePart(4); }) << "已删除"
                                 << none;
    QTest::newRow("adjust stock") << QByteArray("POST") << "/inspection/parts/4/adjust" << plain
                                  << withText([](InspectionActions& a) { return a.adjustPartStock(4, -2, "盘亏"); })
                                  << "库存已调整" << std::optional<QString>("库存已调整");
    QTest::newRow("part status") << QByteArray("PUT") << "/inspection/parts/4/status" << plain
                                 << withText([](InspectionActions& a) { return a.setPartStatus(4, "disabled"); })
                                 << "已更新" << std::optional<QString>("已更新");
    QTest::newRow("restock") << QByteArray("POST") << "/inspection/parts/4/restock" << said
                             << withoutResult([](InspectionActions& a) { return a.restockPart(4, 10, "个", 3.5); })
                             << "入库成功" << none;
    // Unlike the other changes to a part, this path does not contain the part's id 4.
    QTest::newRow("threshold") << QByteArray("PUT") << "/inspection/parts/threshold" << plain
                               << withText([](InspectionActions& a) { return a.updateThreshold(4, 3); }) << "阈值已更新"
                               << std::optional<QString>("阈值已更新");
    QTest::newRow("requisition") << QByteArray("POST") << "/inspection/parts/requisition" << plain
                                 << withText([](InspectionActions& a) {
                                        return a.requisitionPart(4, 1, "更换", std::nullopt);
                                    })
                                 << "申请已提交" << std::optional<QString>("申请已提交");
    QTest::newRow("confirm requisition")
        << QByteArray("POST") << "/inspection/parts/confirm/9" << said
        << withoutResult([](InspectionActions& a) { return a.confirmRequisition(9); }) << "已出库" << none;
    QTest::newRow("reject requisition")
        << QByteArray("POST") << "/inspection/parts/reject/9" << said
        << withoutResult([](InspectionActions& a) { return a.rejectRequisition(9); }) << "已驳回" << none;
}

// Runs one row: registers its route, makes the call on fresh actions and compares the result, the
// number of requests and the shown text.
void InspectionProviderTest::actionTexts()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, answer);
    QFETCH(ActionCall, call);
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, returned);
    InspectionFixture f;
    f.server.on(method, "/api" + path, FakeResponse::json(answer));
    // Watched only to prove that an action does not refresh it.
    const auto& summary = f.store.watch(todaySummaryProvider, &f.page, [] {});
    QVERIFY(f.settled(summary));

    InspectionActions& actions = f.store.read(inspectionActionsProvider);
    // Before the first operation the state counts as done, just without a text.
    QVERIFY(actions.state().isDone());
    QCOMPARE(actions.text(), std::nullopt);
    auto out = testsupport::outcomeOf(call(actions));
    // Comes before the value is read: after an error there would be none to dereference. On
    // failure the error's text goes into the test log.
    QVERIFY2(!out.error, qPrintable(errorText(out.error)));
    // The value is an optional within an optional: the outer one says the call finished, the inner
    // one is empty for operations that return nothing.
    QCOMPARE(*out.value, returned);
    QCOMPARE(f.server.count(method, "/api" + path), 1);
    QVERIFY(actions.state().isDone());
    QCOMPARE(actions.text(), std::optional<QString>(text));
    // The calling page refreshes what it shows: the actions invalidate nothing.
    QVERIFY(f.settle());
    QVERIFY(!summary.isFetching());
    QCOMPARE(f.count("/inspection/today-summary"), 1);
}

// Follows the state through a refused operation and then a successful one, both by the signals it
// sends and by what it holds at rest.
void InspectionProviderTest::failureKeepsErrorUntilNextSuccess()
{
    InspectionFixture f;
    // The refusal lies in the code within the body, and its msg must become the message of the
    // error.
    f.server.on("POST", "/api/inspection/parts/add", FakeResponse::json(R"({"code":400,"msg":"编码已存在"})"));
    f.server.on("DELETE", "/api/inspection/parts/4", FakeResponse::json(R"({"code":200})"));
    InspectionActions& actions = f.store.read(inspectionActionsProvider);
    // One entry for each changed signal. A finished state without a text would show as "done: -",
    // so a missing text cannot pass unnoticed.
    QStringList seen;
    QObject::connect(&actions, &Actions::changed, &f.page, [&] {
        const ActionState& s = actions.state();
        seen << (s.isBusy() ? QString("busy") : s.isFailed() ? "failed: " + s.errorMessage()
                                                             : "done: " + actions.text().value_or("-"));
    });

    auto failed = run(actions.addPart("P-1", "滤芯", 5, "", "个", 12.5));
    QCOMPARE(failed.error, std::optional<QString>("编码已存在"));
    QVERIFY(actions.state().isFailed());
    // The state keeps the typed error, so that a page can read the message after the call has
    // ended.
    QCOMPARE(actions.state().errorAs<AppError>()->message(), QString("编码已存在"));
    // A failed operation leaves no success text behind.
    QCOMPARE(actions.text(), std::nullopt);

    QVERIFY(run(actions.deletePart(4)).value);
    // Exactly two signals for each operation. The second "busy" follows directly on the failure,
    // so the error stays until the next operation starts.
    QCOMPARE(seen, (QStringList{"busy", "failed: 编码已存在", "busy", "done: 已删除"}));
}

// An answer with code 202 and the queued flag counts as a success, and its msg is shown even by
// operations that otherwise keep a fixed text, such as the morning check.
void InspectionProviderTest::queuedSubmissionsSaySo()
{
    InspectionFixture f;
    const QByteArray queued = R"({"code":202,"msg":"已离线保存，联网后自动补传","data":{"queued":true}})";
    const QString offline = QStringLiteral("已离线保存，联网后自动补传");
    for (const char* path : {"/api/inspection/morning-check", "/api/inspection/evening-check",
                             "/api/inspection/attendance/submit", "/api/inspection/parts/requisition"})
        f.server.on("POST", path, FakeResponse::json(queued));
    InspectionActions& actions = f.store.read(inspectionActionsProvider);

    MorningCheckInput morning;
    morning.vehicleId = 3;
    // With a plain 200 this operation shows its own text; here the queued flag makes the server's
    // msg win, and the result tells the caller that the check was only stored.
    auto m = run(actions.submitMorningCheck(morning));
    QVERIFY(m.value && m.value->queued);
    QCOMPARE(actions.text(), std::optional<QString>(offline));

    QCOMPARE(run(actions.submitEveningCheck(EveningCheckInput())).value, std::optional<QString>(offline));
    QCOMPARE(actions.text(), std::optional<QString>(offline));

    // Attendance with all the optional details left out, which the call accepts.
    auto a = run(actions.submitAttendance(QString("X"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt));
    QVERIFY(a.value && a.value->queued);
    QCOMPARE(actions.text(), std::optional<QString>(offline));

    QCOMPARE(run(actions.requisitionPart(4, 1, "更换", 3)).value, std::optional<QString>(offline));
    QCOMPARE(actions.text(), std::optional<QString>(offline));
}

// There is one state for all operations, not one for each, so a page that runs two at once sees
// only the latest step.
void InspectionProviderTest::actionStatesWhileRunning()
{
    InspectionFixture f;
    // Holds the confirmation open until the rejection has finished, which fixes the order of the
    // two endings.
    const auto confirmed = FakeGate::create();
    f.server.on("POST", "/api/inspection/parts/confirm/9", FakeResponse::json(R"({"code":200})").heldBy(confirmed));
    f.server.on("POST", "/api/inspection/parts/reject/8", FakeResponse::json(R"({"code":200})"));
    InspectionActions& actions = f.store.read(inspectionActionsProvider);

    // Two operations side by side: the state shows whichever step came last.
    auto slow = testsupport::capture(actions.confirmRequisition(9));
    QVERIFY(actions.state().isBusy());
    QCOMPARE(actions.text(), std::nullopt);
    auto fast = run(actions.rejectRequisition(8));
    QVERIFY(fast.value);
    // Done already, although the confirmation is still held at the gate: the state does not count
    // the operations under way.
    QVERIFY(actions.state().isDone());
    QCOMPARE(actions.text(), std::optional<QString>("已驳回"));
    confirmed->open();
    // Waits for the slow operation to end. Its text then replaces that of the rejection, since it
    // finished last.
    auto slowOut = QCoro::waitFor(std::move(slow));
    QVERIFY(slowOut.done);
    QVERIFY(actions.state().isDone());
    QCOMPARE(actions.text(), std::optional<QString>("已出库"));

    // The actions outlive a reset of the user's data, and their last text with them.
    f.store.hooks().resetUserScoped(f.store);
    QCOMPARE(&f.store.read(inspectionActionsProvider), &actions);
    QCOMPARE(actions.text(), std::optional<QString>("已出库"));
}

// The class with Q_OBJECT is declared in a .cpp, so the code moc generates for it is included
// after it; without that include the test would not link.
VARDELO_TEST_MAIN(InspectionProviderTest)
#include "inspection_provider_test.moc"
