/*
 * Drives MachineryService against a fake HTTP server and checks both the request that goes out and
 * the value or error that comes back. Two dispatcher coroutines turn an operation name into one
 * service call and a short text, so data tables can push many methods through the same test body.
 * A test starts the server, builds an Env on its origin and then the service on the Env's HTTP
 * client, and a route's reply has to be set before the call that fetches it. Setting the same
 * route again changes the next answer, which is how a single row passes through success, refusal
 * with a message and refusal without one. The remaining tests cover photos kept on the device,
 * dropped connections and replies that are not the expected JSON.
 */
#include "support/test_main.h"

#include "repair/repair_helpers.h"
#include "services/local_media_store.h"
#include "services/machinery_service.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// Keeps the list's order, so comparing the text also checks the order: ids 1 and 2 give "1,2". An
// empty list gives an empty text.
QString machineryIds(const QList<MachineryApplication>& list)
{
    QStringList ids;
    for (const MachineryApplication& a : list)
        ids << QString::number(a.id);
    return ids.join(',');
}

// "ids;figure": the applications and one counter of the stats.
template<class ListWithStats, class Figure>
QString machineryListText(const ListWithStats& r, Figure figure)
{
    // The caller picks the counter because the two stats types name theirs differently. A list
    // holding id 3 with a counter of 2 gives "3;2".
    return machineryIds(r.list) + ';' + QString::number(figure(r.stats));
}

// The booked resource ids, vehicles|drivers ("?" for a booking naming no id).
QString machineryBusyText(const BusyResources& busy)
{
    auto ids = [](const QList<MachineryBooking>& bookings) {
        QStringList out;
        for (const MachineryBooking& b : bookings)
            out << (b.resourceId ? QString::number(*b.resourceId) : QStringLiteral("?"));
        return out.join(',');
    };
    // The bar is written even with nothing on either side, so empty resources read "|" and one
    // booked vehicle with id 1 reads "1|".
    return ids(busy.vehicles) + '|' + ids(busy.drivers);
}

QString machinerySettledText(const EarlyEndResult& r)
{
    // An unset figure shows as "-", which keeps it apart from a real zero, shown as "0". With only
    // 2.5 working hours set the text is "2.5/-".
    auto figure = [](const std::optional<double>& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    return figure(r.workingHours) + '/' + figure(r.totalCost);
}

// Wraps even an empty text in a set optional. That matters for the query: {} leaves the parameter
// out, while machineryFilter("") sends it with an empty value, as in "status=".
std::optional<QString> machineryFilter(const char* text)
{
    return QString::fromUtf8(text);
}

// Each read by name, its result summed up as text. The service must outlive the task.
QCoro::Task<QString> invokeMachineryRead(MachineryService& service, QString op)
{
    // The coroutine frame holds its own copy of op, because it is taken by value; service is only
    // a reference, hence the lifetime rule above. The names compared here must match the op column
    // of the data tables.
    if (op == "my") {
        const auto list = co_await service.getMyApplications();
        co_return machineryIds(list);
    }
    if (op == "active") {
        const auto list = co_await service.getActiveApplications();
        co_return machineryIds(list);
    }
    if (op == "pending") {
        const MachineryPendingList data = co_await service.getPendingList();
        co_return machineryListText(data, [](const MachineryStats& s) { return s.totalVehicles; });
    }
    if (op == "driverTasks") {
        const auto list = co_await service.getDriverTasks();
        co_return machineryIds(list);
    }
    if (op == "driverHistory") {
        const auto list = co_await service.getDriverHistory();
        co_return machineryIds(list);
    }
    if (op == "kanban") {
        // Only the date and the number of vehicles go into the text, so a board dated 2025-03-01
        // with one vehicle gives "2025-03-01:1".
        const DispatchKanban k = co_await service.getKanban();
        co_return k.date + ':' + QString::number(k.vehicles.size());
    }
    if (op == "cost") {
        const MachineryCostStats c = co_await service.getMyCostStats();
        co_return QString::number(c.thisMonth.totalCount);
    }
    if (op == "all") {
        // Three unset filters: the request must then carry no query at all.
        const auto list = co_await service.getAllApplications({}, {}, {});
        co_return machineryIds(list);
    }
    if (op == "allByStatus") {
        const auto list = co_await service.getAllApplications(machineryFilter("pending"), {}, {});
        co_return machineryIds(list);
    }
    if (op == "allFilters") {
        // One call covers three cases: a filter set to an empty text, a plain one, and a keyword
        // with non-ASCII letters and a space that has to survive URL encoding.
        const auto list = co_await service.getAllApplications(machineryFilter(""), machineryFilter("urgent"), machineryFilter("挖掘 机"));
        co_return machineryIds(list);
    }
    if (op == "dispatchedPeriod") {
        const DispatchedList data = co_await service.getDispatchedList({}, {}, machineryFilter("month"));
        co_return machineryListText(data, [](const DispatchedStats& s) { return s.totalCount; });
    }
    if (op == "dispatchedRange") {
        // Both dates plus an empty period, which still has to appear in the query as "period="
        // after them.
        const DispatchedList data = co_await service.getDispatchedList(machineryFilter("2025-03-01"), machineryFilter("2025-03-31"), machineryFilter(""));
        co_return machineryListText(data, [](const DispatchedStats& s) { return s.totalCount; });
    }
    if (op == "detail") {
        // The id becomes the last part of the path, so the table row has to name
        // /machinery/detail/42.
        const MachineryApplication a = co_await service.getDetail(42);
        co_return QString::number(a.id);
    }
    if (op == "busy") {
        const BusyResources data = co_await service.getBusyResources();
        co_return machineryBusyText(data);
    }
    if (op == "types") {
        const QStringList types = co_await service.getPublicVehicleTypes();
        co_return types.join('|');
    }
    if (op == "drivers") {
        const QList<MachineryDriver> drivers = co_await service.getDriverList();
        QStringList out;
        // The colon is written even for a driver without a name, so {"id":2} shows as "2:".
        for (const MachineryDriver& d : drivers)
            out << QString::number(d.id) + ':' + d.name;
        co_return out.join('|');
    }
    if (op == "vehicles") {
        const QList<Vehicle> vehicles = co_await service.getAvailableVehicles();
        QStringList out;
        for (const Vehicle& v : vehicles)
            out << v.plateNumber;
        co_return out.join('|');
    }
    // A mistyped op in a table stops the whole test program here instead of passing for an empty
    // result. qFatal does not return, so the coroutine cannot run off its end without a value.
    qFatal("unknown read");
}

// The request behind both apply rows of changes_data. The expected JSON there repeats these
// values, so a change here needs the same change in both bodies.
MachineryApplicationRequest machineryRequest(QStringList files)
{
    MachineryApplicationRequest r;
    r.applicantDept = "运输处";
    r.applicantName = "李四";
    r.applicantPhone = "13900000000";
    r.vehicleType = "挖掘机";
    r.applicationType = "short_term";
    r.scheduledStart = "2025-03-01 08:00";
    r.scheduledEnd = "2025-03-01 17:00";
    r.workLocation = "二号采场";
    // Left empty on purpose: the key work_altitude must still be sent, with "" as its value.
    r.workAltitude = "";
    r.workPurpose = "清理边坡";
    r.siteSupervisor = "王五";
    // Expected on the wire as the JSON boolean true, unlike the 0 that the public application
    // passes through.
    r.isHazardous = true;
    r.urgency = "urgent";
    r.briefingMethod = "现场交底";
    r.briefingFiles = std::move(files);
    r.costCenter = "C01 运输处";
    r.feeProvider = "party_b";
    r.feeProviderName = "某某公司";
    return r;
}

// Each change by name, its result as text.
QCoro::Task<QString> invokeMachineryChange(MachineryService& service, QString op)
{
    // The two names differ only in their files. Two paths must be sent as one text joined by a
    // comma, and an empty list as "".
    if (op == "apply" || op == "applyNoFiles") {
        MachineryApplicationRequest request =
            machineryRequest(op == "apply" ? QStringList{"/uploads/a.jpg", "/uploads/b.jpg"} : QStringList());
        co_return co_await service.submitApplication(std::move(request));
    }
    if (op == "publicApply") {
        // Already JSON in the server's own key names. The number 0 and the array must arrive as
        // they are, since the expected body in changes_data is this same text.
        Json data = Json::parse(R"({"applicant_name":"赵六","is_hazardous":0,"files":["x"]})");
        const std::optional<QString> no = co_await service.submitPublicApplication(std::move(data));
        co_return no.value_or("<none>");
    }
    // 42 goes into the path; 5 and 7 go into the body as assigned_vehicle_id and
    // assigned_driver_id. The order matters, as swapping them would still compile.
    if (op == "assign")
        co_return co_await service.assign(42, 5, 7);
    if (op == "revoke")
        co_return co_await service.revokeAssign(42);
    if (op == "earlyEnd") {
        const EarlyEndResult data = co_await service.earlyEnd(42);
        co_return machinerySettledText(data);
    }
    if (op == "cancel")
        co_return co_await service.cancelApplication(42);
    qFatal("unknown change");
}

} // namespace

// Qt Test calls a slot once for each row of the _data slot with the same base name. Every test
// function builds its own server and Env, so replies and request counts do not carry over from one
// row to the next.
class MachineryServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void replyShapeFailures_data();
    void replyShapeFailures();
    void changes_data();
    void changes();
    void publicApplicationNumber_data();
    void publicApplicationNumber();
    void keptPhotoUploadedInItsPlace();
    void lostPhotoStopsTheApplication();
    void applicationNeverQueuedOffline();
    void clientFailuresPassThrough();
};

void MachineryServiceTest::reads_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query"); // as sent, decoded; empty: no query at all
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("nullResult"); // for data null; "format": a shape failure
    // Expected when the server refuses with an empty msg; each method has its own text, or shares
    // a general one.
    QTest::addColumn<QString>("fallback");
    // The 3.0 is deliberate: a whole number written with a fraction part must be accepted as an
    // id. Its counterpart is the id 1.5 in replyShapeFailures_data, which must fail.
    const QByteArray apps = R"([{"id":1,"status":"pending"},{"id":2,"assigned_vehicle_id":3.0}])";
    const QByteArray listAndStats = R"({"list":[{"id":3}],"stats":{"totalVehicles":2}})";
    const QByteArray dispatched = R"({"list":[{"id":3}],"stats":{"totalCount":2}})";
    // Texts that may hold Chinese go through fromUtf8, while data stays raw bytes because it is
    // pasted into the reply unchanged.
    auto row = [](const char* name, const char* op, const char* path, const char* query, const QByteArray& data,
                  const char* result, const char* nullResult, const char* fallback) {
        QTest::newRow(name) << QString(op) << QString(path) << QString::fromUtf8(query) << data
                            << QString::fromUtf8(result) << QString::fromUtf8(nullResult)
                            << QString::fromUtf8(fallback);
    };
    row("my applications", "my", "/machinery/my-applications", "", apps, "1,2", "", "获取申请列表失败");
    row("active", "active", "/machinery/active", "", apps, "1,2", "", "获取失败");
    row("pending list", "pending", "/machinery/pending-list", "", listAndStats, "3;2", "format", "获取失败");
    row("driver tasks", "driverTasks", "/machinery/driver-tasks", "", apps, "1,2", "", "获取任务失败");
    row("driver history", "driverHistory", "/machinery/driver-history", "", apps, "1,2", "", "获取历史失败");
    row("kanban", "kanban", "/machinery/kanban", "", R"({"date":"2025-03-01","vehicles":[{"id":1}]})",
        "2025-03-01:1", "format", "获取看板数据失败");
    row("cost stats", "cost", "/machinery/my-cost-stats", "", R"({"thisMonth":{"totalCount":4}})", "4", "format",
        "获取费用统计失败");
    row("all, no filter", "all", "/machinery/list-all", "", apps, "1,2", "", "获取失败");
    row("all, status only", "allByStatus", "/machinery/list-all", "status=pending", apps, "1,2", "", "获取失败");
    // The empty status stays in the query and the parameters keep this order; the comparison is on
    // the whole decoded text.
    row("all, every filter", "allFilters", "/machinery/list-all", "status=&urgency=urgent&keyword=挖掘 机", apps,
        "1,2", "", "获取失败");
    row("dispatched, period", "dispatchedPeriod", "/machinery/dispatched-list", "period=month", dispatched, "3;2",
        "format", "获取失败");
    row("dispatched, range", "dispatchedRange", "/machinery/dispatched-list",
        "date_from=2025-03-01&date_to=2025-03-31&period=", dispatched, "3;2", "format", "获取失败");
    row("detail", "detail", "/machinery/detail/42", "", R"({"id":42})", "42", "format", "获取详情失败");
    // Null data counts as no bookings here, giving "|", although the reply is otherwise an object.
    // A list in its place is still a shape failure, see replyShapeFailures_data.
    row("busy resources", "busy", "/machinery/busy-resources", "",
        R"({"busyVehicles":[{"vehicle_id":1}],"busyDrivers":[]})", "1|", "|", "获取繁忙资源失败");
    // The 25 among the names must come out as the text "25" rather than be dropped or fail the
    // list.
    row("public vehicle types", "types", "/machinery/public-vehicle-types", "", R"(["挖掘机",25,"装载机"])",
        "挖掘机|25|装载机", "", "加载车型失败");
    row("driver list", "drivers", "/inspection/driver-list", "", R"([{"id":1,"name":"张三"},{"id":2}])",
        "1:张三|2:", "", "获取驾驶员列表失败");
    row("vehicles", "vehicles", "/vehicles", "", R"([{"id":1,"plate_number":"蒙K1"},{"id":2,"plate_number":"蒙K2"}])",
        "蒙K1|蒙K2", "", "获取车辆列表失败");
}

void MachineryServiceTest::reads()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, data);
    QFETCH(QString, result);
    QFETCH(QString, nullResult);
    QFETCH(QString, fallback);
    FakeServer server;
    Env env(server.origin());
    MachineryService service(env.http());
    const QString route = "/api" + path;

    // The row's JSON is spliced in as it stands, so it has to be a complete JSON value.
    server.on("GET", route, FakeResponse::json(R"({"code":200,"data":)" + data + "}"));
    auto out = run(invokeMachineryRead(service, op));
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(*out.value, result);
    // Taken before the later calls to the same route, so exactly one request is expected: a read
    // must not be sent twice.
    const QList<FakeRequest> sent = server.requests("GET", route);
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent[0].body.isEmpty());
    // Without filters not even a bare "?" may be sent. Otherwise names, values and order are
    // compared after decoding, so the row can be written in readable form.
    if (query.isEmpty())
        QVERIFY2(!sent[0].target.contains('?'), sent[0].target.constData());
    else
        QCOMPARE(sent[0].query.toString(QUrl::FullyDecoded), query);

    // 202 is success as well; null data is empty, or fails where an object is required.
    server.on("GET", route, FakeResponse::json(R"({"code":202,"data":null})"));
    out = run(invokeMachineryRead(service, op));
    // "format" is a marker and not an expected text: reads that need an object must report a shape
    // failure on null, while the others give their empty result.
    if (nullResult == "format") {
        QVERIFY(out.formatError);
    } else {
        QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
        QCOMPARE(*out.value, nullResult);
    }

    // Refusals: the server's msg, or the method's own text.
    server.on("GET", route, FakeResponse::json(R"({"code":403,"msg":"无权查看"})"));
    QCOMPARE(run(invokeMachineryRead(service, op)).error, std::optional<QString>("无权查看"));
    server.on("GET", route, FakeResponse::json(R"({"code":500,"msg":""})"));
    // With an empty msg the user would see nothing, so the method's own text has to take its
    // place.
    QCOMPARE(run(invokeMachineryRead(service, op)).error, std::optional<QString>(fallback));
}

// In these rows the envelope is a good one with code 200 and only the data has the wrong shape, so
// a failure can come only from reading the data.
void MachineryServiceTest::replyShapeFailures_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("data");
    // One bad element fails the whole list; the good application before it is not returned on its
    // own.
    QTest::newRow("list element not an object") << "my" << "/machinery/my-applications" << QByteArray(R"([{"id":1},2])");
    QTest::newRow("list given an object") << "driverTasks" << "/machinery/driver-tasks" << QByteArray(R"({"list":[]})");
    QTest::newRow("application mistyped") << "active" << "/machinery/active" << QByteArray(R"([{"id":1.5}])");
    QTest::newRow("pending list a list") << "pending" << "/machinery/pending-list" << QByteArray("[]");
    QTest::newRow("dispatched list a text") << "dispatchedPeriod" << "/machinery/dispatched-list" << QByteArray(R"("x")");
    // The mistyped name sits inside an element of a nested list, which shows that the check
    // reaches below the top level.
    QTest::newRow("kanban string a number") << "kanban" << "/machinery/kanban"
                                            << QByteArray(R"({"drivers":[{"name":7}]})");
    QTest::newRow("detail a list") << "detail" << "/machinery/detail/42" << QByteArray(R"([{"id":42}])");
    QTest::newRow("busy a list") << "busy" << "/machinery/busy-resources" << QByteArray("[]");
    QTest::newRow("types an object") << "types" << "/machinery/public-vehicle-types" << QByteArray("{}");
    QTest::newRow("driver not an object") << "drivers" << "/inspection/driver-list" << QByteArray(R"([{"id":1},"x"])");
    QTest::newRow("vehicles an object") << "vehicles" << "/vehicles" << QByteArray("{}");
}

void MachineryServiceTest::replyShapeFailures()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QByteArray, data);
    FakeServer server;
    Env env(server.origin());
    MachineryService service(env.http());
    server.on("GET", "/api" + path, FakeResponse::json(R"({"code":200,"data":)" + data + "}"));
    // Only the kind of failure is checked, not its wording.
    QVERIFY(run(invokeMachineryRead(service, op)).formatError);
}

void MachineryServiceTest::changes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body"); // empty: none
    QTest::addColumn<QString>("result");  // for an answer without msg or data
    QTest::addColumn<QString>("fallback");
    // The line breaks inside the literal do not matter, as both sides pass through canonical()
    // before they are compared.
    QTest::newRow("apply") << "apply" << "/machinery/apply"
                           << QByteArray(R"({"applicant_dept":"运输处","applicant_name":"李四",
        "applicant_phone":"13900000000","vehicle_type":"挖掘机","application_type":"short_term",
        "scheduled_start":"2025-03-01 08:00","scheduled_end":"2025-03-01 17:00","work_location":"二号采场",
        "work_altitude":"","work_purpose":"清理边坡","site_supervisor":"王五","is_hazardous":true,"urgency":"urgent",
        "briefing_method":"现场交底","briefing_files":"/uploads/a.jpg,/uploads/b.jpg","cost_center":"C01 运输处",
        "fee_provider":"party_b","fee_provider_name":"某某公司"})")
                           << "申请已提交" << "提交失败";
    // Without files the key briefing_files stays in the body with an empty text; it is not left
    // out.
    QTest::newRow("apply without files") << "applyNoFiles" << "/machinery/apply"
                                         << QByteArray(R"({"applicant_dept":"运输处","applicant_name":"李四",
        "applicant_phone":"13900000000","vehicle_type":"挖掘机","application_type":"short_term",
        "scheduled_start":"2025-03-01 08:00","scheduled_end":"2025-03-01 17:00","work_location":"二号采场",
        "work_altitude":"","work_purpose":"清理边坡","site_supervisor":"王五","is_hazardous":true,"urgency":"urgent",
        "briefing_method":"现场交底","briefing_files":"","cost_center":"C01 运输处",
        "fee_provider":"party_b","fee_provider_name":"某某公司"})")
                                         << "申请已提交" << "提交失败";
    QTest::newRow("public apply") << "publicApply" << "/machinery/public-apply"
                                  << QByteArray(R"({"applicant_name":"赵六","is_hazardous":0,"files":["x"]})")
                                  << "<none>" << "提交失败";
    QTest::newRow("assign") << "assign" << "/machinery/assign/42"
                            << QByteArray(R"({"assigned_vehicle_id":5,"assigned_driver_id":7})") << "派车成功"
                            << "指派失败";
    QTest::newRow("revoke") << "revoke" << "/machinery/revoke/42" << QByteArray() << "指派已撤销" << "撤销指派失败";
    // Without data both settlement figures stay unset, hence "-/-".
    QTest::newRow("early end") << "earlyEnd" << "/machinery/early-end/42" << QByteArray() << "-/-" << "操作失败";
    QTest::newRow("cancel") << "cancel" << "/machinery/cancel/42" << QByteArray() << "已取消" << "取消失败";
}

void MachineryServiceTest::changes()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    QFETCH(QString, fallback);
    FakeServer server;
    Env env(server.origin());
    MachineryService service(env.http());
    const QString route = "/api" + path;

    // Exactly this request, keys in this order and of these JSON types.
    server.on("POST", route, FakeResponse::json(R"({"code":200})"));
    auto out = run(invokeMachineryChange(service, op));
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(*out.value, result);
    const auto sent = server.requests("POST", route);
    QCOMPARE(sent.size(), 1);
    // Each change has to carry a key by which a repeated submission can be recognised; only its
    // presence is checked, not its value.
    QVERIFY(!sent[0].header("Idempotency-Key").isEmpty());
    QCOMPARE(canonical(sent[0].body), canonical(body));
    // A change without a body must send no bytes at all, so the raw body is checked besides the
    // canonical form.
    if (body.isEmpty())
        QVERIFY(sent[0].body.isEmpty());

    // 202 is success; a message-answering change passes the server's msg on.
    server.on("POST", route, FakeResponse::json(R"({"code":202,"msg":"已受理","data":{"working_hours":2.5}})"));
    out = run(invokeMachineryChange(service, op));
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    // An early end returns figures instead of the msg: 2.5 hours and no cost give "2.5/-". The
    // public application returns a number, which publicApplicationNumber checks.
    if (op == "earlyEnd")
        QCOMPARE(*out.value, QString("2.5/-"));
    else if (op != "publicApply")
        QCOMPARE(*out.value, QString("已受理"));

    server.on("POST", route, FakeResponse::json(R"({"code":409,"msg":"状态已变更"})"));
    QCOMPARE(run(invokeMachineryChange(service, op)).error, std::optional<QString>("状态已变更"));
    server.on("POST", route, FakeResponse::json(R"({"code":400})", 400));
    // This refusal has no msg key at all and comes with HTTP status 400; the method's own text
    // must still be the one reported.
    QCOMPARE(run(invokeMachineryChange(service, op)).error, std::optional<QString>(fallback));
    // Four calls, four requests: neither refusal may lead to a silent second attempt.
    QCOMPARE(server.count("POST", route), 4);
}

// Covers what may stand where the application number is expected. A number becomes text, 17 giving
// "17"; null, a missing key or data that is not an object gives no number and no error.
void MachineryServiceTest::publicApplicationNumber_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("number");
    QTest::newRow("text") << QByteArray(R"({"application_no":"MA20250301001","id":3})") << "MA20250301001";
    QTest::newRow("number") << QByteArray(R"({"application_no":17})") << "17";
    QTest::newRow("null number") << QByteArray(R"({"application_no":null})") << "<none>";
    QTest::newRow("no number") << QByteArray(R"({"id":3})") << "<none>";
    // The list is not searched, even though its first element holds a number.
    QTest::newRow("a list") << QByteArray(R"([{"application_no":"MA1"}])") << "<none>";
    QTest::newRow("a text") << QByteArray(R"("MA1")") << "<none>";
}

void MachineryServiceTest::publicApplicationNumber()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, number);
    FakeServer server;
    Env env(server.origin());
    MachineryService service(env.http());
    server.on("POST", "/api/machinery/public-apply", FakeResponse::json(R"({"code":200,"data":)" + data + "}"));
    auto out = run(invokeMachineryChange(service, "publicApply"));
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(*out.value, number);
}

void MachineryServiceTest::keptPhotoUploadedInItsPlace()
{
    FakeServer server;
    Env env(server.origin());
    // Stores the photo first and waits for it, since the reference it returns is needed for the
    // request below.
    const std::optional<QString> kept = QCoro::waitFor(env.ctx->localMedia().save("JPEGBYTES", "brief.jpg"));
    QVERIFY(kept && kept->startsWith("local://"));
    // The server answers with a name other than brief.jpg, so the final check can only pass if the
    // returned URL is used.
    server.on("POST", "/api/upload/single", FakeResponse::json(R"({"code":200,"data":{"url":"/uploads/brief-2.jpg"}})"));
    server.on("POST", "/api/machinery/apply", FakeResponse::json(R"({"code":200,"msg":"提交成功"})"));
    MachineryService service(env.http());
    // The kept photo stands between two uploaded ones, so a replacement that was appended or put
    // in front would show up in the order.
    auto out = run(service.submitApplication(machineryRequest({"/uploads/1.jpg", *kept, "/uploads/3.jpg"})));
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(*out.value, QString("提交成功"));
    const auto uploads = server.requests("POST", "/api/upload/single");
    // Only the local reference is uploaded; the two paths already on the server are passed on
    // untouched.
    QCOMPARE(uploads.size(), 1);
    QVERIFY(uploads[0].body.contains("JPEGBYTES"));
    // value(0) gives a default request if none was sent, where indexing an empty list would be out
    // of range.
    const Json sent = jr::parse(server.requests("POST", "/api/machinery/apply").value(0).body);
    QCOMPARE(jr::textForm(sent["briefing_files"]), QString("/uploads/1.jpg,/uploads/brief-2.jpg,/uploads/3.jpg"));
}

void MachineryServiceTest::lostPhotoStopsTheApplication()
{
    FakeServer server;
    Env env(server.origin());
    // This route would answer with success, so the zero count below shows that the service stopped
    // by itself and was not merely refused.
    server.on("POST", "/api/machinery/apply", FakeResponse::json(R"({"code":200})"));
    MachineryService service(env.http());
    // No photo was saved under this reference. The good path before it must not lead to an
    // application with part of its photos.
    auto out = run(service.submitApplication(machineryRequest({"/uploads/1.jpg", "local://gone.jpg"})));
    QCOMPARE(out.error, std::optional<QString>("本地照片已丢失，请重新选择"));
    QCOMPARE(server.count("POST", "/api/machinery/apply"), 0);
    QCOMPARE(server.count("POST", "/api/upload/single"), 0);
}

void MachineryServiceTest::applicationNeverQueuedOffline()
{
    FakeServer server;
    Env env(server.origin());
    QueueSink sink; // would take any submission of a signed-in user
    // Has to be set before the calls, so that a failed submission would have somewhere to go and
    // the zero count at the end means something.
    env.http().setOfflineSink(&sink);
    server.on("POST", "/api/machinery/apply", FakeResponse::drop());
    server.on("POST", "/api/machinery/cancel/42", FakeResponse::drop());
    MachineryService service(env.http());
    // An empty file list keeps uploads out of the test, leaving the dropped application request as
    // the cause of the error.
    auto out = run(service.submitApplication(machineryRequest({})));
    QVERIFY(out.error);
    QVERIFY(!out.value);
    // Checks the list of queueable paths as well as the behaviour, because the sink's count alone
    // would not show an entry added there.
    QVERIFY(!offlineQueuedPaths().contains("/machinery/apply"));
    QVERIFY(run(invokeMachineryChange(service, "cancel")).error);
    // Covers both calls above: neither the application nor the cancellation may have reached the
    // sink.
    QCOMPARE(sink.queued, 0);
}

void MachineryServiceTest::clientFailuresPassThrough()
{
    FakeServer server;
    Env env(server.origin());
    // An HTML page with status 502, as a proxy may send it, has no code or msg to read.
    server.on("GET", "/api/machinery/my-applications", FakeResponse::text("<html>busy</html>", 502));
    server.on("POST", "/api/machinery/assign/42", FakeResponse::drop());
    MachineryService service(env.http());
    // outcomeOf is used here instead of run because the type of the exception matters, not just
    // its text.
    auto read = testsupport::outcomeOf(service.getMyApplications());
    QVERIFY(exceptionAs<TransportError>(read.error));
    // The method's own text is meant for refusals by the server. A transport failure must keep its
    // own message, or the user could not tell the two apart.
    QVERIFY(errorText(read.error) != "获取申请列表失败");
    auto write = testsupport::outcomeOf(service.assign(42, 5, 7));
    QVERIFY(exceptionAs<TransportError>(write.error));
    QVERIFY(errorText(write.error) != "指派失败");
}

// The moc output is included after this line because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same translation unit.
VARDELO_TEST_MAIN(MachineryServiceTest)
#include "machinery_service_test.moc"
