/*
 * Drives InspectionService over a real HTTP client against a fake server and checks the requests
 * it sends and how it turns answers into values or errors. Most tests are tables whose rows name
 * an operation: runInspectionOp starts it with fixed arguments, and inspectionOutcome waits for it
 * and reduces the result to finished, error text and whether the data had a wrong shape. Tests
 * that need the returned value itself call the service directly through valueOf or
 * testsupport::outcomeOf. The last two tests use a port nobody listens on, to separate the
 * submissions saved in the offline queue from the calls that must fail. Sample inputs and expected
 * JSON bodies are written out separately, so they have to be changed together.
 */
#include "support/test_main.h"

#include "repair/repair_helpers.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "services/http_client.h"
#include "services/inspection_service.h"
#include "services/offline_queue.h"
#include "state/query_state.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace {

// The repair tests' context over the fake server, with a service over its client.
struct InspectionEnv : repairtest::Env {
    using repairtest::Env::Env;
    // Returned by value, so many tests call env.service().someCall() on a temporary. That works
    // because the temporary lives until the end of the full expression, which includes the
    // outcomeOf or valueOf around it that waits for the task. Storing the task in a variable first
    // would leave it without its service.
    InspectionService service() { return InspectionService(http()); }
};

// Gives tasks of different result types the one type runInspectionOp can return. The value is
// dropped, but an exception from the awaited task passes through co_await to the caller, so
// failures stay visible. Taking the task by value keeps it in this coroutine's frame until it has
// finished.
template<class T>
QCoro::Task<void> discardInspectionResult(QCoro::Task<T> task)
{
    co_await task;
}

// Input behind the submitMorningCheck row in writes_data. A changed field here has to be changed
// in that row's JSON too. The notes and videos are left at their defaults on purpose: the row
// expects them to be sent as "" and [].
MorningCheckInput sampleMorningCheck()
{
    MorningCheckInput c;
    c.vehicleId = 3;
    c.oilLevel = "high";
    c.coolantLevel = "mid";
    c.appearance = "normal";
    c.tireCondition = "worn";
    c.toolkitCheck = "ok";
    c.overallStatus = "abnormal";
    c.abnormalDesc = "轮胎磨损";
    // A whole number in a real-valued field: the body must carry 1250.0, not 1250, while the blood
    // pressure values below must stay integers.
    c.startHours = 1250;
    c.startKm = 30500.5;
    c.photos = {"/uploads/m1.jpg"};
    c.mentalState = "normal";
    c.ppeWearing = "ok";
    c.bloodPressureHigh = 120;
    c.bloodPressureLow = 80;
    c.bloodOxygen = 98;
    return c;
}

// The work permit, warning line, cross operation and photos stay unset, so the expected body
// proves that unanswered questions are sent as empty strings and missing media as an empty list.
MidCheckInput sampleMidCheck()
{
    MidCheckInput c;
    c.vehicleId = 3;
    c.riskIdentify = "是";
    c.safetyBriefing = "是";
    c.radioCheck = "否";
    c.workLocation = "北采场";
    c.siteSupervisor = "王工";
    c.notes = "正常";
    c.videos = {"/uploads/v.mp4"};
    return c;
}

// Leaves out the window lock answer, the handover kilometres and the overtime date, which the
// submitEveningCheck row expects as "", 0.0 and "". The whole numbers 60, 30620 and 1254 must
// appear in the body as reals.
EveningCheckInput sampleEveningCheck()
{
    EveningCheckInput c;
    c.vehicleId = 3;
    c.endHours = 1258.5;
    c.fuelAmount = 60;
    c.attendanceSymbol = "X";
    c.parkingLocation = "一号停车场";
    c.endKm = 30620;
    c.photos = {"/uploads/e.jpg"};
    c.parkingSafety = "是";
    c.handoverHours = 1254;
    c.overtimeStart = "17:00";
    c.overtimeEnd = "19:30";
    c.overtimeLocation = "北采场";
    return c;
}

// Every operation by name; the service must outlive the task.
QCoro::Task<void> runInspectionOp(InspectionService& s, const QString& op)
{
    // Suffixes such as OfMonth, Both, Ids and Bare name argument variants of the same service
    // method, not further methods. A new variant needs a branch here and a row in the tables that
    // should cover it. The arguments are fixed because the expected paths repeat them: vehicle 3,
    // record 42, part 5, requisition 9.
    if (op == "getMyVehicles")
        return discardInspectionResult(s.getMyVehicles());
    if (op == "getVehicleTypes")
        return discardInspectionResult(s.getVehicleTypes());
    // The missing month must lead to a request without a query, while the branch below sends
    // month=2024-05.
    if (op == "getMyRecords")
        return discardInspectionResult(s.getMyRecords(std::nullopt));
    if (op == "getMyRecordsOfMonth")
        return discardInspectionResult(s.getMyRecords(QString("2024-05")));
    if (op == "getTodaySummary")
        return discardInspectionResult(s.getTodaySummary());
    if (op == "getPendingEveningInfo")
        return discardInspectionResult(s.getPendingEveningInfo(3));
    if (op == "getPendingEvening")
        return discardInspectionResult(s.getPendingEvening(3));
    if (op == "getTodayStart")
        return discardInspectionResult(s.getTodayStart(3));
    if (op == "getLastReading")
        return discardInspectionResult(s.getLastReading(3));
    if (op == "getTodayVehicle")
        return discardInspectionResult(s.getTodayVehicle());
    if (op == "getRecordById")
        return discardInspectionResult(s.getRecordById(42));
    // A missing department and an empty vehicle type both mean no filter, so neither key may
    // appear in the query.
    if (op == "getVehiclesWithRecords")
        return discardInspectionResult(s.getVehiclesWithRecords(std::nullopt, QString()));
    if (op == "getVehiclesWithRecordsBoth")
        return discardInspectionResult(s.getVehiclesWithRecords(3, QString("挖掘机")));
    if (op == "getVehiclesWithRecordsType")
        return discardInspectionResult(s.getVehiclesWithRecords(std::nullopt, QString("挖掘机")));
    if (op == "getVehicleRecords")
        return discardInspectionResult(s.getVehicleRecords(3));
    if (op == "getParkingOverview")
        return discardInspectionResult(s.getParkingOverview());
    if (op == "getVehiclePositions")
        return discardInspectionResult(s.getVehiclePositions());
    if (op == "getMachineTelemetry")
        return discardInspectionResult(s.getMachineTelemetry(3));
    // The empty department is to be left out of the query, so only the month is sent.
    if (op == "getVehicleWorkStats")
        return discardInspectionResult(s.getVehicleWorkStats(QString("2024-05"), QString()));
    if (op == "getVehicleWorkStatsDept")
        return discardInspectionResult(s.getVehicleWorkStats(QString("2024-05"), QString("运输队")));
    if (op == "getWorkHoursReport")
        return discardInspectionResult(s.getWorkHoursReport(QString("2024-05"), std::nullopt, std::nullopt));
    if (op == "getWorkHoursReportIds")
        return discardInspectionResult(s.getWorkHoursReport(QString("2024-05"), 1, 2));
    if (op == "getMyAttendanceHistory")
        return discardInspectionResult(s.getMyAttendanceHistory(QString("2024-05")));
    if (op == "getAttendanceReport")
        return discardInspectionResult(s.getAttendanceReport(QString("2024-05"), std::nullopt, std::nullopt));
    if (op == "getAttendanceReportIds")
        return discardInspectionResult(s.getAttendanceReport(QString("2024-05"), 1, 2));
    if (op == "getTodayAttendance")
        return discardInspectionResult(s.getTodayAttendance());
    if (op == "getPartsList")
        return discardInspectionResult(s.getPartsList());
    if (op == "getPartStats")
        return discardInspectionResult(s.getPartStats());
    if (op == "getRequisitions")
        return discardInspectionResult(s.getRequisitions(std::nullopt, std::nullopt, std::nullopt));
    if (op == "getRequisitionsAll")
        return discardInspectionResult(s.getRequisitions(QString("2024-05-01"), QString("2024-05-31"), 7));
    if (op == "submitMorningCheck")
        return discardInspectionResult(s.submitMorningCheck(sampleMorningCheck()));
    if (op == "submitMidCheck")
        return discardInspectionResult(s.submitMidCheck(sampleMidCheck()));
    // A default-constructed input shows which keys are sent even when nothing was filled in. The
    // service does not reject it: vehicle_id simply goes out as 0.
    if (op == "submitMidCheckBare")
        return discardInspectionResult(s.submitMidCheck(MidCheckInput()));
    if (op == "submitEveningCheck")
        return discardInspectionResult(s.submitEveningCheck(sampleEveningCheck()));
    if (op == "submitEveningCheckBare")
        return discardInspectionResult(s.submitEveningCheck(EveningCheckInput()));
    if (op == "submitAttendance")
        return discardInspectionResult(s.submitAttendance(QString("X/夜")));
    // The end time is earlier than the start, as in a shift past midnight. From 17:00 to 06:00
    // would be 13 hours, yet the expected body has overtime_hours 0.0: the client sends the times
    // and takes the hours from the server's answer.
    if (op == "submitAttendanceOvertime") {
        AttendanceDetails d;
        d.overtimeStart = "17:00";
        d.overtimeEnd = "06:00";
        d.overtimeLocation = "北采场";
        d.vehicleType = "装载机";
        d.plateNumber = "演A·00002";
        return discardInspectionResult(s.submitAttendance(QString(""), d));
    }
    // Fills only the health readings and a photo, the counterpart of the overtime branch above.
    // Together they show that either group of details can be sent while the other keeps its
    // defaults.
    if (op == "submitAttendanceCheckIn") {
        AttendanceDetails d;
        d.bloodPressureHigh = 118;
        d.bloodPressureLow = 76;
        d.bloodOxygen = 97;
        d.photos = QStringList{"/uploads/c.jpg"};
        return discardInspectionResult(s.submitAttendance(QString("X"), d));
    }
    if (op == "addPart")
        return discardInspectionResult(s.addPart("", "滤芯", 10, "原厂", "个", 12));
    // Operations without a result, such as this one, already return a Task<void> and need no
    // discardInspectionResult around them.
    if (op == "editPart")
        return s.editPart(5, "KT-0005", "滤芯", "", "个", 12.5);
    if (op == "deletePart")
        return s.deletePart(5);
    // The delta is signed; a negative value takes stock away and must reach the server with its
    // sign.
    if (op == "adjustPartStock")
        return discardInspectionResult(s.adjustPartStock(5, -2, "盘亏"));
    if (op == "setPartStatus")
        return discardInspectionResult(s.setPartStatus(5, "disabled"));
    if (op == "restockPart")
        return s.restockPart(5, 20, "箱", 30);
    // An empty unit and a missing price are both left out of the body, unlike the empty fields of
    // the check forms, which are sent.
    if (op == "restockPartBare")
        return s.restockPart(5, 20, "", std::nullopt);
    if (op == "updateThreshold")
        return discardInspectionResult(s.updateThreshold(5, 8));
    if (op == "requisitionPart")
        return discardInspectionResult(s.requisitionPart(5, 2, "更换", 3));
    if (op == "requisitionPartNoVehicle")
        return discardInspectionResult(s.requisitionPart(5, 2, "更换", std::nullopt));
    if (op == "confirmRequisition")
        return s.confirmRequisition(9);
    if (op == "rejectRequisition")
        return s.rejectRequisition(9);
    // Ends the whole test program, so a misspelled name in a table cannot pass as an operation
    // that merely failed. As qFatal does not return, no task is needed after it.
    qFatal("unknown operation");
}

// One result type for tasks with and without a value, so that table tests need not know the
// operation's return type. The formatError flag separates data of the wrong shape from a refusal
// by the server, since both arrive as an error with a text.
struct InspectionOutcome {
    bool done = false;
    QString error;
    bool formatError = false;
};

// Waits for the task through outcomeOf and flattens what it gives. A void task has no value to
// look at, so its own done flag is used; for other types, having a value means success. The if
// constexpr is needed because the two outcome types offer different members.
template<class T>
InspectionOutcome inspectionOutcome(QCoro::Task<T> task)
{
    auto out = testsupport::outcomeOf(std::move(task));
    InspectionOutcome r;
    if constexpr (std::is_void_v<T>)
        r.done = out.done;
    else
        r.done = out.value.has_value();
    // The error text is what the tables compare. exceptionAs gives null when the exception is of
    // another type, so formatError stays false for refusals and transport failures.
    if (out.error) {
        r.error = errorText(out.error);
        r.formatError = exceptionAs<FormatError>(out.error) != nullptr;
    }
    return r;
}

// For tests that care about the value only. On failure it logs the error text and returns a
// default T, so a comparison with a non-default value fails and the log tells why. Where the error
// itself matters, the tests use outcomeOf instead.
template<class T>
T valueOf(QCoro::Task<T> task)
{
    auto out = testsupport::outcomeOf(std::move(task));
    if (out.error)
        qWarning("unexpected failure: %s", qPrintable(errorText(out.error)));
    return out.value.value_or(T());
}

// Parsing and dumping again removes differences in whitespace, so the body can be compared as text
// with what compactJson makes of the table. An empty body is not JSON and is therefore mapped to
// an empty string before the parser sees it.
QString sentBody(const FakeRequest& req)
{
    return req.body.isEmpty() ? QString() : QString::fromUtf8(jr::dump(jr::parse(req.body)));
}

// The same normalisation for the expected side, which lets the tables break long JSON over several
// lines. An empty text stands for a request that must have no body.
QString compactJson(const char* text)
{
    return *text ? QString::fromUtf8(jr::dump(jr::parse(QByteArray(text)))) : QString();
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name. The rows are independent: a test builds its own environment, and its own
// server where it needs one, on every run.
class InspectionServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readRequests_data();
    void readRequests();
    void readRefusals_data();
    void readRefusals();
    void writes_data();
    void writes();
    void writeTexts_data();
    void writeTexts();
    void listsAndShapes_data();
    void listsAndShapes();
    void vehicleTypes();
    void pendingEvening_data();
    void pendingEvening();
    void objectReads();
    void recordById_data();
    void recordById();
    void telemetry_data();
    void telemetry();
    void positions();
    void attendanceResults_data();
    void attendanceResults();
    void queuedWhileUnreachable();
    void transportFailuresReachTheCaller();
};

// Maps an operation to the request it must send. Paths omit the "/api" prefix, which the test
// adds. The ids and dates match the arguments fixed in runInspectionOp.
void InspectionServiceTest::readRequests_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query"); // as sent, decoded
    // The operation name doubles as the row name, so a failure report shows at once which call
    // went wrong.
    auto row = [](const char* op, const char* path, const char* query) {
        QTest::newRow(op) << QString(op) << QString(path) << QString(query);
    };
    row("getMyVehicles", "/inspection/my-vehicles", "");
    row("getVehicleTypes", "/inspection/vehicle-types", "");
    row("getMyRecords", "/inspection/my-records", "");
    row("getMyRecordsOfMonth", "/inspection/my-records", "month=2024-05");
    row("getTodaySummary", "/inspection/today-summary", "");
    row("getPendingEveningInfo", "/inspection/check-pending-evening", "vehicle_id=3");
    row("getTodayStart", "/inspection/today-start/3", "");
    row("getLastReading", "/inspection/last-reading/3", "");
    row("getTodayVehicle", "/inspection/today-vehicle", "");
    row("getRecordById", "/inspection/record/42", "");
    row("getVehiclesWithRecords", "/inspection/vehicles-with-records", "");
    // The query is compared as one string, so the order of the keys counts: the department comes
    // before the vehicle type.
    row("getVehiclesWithRecordsBoth", "/inspection/vehicles-with-records", "department_id=3&vehicle_type=挖掘机");
    row("getVehiclesWithRecordsType", "/inspection/vehicles-with-records", "vehicle_type=挖掘机");
    row("getVehicleRecords", "/inspection/vehicle/3/records", "");
    row("getParkingOverview", "/inspection/parking-overview", "");
    row("getVehiclePositions", "/inspection/machine-telemetry/positions", "");
    row("getMachineTelemetry", "/inspection/machine-telemetry/3", "");
    row("getVehicleWorkStats", "/inspection/vehicle-work-stats", "month=2024-05");
    row("getVehicleWorkStatsDept", "/inspection/vehicle-work-stats", "month=2024-05&department=运输队");
    row("getWorkHoursReport", "/inspection/work-hours-report", "month=2024-05");
    row("getWorkHoursReportIds", "/inspection/work-hours-report", "month=2024-05&driver_id=1&department_id=2");
    // The user's own history and the general attendance report share one endpoint, and only my=1
    // tells them apart. Losing that parameter would ask for the report instead.
    row("getMyAttendanceHistory", "/inspection/attendance/report", "month=2024-05&my=1");
    row("getAttendanceReport", "/inspection/attendance/report", "month=2024-05");
    row("getAttendanceReportIds", "/inspection/attendance/report", "month=2024-05&driver_id=1&department_id=2");
    row("getTodayAttendance", "/inspection/attendance/today", "");
    row("getPartsList", "/inspection/parts-list", "");
    row("getPartStats", "/inspection/parts/stats", "");
    row("getRequisitions", "/inspection/parts/requisitions", "");
    row("getRequisitionsAll", "/inspection/parts/requisitions", "date_from=2024-05-01&date_to=2024-05-31&user_id=7");
}

// Checks only what goes out. The request has been recorded by the time the answer is processed, so
// it can be inspected even if the call then fails.
void InspectionServiceTest::readRequests()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QString, query);
    FakeServer server;
    InspectionEnv env(server.origin());
    // The null data does not suit every read. For example getTodaySummary ends in a format error
    // on it, which is why the outcome below is ignored.
    server.setFallback([](const FakeRequest&) { return FakeResponse::json(R"({"code":200,"data":null})"); });
    InspectionService service = env.service();
    (void)inspectionOutcome(runInspectionOp(service, op));
    const QList<FakeRequest> sent = server.requests();
    // Exactly one request also rules out retries and extra lookups.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("GET"));
    QCOMPARE(sent[0].path, "/api" + path);
    // Chinese values are percent-encoded on the wire; decoding them fully lets the table hold
    // readable text.
    QCOMPARE(sent[0].query.toString(QUrl::FullyDecoded), query);
    // An empty query also compares equal when the URL ends in a bare "?", so the raw target is
    // checked as well.
    if (query.isEmpty())
        QVERIFY2(!sent[0].target.contains('?'), sent[0].target.constData());
}

// The text each read reports when the server refuses without a message. It repeats what the
// service must produce, so changing a wording there means changing it here.
void InspectionServiceTest::readRefusals_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("fallback"); // empty: never fails on a code
    auto row = [](const char* op, const char* fallback) { QTest::newRow(op) << QString(op) << QString(fallback); };
    row("getMyVehicles", "获取车辆列表失败");
    row("getVehicleTypes", "获取车型失败");
    row("getMyRecords", "获取记录失败");
    row("getTodaySummary", "获取今日概况失败");
    // For this read and the others with an empty fallback, a refusal counts as "nothing to show"
    // and the call completes. They still fail when no answer arrives, as
    // transportFailuresReachTheCaller checks.
    row("getPendingEveningInfo", "");
    row("getPendingEvening", "");
    row("getTodayStart", "");
    row("getLastReading", "");
    row("getTodayVehicle", "");
    row("getRecordById", "记录不存在");
    row("getVehiclesWithRecords", "获取记录列表失败");
    row("getVehicleRecords", "获取车辆记录失败");
    row("getParkingOverview", "获取停放位置失败");
    row("getVehiclePositions", "");
    row("getMachineTelemetry", "");
    row("getVehicleWorkStats", "获取车辆工时统计失败");
    row("getWorkHoursReport", "获取工时统计失败");
    row("getMyAttendanceHistory", "获取考勤历史失败");
    row("getAttendanceReport", "获取报表失败");
    row("getTodayAttendance", "获取考勤失败");
    row("getPartsList", "获取配件列表失败");
    row("getPartStats", "获取统计失败");
    row("getRequisitions", "获取记录失败");
}

// Refuses each read twice: once with a message, which must reach the user unchanged, and once with
// an empty message, which counts as none and must give way to the operation's own text.
void InspectionServiceTest::readRefusals()
{
    QFETCH(QString, op);
    QFETCH(QString, fallback);
    FakeServer server;
    InspectionEnv env(server.origin());
    InspectionService service = env.service();
    // The refusal sits in the body's code field here, while the answer below also carries it as
    // the HTTP status. Both ways must be treated alike.
    server.setFallback([](const FakeRequest&) { return FakeResponse::json(R"({"code":500,"msg":"服务器繁忙"})"); });
    InspectionOutcome withMsg = inspectionOutcome(runInspectionOp(service, op));
    server.setFallback([](const FakeRequest&) { return FakeResponse::json(R"({"code":403,"msg":""})", 403); });
    InspectionOutcome withoutMsg = inspectionOutcome(runInspectionOp(service, op));
    if (fallback.isEmpty()) {
        // Joining both error texts shows the reason in the report whichever of the two calls
        // failed.
        QVERIFY2(withMsg.done && withoutMsg.done, qPrintable(withMsg.error + withoutMsg.error));
    } else {
        QCOMPARE(withMsg.error, QString("服务器繁忙"));
        QCOMPARE(withoutMsg.error, fallback);
    }
}

// The expected bodies are exact: key order matters, and 12.0 differs from 12. Reals have to be
// written with a decimal point and counts or ids without one.
void InspectionServiceTest::writes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("fallback");
    auto row = [](const char* op, const char* method, const char* path, const char* body, const char* fallback) {
        QTest::newRow(op) << QString(op) << QByteArray(method) << QString(path) << compactJson(body) << QString(fallback);
    };
    // Mirrors sampleMorningCheck. The keys it leaves unset, notes and videos, must still be
    // present with empty values.
    row("submitMorningCheck", "POST", "/inspection/morning-check",
        R"({"vehicle_id":3,"oil_level":"high","coolant_level":"mid","appearance":"normal","tire_condition":"worn",
            "toolkit_check":"ok","overall_status":"abnormal","abnormal_desc":"轮胎磨损","notes":"",
            "start_hours":1250.0,"start_km":30500.5,"photos":["/uploads/m1.jpg"],"videos":[],"mental_state":"normal",
            "ppe_wearing":"ok","blood_pressure_high":120,"blood_pressure_low":80,"blood_oxygen":98})",
        "早检提交失败");
    row("submitMidCheck", "POST", "/inspection/mid-check",
        R"({"vehicle_id":3,"risk_identify":"是","safety_briefing":"是","work_permit":"","warning_line":"",
            "radio_check":"否","cross_operation":"","work_location":"北采场","site_supervisor":"王工","notes":"正常",
            "photos":[],"videos":["/uploads/v.mp4"]})",
        "中检提交失败");
    // With nothing filled in, the full set of keys is still sent: empty strings, empty lists and
    // the vehicle id 0.
    row("submitMidCheckBare", "POST", "/inspection/mid-check",
        R"({"vehicle_id":0,"risk_identify":"","safety_briefing":"","work_permit":"","warning_line":"",
            "radio_check":"","cross_operation":"","work_location":"","site_supervisor":"","notes":"",
            "photos":[],"videos":[]})",
        "中检提交失败");
    row("submitEveningCheck", "POST", "/inspection/evening-check",
        R"({"vehicle_id":3,"end_hours":1258.5,"fuel_amount":60.0,"attendance_symbol":"X",
            "parking_location":"一号停车场","end_km":30620.0,"photos":["/uploads/e.jpg"],"videos":[],
            "parking_safety":"是","windows_locked":"","handover_hours":1254.0,"handover_km":0.0,
            "overtime_start":"17:00","overtime_end":"19:30","overtime_location":"北采场","overtime_date":""})",
        "晚检提交失败");
    // The readings nobody entered go out as 0.0, not as null and not left out.
    row("submitEveningCheckBare", "POST", "/inspection/evening-check",
        R"({"vehicle_id":0,"end_hours":0.0,"fuel_amount":0.0,"attendance_symbol":"","parking_location":"",
            "end_km":0.0,"photos":[],"videos":[],"parking_safety":"","windows_locked":"","handover_hours":0.0,
            "handover_km":0.0,"overtime_start":"","overtime_end":"","overtime_location":"","overtime_date":""})",
        "晚检提交失败");
    // Submitting a symbol without details still sends the whole form with defaults, and the slash
    // in the symbol goes through as it is.
    row("submitAttendance", "POST", "/inspection/attendance/submit",
        R"({"attendance_date":"","attendance_symbol":"X/夜","overtime_hours":0.0,"overtime_start":"",
            "overtime_end":"","overtime_location":"","vehicle_type":"","plate_number":"","blood_pressure_high":0,
            "blood_pressure_low":0,"blood_oxygen":0,"photos":[],"videos":[],"notes":""})",
        "提交失败");
    // The symbol is empty and the overtime hours stay 0.0 although start and end are given, so the
    // body holds no hours computed by the client.
    row("submitAttendanceOvertime", "POST", "/inspection/attendance/submit",
        R"({"attendance_date":"","attendance_symbol":"","overtime_hours":0.0,"overtime_start":"17:00",
            "overtime_end":"06:00","overtime_location":"北采场","vehicle_type":"装载机","plate_number":"演A·00002",
            "blood_pressure_high":0,"blood_pressure_low":0,"blood_oxygen":0,"photos":[],"videos":[],"notes":""})",
        "提交失败");
    row("submitAttendanceCheckIn", "POST", "/inspection/attendance/submit",
        R"({"attendance_date":"","attendance_symbol":"X","overtime_hours":0.0,"overtime_start":"",
            "overtime_end":"","overtime_location":"","vehicle_type":"","plate_number":"","blood_pressure_high":118,
            "blood_pressure_low":76,"blood_oxygen":97,"photos":["/uploads/c.jpg"],"videos":[],"notes":""})",
        "提交失败");
    // The call passes the price as 12 and the body must hold 12.0, while the quantity stays the
    // integer 10. An empty part code is sent, not dropped.
    row("addPart", "POST", "/inspection/parts/add",
        R"({"part_name":"滤芯","part_code":"","quantity":10,"unit":"个","unit_price":12.0,"remark":"原厂"})", "添加失败");
    row("editPart", "PUT", "/inspection/parts/5",
        R"({"part_name":"滤芯","part_code":"KT-0005","unit":"个","unit_price":12.5,"remark":""})", "保存失败");
    // Deleting sends no body at all; the empty text here is compared with sentBody's result for an
    // empty request.
    row("deletePart", "DELETE", "/inspection/parts/5", "", "删除失败");
    row("adjustPartStock", "POST", "/inspection/parts/5/adjust", R"({"delta":-2,"reason":"盘亏"})", "调整失败");
    row("setPartStatus", "PUT", "/inspection/parts/5/status", R"({"status":"disabled"})", "操作失败");
    row("restockPart", "POST", "/inspection/parts/5/restock", R"({"quantity":20,"unit":"箱","unit_price":30.0})",
        "入库失败");
    // Only the quantity remains: unit and price disappear from the body, so the request says
    // nothing about either instead of sending an empty unit and a zero price.
    row("restockPartBare", "POST", "/inspection/parts/5/restock", R"({"quantity":20})", "入库失败");
    // Unlike the neighbouring part operations, the part id travels in the body and not in the
    // path.
    row("updateThreshold", "PUT", "/inspection/parts/threshold", R"({"part_id":5,"threshold":8})", "设置失败");
    row("requisitionPart", "POST", "/inspection/parts/requisition",
        R"({"part_id":5,"vehicle_id":3,"quantity":2,"reason":"更换"})", "申请失败");
    // Without a vehicle the key is left out; it is sent neither as null nor as 0.
    row("requisitionPartNoVehicle", "POST", "/inspection/parts/requisition",
        R"({"part_id":5,"quantity":2,"reason":"更换"})", "申请失败");
    row("confirmRequisition", "POST", "/inspection/parts/confirm/9", "", "操作失败");
    row("rejectRequisition", "POST", "/inspection/parts/reject/9", "", "操作失败");
}

// Runs each write against four answers in turn: plain success, success with code 202, a refusal
// with a message and a server error without one. Registering the same route again replaces its
// answer for the next call.
void InspectionServiceTest::writes()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, fallback);
    FakeServer server;
    InspectionEnv env(server.origin());
    InspectionService service = env.service();

    // The answer is registered for the exact method and path, so a request sent elsewhere would
    // not get it.
    server.on(method, "/api" + path, FakeResponse::json(R"({"code":200,"data":null})"));
    InspectionOutcome ok = inspectionOutcome(runInspectionOp(service, op));
    QVERIFY2(ok.done, qPrintable(ok.error));
    // Taken before the other three calls, as the server keeps collecting requests and the count
    // would no longer be one.
    const QList<FakeRequest> sent = server.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, method);
    QCOMPARE(sent[0].path, "/api" + path);
    // The parameters of a write belong in the path or body, so nothing may slip into the query.
    QVERIFY(sent[0].query.isEmpty());
    // Key order, reals and integers exactly as listed.
    QCOMPARE(sentBody(sent[0]), body);

    // Code 202 must count as success even with no message and no data. It is also the code in the
    // answers for submissions saved offline.
    server.on(method, "/api" + path, FakeResponse::json(R"({"code":202})"));
    QVERIFY(inspectionOutcome(runInspectionOp(service, op)).done);
    server.on(method, "/api" + path, FakeResponse::json(R"({"code":400,"msg":"已提交过"})"));
    QCOMPARE(inspectionOutcome(runInspectionOp(service, op)).error, QString("已提交过"));
    // No message in the answer, so the operation's own text from the table must appear.
    server.on(method, "/api" + path, FakeResponse::json(R"({"code":500})", 500));
    QCOMPARE(inspectionOutcome(runInspectionOp(service, op)).error, fallback);
}

// Covers the writes that return a text to show to the user. The paths serve as a cross-check that
// the intended operation was run.
void InspectionServiceTest::writeTexts_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("success"); // without a msg
    QTest::newRow("evening") << "submitEveningCheck" << "/inspection/evening-check" << "晚检提交成功";
    QTest::newRow("add") << "addPart" << "/inspection/parts/add" << "添加成功";
    QTest::newRow("adjust") << "adjustPartStock" << "/inspection/parts/5/adjust" << "库存已调整";
    QTest::newRow("status") << "setPartStatus" << "/inspection/parts/5/status" << "已更新";
    QTest::newRow("threshold") << "updateThreshold" << "/inspection/parts/threshold" << "阈值已更新";
    QTest::newRow("requisition") << "requisitionPart" << "/inspection/parts/requisition" << "申请已提交";
}

// A message from the server takes precedence over the built-in text, which is used only when the
// message is empty.
void InspectionServiceTest::writeTexts()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QString, success);
    FakeServer server;
    InspectionEnv env(server.origin());
    InspectionService s = env.service();
    // Calls the method directly instead of through runInspectionOp, which would throw away the
    // returned text. It is a lambda because it has to run once for each of the two answers.
    auto text = [&s, &op]() -> QString {
        if (op == "submitEveningCheck")
            return valueOf(s.submitEveningCheck(sampleEveningCheck()));
        if (op == "addPart")
            return valueOf(s.addPart("", "滤芯", 1, "", "", 0));
        if (op == "adjustPartStock")
            return valueOf(s.adjustPartStock(5, 1, ""));
        if (op == "setPartStatus")
            return valueOf(s.setPartStatus(5, "active"));
        if (op == "updateThreshold")
            return valueOf(s.updateThreshold(5, 8));
        // Also reached by an operation without a branch above. A new row that lacks its branch
        // would run this call, and the path comparison at the end of the test would then fail.
        return valueOf(s.requisitionPart(5, 1, "", std::nullopt));
    };
    server.setFallback([](const FakeRequest&) { return FakeResponse::json(R"({"code":200,"msg":"已保存"})"); });
    QCOMPARE(text(), QString("已保存"));
    // An empty message is treated like a missing one, so the user gets the operation's own success
    // text and not a blank one.
    server.setFallback([](const FakeRequest&) { return FakeResponse::json(R"({"code":202,"msg":""})"); });
    QCOMPARE(text(), success);
    QCOMPARE(server.requests().last().path, "/api" + path);
}

// Reads whose data must be a list of records, an object, or a record of the right types.
void InspectionServiceTest::listsAndShapes_data()
{
    // A row marked "format" must fail with a FormatError, and one marked "ok" must complete. The
    // contents of a successful result are not compared here; the tests further down do that for
    // some of the reads.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected"); // "ok", "format"
    QTest::newRow("records item not an object") << "getMyRecords" << QByteArray(R"({"code":200,"data":[{"id":1},2]})")
                                                << "format";
    // The first item is valid and the second has a number sent as text. One bad item fails the
    // whole list; it is not skipped, and the text is not converted.
    QTest::newRow("records vehicle_id as text")
        << "getMyRecords" << QByteArray(R"({"code":200,"data":[{"id":1},{"id":2,"vehicle_id":"12"}]})") << "format";
    QTest::newRow("records data an object") << "getMyRecords" << QByteArray(R"({"code":200,"data":{}})") << "format";
    // A list that is missing altogether is accepted, whereas the object in the row above is an
    // error.
    QTest::newRow("records absent") << "getMyRecords" << QByteArray(R"({"code":200})") << "ok";
    QTest::newRow("vehicles absent") << "getMyVehicles" << QByteArray(R"({"code":200})") << "ok";
    QTest::newRow("vehicles bad item") << "getMyVehicles" << QByteArray(R"({"code":200,"data":[{"id":"1"}]})")
                                       << "format";
    // Unlike a list, the summary has no empty form to fall back on, so null is an error although
    // the code says success.
    QTest::newRow("summary null") << "getTodaySummary" << QByteArray(R"({"code":200,"data":null})") << "format";
    QTest::newRow("summary list") << "getTodaySummary" << QByteArray(R"({"code":200,"data":[]})") << "format";
    // An empty object is enough: missing fields are tolerated, a missing object is not.
    QTest::newRow("summary object") << "getTodaySummary" << QByteArray(R"({"code":202,"data":{}})") << "ok";
    QTest::newRow("stats null") << "getPartStats" << QByteArray(R"({"code":200})") << "format";
    QTest::newRow("stats object") << "getPartStats" << QByteArray(R"({"code":200,"data":{"kind_count":3}})") << "ok";
    QTest::newRow("hours null") << "getWorkHoursReport" << QByteArray(R"({"code":200})") << "format";
    QTest::newRow("hours list") << "getWorkHoursReport" << QByteArray(R"({"code":200,"data":[]})") << "format";
    // Only the outer shape counts for this report: a text under summary passes.
    QTest::newRow("hours object") << "getWorkHoursReport" << QByteArray(R"({"code":200,"data":{"summary":"x"}})")
                                  << "ok";
    QTest::newRow("plain objects absent") << "getVehicleRecords" << QByteArray(R"({"code":200})") << "ok";
    // These items need to be objects, but their fields are not tied to a record type, so a bare
    // number is what makes the list fail.
    QTest::newRow("plain objects item") << "getVehicleRecords" << QByteArray(R"({"code":200,"data":[1]})") << "format";
    QTest::newRow("vehicles with records absent") << "getVehiclesWithRecords" << QByteArray(R"({"code":200})") << "ok";
    QTest::newRow("parts quantity as text")
        << "getPartsList" << QByteArray(R"({"code":200,"data":[{"id":1,"quantity":"5"}]})") << "format";
    QTest::newRow("requisition user_id as text")
        << "getRequisitions" << QByteArray(R"({"code":200,"data":[{"id":1,"user_id":"3"}]})") << "format";
    // No data is a valid answer here, unlike for the summary, but a list in its place is an error.
    QTest::newRow("today attendance absent") << "getTodayAttendance" << QByteArray(R"({"code":200})") << "ok";
    QTest::newRow("today attendance list") << "getTodayAttendance" << QByteArray(R"({"code":200,"data":[]})")
                                           << "format";
    QTest::newRow("work stats bad item")
        << "getVehicleWorkStats" << QByteArray(R"({"code":200,"data":[{"total_hours":"3"}]})") << "format";
    QTest::newRow("parking bad item")
        << "getParkingOverview" << QByteArray(R"({"code":200,"data":[{"vehicle_id":"3"}]})") << "format";
    // Typing is checked in the other direction too: a number is not accepted where text belongs.
    QTest::newRow("attendance bad item")
        << "getMyAttendanceHistory" << QByteArray(R"({"code":200,"data":[{"notes":1}]})") << "format";
}

// Looks at formatError and not merely at failure, so a transport problem or a refusal cannot pass
// for the expected complaint about the data.
void InspectionServiceTest::listsAndShapes()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    FakeServer server;
    InspectionEnv env(server.origin());
    server.setFallback([answer](const FakeRequest&) { return FakeResponse::json(answer); });
    InspectionService service = env.service();
    const InspectionOutcome out = inspectionOutcome(runInspectionOp(service, op));
    if (expected == "ok")
        QVERIFY2(out.done, qPrintable(out.error));
    else
        QVERIFY2(out.formatError, qPrintable(out.error));
}

// The server may mix plain strings and objects with a vehicle_type in one list. Of the seven
// items, four survive: the number becomes "7", both spellings of a type are read, and the object
// without a type, the empty string and the null are dropped.
void InspectionServiceTest::vehicleTypes()
{
    FakeServer server;
    InspectionEnv env(server.origin());
    server.on("GET", "/api/inspection/vehicle-types", FakeResponse::json(R"({"code":200,"data":[
        "装载机", {"vehicle_type":"挖掘机"}, {"id":3}, "", {"vehicle_type":"装载机"}, {"vehicle_type":null}, 7]})"));
    const QStringList types = valueOf(env.service().getVehicleTypes());
    QStringList expected{"7", "装载机", "装载机", "挖掘机"};
    // The expected list is sorted with QString's own ordering so that nobody has to work out by
    // hand where the digit and the Chinese names fall. The service has to return the same order.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(types, expected);
    // Duplicates are kept: the same type came once as a string and once inside an object. Removing
    // them would be a change of behaviour.
    QCOMPARE(types.count("装载机"), 2);

    // Missing data means no types, but a single string in place of the list, tested below, is an
    // error.
    server.on("GET", "/api/inspection/vehicle-types", FakeResponse::json(R"({"code":200})"));
    QVERIFY(valueOf(env.service().getVehicleTypes()).isEmpty());
    server.on("GET", "/api/inspection/vehicle-types", FakeResponse::json(R"({"code":200,"data":"装载机"})"));
    QVERIFY(inspectionOutcome(env.service().getVehicleTypes()).formatError);
}

// The pending column belongs to getPendingEveningInfo and the reminder column to
// getPendingEvening, which the test calls with the same answer.
void InspectionServiceTest::pendingEvening_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("reminder"); // "format" when the call fails
    QTest::newRow("pending") << QByteArray(
        R"({"code":200,"data":{"pending":true,"is_self":false,"driver_name":"张三","date":"2024-05-06"}})")
                             << true << "2024-05-06 张三 早检后未提交晚检，请通知其补交——补交仍会记入当天";
    // Date and name are joined with spaces, so when both are missing the sentence starts with two
    // spaces. The expected text keeps them deliberately.
    QTest::newRow("no name or date") << QByteArray(R"({"code":202,"data":{"pending":true}})") << true
                                     << "  早检后未提交晚检，请通知其补交——补交仍会记入当天";
    // Only a JSON true counts as pending. The text "true" and the number 1 in the next row are
    // read as not pending, without an error.
    QTest::newRow("pending as text") << QByteArray(R"({"code":200,"data":{"pending":"true","date":"x"}})") << false
                                     << "";
    QTest::newRow("pending as 1") << QByteArray(R"({"code":200,"data":{"pending":1}})") << false << "";
    QTest::newRow("not pending") << QByteArray(R"({"code":200,"data":{"pending":false}})") << false << "";
    QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":[{"pending":true}]})") << false << "";
    // The code is looked at before the data: a refused answer gives no reminder even though it
    // says pending.
    QTest::newRow("code 500") << QByteArray(R"({"code":500,"data":{"pending":true}})") << false << "";
    // The two calls differ here: the info call still reports a pending check, while the call that
    // builds the sentence from the driver's name fails on the number.
    QTest::newRow("name as number") << QByteArray(R"({"code":200,"data":{"pending":true,"driver_name":5}})") << true
                                    << "format";
}

// Feeds one answer to both calls and checks that they agree on whether a check is pending, apart
// from the row where building the text fails.
void InspectionServiceTest::pendingEvening()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, pending);
    QFETCH(QString, reminder);
    FakeServer server;
    InspectionEnv env(server.origin());
    server.on("GET", "/api/inspection/check-pending-evening", FakeResponse::json(answer));
    // The route is registered without a query, although the request carries vehicle_id=3.
    const std::optional<PendingEvening> info = valueOf(env.service().getPendingEveningInfo(3));
    QCOMPARE(info.has_value(), pending);
    auto text = testsupport::outcomeOf(env.service().getPendingEvening(3));
    if (reminder == "format") {
        QVERIFY(exceptionAs<FormatError>(text.error));
        return;
    }
    QVERIFY(!text.error);
    // The outer optional says that the call finished, the inner one that there is a reminder. A
    // null QString equals an empty one, so has_value is compared separately below to tell "no
    // reminder" from an empty text.
    QCOMPARE(text.value->value_or(QString()), reminder);
    QCOMPARE(text.value->has_value(), pending);
}

// These reads give a default-constructed object when there is nothing usable, so a form can start
// from empty values.
void InspectionServiceTest::objectReads()
{
    FakeServer server;
    InspectionEnv env(server.origin());
    // The kilometres arrive as an integer and must be read into the real field as 30500.0.
    server.on("GET", "/api/inspection/today-start/3",
              FakeResponse::json(R"({"code":200,"data":{"start_hours":1250.0,"start_km":30500}})"));
    // A list where an object belongs gives the default reading, unlike the strict reads in
    // listsAndShapes_data.
    server.on("GET", "/api/inspection/last-reading/3", FakeResponse::json(R"({"code":200,"data":[1,2]})"));
    // The data looks usable, but the code refuses the request, so the vehicle in it must be
    // ignored.
    server.on("GET", "/api/inspection/today-vehicle", FakeResponse::json(R"({"code":404,"data":{"vehicle_id":3}})"));
    QCOMPARE(valueOf(env.service().getTodayStart(3)), (TodayStart{1250.0, 30500.0}));
    QCOMPARE(valueOf(env.service().getLastReading(3)), LastReading());
    QCOMPARE(valueOf(env.service().getTodayVehicle()), TodayVehicle());
    server.on("GET", "/api/inspection/today-vehicle", FakeResponse::json(R"({"code":200})"));
    QCOMPARE(valueOf(env.service().getTodayVehicle()), TodayVehicle());
}

// The error column holds the exact text the user should see, "format" for wrongly typed data, or
// nothing when the record must be read.
void InspectionServiceTest::recordById_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error"); // empty: the record 42 is read
    // The photos come as one string that is not valid JSON, since a.jpg has no quotes.
    // photosForType must still take the single name out of it.
    QTest::newRow("record") << QByteArray(R"({"code":200,"data":{"id":42,"mid_photos":"[a.jpg]"}})") << "";
    // A success code without a record is still a failure for this call, and the server's message
    // is preferred to the built-in text.
    QTest::newRow("success without data, msg") << QByteArray(R"({"code":200,"msg":"记录已删除"})") << "记录已删除";
    QTest::newRow("success without data") << QByteArray(R"({"code":202,"data":null})") << "记录不存在";
    QTest::newRow("refused") << QByteArray(R"({"code":404})") << "记录不存在";
    // A single wrongly typed field rejects the record, even though its id is fine.
    QTest::newRow("wrongly typed") << QByteArray(R"({"code":200,"data":{"id":42,"driver_id":"1"}})") << "format";
}

// The three branches match the three meanings of the error column. "format" is tested by exception
// type, so the wording of that error can change freely.
void InspectionServiceTest::recordById()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    FakeServer server;
    InspectionEnv env(server.origin());
    server.on("GET", "/api/inspection/record/42", FakeResponse::json(answer));
    auto out = testsupport::outcomeOf(env.service().getRecordById(42));
    if (error.isEmpty()) {
        QVERIFY(!out.error);
        QCOMPARE(out.value->id, qint64(42));
        QCOMPARE(out.value->photosForType("mid"), QStringList{"a.jpg"});
    } else if (error == "format") {
        QVERIFY(exceptionAs<FormatError>(out.error));
    } else {
        QCOMPARE(errorText(out.error), error);
    }
}

// The driver may appear twice, inside telemetry and beside it. Only the outer value counts, and
// the inner one is filled with a different name to show up any mix-up.
void InspectionServiceTest::telemetry_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("driver"); // "-": no reading, "format": fails, "none": a reading without driver
    QTest::newRow("reading with driver") << QByteArray(
        R"({"code":200,"data":{"telemetry":{"source":"can","speed_kmh":12,"current_driver":"旧"},"current_driver":"李四"}})")
                                         << "李四";
    // With no outer driver the reading has none; the name inside telemetry is not used as a
    // substitute.
    QTest::newRow("reading, driver absent")
        << QByteArray(R"({"code":200,"data":{"telemetry":{"source":"can","current_driver":"旧"}}})") << "none";
    // A driver alone is not a reading, so the result is empty and not a reading with blank values.
    QTest::newRow("only a driver") << QByteArray(R"({"code":200,"data":{"current_driver":"李四"}})") << "-";
    QTest::newRow("no data") << QByteArray(R"({"code":200})") << "-";
    QTest::newRow("refused") << QByteArray(R"({"code":500,"data":{"telemetry":{}}})") << "-";
    // Missing fields are accepted, but a present field of the wrong type is an error. The row
    // below applies the same to telemetry itself.
    QTest::newRow("driver as number")
        << QByteArray(R"({"code":200,"data":{"telemetry":{},"current_driver":5}})") << "format";
    QTest::newRow("telemetry as text") << QByteArray(R"({"code":200,"data":{"telemetry":"x"}})") << "format";
}

// Distinguishes three successful results: no reading, a reading without a driver, and a reading
// with one.
void InspectionServiceTest::telemetry()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, driver);
    FakeServer server;
    InspectionEnv env(server.origin());
    server.on("GET", "/api/inspection/machine-telemetry/3", FakeResponse::json(answer));
    auto out = testsupport::outcomeOf(env.service().getMachineTelemetry(3));
    if (driver == "format") {
        QVERIFY(exceptionAs<FormatError>(out.error));
        return;
    }
    QVERIFY2(!out.error, qPrintable(errorText(out.error)));
    // Refers into out, which has to stay in scope for the checks that follow.
    const std::optional<MachineTelemetry>& reading = *out.value;
    QCOMPARE(reading.has_value(), driver != "-");
    if (!reading)
        return;
    // Any row that yields a reading therefore needs "can" as its source.
    QCOMPARE(reading->source, QString("can"));
    // "none" is the table's word for a missing driver and is turned into an empty optional before
    // comparing.
    QCOMPARE(reading->currentDriver, driver == "none" ? std::nullopt : std::optional<QString>(driver));
}

// A vehicle without coordinates stays in the list, so both items count.
void InspectionServiceTest::positions()
{
    FakeServer server;
    InspectionEnv env(server.origin());
    const QString path = "/api/inspection/machine-telemetry/positions";
    server.on("GET", path, FakeResponse::json(R"({"code":200,"data":[{"id":1,"gps_lat":39.5},{"id":2}]})"));
    QCOMPARE(valueOf(env.service().getVehiclePositions()).size(), 2);
    // An object in place of the list leaves no positions to show, whereas a list with a wrongly
    // typed coordinate, tested below, raises an error.
    server.on("GET", path, FakeResponse::json(R"({"code":200,"data":{"list":[]}})"));
    QVERIFY(valueOf(env.service().getVehiclePositions()).isEmpty());
    server.on("GET", path, FakeResponse::json(R"({"code":200,"data":[{"gps_lat":"39.5"}]})"));
    QVERIFY(inspectionOutcome(env.service().getVehiclePositions()).formatError);
}

// The hours are read when they are a JSON number, integer or real, and are 0.0 otherwise. In no
// row may the call fail.
void InspectionServiceTest::attendanceResults_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<double>("hours");
    QTest::addColumn<bool>("queued");
    QTest::newRow("hours as integer") << QByteArray(R"({"code":200,"data":{"overtime_hours":13}})") << 13.0 << false;
    QTest::newRow("hours as real") << QByteArray(R"({"code":202,"data":{"overtime_hours":2.5}})") << 2.5 << false;
    QTest::newRow("no data") << QByteArray(R"({"code":200})") << 0.0 << false;
    QTest::newRow("hours as text") << QByteArray(R"({"code":200,"data":{"overtime_hours":"13"}})") << 0.0 << false;
    // The server has stored the attendance: an odd data shape must not make the user resubmit.
    QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":[13]})") << 0.0 << false;
    QTest::newRow("data a number") << QByteArray(R"({"code":200,"data":13})") << 0.0 << false;
    // The queued flag comes from the data, not from code 202: the row with 2.5 hours has the same
    // code and is not queued.
    QTest::newRow("queued") << QByteArray(R"({"code":202,"msg":"已离线保存，联网后自动补传","data":{"queued":true}})")
                            << 0.0 << true;
}

void InspectionServiceTest::attendanceResults()
{
    QFETCH(QByteArray, answer);
    QFETCH(double, hours);
    QFETCH(bool, queued);
    FakeServer server;
    InspectionEnv env(server.origin());
    server.on("POST", "/api/inspection/attendance/submit", FakeResponse::json(answer));
    // Calls the method with the symbol only, so the details argument keeps its default.
    auto out = testsupport::outcomeOf(env.service().submitAttendance(QString("X")));
    QVERIFY2(!out.error, qPrintable(errorText(out.error)));
    QCOMPARE(out.value->overtimeHours, hours);
    QCOMPARE(out.value->queued, queued);
}

// Nothing listens on the port, so these five submissions cannot be delivered. They must be stored
// for later and reported as queued, not as failed.
void InspectionServiceTest::queuedWhileUnreachable()
{
    InspectionEnv env(QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort()));
    // Queued entries need a user; without one the submission fails, as the end of the next test
    // shows.
    env.ctx->offlineQueue().setCurrentUserId(7);
    InspectionService s = env.service();
    const QString offline = QStringLiteral("已离线保存，联网后自动补传");

    auto morning = testsupport::outcomeOf(s.submitMorningCheck(sampleMorningCheck()));
    QVERIFY2(!morning.error, qPrintable(errorText(morning.error)));
    QVERIFY(morning.value->queued);
    auto mid = testsupport::outcomeOf(s.submitMidCheck(sampleMidCheck()));
    QVERIFY2(!mid.error, qPrintable(errorText(mid.error)));
    QVERIFY(mid.value->queued);
    // The evening check returns only a text, so the offline message is the sign that it was
    // queued. The same goes for the requisition below.
    QCOMPARE(valueOf(s.submitEveningCheck(sampleEveningCheck())), offline);
    auto attendance = testsupport::outcomeOf(s.submitAttendance(QString("X")));
    QVERIFY2(!attendance.error, qPrintable(errorText(attendance.error)));
    // The server has not calculated anything yet, so the overtime hours must stay at zero.
    QCOMPARE(attendance.value->overtimeHours, 0.0);
    QVERIFY(attendance.value->queued);
    QCOMPARE(valueOf(s.requisitionPart(5, 2, "更换", 3)), offline);

    // Compares the whole list, which proves that each submission was stored once and in the order
    // it was made. The stored paths lack the "/api" prefix.
    QStringList paths;
    for (const OfflineRequest& e : env.ctx->offlineQueue().entries())
        paths << e.path();
    QCOMPARE(paths, (QStringList{"/inspection/morning-check", "/inspection/mid-check", "/inspection/evening-check",
                                 "/inspection/attendance/submit", "/inspection/parts/requisition"}));
}

// Guards against two mistakes: a read that hides a lost connection behind an empty result, and an
// administrative write that is silently stored for later.
void InspectionServiceTest::transportFailuresReachTheCaller()
{
    InspectionEnv env(QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort()));
    // With a user set, an empty queue at the end shows that these operations are not queued by
    // design, not for lack of a user.
    env.ctx->offlineQueue().setCurrentUserId(7);
    InspectionService service = env.service();
    // The reads that never fail on a code still fail without an answer; the other writes are
    // never queued.
    for (const char* op : {"getPendingEveningInfo", "getTodayStart", "getLastReading", "getTodayVehicle",
                           "getVehiclePositions", "getMachineTelemetry", "addPart", "editPart", "deletePart",
                           "adjustPartStock", "setPartStatus", "restockPart", "updateThreshold",
                           "confirmRequisition", "rejectRequisition"}) {
        const InspectionOutcome out = inspectionOutcome(runInspectionOp(service, QString(op)));
        // Requires an error text as well as the failure, so the user is told something. The
        // operation name is the message, as the loop has no row names.
        QVERIFY2(!out.done && !out.error.isEmpty(), op);
    }
    QVERIFY(env.ctx->offlineQueue().entries().isEmpty());

    // Without a signed-in user nothing is queued either.
    env.ctx->offlineQueue().setCurrentUserId(std::nullopt);
    // The same call succeeds as queued in the previous test; the missing user is what makes the
    // transport failure reach the caller here.
    QVERIFY(!inspectionOutcome(service.submitMorningCheck(sampleMorningCheck())).done);
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated moc code has to be included
// at the end, after the class is complete.
VARDELO_TEST_MAIN(InspectionServiceTest)
#include "inspection_service_test.moc"
