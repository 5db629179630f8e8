/*
 * Reads the server's machinery hire data: applications, their costs, the dispatch board, dispatch
 * lists, busy resources and drivers. It also builds the request body of a public application.
 * Small readers at the top set how strict a key is, and the fromJson methods choose among them;
 * nested records recurse into their own fromJson, so a FormatError from a nested object travels up
 * to the caller. The application's labels are worked out from its stored codes on each call. One
 * of them also depends on the clock, because an assigned application shows as in use during its
 * scheduled period.
 */
#include "models/machinery.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "utils/json_read.h"
#include "utils/json_list.h"
#include "utils/local_stamp.h"
#include "utils/time_fmt.h"

#include <QRegularExpression>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace {

// Marked noreturn so that callers can use it as the last word of a failed check without a return
// value after it.
[[noreturn]] void machineryShapeError()
{
    throw FormatError(QStringLiteral("数据格式错误: 机械申请数据应为对象"));
}

// Has to run before the first key is read, so that an array or a bare text fails with this message
// and not as a record full of defaults.
void requireMachineryObject(const Json& json)
{
    if (!json.is_object())
        machineryShapeError();
}

// "int": a JSON integer only.
qint64 machineryInt(const Json& j, std::string_view key)
{
    return jr::readInt(j, key).value_or(0);
}

// Flattens none to 0, so it suits totals only. Where "not known" must differ from 0, as with an
// application's hourly rate, jr::readReal is used directly.
double machineryReal(const Json& j, std::string_view key)
{
    return jr::readReal(j, key).value_or(0.0);
}

// "text": any value's text form; never fails.
std::optional<QString> machineryOptText(const Json& j, std::string_view key)
{
    // Without this test a null would come out as the text form of null, which is what
    // machineryAnyText further down does on purpose.
    if (!jr::has(j, key))
        return std::nullopt;
    return jr::textForm(*jr::member(j, key));
}

// The fallback stands in for an absent or null key only; an empty text sent by the server stays
// empty.
QString machineryText(const Json& j, std::string_view key, const QString& fallback = {})
{
    return machineryOptText(j, key).value_or(fallback);
}

// "string" of the board's records: a JSON string, nothing else.
QString kanbanString(const Json& j, std::string_view key, const QString& fallback = {})
{
    return jr::readText(j, key).value_or(fallback);
}

// The number 1 or true; anything else (a text "1" included) is false and never fails.
bool hazardFlag(const Json& j, std::string_view key)
{
    if (!jr::has(j, key))
        return false;
    const Json& v = *jr::member(j, key);
    // Booleans are tested on their own because the JSON library doesn't count them as numbers;
    // true would otherwise fail the check below.
    if (v.is_boolean())
        return v.get<bool>();
    // is_number() must come first, since get<double>() throws on a text. Comparing as double lets
    // 1 and 1.0 both count, while 2 is false.
    return v.is_number() && v.get<double>() == 1.0;
}

// A nested object; absent or null reads as an empty one.
const Json& nestedMachineryObject(const Json& j, std::string_view key)
{
    // Static, because the function returns a reference and a local object would be gone by then.
    // In the other case the reference points into j, so j must outlive its use.
    static const Json empty = Json::object();
    if (!jr::has(j, key))
        return empty;
    const Json& v = *jr::member(j, key);
    if (!v.is_object())
        machineryShapeError();
    return v;
}

// None means the key is absent or null. A value that is present goes to T::fromJson, whose own
// object check decides, so a task sent as a text throws instead of becoming none.
template<class T>
std::optional<T> optionalMachineryRecord(const Json& j, std::string_view key)
{
    if (!jr::has(j, key))
        return std::nullopt;
    return T::fromJson(*jr::member(j, key));
}

template<class T>
QList<T> machineryRecordList(const Json& data)
{
    return jr::recordList<T>(data, QStringLiteral("数据格式错误: 机械申请数据应为列表"));
}

template<class T>
QList<T> machineryRecordList(const Json& j, std::string_view key)
{
    // Only an absent key is settled here, as an empty list; a null that is present is handed on to
    // jr::recordList.
    const Json* v = jr::member(j, key);
    return v ? machineryRecordList<T>(*v) : QList<T>();
}

// A dispatcher's list: "list" (applications) and "stats" (its counters).
template<class R>
R machineryListWithStats(const Json& j);

} // namespace

MachineryApplication MachineryApplication::fromJson(const Json& j)
{
    requireMachineryObject(j);
    MachineryApplication a;
    a.id = machineryInt(j, "id");
    a.applicationNo = machineryText(j, "application_no");
    a.applicantId = machineryInt(j, "applicant_id");
    a.applicantDept = machineryText(j, "applicant_dept");
    a.costCenter = machineryText(j, "cost_center");
    a.applicantName = machineryText(j, "applicant_name");
    a.applicantPhone = machineryText(j, "applicant_phone");
    a.vehicleType = machineryText(j, "vehicle_type");
    // Passing the member's current value as the fallback keeps the default in one place, its
    // initializer. Urgency and both statuses below do the same.
    a.applicationType = machineryText(j, "application_type", a.applicationType);
    a.scheduledStart = machineryText(j, "scheduled_start");
    a.scheduledEnd = machineryText(j, "scheduled_end");
    a.workLocation = machineryText(j, "work_location");
    a.workAltitude = machineryOptText(j, "work_altitude");
    a.workPurpose = machineryText(j, "work_purpose");
    a.siteSupervisor = machineryOptText(j, "site_supervisor");
    a.isHazardous = hazardFlag(j, "is_hazardous");
    a.urgency = machineryText(j, "urgency", a.urgency);
    a.briefingMethod = machineryOptText(j, "briefing_method");
    a.feeProvider = machineryOptText(j, "fee_provider");
    a.feeProviderName = machineryOptText(j, "fee_provider_name");
    a.status = machineryText(j, "status", a.status);
    a.approvalStatus = machineryText(j, "approval_status", a.approvalStatus);
    // Unlike the application's own id, these accept a number with a fraction and stay none when
    // nothing is assigned, so 0 never stands for "no vehicle".
    a.assignedVehicleId = jr::readIntTruncating(j, "assigned_vehicle_id");
    a.assignedDriverId = jr::readIntTruncating(j, "assigned_driver_id");
    // Rate, hours and cost stay optional: an application without a cost is not one that cost 0.
    a.hourlyRate = jr::readReal(j, "hourly_rate");
    a.actualEndTime = machineryOptText(j, "actual_end_time");
    a.settlementEndTime = machineryOptText(j, "settlement_end_time");
    a.workingHours = jr::readReal(j, "working_hours");
    a.totalCost = jr::readReal(j, "total_cost");
    a.assignedPlate = machineryOptText(j, "assigned_plate");
    a.assignedVehicleType = machineryOptText(j, "assigned_vehicle_type");
    a.assignedVehicleModel = machineryOptText(j, "assigned_vehicle_model");
    a.driverName = machineryOptText(j, "driver_name");
    a.driverPhone = machineryOptText(j, "driver_phone");
    a.dispatcherName = machineryOptText(j, "dispatcher_name");
    a.createdAt = machineryOptText(j, "created_at");
    return a;
}

QList<MachineryApplication> MachineryApplication::listFromJson(const Json& data)
{
    return machineryRecordList<MachineryApplication>(data);
}

// The order of the tests decides the text. Pending with a pending approval waits for the
// department; a rejection then wins over whatever the status says; pending with any other approval
// waits for assignment. A status not listed is shown as it came.
QString MachineryApplication::statusLabel() const
{
    if (status == u"pending" && approvalStatus == u"pending")
        return QStringLiteral("待部门审批");
    if (approvalStatus == u"rejected")
        return QStringLiteral("部门已驳回");
    // Must stand before the plain "assigned" test, which would otherwise catch these too. As it
    // reads the clock, the label changes with time while the record doesn't, so a stored copy goes
    // stale.
    if (status == u"assigned" && isWithinScheduledPeriod())
        return QStringLiteral("用车中");
    if (status == u"pending")
        return QStringLiteral("待指派");
    if (status == u"assigned")
        return QStringLiteral("已指派");
    if (status == u"in_progress")
        return QStringLiteral("用车中");
    if (status == u"completed")
        return QStringLiteral("已完成");
    if (status == u"early_completed")
        return QStringLiteral("提前结束");
    if (status == u"cancelled")
        return QStringLiteral("已取消");
    return status;
}

QString MachineryApplication::typeLabel() const
{
    if (applicationType == u"short_term")
        return QStringLiteral("短期");
    if (applicationType == u"long_term")
        return QStringLiteral("长期");
    return applicationType;
}

QString MachineryApplication::urgencyLabel() const
{
    if (urgency == u"normal")
        return QStringLiteral("普通");
    if (urgency == u"urgent")
        return QStringLiteral("加急");
    if (urgency == u"emergency")
        return QStringLiteral("紧急");
    return urgency;
}

QString MachineryApplication::feeProviderLabel() const
{
    // The member is optional, and none equals neither code, so it needs no test of its own. Unlike
    // the labels above, an unknown code gives the dash too and not its raw text.
    if (feeProvider == u"party_a")
        return QStringLiteral("甲供");
    if (feeProvider == u"party_b")
        return QStringLiteral("乙供");
    return QStringLiteral("-");
}

QString MachineryApplication::vehicleDisplay() const
{
    // Tests none before emptiness, so the plate is dereferenced only when it exists. Without a
    // plate the type and model are not shown at all.
    if (!assignedPlate || assignedPlate->isEmpty())
        return QStringLiteral("未指派");
    QStringList parts{*assignedPlate};
    // Skips what is missing so that join leaves no double blanks: plate "A1", no type and model
    // "X5" give "A1 X5".
    for (const auto& part : {assignedVehicleType, assignedVehicleModel})
        if (part && !part->isEmpty())
            parts << *part;
    return parts.join(QLatin1Char(' '));
}

QString MachineryApplication::workTimeDisplay() const
{
    // The dash needs both ends to be empty. With only a start of "08:00" the text is "08:00 ~ ",
    // which shows that the end is open.
    if (scheduledStart.isEmpty() && scheduledEnd.isEmpty())
        return QStringLiteral("-");
    return scheduledStart + QStringLiteral(" ~ ") + scheduledEnd;
}

QString MachineryApplication::altitudeDisplay() const
{
    // Static so that the pattern is built once. The anchors make it match a whole number only:
    // "12" becomes "12m" and "-3.5" becomes "-3.5m", while "12m", "3-5" and an empty text pass
    // unchanged.
    static const QRegularExpression bareNumber(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    const QString altitude = workAltitude.value_or(QString()).trimmed();
    if (bareNumber.match(altitude).hasMatch())
        return altitude + QLatin1Char('m');
    return altitude;
}

// Looks at the status alone; the approval status, which statusLabel also weighs, plays no part.
bool MachineryApplication::isPending() const { return status == u"pending"; }

// Covers an assigned application whether or not its scheduled period has begun, so it can be true
// while the label still reads "已指派".
bool MachineryApplication::isActive() const { return status == u"assigned" || status == u"in_progress"; }

bool MachineryApplication::isCompleted() const { return status == u"completed" || status == u"early_completed"; }

// Takes two shapes, told apart by a hyphen. "2024-03-05 08:00" holds one and becomes
// "2024-03-05T08:00"; "08:00" holds none, is taken as a time of day and gets today's date in
// front, so its result depends on the day of the call.
std::optional<QDateTime> MachineryApplication::parseScheduled(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.contains(QLatin1Char('-'))) {
        // The text was trimmed above, so the first blank is the one between date and time and not
        // a leading one.
        const qsizetype blank = t.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            t[blank] = QLatin1Char('T');
        return parseLocalStamp(t);
    }
    return parseLocalStamp(TimeFmt::today() + QLatin1Char('T') + t);
}

bool MachineryApplication::isWithinScheduledPeriod() const
{
    // An empty or unreadable end gives false, so statusLabel falls back to the plain assigned
    // text.
    if (scheduledStart.isEmpty() || scheduledEnd.isEmpty())
        return false;
    const auto start = parseScheduled(scheduledStart);
    const auto end = parseScheduled(scheduledEnd);
    if (!start || !end)
        return false;
    // Read once, so both comparisons see the same instant. Both ends belong to the period: with an
    // end of 17:00, exactly 17:00:00 is still inside.
    const QDateTime now = Clock::now();
    return now >= *start && now <= *end;
}

MachineryCostMonth MachineryCostMonth::fromJson(const Json& j)
{
    requireMachineryObject(j);
    MachineryCostMonth m;
    m.totalCount = machineryInt(j, "totalCount");
    m.completedCount = machineryInt(j, "completedCount");
    m.activeCount = machineryInt(j, "activeCount");
    m.totalCost = machineryReal(j, "totalCost");
    m.totalHours = machineryReal(j, "totalHours");
    return m;
}

MachineryCostAll MachineryCostAll::fromJson(const Json& j)
{
    requireMachineryObject(j);
    MachineryCostAll a;
    a.totalCost = machineryReal(j, "totalCost");
    a.totalCount = machineryInt(j, "totalCount");
    return a;
}

MachineryCostItem MachineryCostItem::fromJson(const Json& j)
{
    requireMachineryObject(j);
    MachineryCostItem i;
    i.applicationNo = machineryText(j, "application_no");
    i.scheduledStart = machineryText(j, "scheduled_start");
    i.scheduledEnd = machineryText(j, "scheduled_end");
    i.status = machineryText(j, "status");
    // Hours and cost fall back to 0 here, while MachineryApplication keeps them none.
    i.workingHours = machineryReal(j, "working_hours");
    i.totalCost = machineryReal(j, "total_cost");
    i.createdAt = machineryOptText(j, "created_at");
    return i;
}

MachineryCostStats MachineryCostStats::fromJson(const Json& j)
{
    requireMachineryObject(j);
    MachineryCostStats s;
    // An absent or null part arrives as an empty object, passes the object check and yields a
    // record of zeros. A part of any other type throws and fails the statistics as a whole.
    s.thisMonth = MachineryCostMonth::fromJson(nestedMachineryObject(j, "thisMonth"));
    s.allTime = MachineryCostAll::fromJson(nestedMachineryObject(j, "allTime"));
    s.recentItems = machineryRecordList<MachineryCostItem>(j, "recentItems");
    return s;
}

KanbanTask KanbanTask::fromJson(const Json& j)
{
    requireMachineryObject(j);
    KanbanTask t;
    t.applicationId = machineryInt(j, "application_id");
    t.applicationNo = kanbanString(j, "application_no");
    t.workLocation = kanbanString(j, "work_location");
    t.workPurpose = kanbanString(j, "work_purpose");
    t.scheduledStart = kanbanString(j, "scheduled_start");
    t.scheduledEnd = kanbanString(j, "scheduled_end");
    // Driver and plate take any value's text form and may be none; the texts above must be JSON
    // strings.
    t.driverName = machineryOptText(j, "driver_name");
    t.plateNumber = machineryOptText(j, "plate_number");
    return t;
}

KanbanSummary KanbanSummary::fromJson(const Json& j)
{
    requireMachineryObject(j);
    KanbanSummary s;
    s.totalVehicles = machineryInt(j, "totalVehicles");
    s.availableVehicles = machineryInt(j, "availableVehicles");
    s.busyVehicles = machineryInt(j, "busyVehicles");
    s.repairingVehicles = machineryInt(j, "repairingVehicles");
    s.totalDrivers = machineryInt(j, "totalDrivers");
    s.availableDrivers = machineryInt(j, "availableDrivers");
    s.busyDrivers = machineryInt(j, "busyDrivers");
    s.onLeaveDrivers = machineryInt(j, "onLeaveDrivers");
    s.pendingCount = machineryInt(j, "pendingCount");
    return s;
}

KanbanVehicle KanbanVehicle::fromJson(const Json& j)
{
    requireMachineryObject(j);
    KanbanVehicle v;
    v.id = machineryInt(j, "id");
    v.plateNumber = kanbanString(j, "plate_number");
    v.vehicleType = kanbanString(j, "vehicle_type");
    v.model = kanbanString(j, "model");
    v.status = kanbanString(j, "status");
    v.currentStatus = kanbanString(j, "current_status", v.currentStatus);
    // None when the vehicle has no task, so test it before use.
    v.currentTask = optionalMachineryRecord<KanbanTask>(j, "current_task");
    return v;
}

KanbanDriver KanbanDriver::fromJson(const Json& j)
{
    requireMachineryObject(j);
    KanbanDriver d;
    d.id = machineryInt(j, "id");
    d.name = kanbanString(j, "name");
    d.phone = kanbanString(j, "phone");
    d.status = kanbanString(j, "status", d.status);
    d.currentStatus = kanbanString(j, "current_status", d.currentStatus);
    d.attendanceSymbol = machineryOptText(j, "attendance_symbol");
    d.currentTask = optionalMachineryRecord<KanbanTask>(j, "current_task");
    return d;
}

DispatchKanban DispatchKanban::fromJson(const Json& j)
{
    requireMachineryObject(j);
    DispatchKanban k;
    k.date = kanbanString(j, "date");
    k.summary = KanbanSummary::fromJson(nestedMachineryObject(j, "summary"));
    k.vehicles = machineryRecordList<KanbanVehicle>(j, "vehicles");
    k.drivers = machineryRecordList<KanbanDriver>(j, "drivers");
    // Read with the application's own, more tolerant text reader, so a number in a text field
    // passes here but not in the vehicles and drivers above.
    k.pendingApplications = machineryRecordList<MachineryApplication>(j, "pendingApplications");
    return k;
}

MachineryStats MachineryStats::fromJson(const Json& j)
{
    requireMachineryObject(j);
    MachineryStats s;
    s.totalVehicles = machineryInt(j, "totalVehicles");
    s.availableVehicles = machineryInt(j, "availableVehicles");
    s.totalDrivers = machineryInt(j, "totalDrivers");
    s.availableDrivers = machineryInt(j, "availableDrivers");
    return s;
}

DispatchedStats DispatchedStats::fromJson(const Json& j)
{
    requireMachineryObject(j);
    DispatchedStats s;
    s.totalCount = machineryInt(j, "totalCount");
    s.totalRevenue = machineryReal(j, "totalRevenue");
    s.totalHours = machineryReal(j, "totalHours");
    return s;
}

namespace {

// Works for any R with a "list" of applications and a "stats" member that has its own fromJson.
// decltype(r.stats) picks that type, so a new kind of list needs no code here.
template<class R>
R machineryListWithStats(const Json& j)
{
    requireMachineryObject(j);
    R r;
    r.list = machineryRecordList<MachineryApplication>(j, "list");
    r.stats = decltype(r.stats)::fromJson(nestedMachineryObject(j, "stats"));
    return r;
}

} // namespace

MachineryPendingList MachineryPendingList::fromJson(const Json& j)
{
    return machineryListWithStats<MachineryPendingList>(j);
}

DispatchedList DispatchedList::fromJson(const Json& j)
{
    return machineryListWithStats<DispatchedList>(j);
}

// Reads the list alone, so a missing or malformed "stats" can't make it fail, as it could in
// fromJson.
QList<MachineryApplication> DispatchedList::applicationsOf(const Json& j)
{
    requireMachineryObject(j);
    return machineryRecordList<MachineryApplication>(j, "list");
}

namespace {

// Any JSON value's text form; absent reads as null does.
QString machineryAnyText(const Json& j, std::string_view key)
{
    const Json* v = jr::member(j, key);
    // A default-constructed Json is null, so both cases give the same text.
    return v ? jr::textForm(*v) : jr::textForm(Json());
}

// Vehicles and drivers differ only in their keys, which come in as parameters. A missing or
// mistyped list gives an empty result and entries that aren't objects are skipped. Order and
// repeats are kept: a vehicle booked twice appears twice.
QList<MachineryBooking> machineryBookings(const Json& busy, std::string_view listKey, std::string_view idKey)
{
    QList<MachineryBooking> out;
    const Json* list = jr::member(busy, listKey);
    if (!list || !list->is_array())
        return out;
    for (const Json& b : *list) {
        if (!b.is_object())
            continue;
        MachineryBooking booking;
        booking.resourceId = jr::intOrNone(b, idKey); // a booking naming no usable id blocks nobody
        booking.start = machineryAnyText(b, "scheduled_start").trimmed();
        booking.end = machineryAnyText(b, "scheduled_end").trimmed();
        booking.applicantName = machineryAnyText(b, "applicant_name").trimmed();
        booking.applicantPhone = machineryAnyText(b, "applicant_phone").trimmed();
        // Guarded because machineryAnyText would otherwise store the text form of null as a plate.
        if (jr::has(b, "plate_number"))
            booking.plateNumber = machineryAnyText(b, "plate_number");
        out << booking;
    }
    return out;
}

[[noreturn]] void machineryExpectedObject()
{
    throw FormatError(QStringLiteral("数据格式错误: 应为对象"));
}

} // namespace

// Fails only when the answer itself is no object; everything inside is read tolerantly.
BusyResources BusyResources::fromJson(const Json& j)
{
    if (!j.is_object())
        machineryExpectedObject();
    BusyResources r;
    r.vehicles = machineryBookings(j, "busyVehicles", "vehicle_id");
    r.drivers = machineryBookings(j, "busyDrivers", "driver_id");
    return r;
}

MachineryDriver MachineryDriver::fromJson(const Json& j)
{
    if (!j.is_object())
        machineryExpectedObject();
    MachineryDriver d;
    d.id = jr::intOr(j, "id", 0);
    d.name = machineryAnyText(j, "name");
    if (jr::has(j, "phone")) {
        // Trimmed before the test, so a phone of blanks counts as none and d.phone keeps its
        // default.
        const QString phone = machineryAnyText(j, "phone").trimmed();
        if (!phone.isEmpty())
            d.phone = phone;
    }
    return d;
}

QList<MachineryDriver> MachineryDriver::listFromJson(const Json& data)
{
    return jr::recordList<MachineryDriver>(data, QStringLiteral("数据格式错误: 驾驶员应为列表"));
}

EarlyEndResult EarlyEndResult::fromJson(const Json& j)
{
    EarlyEndResult r;
    // Must come before the object check, which a null would fail. An answer without data is
    // accepted and leaves the result at its defaults.
    if (j.is_null())
        return r;
    if (!j.is_object())
        machineryExpectedObject();
    r.workingHours = jr::numberOrNone(j, "working_hours");
    r.totalCost = jr::numberOrNone(j, "total_cost");
    return r;
}

Json MachineryPublicApplication::toJson() const
{
    // Starts as an explicit array, because a default Json is null: with no files the body then
    // carries [] and not null.
    Json files = Json::array();
    for (const QString& f : briefingFiles)
        files.push_back(jr::utf8(f));
    Json body = Json::object();
    // Every key is written even when its text is empty, so the body has the same set of keys each
    // time.
    body["applicant_name"] = jr::utf8(applicantName);
    body["applicant_phone"] = jr::utf8(applicantPhone);
    body["applicant_dept"] = jr::utf8(applicantDept);
    body["vehicle_type"] = jr::utf8(vehicleType);
    body["cost_center"] = jr::utf8(costCenter);
    body["application_type"] = jr::utf8(applicationType);
    body["work_purpose"] = jr::utf8(workPurpose);
    body["work_location"] = jr::utf8(workLocation);
    body["work_altitude"] = jr::utf8(workAltitude);
    body["site_supervisor"] = jr::utf8(siteSupervisor);
    body["scheduled_start"] = jr::utf8(scheduledStart);
    body["scheduled_end"] = jr::utf8(scheduledEnd);
    body["urgency"] = jr::utf8(urgency);
    // Sent as text, not as a boolean or number. hazardFlag above would read the text "1" as false,
    // so this form is for requests only.
    body["is_hazardous"] = isHazardous ? "1" : "0";
    body["briefing_method"] = jr::utf8(briefingMethod);
    // Moved to spare a copy of the array; files must not be used after this line.
    body["briefing_files"] = std::move(files);
    body["fee_provider"] = jr::utf8(feeProvider);
    body["fee_provider_name"] = jr::utf8(feeProviderName);
    return body;
}

