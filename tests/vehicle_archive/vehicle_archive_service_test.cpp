/*
 * Runs the vehicle archive service and the store providers built on it against a fake HTTP server.
 * The first tests call the service directly and compare the value, error or format error of each
 * outcome with the requests the server recorded. The later ones watch providers through the store,
 * run the create and update actions, and count which reads go out again. The link between the two
 * is archiveListVersionProvider: a successful write moves it on and the watched filtered lists
 * reload, while a failed write leaves it. Each test builds its own fixture, so routes, counts and
 * cached values start afresh.
 */
#include "support/test_main.h"

#include "providers/vehicle_archive_provider.h"
#include "repair/repair_helpers.h"
#include "services/vehicle_archive_service.h"
#include "state/store.h"
#include "support/service_world.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// Serves both as the detail answer and, put in brackets by the fixture, as the only element of the
// list answer. A change of the plate here must be followed in listSendsOnlyGivenFilters.
const QByteArray kArchiveRecord = R"({"id":1,"vehicle_id":3,"plate_number":"蒙A1","department":"运输队"})";

// A read that ended with none.
const std::optional<std::optional<VehicleArchive>> kNoArchive{std::in_place, std::nullopt};

// The data is pasted in as raw JSON, neither quoted nor escaped, so callers pass a complete JSON
// text: "[1]" gives {"code":200,"data":[1]}, and a string needs its own quotes.
QByteArray archiveOk(const QByteArray& data)
{
    return R"({"code":200,"data":)" + data + "}";
}

struct ArchiveFixture : testsupport::StoreWorld {
    // The context object of the watches. As a member of the derived struct it is destroyed before
    // the members of StoreWorld.
    QObject page;

    ArchiveFixture()
    {
        // The star stands for the plate. The list, the types and the departments lie under the
        // same prefix but need data of another shape, so each gets a route of its own below. Tests
        // replace an answer by calling on() again for the same method and path.
        server.on("GET", "/api/vehicle-archives/*", FakeResponse::json(archiveOk(kArchiveRecord)));
        server.on("GET", "/api/vehicle-archives/list", FakeResponse::json(archiveOk("[" + kArchiveRecord + "]")));
        server.on("GET", "/api/vehicle-archives/vehicle-types", FakeResponse::json(archiveOk(R"(["挖掘机"])")));
        server.on("GET", "/api/vehicle-archives/departments", FakeResponse::json(archiveOk(R"(["运输队"])")));
        server.on("PUT", "/api/vehicle-archives/*", FakeResponse::json(R"({"code":200,"msg":"ok"})"));
        server.on("POST", "/api/vehicle-archives", FakeResponse::json(R"({"code":200})"));
        registerVehicleArchiveFeature(store);
    }

    VehicleArchiveService service() { return VehicleArchiveService(env.http()); }
    // Adds "/api" itself, so paths are given without it here, whereas server.on() and
    // server.requests() take the full path. A path with the prefix would be counted as
    // "/api/api/..." and give 0.
    int count(const QByteArray& method, const QString& path) const { return server.count(method, "/api" + path); }

    // Takes the state references that watch() returned and looks at them anew on each turn of the
    // wait. Once none is fetching, settle() runs as well, and the result is false if either step
    // fails.
    template<class... Q>
    bool settled(const Q&... states)
    {
        return server.waitFor([&] { return (!states.isFetching() && ...); }) && settle();
    }
};

// Keeps an absent filter apart from an empty one: std::nullopt leaves the field unset, while
// QString() sets it to an empty text. filterKeysShareOneCachedList depends on that difference.
ArchiveFilter archiveFilter(std::optional<QString> department, std::optional<QString> type)
{
    ArchiveFilter f;
    f.department = std::move(department);
    f.vehicleType = std::move(type);
    return f;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row.
class VehicleArchiveServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listSendsOnlyGivenFilters_data();
    void listSendsOnlyGivenFilters();
    void plateTravelsAsOnePathSegment_data();
    void plateTravelsAsOnePathSegment();
    void platesThatCannotBeASegmentSendNothing();
    void refusalsAndMissingData();
    void wrongShapesFailTheRead_data();
    void wrongShapesFailTheRead();
    void requestFailuresPassThrough();
    void filterKeysShareOneCachedList();
    void updateReloadsFilteredListsAndTheOpenedDetail();
    void failedCreateRecordsTheErrorAndLeavesTheCounter();
    void overlappingCallsEachReturnTheirOwnOutcome();
    void signInResetsTheFiveQueries();
};

void VehicleArchiveServiceTest::listSendsOnlyGivenFilters_data()
{
    QTest::addColumn<std::optional<QString>>("department");
    QTest::addColumn<std::optional<QString>>("type");
    QTest::addColumn<QStringList>("query");
    QTest::newRow("none") << std::optional<QString>() << std::optional<QString>() << QStringList();
    // An empty text counts as no filter for the request: no "department=" with nothing behind it
    // is sent.
    QTest::newRow("empty department, no type") << std::optional<QString>("") << std::optional<QString>()
                                               << QStringList();
    QTest::newRow("both") << std::optional<QString>("运输队") << std::optional<QString>("挖掘机")
                          << QStringList{"department=运输队", "vehicle_type=挖掘机"};
    // Sent unencoded, the "&" would end the value and begin a second parameter, and "B=C+" would
    // be read as its name and value. The row expects a single pair to come back whole.
    QTest::newRow("type only, with delimiters") << std::optional<QString>() << std::optional<QString>("A&B=C+")
                                                << QStringList{"vehicle_type=A&B=C+"};
}

void VehicleArchiveServiceTest::listSendsOnlyGivenFilters()
{
    QFETCH(std::optional<QString>, department);
    QFETCH(std::optional<QString>, type);
    QFETCH(QStringList, query);
    ArchiveFixture f;
    const auto out = run(f.service().getList(department, type));
    // QVERIFY2 leaves the test on failure, so the value is dereferenced below only when no error
    // was reported.
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(out.value->size(), 1);
    QCOMPARE(out.value->first().plateNumber, QString("蒙A1"));
    const auto sent = f.server.requests("GET", "/api/vehicle-archives/list");
    QCOMPARE(sent.size(), 1);
    // The pairs are rebuilt in the order sent and compared as a list, so the order is checked too:
    // department comes before vehicle_type.
    QStringList pairs;
    for (const auto& [k, v] : sent[0].query.queryItems(QUrl::FullyDecoded))
        pairs << k + "=" + v;
    QCOMPARE(pairs, query);
}

// Pairs a plate with the exact bytes expected in the request line. Each plate must stay one
// segment, with whatever would end or split the path percent-encoded.
void VehicleArchiveServiceTest::plateTravelsAsOnePathSegment_data()
{
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("slash and question mark") << "A/1?x" << QByteArray("/api/vehicle-archives/A%2F1%3Fx");
    // "#" becomes %23 and "%" becomes %25, so "B#2%3" travels as B, %23, 2, %25, 3. With the
    // percent sign left alone, the server could not tell it from the start of an escape.
    QTest::newRow("hash and percent") << "B#2%3" << QByteArray("/api/vehicle-archives/B%232%253");
    // The Chinese character is three bytes in UTF-8, hence three escapes, and the blank is %20,
    // since "+" means a blank only in form-encoded queries.
    QTest::newRow("Chinese and a blank") << "蒙A 12" << QByteArray("/api/vehicle-archives/%E8%92%99A%2012");
    // Dots are special only when they are the whole segment, so this plate goes out unchanged.
    QTest::newRow("dots inside") << "A..1" << QByteArray("/api/vehicle-archives/A..1");
}

void VehicleArchiveServiceTest::plateTravelsAsOnePathSegment()
{
    QFETCH(QString, plate);
    QFETCH(QByteArray, target);
    ArchiveFixture f;
    const auto detail = run(f.service().getDetail(plate));
    QVERIFY2(!detail.error, qPrintable(detail.error.value_or(QString())));
    // The value is an optional within an optional: the outer one says that the read ended with a
    // result, the inner one whether there is an archive in it.
    QVERIFY(detail.value->has_value());
    Json body = Json::object();
    body["plate_number"] = "X";
    const auto update = run(f.service().update(plate, body));
    QVERIFY2(!update.error, qPrintable(update.error.value_or(QString())));

    // Without arguments this returns the requests of every method and path, so the size check also
    // rules out an extra one.
    const auto sent = f.server.requests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].method, QByteArray("GET"));
    QCOMPARE(sent[1].method, QByteArray("PUT"));
    for (const auto& r : sent) {
        // The target is the raw, encoded form and the path the decoded one. Checking both shows
        // that the plate was encoded once and not twice.
        QCOMPARE(r.target, target);
        QCOMPARE(r.path, "/api/vehicle-archives/" + plate);
        QVERIFY(r.query.isEmpty());
    }
    // The plate in the path names the record to change, while the one in the body is its new
    // value. Neither may replace the other.
    QCOMPARE(canonical(sent[1].body), QString(R"({"plate_number":"X"})"));
}

void VehicleArchiveServiceTest::platesThatCannotBeASegmentSendNothing()
{
    // URLs resolve "." and ".." (encoded or not) away: the request would reach the list.
    ArchiveFixture f;
    for (const QString plate : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        // The read and the write refuse differently: getDetail ends with "no archive" and no
        // error, update with its general error text.
        QCOMPARE(run(f.service().getDetail(plate)).value, kNoArchive);
        QCOMPARE(run(f.service().update(plate, Json::object())).error, std::optional<QString>("更新失败"));
    }
    // The fixture would have answered these calls with success, so the count of 0 shows that the
    // service stopped them before sending.
    QCOMPARE(f.server.requests().size(), 0);
}

// Fixes how answers with a refusing code end. Reads turn them into an empty list or no archive,
// without telling the caller why; writes return an error text, the server's msg if it has one and
// a fixed text otherwise.
void VehicleArchiveServiceTest::refusalsAndMissingData()
{
    ArchiveFixture f;
    const auto refused = FakeResponse::json(R"({"code":400,"msg":"无权限"})");
    for (const char* path : {"/api/vehicle-archives/*", "/api/vehicle-archives/list",
                             "/api/vehicle-archives/vehicle-types", "/api/vehicle-archives/departments"})
        f.server.on("GET", path, refused);
    f.server.on("POST", "/api/vehicle-archives", refused);
    // An empty msg is treated like a missing one, so update below reports its own text instead of
    // an empty error.
    f.server.on("PUT", "/api/vehicle-archives/*", FakeResponse::json(R"({"code":500,"msg":""})"));
    VehicleArchiveService s = f.service();

    QCOMPARE(run(s.getList()).value, std::optional<QList<VehicleArchive>>(QList<VehicleArchive>()));
    QCOMPARE(run(s.getDetail("A1")).value, kNoArchive);
    QCOMPARE(run(s.getVehicleTypes()).value, std::optional<QStringList>(QStringList()));
    QCOMPARE(run(s.getDepartments()).value, std::optional<QStringList>(QStringList()));
    QCOMPARE(run(s.create(Json::object())).error, std::optional<QString>("无权限"));
    QCOMPARE(run(s.update("A1", Json::object())).error, std::optional<QString>("更新失败"));
    f.server.on("POST", "/api/vehicle-archives", FakeResponse::json(R"({"code":403})"));
    QCOMPARE(run(s.create(Json::object())).error, std::optional<QString>("创建失败"));

    // A success without data is empty too.
    const auto noData = FakeResponse::json(R"({"code":200,"data":null})");
    f.server.on("GET", "/api/vehicle-archives/*", noData);
    f.server.on("GET", "/api/vehicle-archives/list", noData);
    // Here the data key is absent altogether, while the answers above carry a null. Both must end
    // in the same empty result.
    f.server.on("GET", "/api/vehicle-archives/departments", FakeResponse::json(R"({"code":202})"));
    QCOMPARE(run(s.getList()).value, std::optional<QList<VehicleArchive>>(QList<VehicleArchive>()));
    QCOMPARE(run(s.getDetail("A1")).value, kNoArchive);
    QCOMPARE(run(s.getDepartments()).value, std::optional<QStringList>(QStringList()));
    // 202 with data counts as success.
    f.server.on("GET", "/api/vehicle-archives/vehicle-types", FakeResponse::json(R"({"code":202,"data":[1,"吊车"]})"));
    // The number 1 arrives as the text "1": elements of this plain list are converted, whereas a
    // record whose field has the wrong type fails the whole read, as the rows of
    // wrongShapesFailTheRead show.
    QCOMPARE(run(s.getVehicleTypes()).value, std::optional<QStringList>(QStringList{"1", "吊车"}));
}

// These answers all carry the success code, but their data has the wrong shape. They must end as a
// format error and not as the empty result that missing data gives.
void VehicleArchiveServiceTest::wrongShapesFailTheRead_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("list is an object") << "/vehicle-archives/list" << QByteArray(R"({"id":1})");
    QTest::newRow("list element a number") << "/vehicle-archives/list" << QByteArray(R"([1])");
    QTest::newRow("list record with a text id") << "/vehicle-archives/list" << QByteArray(R"([{"id":"1"}])");
    // Even an empty list is a wrong shape for a detail; it is not read as "no archive".
    QTest::newRow("detail is a list") << "/vehicle-archives/A1" << QByteArray(R"([])");
    QTest::newRow("detail date a number") << "/vehicle-archives/A1" << QByteArray(R"({"next_maintenance_date":1})");
    QTest::newRow("types an object") << "/vehicle-archives/vehicle-types" << QByteArray(R"({"a":1})");
    QTest::newRow("departments a text") << "/vehicle-archives/departments" << QByteArray(R"("运输队")");
}

void VehicleArchiveServiceTest::wrongShapesFailTheRead()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, data);
    ArchiveFixture f;
    f.server.on("GET", "/api" + path, FakeResponse::json(archiveOk(data)));
    VehicleArchiveService s = f.service();
    bool formatError = false;
    // The end of the path picks the read that will ask for it. The detail rows must keep using A1,
    // because that is the plate passed to getDetail here.
    if (path.endsWith("/list"))
        formatError = run(s.getList()).formatError;
    else if (path.endsWith("/A1"))
        formatError = run(s.getDetail("A1")).formatError;
    else if (path.endsWith("/vehicle-types"))
        formatError = run(s.getVehicleTypes()).formatError;
    else
        formatError = run(s.getDepartments()).formatError;
    QVERIFY(formatError);
}

void VehicleArchiveServiceTest::requestFailuresPassThrough()
{
    ArchiveFixture f;
    // An HTTP error status is not a refusal in the body: it reaches the caller as an error with
    // the status in its text, not as an empty list.
    f.server.on("GET", "/api/vehicle-archives/list", FakeResponse::empty(404));
    f.server.on("POST", "/api/vehicle-archives", FakeResponse::drop());
    QCOMPARE(run(f.service().getList()).error, std::optional<QString>("服务器响应异常(404)"));
    // Not a queued path: a transport failure of a create is raised, never stored offline.
    QVERIFY(run(f.service().create(Json::object())).error.has_value());
}

void VehicleArchiveServiceTest::filterKeysShareOneCachedList()
{
    // The filter is the key under which the store keeps a list, so separately built filters with
    // equal fields must compare equal and have equal hashes.
    QCOMPARE(archiveFilter("运输队", "挖掘机"), archiveFilter("运输队", "挖掘机"));
    QCOMPARE(qHash(archiveFilter("运输队", std::nullopt)), qHash(archiveFilter("运输队", std::nullopt)));
    // Absent and empty are two keys although both send no parameter, so they would be kept as
    // separate lists.
    QVERIFY(!(archiveFilter(std::nullopt, std::nullopt) == archiveFilter(QString(), std::nullopt)));
    QVERIFY(!(archiveFilter("挖掘机", std::nullopt) == archiveFilter(std::nullopt, "挖掘机")));
    QCOMPARE(ArchiveFilter{}, archiveFilter(std::nullopt, std::nullopt));

    ArchiveFixture f;
    const auto& a = f.store.watch(filteredArchiveListProvider(archiveFilter("运输队", "挖掘机")), &f.page, [] {});
    const auto& b = f.store.watch(filteredArchiveListProvider(archiveFilter("运输队", "挖掘机")), &f.page, [] {});
    const auto& all = f.store.watch(filteredArchiveListProvider(ArchiveFilter{}), &f.page, [] {});
    QVERIFY(f.settled(a, b, all));
    // Compares addresses, not contents: both watches must have been given the very same state.
    QCOMPARE(&a, &b);
    QVERIFY(a.hasValue() && all.hasValue());
    // Three watches but two requests: one shared by the equal filters, one for the list without a
    // filter.
    QCOMPARE(f.count("GET", "/vehicle-archives/list"), 2);
}

void VehicleArchiveServiceTest::updateReloadsFilteredListsAndTheOpenedDetail()
{
    ArchiveFixture f;
    const auto& filtered = f.store.watch(filteredArchiveListProvider(archiveFilter("运输队", std::nullopt)), &f.page, [] {});
    const auto& whole = f.store.watch(vehicleArchiveListProvider, &f.page, [] {});
    const auto& types = f.store.watch(archiveVehicleTypesProvider, &f.page, [] {});
    const auto& oldDetail = f.store.watch(vehicleArchiveDetailProvider("A/1?x"), &f.page, [] {});
    const auto& newDetail = f.store.watch(vehicleArchiveDetailProvider("A2"), &f.page, [] {});
    QVERIFY(f.settled(filtered, whole, types, oldDetail, newDetail));
    // One request for each of the five watches. They are then cleared so that the counts below
    // hold only what the update causes.
    QCOMPARE(f.server.requests().size(), 5);
    f.server.clearRequests();

    VehicleArchiveActions& actions = f.store.read(vehicleArchiveActionsProvider);
    QVERIFY(actions.state().isDone()); // starts done
    Json payload = Json::object();
    payload["plate_number"] = "A2";
    // Renames a record: the call is addressed with the old plate and the payload carries the new
    // one, which lets the test tell which of the two details is reloaded.
    const auto out = run(actions.update("A/1?x", payload));
    QVERIFY(out.value && out.value->isDone());
    QVERIFY(actions.state().isDone());
    QCOMPARE(f.store.read(archiveListVersionProvider), 1);

    // Three requests are expected: the PUT, the filtered list and the detail of the old plate.
    QVERIFY(f.server.waitFor([&] { return f.server.requests().size() == 3; }));
    QVERIFY(f.settled(filtered, whole, types, oldDetail, newDetail));
    // Gives an unwanted reload one more chance to appear before the counts of 0 are checked.
    f.settle();
    QCOMPARE(f.count("PUT", "/vehicle-archives/A/1?x"), 1);
    QCOMPARE(f.count("GET", "/vehicle-archives/list"), 1); // the filtered member, not the whole list
    QCOMPARE(f.server.requests("GET", "/api/vehicle-archives/list")[0].queryValue("department"), QString("运输队"));
    QCOMPARE(f.count("GET", "/vehicle-archives/A/1?x"), 1);
    // Only the detail of the plate passed to update is read again, even though the new plate's
    // detail is being watched as well.
    QCOMPARE(f.count("GET", "/vehicle-archives/A2"), 0);
    QCOMPARE(f.count("GET", "/vehicle-archives/vehicle-types"), 0);
}

void VehicleArchiveServiceTest::failedCreateRecordsTheErrorAndLeavesTheCounter()
{
    ArchiveFixture f;
    f.server.on("POST", "/api/vehicle-archives", FakeResponse::json(R"({"code":400,"msg":"内部编号已存在"})"));
    const auto& list = f.store.watch(filteredArchiveListProvider(ArchiveFilter{}), &f.page, [] {});
    QVERIFY(f.settled(list));
    VehicleArchiveActions& actions = f.store.read(vehicleArchiveActionsProvider);
    QList<ActionState::Kind> seen;
    // Notes the kind of the state at each notification. Only the last entry is compared later, so
    // the number of steps in between is left open.
    f.store.watch(vehicleArchiveActionsProvider, &f.page, [&] { seen << actions.state().kind(); });

    const auto out = run(actions.create(Json::object()));
    QVERIFY(!out.error); // never raises
    QVERIFY(out.value && out.value->isFailed());
    QCOMPARE(out.value->errorMessage(), QString("内部编号已存在"));
    QVERIFY(actions.state().isFailed());
    QCOMPARE(actions.state().errorMessage(), QString("内部编号已存在"));
    QCOMPARE(f.store.read(archiveListVersionProvider), 0);
    f.settle();
    // The single request is the one from the first load: with the counter still at 0 the list had
    // no reason to reload.
    QCOMPARE(f.count("GET", "/vehicle-archives/list"), 1);
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last(), ActionState::Kind::Failed);

    // A later success clears the failure and moves the counter on.
    f.server.on("POST", "/api/vehicle-archives", FakeResponse::json(R"({"code":200})"));
    QVERIFY(run(actions.create(Json::object())).value->isDone());
    QVERIFY(actions.state().isDone());
    QCOMPARE(f.store.read(archiveListVersionProvider), 1);
    // The list is never refreshed by hand here; the second request comes from the counter moving
    // to 1.
    QVERIFY(f.server.waitFor([&] { return f.count("GET", "/vehicle-archives/list") == 2; }));
}

// Two calls on the same actions object share one state, yet each must hand its own result back to
// its caller.
void VehicleArchiveServiceTest::overlappingCallsEachReturnTheirOwnOutcome()
{
    ArchiveFixture f;
    const auto slowAnswer = FakeGate::create();
    // The answer is held at the gate until open() is called, so the create begins first but ends
    // last.
    f.server.on("POST", "/api/vehicle-archives", FakeResponse::json(R"({"code":400,"msg":"慢的失败"})").heldBy(slowAnswer));
    VehicleArchiveActions& actions = f.store.read(vehicleArchiveActionsProvider);
    // Captured and not awaited: waiting for it here would never end, because the gate is opened
    // further down.
    auto slow = testsupport::capture(actions.create(Json::object()));
    const auto fast = run(actions.update("A1", Json::object()));
    QVERIFY(fast.value && fast.value->isDone());
    QVERIFY(actions.state().isDone());
    slowAnswer->open();
    const auto slowOut = QCoro::waitFor(std::move(slow));
    QVERIFY(slowOut.value && slowOut.value->isFailed());
    QCOMPARE(slowOut.value->errorMessage(), QString("慢的失败"));
    QVERIFY(actions.state().isFailed()); // the call that ended last decides the shared state
    // One of the two calls succeeded, so the counter moved by one.
    QCOMPARE(f.store.read(archiveListVersionProvider), 1);
}

void VehicleArchiveServiceTest::signInResetsTheFiveQueries()
{
    ArchiveFixture f;
    // The names are compared as a list, so a change in their order fails too, as does a new
    // user-scoped query that is not added here.
    QCOMPARE(f.store.hooks().userScopedNames(),
             (QStringList{"vehicleArchiveListProvider", "filteredArchiveListProvider", "archiveDepartmentsProvider",
                          "archiveVehicleTypesProvider", "vehicleArchiveDetailProvider"}));
    const auto& whole = f.store.watch(vehicleArchiveListProvider, &f.page, [] {});
    const auto& a = f.store.watch(filteredArchiveListProvider(ArchiveFilter{}), &f.page, [] {});
    const auto& b = f.store.watch(filteredArchiveListProvider(archiveFilter("运输队", std::nullopt)), &f.page, [] {});
    const auto& depts = f.store.watch(archiveDepartmentsProvider, &f.page, [] {});
    const auto& types = f.store.watch(archiveVehicleTypesProvider, &f.page, [] {});
    const auto& detail = f.store.watch(vehicleArchiveDetailProvider("A1"), &f.page, [] {});
    QVERIFY(f.settled(whole, a, b, depts, types, detail));
    // Moving the counter makes both filtered lists load again, which gives 6 first loads + 2 = 8
    // requests. It also leaves a value that a reset to 0 would visibly change.
    f.store.set(archiveListVersionProvider, 4);
    f.settle();
    QVERIFY(f.settled(whole, a, b, depts, types, detail));
    const int before = f.server.requests().size();
    QCOMPARE(before, 8); // the two filtered lists twice

    // Changed before the reset, so that the new department can only come from a fresh read and not
    // from the cached value.
    f.server.on("GET", "/api/vehicle-archives/departments", FakeResponse::json(archiveOk(R"(["新部门"])")));
    f.store.hooks().resetUserScoped(f.store);
    QVERIFY(a.isLoading() || a.isFetching());
    // Five queries but six requests, since the filtered list is watched with two different
    // filters.
    QVERIFY(f.server.waitFor([&] { return f.server.requests().size() == before + 6; }));
    QVERIFY(f.settled(whole, a, b, depts, types, detail));
    QCOMPARE(depts.value(), QStringList{"新部门"});
    QCOMPARE(f.store.read(archiveListVersionProvider), 4); // the counter is not reset
}

VARDELO_TEST_MAIN(VehicleArchiveServiceTest)
#include "vehicle_archive_service_test.moc"
