/*
 * Builds the requests of the "/inspection" service and turns their answers into model objects. A
 * method makes its path, query or JSON body, awaits one HttpClient call, checks the ApiResponse
 * and decodes its data. Strict methods pass the response through requireInspectionSuccess, which
 * throws; tolerant reads turn a refusal into an empty value instead. Lists mostly go through
 * inspectionRecords, and optional input is flattened by inspectionAnswer, inspectionMedia and
 * addInspectionId. The only state is the client pointer, which is read before a method first
 * suspends and not after it resumes.
 */
#include "services/inspection_service.h"

#include "core/app_error.h"
#include "services/http_client.h"
#include "utils/json_read.h"
#include "utils/json_list.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// Joins prefix, decimal id and suffix without adding separators, so the caller supplies the
// slashes: "/inspection/parts/", 7 and "/adjust" give "/inspection/parts/7/adjust". The pieces are
// read as Latin-1, so keep the literals ASCII.
QString inspectionPath(const char* prefix, qint64 id, const char* suffix = "")
{
    return QString::fromLatin1(prefix) + QString::number(id) + QString::fromLatin1(suffix);
}

// Throws inside the calling coroutine, so the error surfaces where the returned task is awaited.
// Call it before touching res.data(): the decoders after it take the data to be that of a
// successful answer.
void requireInspectionSuccess(const ApiResponse& res, const QString& fallback)
{
    if (!res.isSuccess())
        throw AppError(res.msgOr(fallback));
}

QString inspectionListError()
{
    return QStringLiteral("数据格式错误: 列表数据应为数组");
}

// "data" as a list of records: none or null is the empty list; anything but an array of
// objects, or one bad record, fails it all.
template<class T>
QList<T> inspectionRecords(const Json& data)
{
    return jr::recordList<T>(data, inspectionListError());
}

// A plain answer's data when it is an object, else an empty object.
Json inspectionObjectCopy(const ApiResponse& res)
{
    return res.isSuccess() && res.data().is_object() ? res.data() : Json::object();
}

// The pending-evening answer's data while the vehicle's latest morning check waits for its
// evening check; never fails on a code.
QCoro::Task<std::optional<Json>> pendingEveningData(HttpClient* client, qint64 vehicleId)
{
    // The query is a local of the coroutine, so it lives in the frame and stays valid while the
    // request is suspended.
    const QueryParams q{{QStringLiteral("vehicle_id"), QString::number(vehicleId)}};
    const ApiResponse res = co_await client->get(QStringLiteral("/inspection/check-pending-evening"), q);
    std::optional<Json> info;
    if (res.isSuccess()) {
        // Only a JSON true counts as pending; 1, "true" or a missing key leave info empty. The
        // type test has to come before get<bool>(), which throws on a value that is not a boolean.
        const Json* pending = jr::member(res.data(), "pending");
        if (pending && pending->is_boolean() && pending->get<bool>())
            info = res.data();
    }
    // A refusal and a vehicle with nothing pending both end as nullopt, so callers cannot tell
    // them apart. When filled, info holds the whole data object, from which the two callers read
    // their own fields.
    co_return info;
}

// Keeps the order and any duplicates of the references.
Json inspectionMedia(const QStringList& items)
{
    // Starting from an explicit array makes an empty list go out as []; a default Json would go
    // out as null.
    Json out = Json::array();
    for (const QString& s : items)
        out.push_back(jr::utf8(s));
    return out;
}

// An answer left out and an answer given as empty text both become "", so the request does not
// show which it was.
std::string inspectionAnswer(const std::optional<QString>& answer)
{
    return jr::utf8(answer.value_or(QString()));
}

// Tests for presence, not for value: an id of 0 that was given is still sent, while nullopt leaves
// the key out of the query.
void addInspectionId(QueryParams& q, const char* key, const std::optional<qint64>& id)
{
    if (id)
        q.append({QString::fromLatin1(key), QString::number(*id)});
}

// Writes each key whatever its value, so a reading the caller never set goes out as its default 0
// and looks like an entered zero. The body copies all it needs from c and may outlive it.
Json morningCheckBody(const MorningCheckInput& c)
{
    Json body = Json::object();
    body["vehicle_id"] = c.vehicleId;
    body["oil_level"] = jr::utf8(c.oilLevel);
    body["coolant_level"] = jr::utf8(c.coolantLevel);
    body["appearance"] = jr::utf8(c.appearance);
    body["tire_condition"] = jr::utf8(c.tireCondition);
    body["toolkit_check"] = jr::utf8(c.toolkitCheck);
    body["overall_status"] = jr::utf8(c.overallStatus);
    body["abnormal_desc"] = jr::utf8(c.abnormalDesc);
    // MorningCheckInput has no remark field, so this key is a constant and not an omission in the
    // mapping.
    body["notes"] = "";
    body["start_hours"] = c.startHours;
    body["start_km"] = c.startKm;
    body["photos"] = inspectionMedia(c.photos);
    body["videos"] = inspectionMedia(c.videos);
    body["mental_state"] = jr::utf8(c.mentalState);
    body["ppe_wearing"] = jr::utf8(c.ppeWearing);
    body["blood_pressure_high"] = c.bloodPressureHigh;
    body["blood_pressure_low"] = c.bloodPressureLow;
    body["blood_oxygen"] = c.bloodOxygen;
    return body;
}

// The six optional answers go through inspectionAnswer; the plain texts are converted directly. A
// new optional field should follow the first route, as jr::utf8 is given a QString here and not an
// optional.
Json midCheckBody(const MidCheckInput& c)
{
    Json body = Json::object();
    body["vehicle_id"] = c.vehicleId;
    body["risk_identify"] = inspectionAnswer(c.riskIdentify);
    body["safety_briefing"] = inspectionAnswer(c.safetyBriefing);
    body["work_permit"] = inspectionAnswer(c.workPermit);
    body["warning_line"] = inspectionAnswer(c.warningLine);
    body["radio_check"] = inspectionAnswer(c.radioCheck);
    body["cross_operation"] = inspectionAnswer(c.crossOperation);
    body["work_location"] = jr::utf8(c.workLocation);
    body["site_supervisor"] = jr::utf8(c.siteSupervisor);
    body["notes"] = jr::utf8(c.notes);
    body["photos"] = inspectionMedia(c.photos);
    body["videos"] = inspectionMedia(c.videos);
    return body;
}

// Mixes three kinds of field: plain readings sent as they are, optional answers sent as "" when
// absent, and optional handover readings sent as 0.
Json eveningCheckBody(const EveningCheckInput& c)
{
    Json body = Json::object();
    body["vehicle_id"] = c.vehicleId;
    body["end_hours"] = c.endHours;
    body["fuel_amount"] = c.fuelAmount;
    body["attendance_symbol"] = inspectionAnswer(c.attendanceSymbol);
    body["parking_location"] = jr::utf8(c.parkingLocation);
    body["end_km"] = c.endKm;
    body["photos"] = inspectionMedia(c.photos);
    body["videos"] = inspectionMedia(c.videos);
    body["parking_safety"] = inspectionAnswer(c.parkingSafety);
    body["windows_locked"] = inspectionAnswer(c.windowsLocked);
    // With value_or, a handover reading of 120.5 goes out as 120.5 and a missing one as 0.0, the
    // same as a real zero.
    body["handover_hours"] = c.handoverHours.value_or(0.0);
    body["handover_km"] = c.handoverKm.value_or(0.0);
    body["overtime_start"] = jr::utf8(c.overtimeStart);
    body["overtime_end"] = jr::utf8(c.overtimeEnd);
    body["overtime_location"] = jr::utf8(c.overtimeLocation);
    body["overtime_date"] = "";
    return body;
}

// Sends the full set of keys even when d is entirely empty: texts become "", numbers 0 and media
// lists []. The submitAttendance overload without details relies on this.
Json attendanceBody(const std::optional<QString>& symbol, const AttendanceDetails& d)
{
    Json body = Json::object();
    body["attendance_date"] = "";
    body["attendance_symbol"] = inspectionAnswer(symbol);
    // Constant in the request; the hours reported to the caller are taken from the answer by
    // answeredOvertimeHours.
    body["overtime_hours"] = 0.0;
    body["overtime_start"] = inspectionAnswer(d.overtimeStart);
    body["overtime_end"] = inspectionAnswer(d.overtimeEnd);
    body["overtime_location"] = inspectionAnswer(d.overtimeLocation);
    body["vehicle_type"] = inspectionAnswer(d.vehicleType);
    body["plate_number"] = inspectionAnswer(d.plateNumber);
    body["blood_pressure_high"] = d.bloodPressureHigh.value_or(0);
    body["blood_pressure_low"] = d.bloodPressureLow.value_or(0);
    body["blood_oxygen"] = d.bloodOxygen.value_or(0);
    body["photos"] = inspectionMedia(d.photos.value_or(QStringList()));
    body["videos"] = inspectionMedia(d.videos.value_or(QStringList()));
    body["notes"] = "";
    return body;
}

// The server's overtime hours; anything but an object holding a number is 0, as the
// server has stored the attendance either way.
double answeredOvertimeHours(const Json& data)
{
    // Integers and fractions both pass is_number: 2 gives 2.0 and 1.5 gives 1.5, while the text
    // "1.5" gives 0.0.
    const Json* hours = jr::member(data, "overtime_hours");
    return hours && hours->is_number() ? hours->get<double>() : 0.0;
}

// Takes path, body and fallback by value because its callers are plain functions that return the
// task at once. References would point at their dead temporaries when the coroutine resumes after
// the post. The client is held by pointer and must outlive the task.
QCoro::Task<CheckSubmitResult> postInspectionCheck(HttpClient* client, QString path, Json body, QString fallback)
{
    const ApiResponse res = co_await client->post(std::move(path), std::move(body));
    requireInspectionSuccess(res, fallback);
    CheckSubmitResult result;
    // A queued answer has already passed the success check, so the flag is the only sign that the
    // check is still waiting to reach the server.
    result.queued = res.isQueued();
    co_return result;
}

} // namespace

QCoro::Task<QList<Vehicle>> InspectionService::getMyVehicles()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/my-vehicles"));
    requireInspectionSuccess(res, QStringLiteral("获取车辆列表失败"));
    // Null data means no vehicles and is handled here; anything else goes to the model's own list
    // reader and not through inspectionRecords.
    co_return res.data().is_null() ? QList<Vehicle>() : Vehicle::listFromJson(res.data());
}

QCoro::Task<QStringList> InspectionService::getVehicleTypes()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/vehicle-types"));
    requireInspectionSuccess(res, QStringLiteral("获取车型失败"));
    const Json& data = res.data();
    // Null is let through as an empty list; an object, text or number fails the call here, before
    // the loop.
    if (!data.is_null() && !data.is_array())
        throw FormatError(QStringLiteral("数据格式错误: 车型列表应为数组"));
    QStringList types;
    // For null data the loop runs over a temporary empty array, which the range-for keeps alive
    // until it ends.
    for (const Json& item : data.is_array() ? data : Json::array()) {
        // An element may be a bare value or an object carrying "vehicle_type". The is_object test
        // must come first, since value() throws on anything else. An object without the key yields
        // null, and elements whose text form is empty are dropped below.
        const QString type = jr::textForm(item.is_object() ? item.value("vehicle_type", Json()) : item);
        if (!type.isEmpty())
            types << type;
    }
    // QString's operator< compares UTF-16 code units, not by locale: "b", "B", "b" becomes "B",
    // "b", "b".
    std::sort(types.begin(), types.end());
    co_return types;
}

// The month is sent exactly as given: nullopt leaves the key out, but an empty string is still
// sent as an empty month.
QCoro::Task<QList<InspectionRecord>> InspectionService::getMyRecords(std::optional<QString> month)
{
    QueryParams q;
    if (month)
        q.append({QStringLiteral("month"), *month});
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/my-records"), q);
    requireInspectionSuccess(res, QStringLiteral("获取记录失败"));
    co_return inspectionRecords<InspectionRecord>(res.data());
}

QCoro::Task<TodaySummary> InspectionService::getTodaySummary()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/today-summary"));
    requireInspectionSuccess(res, QStringLiteral("获取今日概况失败"));
    co_return TodaySummary::fromJson(res.data());
}

// Returns nullopt both for a refusal and for nothing pending; PendingEvening::fromJson runs only
// on data whose pending flag was true.
QCoro::Task<std::optional<PendingEvening>> InspectionService::getPendingEveningInfo(qint64 vehicleId)
{
    const std::optional<Json> info = co_await pendingEveningData(m_client, vehicleId);
    if (!info)
        co_return std::nullopt;
    co_return PendingEvening::fromJson(*info);
}

QCoro::Task<std::optional<QString>> InspectionService::getPendingEvening(qint64 vehicleId)
{
    // The reminder reads its two texts strictly: a wrongly typed one fails the reminder.
    const std::optional<Json> info = co_await pendingEveningData(m_client, vehicleId);
    if (!info)
        co_return std::nullopt;
    // The checks differ from pendingEveningData's tolerance: there a bad code is swallowed, here a
    // bad field throws. An absent text becomes empty. Date "D" and driver "A" give "D A
    // 早检后未提交晚检…".
    const QString date = jr::readText(*info, "date").value_or(QString());
    const QString driver = jr::readText(*info, "driver_name").value_or(QString());
    co_return date + QLatin1Char(' ') + driver + QStringLiteral(" 早检后未提交晚检，请通知其补交——补交仍会记入当天");
}

// A refusal is decoded from an empty object, so the caller gets a TodayStart without server values
// and no sign of the refusal. Transport errors still throw. getLastReading and getTodayVehicle
// work the same way.
QCoro::Task<TodayStart> InspectionService::getTodayStart(qint64 vehicleId)
{
    const ApiResponse res = co_await m_client->get(inspectionPath("/inspection/today-start/", vehicleId));
    co_return TodayStart::fromJson(inspectionObjectCopy(res));
}

QCoro::Task<LastReading> InspectionService::getLastReading(qint64 vehicleId)
{
    const ApiResponse res = co_await m_client->get(inspectionPath("/inspection/last-reading/", vehicleId));
    co_return LastReading::fromJson(inspectionObjectCopy(res));
}

QCoro::Task<TodayVehicle> InspectionService::getTodayVehicle()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/today-vehicle"));
    co_return TodayVehicle::fromJson(inspectionObjectCopy(res));
}

QCoro::Task<InspectionRecord> InspectionService::getRecordById(qint64 id)
{
    const ApiResponse res = co_await m_client->get(inspectionPath("/inspection/record/", id));
    // A success without data is also treated as a missing record, so the caller gets either a
    // decoded record or an exception.
    if (!res.isSuccess() || res.data().is_null())
        throw AppError(res.msgOr(QStringLiteral("记录不存在")));
    co_return InspectionRecord::fromJson(res.data());
}

QCoro::Task<QList<VehicleWithRecords>> InspectionService::getVehiclesWithRecords(std::optional<qint64> departmentId,
                                                                   QString vehicleType)
{
    QueryParams q;
    addInspectionId(q, "department_id", departmentId);
    // For the type an empty string means no filter, whereas the department uses nullopt for that.
    if (!vehicleType.isEmpty())
        q.append({QStringLiteral("vehicle_type"), vehicleType});
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/vehicles-with-records"), q);
    requireInspectionSuccess(res, QStringLiteral("获取记录列表失败"));
    co_return inspectionRecords<VehicleWithRecords>(res.data());
}

QCoro::Task<QList<VehicleRecordRow>> InspectionService::getVehicleRecords(qint64 vehicleId)
{
    const ApiResponse res = co_await m_client->get(inspectionPath("/inspection/vehicle/", vehicleId, "/records"));
    requireInspectionSuccess(res, QStringLiteral("获取车辆记录失败"));
    co_return inspectionRecords<VehicleRecordRow>(res.data());
}

// Not a coroutine: the body is built in full before the task is returned, so nothing refers to
// check once this function ends. Keep it that way, or await the helper with the body moved in.
QCoro::Task<CheckSubmitResult> InspectionService::submitMorningCheck(MorningCheckInput check)
{
    return postInspectionCheck(m_client, QStringLiteral("/inspection/morning-check"), morningCheckBody(check),
                     QStringLiteral("早检提交失败"));
}

QCoro::Task<CheckSubmitResult> InspectionService::submitMidCheck(MidCheckInput check)
{
    // Same hand-over as in submitMorningCheck: midCheckBody finishes before the task exists, and
    // the helper owns the resulting Json.
    return postInspectionCheck(m_client, QStringLiteral("/inspection/mid-check"), midCheckBody(check),
                     QStringLiteral("中检提交失败"));
}

// Posts by itself instead of through postInspectionCheck because it returns text for display,
// which needs the response's msg and not only the queued flag.
QCoro::Task<QString> InspectionService::submitEveningCheck(EveningCheckInput check)
{
    Json body = eveningCheckBody(check);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/inspection/evening-check"), std::move(body));
    requireInspectionSuccess(res, QStringLiteral("晚检提交失败"));
    // The queued case is tested first, so a check that is only stored offline is not announced as
    // submitted.
    co_return res.isQueued() ? ApiResponse::queuedText() : res.msgOr(QStringLiteral("晚检提交成功"));
}

QCoro::Task<QList<ParkingOverviewItem>> InspectionService::getParkingOverview()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/parking-overview"));
    requireInspectionSuccess(res, QStringLiteral("获取停放位置失败"));
    co_return inspectionRecords<ParkingOverviewItem>(res.data());
}

QCoro::Task<QList<VehiclePosition>> InspectionService::getVehiclePositions()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/machine-telemetry/positions"));
    // Data that is no array is caught here, before inspectionRecords could throw on it. A bad
    // element inside an array still fails the call.
    if (!res.isSuccess() || !res.data().is_array())
        co_return QList<VehiclePosition>();
    co_return inspectionRecords<VehiclePosition>(res.data());
}

QCoro::Task<std::optional<MachineTelemetry>> InspectionService::getMachineTelemetry(qint64 vehicleId)
{
    const ApiResponse res = co_await m_client->get(inspectionPath("/inspection/machine-telemetry/", vehicleId));
    // Three outcomes are kept apart: a refusal, null data or a null or missing telemetry gives
    // nullopt; data or telemetry of another non-object type throws; the rest is decoded.
    if (!res.isSuccess() || res.data().is_null())
        co_return std::nullopt;
    const Json& data = res.data();
    jr::requireObject(data, "遥测数据");
    const Json* telemetry = jr::member(data, "telemetry");
    if (!telemetry || telemetry->is_null())
        co_return std::nullopt;
    jr::requireObject(*telemetry, "遥测数据");
    // The driver sits beside the reading, not inside it, so the reading is copied and the driver
    // merged in for a single fromJson. {"current_driver": "A", "telemetry": {"x": 1}} is decoded
    // as {"x": 1, "current_driver": "A"}. A missing driver becomes null, and a key of that name
    // inside the reading is overwritten.
    Json reading = *telemetry;
    reading["current_driver"] = data.value("current_driver", Json());
    co_return MachineTelemetry::fromJson(reading);
}

QCoro::Task<QList<VehicleWorkStats>> InspectionService::getVehicleWorkStats(QString month,
                                                                            std::optional<QString> department)
{
    QueryParams q{{QStringLiteral("month"), month}};
    // Both nullopt and an empty name leave the filter out; the month is sent in either case.
    if (department && !department->isEmpty())
        q.append({QStringLiteral("department"), *department});
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/vehicle-work-stats"), q);
    requireInspectionSuccess(res, QStringLiteral("获取车辆工时统计失败"));
    co_return inspectionRecords<VehicleWorkStats>(res.data());
}

// The two filters are independent and may be combined. The report is one object with its own
// reader, so inspectionRecords does not apply.
QCoro::Task<WorkHoursReport> InspectionService::getWorkHoursReport(QString month, std::optional<qint64> driverId,
                                                        std::optional<qint64> departmentId)
{
    QueryParams q{{QStringLiteral("month"), month}};
    addInspectionId(q, "driver_id", driverId);
    addInspectionId(q, "department_id", departmentId);
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/work-hours-report"), q);
    requireInspectionSuccess(res, QStringLiteral("获取工时统计失败"));
    co_return WorkHoursReport::fromJson(res.data());
}

QCoro::Task<QList<AttendanceRecord>> InspectionService::getMyAttendanceHistory(QString month)
{
    // Shares its path with getAttendanceReport; the "my" key is what sets this request apart, so
    // it must stay even though the method takes no driver id.
    const QueryParams q{{QStringLiteral("month"), month}, {QStringLiteral("my"), QStringLiteral("1")}};
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/attendance/report"), q);
    requireInspectionSuccess(res, QStringLiteral("获取考勤历史失败"));
    co_return inspectionRecords<AttendanceRecord>(res.data());
}

QCoro::Task<QList<AttendanceRecord>> InspectionService::getAttendanceReport(QString month,
                                                                            std::optional<qint64> driverId,
                                                                            std::optional<qint64> departmentId)
{
    QueryParams q{{QStringLiteral("month"), month}};
    addInspectionId(q, "driver_id", driverId);
    addInspectionId(q, "department_id", departmentId);
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/attendance/report"), q);
    requireInspectionSuccess(res, QStringLiteral("获取报表失败"));
    co_return inspectionRecords<AttendanceRecord>(res.data());
}

QCoro::Task<std::optional<AttendanceRecord>> InspectionService::getTodayAttendance()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/attendance/today"));
    requireInspectionSuccess(res, QStringLiteral("获取考勤失败"));
    // Null is a normal answer here and gives nullopt, unlike in getRecordById, where it is an
    // error. A refusal still throws.
    if (res.data().is_null())
        co_return std::nullopt;
    co_return AttendanceRecord::fromJson(res.data());
}

QCoro::Task<AttendanceSubmitResult> InspectionService::submitAttendance(std::optional<QString> symbol,
                                                                        AttendanceDetails details)
{
    Json body = attendanceBody(symbol, details);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/inspection/attendance/submit"), std::move(body));
    requireInspectionSuccess(res, QStringLiteral("提交失败"));
    AttendanceSubmitResult result;
    result.queued = res.isQueued();
    // The hours come from the server's answer, so they are read only when the post was really
    // answered; for a queued one overtimeHours keeps its default.
    if (!result.queued)
        result.overtimeHours = answeredOvertimeHours(res.data());
    co_return result;
}

QCoro::Task<QList<PartItem>> InspectionService::getPartsList()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/parts-list"));
    requireInspectionSuccess(res, QStringLiteral("获取配件列表失败"));
    co_return inspectionRecords<PartItem>(res.data());
}

QCoro::Task<PartStats> InspectionService::getPartStats()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/parts/stats"));
    requireInspectionSuccess(res, QStringLiteral("获取统计失败"));
    co_return PartStats::fromJson(res.data());
}

QCoro::Task<QList<PartRequisition>> InspectionService::getRequisitions(std::optional<QString> dateFrom,
                                                                       std::optional<QString> dateTo,
                                                                       std::optional<qint64> userId)
{
    QueryParams q;
    // Each bound is sent on its own, so a range may be open at either end. Nothing here checks
    // that the first date precedes the second.
    if (dateFrom)
        q.append({QStringLiteral("date_from"), *dateFrom});
    if (dateTo)
        q.append({QStringLiteral("date_to"), *dateTo});
    addInspectionId(q, "user_id", userId);
    const ApiResponse res = co_await m_client->get(QStringLiteral("/inspection/parts/requisitions"), q);
    requireInspectionSuccess(res, QStringLiteral("获取记录失败"));
    co_return inspectionRecords<PartRequisition>(res.data());
}

QCoro::Task<QString> InspectionService::addPart(QString code, QString name, qint64 quantity, QString remark,
                                                QString unit, double unitPrice)
{
    Json body = Json::object();
    body["part_name"] = jr::utf8(name);
    body["part_code"] = jr::utf8(code);
    body["quantity"] = quantity;
    body["unit"] = jr::utf8(unit);
    body["unit_price"] = unitPrice;
    body["remark"] = jr::utf8(remark);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/inspection/parts/add"), std::move(body));
    requireInspectionSuccess(res, QStringLiteral("添加失败"));
    // Reached only after success, so the local text replaces a missing server msg and never hides
    // a refusal.
    co_return res.msgOr(QStringLiteral("添加成功"));
}

// Sends all five fields even when empty, so pass the complete part and not only what changed. The
// quantity is not among them; stock changes are posted by adjustPartStock and restockPart.
QCoro::Task<void> InspectionService::editPart(qint64 id, QString code, QString name, QString remark, QString unit,
                                              double unitPrice)
{
    Json body = Json::object();
    body["part_name"] = jr::utf8(name);
    body["part_code"] = jr::utf8(code);
    body["unit"] = jr::utf8(unit);
    body["unit_price"] = unitPrice;
    body["remark"] = jr::utf8(remark);
    const ApiResponse res = co_await m_client->put(inspectionPath("/inspection/parts/", id), std::move(body));
    requireInspectionSuccess(res, QStringLiteral("保存失败"));
}

QCoro::Task<void> InspectionService::deletePart(qint64 id)
{
    const ApiResponse res = co_await m_client->del(inspectionPath("/inspection/parts/", id));
    requireInspectionSuccess(res, QStringLiteral("删除失败"));
}

// The delta is relative and signed: 5 asks for five more, -3 for three fewer. It is sent without a
// range check, so a refusal by the server arrives as AppError.
QCoro::Task<QString> InspectionService::adjustPartStock(qint64 id, qint64 delta, QString reason)
{
    Json body = Json::object();
    body["delta"] = delta;
    body["reason"] = jr::utf8(reason);
    const ApiResponse res = co_await m_client->post(inspectionPath("/inspection/parts/", id, "/adjust"), std::move(body));
    requireInspectionSuccess(res, QStringLiteral("调整失败"));
    co_return res.msgOr(QStringLiteral("库存已调整"));
}

QCoro::Task<QString> InspectionService::setPartStatus(qint64 id, QString status)
{
    Json body = Json::object();
    body["status"] = jr::utf8(status);
    const ApiResponse res = co_await m_client->put(inspectionPath("/inspection/parts/", id, "/status"), std::move(body));
    requireInspectionSuccess(res, QStringLiteral("操作失败"));
    co_return res.msgOr(QStringLiteral("已更新"));
}

QCoro::Task<void> InspectionService::restockPart(qint64 id, qint64 quantity, QString unit,
                                                 std::optional<double> unitPrice)
{
    Json body = Json::object();
    body["quantity"] = quantity;
    // Leaves the key out instead of sending "", so the request does not carry a blank unit. The
    // price is tested for presence only: a given 0.0 is sent.
    if (!unit.isEmpty())
        body["unit"] = jr::utf8(unit);
    if (unitPrice)
        body["unit_price"] = *unitPrice;
    const ApiResponse res = co_await m_client->post(inspectionPath("/inspection/parts/", id, "/restock"), std::move(body));
    requireInspectionSuccess(res, QStringLiteral("入库失败"));
}

// Unlike the other edits of a part, the id travels in the body and the path is fixed.
QCoro::Task<QString> InspectionService::updateThreshold(qint64 partId, qint64 threshold)
{
    Json body = Json::object();
    body["part_id"] = partId;
    body["threshold"] = threshold;
    const ApiResponse res = co_await m_client->put(QStringLiteral("/inspection/parts/threshold"), std::move(body));
    requireInspectionSuccess(res, QStringLiteral("设置失败"));
    co_return res.msgOr(QStringLiteral("阈值已更新"));
}

QCoro::Task<QString> InspectionService::requisitionPart(qint64 partId, qint64 quantity, QString reason,
                                                        std::optional<qint64> vehicleId)
{
    Json body = Json::object();
    body["part_id"] = partId;
    // Without a vehicle the key is absent, not null or 0.
    if (vehicleId)
        body["vehicle_id"] = *vehicleId;
    body["quantity"] = quantity;
    body["reason"] = jr::utf8(reason);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/inspection/parts/requisition"), std::move(body));
    requireInspectionSuccess(res, QStringLiteral("申请失败"));
    // As with the evening check, the offline text takes precedence, so a stored request is not
    // reported as submitted.
    co_return res.isQueued() ? ApiResponse::queuedText() : res.msgOr(QStringLiteral("申请已提交"));
}

QCoro::Task<void> InspectionService::confirmRequisition(qint64 id)
{
    // The id in the path says it all, so the body is a null Json, not an empty object. A server
    // msg on success is dropped, as the task returns nothing.
    const ApiResponse res = co_await m_client->post(inspectionPath("/inspection/parts/confirm/", id), Json());
    requireInspectionSuccess(res, QStringLiteral("操作失败"));
}

// Mirrors confirmRequisition with its own path and shares its failure text, so that text alone
// does not tell which of the two failed.
QCoro::Task<void> InspectionService::rejectRequisition(qint64 id)
{
    const ApiResponse res = co_await m_client->post(inspectionPath("/inspection/parts/reject/", id), Json());
    requireInspectionSuccess(res, QStringLiteral("操作失败"));
}
